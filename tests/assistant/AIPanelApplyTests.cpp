/*
 * Checks what happens to an open song when a list of suggestions is applied through the panel, and
 * which track a text reference picks. The panel tests share one path: startWith() opens a prepared
 * song in the main component, a panel call acts on it, and song() reads the live result back.
 * Where undo is checked, userEdit() has to run before the apply, so that the user's own step can
 * be told from the one labelled ai-apply. The ActiveTabScope test needs no panel: it copies tracks
 * out of a plain song and merges them back.
 */
#include "AssistantPanelFixture.h"
#include "SuggestionBuilders.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/ComposeResultRules.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

namespace
{
    using SuggestionBuilders::act;
    using SuggestionBuilders::newTrack;
    using SuggestionBuilders::notesJson;

    // The newest step comes first, so an apply made after userEdit() reads as { "ai-apply",
    // "tempo" }.
    juce::StringArray applyUndoSteps (const MusicProject& song)
    {
        return song.getUndoManager()->getHistory().getUndoDescriptions();
    }

    // The prefix holds non-ASCII bytes, so it must go through fromUTF8; the plain juce::String
    // constructor expects ASCII.
    juce::String systemLine (const juce::String& text) { return juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0") + text; }
    juce::String errorLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9c\x95\xc2\xa0") + text; }
}

// Applying actions to the open song of a real main component.
class AIPanelApplyTest : public AssistantPanelTest
{
protected:
    // The song is taken by value and moved into the main component, so later checks must read
    // song(), not the object the test passed in.
    AIPanelComponent& startWith (MusicProject song)
    {
        auto& panel = start();
        UiTestSupport::openSong (main(), std::move (song));
        return panel;
    }

    /** An edit of the user's own before the assistant's, as the program makes one. */
    void userEdit()
    {
        // The snapshot has to come before the change: undoing this step then brings back the old
        // tempo instead of 99.
        main().getProject().pushUndoSnapshot ("tempo");
        main().getProject().tempoBpm = 99.0f;
        main().projectChanged();
    }

    MusicProject& song() { return main().getProject(); }
};

TEST_F (AIPanelApplyTest, AKeptApplyIsOneUndoStepAfterABackup)
{
    // False selects English, which the literal transcript and message texts below depend on.
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    userEdit();
    // Taken after the user's edit, so undoing the apply must return to tempo 99, not to the song
    // as it was opened.
    const auto before = song().toJson();

    juce::var summary;
    juce::String message;
    auto actions = newTrack ("Lead", "melody", 3);
    actions.push_back (act ("DELETE_TRACK", "{}", "Bass"));
    ASSERT_TRUE (panel.applySuggestionsToProject (actions, {}, &summary, &message, false, false));

    // The new track joins the song and the end of tab B; tab A and the dropped deletion leave the rest alone.
    ASSERT_EQ (song().tracks.size(), 4u);
    EXPECT_EQ (song().tracks[3].name, "Lead");
    // The new track is appended as index 3, which keeps the indices already stored in both tabs
    // valid.
    EXPECT_EQ (song().tabs[1].trackIndices, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (song().tabs[0].trackIndices, (std::vector<int> { 0 }));
    EXPECT_EQ (song().tracks[1].name, "Bass");

    EXPECT_TRUE (panel.getTranscriptText().contains (systemLine ("Skipped destructive actions (delete/clear track) found in the generated result.")));
    // Three of the four actions count as applied because the deletion is skipped. The song held 7
    // notes, and Lead's 3 make 10.
    EXPECT_TRUE (message.startsWith ("1 tracks, 1 clips, 3 notes parsed from AI (applied 3/4)\nProject: 4 tracks, 10 notes total\nActive tab: 3 tracks\n"))
        << message;
    EXPECT_TRUE (message.endsWith ("\n  Lead: 1 clips, 3 notes")) << message;
    EXPECT_EQ ((int) summary["applied"], 3);
    EXPECT_EQ ((int) summary["addedTracks"], 1);
    EXPECT_EQ ((int) summary["totalTracks"], 4);
    EXPECT_EQ ((int) summary["totalNotes"], 10);
    EXPECT_FALSE ((bool) summary["replaceExistingTracks"]);

    EXPECT_EQ (applyUndoSteps (song()), (juce::StringArray { "ai-apply", "tempo" }));
    // The backup is looked for by kind and file name together, so a backup of another kind can't
    // satisfy the check.
    bool backedUp = false;
    for (const auto& entry : main().getBackupManager().listBackupsForCurrentProject())
        backedUp = backedUp || (entry.kind == "ai" && entry.file.getFileName().contains ("ai-apply"));
    EXPECT_TRUE (backedUp);

    ASSERT_TRUE (song().undo());
    EXPECT_EQ (song().toJson(), before);
    EXPECT_TRUE (song().undo()) << "the user's edit is still there";
    EXPECT_FLOAT_EQ (song().tempoBpm, 120.0f);
}

TEST_F (AIPanelApplyTest, ARevertLeavesTheSongAndItsHistoryAsTheyWere)
{
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    userEdit();
    const auto before = song().toJson();
    // The same sentence is expected in three places: the message, the summary's reason and the
    // transcript's last line.
    const auto lost = "AI apply was reverted because it removed playable note content.";

    // Tab B holds 3 notes; one note in place of Bass's two loses content unless the tab is rewritten.
    const std::vector<AISuggestion> thinner { act ("REPLACE_NOTES", notesJson (1), "Bass") };
    juce::var summary;
    juce::String message;
    EXPECT_FALSE (panel.applySuggestionsToProject (thinner, {}, &summary, &message, false, false));
    EXPECT_EQ (message, lost);
    EXPECT_FALSE ((bool) summary["success"]);
    EXPECT_EQ (summary["reason"].toString(), lost);
    EXPECT_TRUE (panel.getTranscriptText().endsWith (errorLine (lost)));
    EXPECT_EQ (song().toJson(), before);
    // The revert must take its own undo step away too, otherwise the user's next undo would appear
    // to do nothing.
    EXPECT_EQ (applyUndoSteps (song()), (juce::StringArray { "tempo" }));
    EXPECT_TRUE (main().getBackupManager().getCurrentBackupDirectory().getNumberOfChildFiles (juce::File::findFiles, "*ai-apply*") > 0)
        << "the backup stays";

    // Rewriting the tab in place: fewer notes than before are kept.
    ASSERT_TRUE (panel.applySuggestionsToProject (thinner, {}, &summary, &message, true, false));
    // Tab A keeps its 4 notes and tab B ends with the single new one. Pad's note goes as well as
    // Bass's two, because the whole tab is rewritten, not just the named track.
    EXPECT_EQ (ComposeResultRules::countMidiNotes (song()), 4 + 1);
    EXPECT_EQ (applyUndoSteps (song()), (juce::StringArray { "ai-apply", "tempo" }));

    // A refusal writes nothing at all.
    const auto applied = song().toJson();
    // Compared with the song after the previous apply, so the history must stay at the two steps
    // it already had.
    EXPECT_FALSE (panel.applySuggestionsToProject ({ act ("ADD_NOTES", R"({"notes":[{"pitch":60,"startTick":0,"durationTick":480,"velocity":0}]})") },
                                                  {}, &summary, &message, false, false));
    EXPECT_EQ (song().toJson(), applied);
    EXPECT_EQ (applyUndoSteps (song()).size(), 2);
}

TEST_F (AIPanelApplyTest, AnEmptyTabIsReplacedAndTheRecordTargetIsSelected)
{
    ScopedLanguage english (false);
    auto songWithEmptyTab = SongBuilders::twoTabSong();
    songWithEmptyTab.tabs.push_back ({ "tab-c", "C", {} });
    songWithEmptyTab.activeTabIndex = 2;
    auto& panel = startWith (songWithEmptyTab);

    auto actions = newTrack ("Drums", "drums", 2);
    const auto more = newTrack ("Organ", "keys", 2);
    actions.insert (actions.end(), more.begin(), more.end());
    actions.push_back (act ("SELECT_TRACK", "{}", "2"));
    juce::var summary;
    ASSERT_TRUE (panel.applySuggestionsToProject (actions, {}, &summary, nullptr, false, true));
    // The fifth argument is false here, yet the summary reports a replacement because the active
    // tab has no tracks.
    EXPECT_TRUE ((bool) summary["replaceExistingTracks"]);
    // The song already had three tracks, so Drums and Organ become 3 and 4.
    EXPECT_EQ (song().tabs[2].trackIndices, (std::vector<int> { 3, 4 }));
    // "2" named the song's second track (Bass, tab B) before the merge: outside the tab, ignored.
    EXPECT_EQ (main().getSelectedTrackIndex(), 3) << "the selection moves into the tab";

    actions = newTrack ("Flute", "melody", 2);
    actions.push_back (act ("UPDATE_TRACK", R"({"recordTarget":true})", "Organ"));
    ASSERT_TRUE (panel.applySuggestionsToProject (actions, {}, nullptr, nullptr, false, false));
    // Flute is the newest track at index 5, but the selection follows recordTarget to Organ at
    // index 4.
    EXPECT_EQ (main().getSelectedTrackIndex(), 4);
}

TEST_F (AIPanelApplyTest, TrackReferencesPreferTheActiveTab)
{
    // The names are set to collide: the active tab holds only 4 (Slap Bass) and 7 (Lead 9), while
    // the exact name Bass sits at 5 in the other tab.
    auto eight = SongBuilders::keysTracks (8);
    eight.tracks[4].name = "Slap Bass";
    eight.tracks[5].name = "Bass";
    eight.tracks[7].name = "Lead 9";
    eight.tracks[2].name = "Minus -1";
    eight.tabs = { { "tab-a", "A", { 0, 1, 2, 3, 5, 6 } }, { "tab-b", "B", { 4, 7 } } };
    eight.activeTabIndex = 1;
    auto& panel = startWith (eight);

    struct Case
    {
        const char* reference;
        int expected;
    };
    // Numbers count from 1, first within the active tab and then within the song: "2" is the tab's
    // second entry, index 7, while "3" exceeds its two tracks and becomes the song's third, index
    // 2. The eleven-digit number doesn't fit a 32-bit int and must not wrap round to some track.
    const Case cases[] = {
        { "2", 7 },          // the tab's second track
        { "3", 2 },          // past the tab: the song's third
        { "0", 4 },
        { "9", 7 },          // past the song: a name ("Lead 9")
        { "-1", 2 },         // negative: a name ("Minus -1")
        { "bass", 4 },       // Slap Bass in the tab first
        { " BASS ", 4 },
        { "T3", 3 },         // outside the tab by name
        { "99999999999", -1 },
        { "", -1 },
        { "Cello", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (panel.findTrackIndexByRef (c.reference), c.expected) << c.reference;
    // Track 6 lies outside the active tab, so an id is found across the whole song, and the spaces
    // around it are ignored.
    EXPECT_EQ (panel.findTrackIndexByRef (" " + main().getProject().tracks[6].id + " "), 6) << "by id";

    // Every track is tested for equality and containment together: the tab's first track, which
    // merely contains the text, wins over the exact name later in the song.
    main().getProject().tabs[1].trackIndices = { 4, 5 };
    EXPECT_EQ (panel.findTrackIndexByRef ("Bass"), 4);
}

TEST (ActiveTabScope, ScopedCopiesAndTheirMergeTouchOnlyTheActiveTab)
{
    auto song = SongBuilders::twoTabSong();
    // The song has three tracks, so -1 and 7 are dropped. The given order is kept: 2 (Pad) comes
    // before 1 (Bass).
    const auto scoped = ActiveTabScope::makeActiveTabScopedProject (song, { -1, 2, 7, 1 });
    ASSERT_EQ (scoped.tracks.size(), 2u);
    EXPECT_EQ (scoped.tracks[0].name, "Pad");
    ASSERT_EQ (scoped.tabs.size(), 1u);
    EXPECT_EQ (scoped.tabs[0].id, "tab-b");
    // Indices are renumbered to fit the copy, so 0 and 1 here stand for 2 and 1 in the song.
    EXPECT_EQ (scoped.tabs[0].trackIndices, (std::vector<int> { 0, 1 }));

    auto edited = scoped;
    edited.tempoBpm = 140.0f;
    edited.loopEnabled = ! song.loopEnabled;
    edited.tracks[0].volume = 0.5f;
    edited.tracks.erase (edited.tracks.begin() + 1);   // Bass leaves the tab
    edited.tracks.push_back (SongBuilders::trackWithClip ("Horn", "brass", 0, 1920, 1));

    // The list gives the tab's tracks as { 1, 2 } although the copy began with Pad. Pad's new
    // volume must still reach index 2, so tracks can't be paired by their position in the list.
    ActiveTabScope::mergeScopedActiveTabProject (song, edited, { 1, 2 });
    ASSERT_EQ (song.tracks.size(), 4u);
    EXPECT_FLOAT_EQ (song.tempoBpm, 140.0f);
    EXPECT_NE (song.loopEnabled, edited.loopEnabled) << "the loop switch is the song's own";
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 0.5f);
    EXPECT_EQ (song.tracks[1].name, "Bass") << "a track that left the tab stays in the song";
    EXPECT_EQ (song.tracks[3].name, "Horn");
    // Pad keeps index 2 and Horn is appended as 3. Bass drops out of the tab's list only, so no
    // index in tab A has to shift.
    EXPECT_EQ (song.tabs[1].trackIndices, (std::vector<int> { 2, 3 }));
    EXPECT_EQ (song.tabs[0].trackIndices, (std::vector<int> { 0 }));
    EXPECT_TRUE (ActiveTabScope::isTrackIndexInActiveTab (song, 3));
    EXPECT_FALSE (ActiveTabScope::isTrackIndexInActiveTab (song, 0));
}
