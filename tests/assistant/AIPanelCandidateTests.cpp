/*
 * Follows a composed result from its arrival as a candidate card to a changed song. Staging adds a
 * card and leaves the song alone; after that the card can be previewed, applied to its tab or
 * added as a new tab, either by a direct call or by a click on the overlay. Tests compare the song
 * as JSON, the undo steps and the transcript before and after. Cards are addressed by their place
 * in the pending list, and clicks need a window and delivered posted calls first, since card
 * positions are computed from the transcript's layout.
 */
#include "AssistantPanelFixture.h"
#include "SuggestionBuilders.h"
#include "ai/TransportTestSupport.h"
#include "audio/PluginTestSupport.h"
#include "mixing/ToolbarComponent.h"
#include "assistant/ComposeResultRules.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

using AIPanelTestSupport::panelChild;

namespace
{
    using SuggestionBuilders::act;
    using SuggestionBuilders::newTrack;
    using SuggestionBuilders::notesJson;

    // Fills in only the actions and the offline mark; everything else keeps its default.
    AISuggestionResult resultOf (std::vector<AISuggestion> actions, bool offline = false)
    {
        AISuggestionResult result;
        result.suggestions = std::move (actions);
        result.usedOfflineFallback = offline;
        return result;
    }

    juce::StringArray undoSteps (const MusicProject& song)
    {
        // The newest step comes first: a tempo edit followed by an apply reads "ai-apply",
        // "tempo". The song must have its undo manager attached, as the pointer is used unchecked.
        return song.getUndoManager()->getHistory().getUndoDescriptions();
    }

    /** The tracks of a tab as file text, to see that nothing of them changed. */
    juce::String tabTracks (const MusicProject& song, int tab)
    {
        juce::String text;
        // Tabs hold indices into the song's one track list. The text holds the tracks and not
        // their indices, so tracks added elsewhere in the song do not disturb a comparison.
        for (auto index : song.tabs[(size_t) tab].trackIndices)
            text << juce::JSON::toString (song.tracks[(size_t) index].toVar(), true) << "\n";
        return text;
    }

    // The leading mark is part of the expected text, so a message shown as the wrong kind, system
    // or error, does not match.
    juce::String candidateSystemLine (const juce::String& text) { return juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0") + text; }
    juce::String candidateErrorLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9c\x95\xc2\xa0") + text; }
}

// Candidate cards of the panel of a real main component.
class AIPanelCandidateTest : public AssistantPanelTest
{
protected:
    AIPanelComponent& startWith (MusicProject song, bool inWindow = false)
    {
        // The panel and its main component are started first and the song is opened in them
        // afterwards, which replaces the project they started with.
        auto& panel = start ({}, inWindow);
        UiTestSupport::openSong (main(), std::move (song));
        return panel;
    }

    // The summary is dropped; the return value says whether the result was staged. `offline` goes
    // into the result itself, while the other options are handed to the panel. An empty tabId
    // means the active tab.
    bool stage (AIPanelComponent& panel, std::vector<AISuggestion> actions, const juce::String& tabId = {},
                bool editInPlace = false, bool newSongFork = false, bool offline = false)
    {
        juce::var summary;
        return panel.stageComposeCandidate (resultOf (std::move (actions), offline), summary, tabId, editInPlace, newSongFork);
    }

    // A reference to the live project, so every call sees the song as it is at that moment. Take a
    // copy or its JSON to keep an earlier state.
    MusicProject& song() { return main().getProject(); }
    juce::Component& overlayOf (AIPanelComponent& panel) { return panelChild<juce::Component> (panel, "candidateOverlay"); }
};

TEST_F (AIPanelCandidateTest, StagingPutsACardUnderItsLineAndKeepsFour)
{
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    // Thirty repeats make a reply that fills several lines, so a change of the panel's width moves
    // whatever stands below it.
    panel.addChatMessage ("assistant", juce::String::repeatedString ("A reply that wraps in a narrow panel. ", 30));
    // Starts from another section, so that the switch to Chat on arrival can be seen.
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    // The whole song as JSON, so that a change anywhere in it would be noticed.
    const auto before = song().toJson();

    juce::var summary;
    ASSERT_TRUE (panel.stageComposeCandidate (resultOf (newTrack ("Lead", "melody", 3)), summary, {}, false, false));
    EXPECT_EQ (song().toJson(), before) << "a composition never changes the song on arrival";
    EXPECT_EQ (panel.getCurrentTab(), AIPanelComponent::AssistantTab::Chat);
    EXPECT_TRUE ((bool) summary["staged"]);
    EXPECT_EQ (summary["candidateTitle"].toString(), "Candidate A");
    EXPECT_EQ ((int) summary["suggestions"], 3);
    EXPECT_EQ ((int) summary["addedNotes"], 3);

    ASSERT_EQ (panel.getPendingCandidates().size(), 1u);
    const auto& card = panel.getPendingCandidates().front();
    EXPECT_EQ (card.tabId, "tab-b") << "a card without a tab belongs to the active one";
    EXPECT_EQ (card.summary, "120 BPM | C major | 0:03 | 1 tracks / 3 notes");
    EXPECT_TRUE (panel.getTranscriptText().contains (candidateSystemLine ("Music ready: Candidate A")));

    const auto areas = panel.buildCandidateHitAreas();
    ASSERT_EQ (areas.size(), 1u);
    // The index just behind the announcement. The caret rectangle there marks the bottom of the
    // text line that the card hangs from, with a gap of 6 pixels.
    const auto line = panel.getTranscriptText().indexOf ("Music ready: Candidate A") + juce::String ("Music ready: Candidate A").length();
    const auto& display = panelChild<juce::TextEditor> (panel, "chatDisplay");
    EXPECT_EQ (areas[0].card.getY(), display.getCaretRectangleForCharIndex (line).getBottom() + 6);
    // Kept to show later that the card really moved and that the narrow check did not pass on an
    // unchanged layout.
    const auto wideY = areas[0].card.getY();
    EXPECT_TRUE (areas[0].card.contains (areas[0].apply) && areas[0].card.contains (areas[0].addAsNewTab) && areas[0].card.contains (areas[0].play));
    EXPECT_TRUE (overlayOf (panel).isVisible());

    // A narrower panel wraps the reply above anew; the card follows its line.
    main().setAIPanelWidth (330);
    // Hit areas are values computed for the current layout, so they have to be fetched again after
    // the resize. The index in `line` still holds, because wrapping does not change the text.
    const auto narrow = panel.buildCandidateHitAreas().front();
    EXPECT_EQ (narrow.card.getY(), display.getCaretRectangleForCharIndex (line).getBottom() + 6);
    // The card is 34 pixels narrower than the transcript, whose width counts as at least 154: a
    // display of 300 gives 266, and one of 100 gives 154 - 34 = 120.
    EXPECT_EQ (narrow.card.getWidth(), std::max (display.getWidth(), 154) - 34);
    EXPECT_NE (narrow.card.getY(), wideY);

    // A refused result is not staged and takes no letter.
    EXPECT_FALSE (panel.stageComposeCandidate (resultOf ({}), summary, {}, false, false));
    // The same summary variable is filled again, now with the refusal and no longer with the data
    // of the first card.
    EXPECT_FALSE ((bool) summary["success"]);
    EXPECT_TRUE (panel.getTranscriptText().endsWith (candidateErrorLine ("Compose result contained no editable music data.")));

    ASSERT_TRUE (stage (panel, newTrack ("Lead", "melody", 2), {}, false, false, true));
    // B follows directly on A although a result was refused in between. An offline result gets
    // other words in its title but shares the run of letters.
    EXPECT_EQ (panel.getPendingCandidates().back().title, "Offline Pattern B");
    // These become C, D and E. With A and B that makes five, one more than the list keeps, so the
    // oldest card, A, drops out at the front.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (stage (panel, newTrack ("Lead", "melody", 2)));

    ASSERT_EQ (panel.getPendingCandidates().size(), 4u);
    EXPECT_EQ (panel.getPendingCandidates().front().title, "Offline Pattern B");
    EXPECT_EQ (panel.getPendingCandidates().back().title, "Candidate E");
    EXPECT_TRUE (panel.getTranscriptText().contains ("Music ready: Candidate A")) << "the first card's line stays";
}

TEST_F (AIPanelCandidateTest, ACandidateAddedAsANewTabIsAnnouncedInTheInterfacesLanguage)
{
    ScopedLanguage japanese (true);
    auto& panel = startWith (SongBuilders::twoTabSong());
    // The fork flag marks the result as a new song. The active tab has music, so applying it takes
    // the path that adds a tab and announces it.
    ASSERT_TRUE (stage (panel, newTrack ("Lead", "melody", 3), {}, false, true));
    panel.applyCandidateToProject (0);
    ASSERT_EQ (song().tabs.size(), 3u);
    const auto transcript = panel.getTranscriptText();
    // The expected text begins right after the card's title, so the check covers the sentence and
    // not how the title itself is written.
    EXPECT_TRUE (transcript.contains (juce::String::fromUTF8 (" を新しいタブに追加しました。元に戻すには「元に戻す」を使ってください。")))
        << transcript;
    EXPECT_FALSE (transcript.contains ("added as a new tab"));
}

TEST_F (AIPanelCandidateTest, ANewSongGoesToANewTabUnlessTheTabIsEmpty)
{
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    // Tab B, at index 1, is the active one and has to come through unchanged.
    const auto tabB = tabTracks (song(), 1);

    // Tab B has music: the new song goes to a tab of its own.
    ASSERT_TRUE (stage (panel, newTrack ("Lead", "melody", 3), {}, false, true));
    panel.applyCandidateToProject (0);
    EXPECT_TRUE (panel.getTranscriptText().contains (candidateSystemLine ("The current tab already has music, so the new song was placed in a new tab.")));
    EXPECT_TRUE (panel.getTranscriptText().contains (candidateSystemLine ("Candidate A added as a new tab. Use Undo to revert the tab addition.")));
    ASSERT_EQ (song().tabs.size(), 3u);
    EXPECT_EQ (tabTracks (song(), 1), tabB);
    // Landing in a new tab does not count as applied, so the card can still be used.
    EXPECT_FALSE (panel.getPendingCandidates()[0].applied);

    // A tab whose only track has an empty clip holds no music: the new song is applied there, and
    // its Bass does not take over the old one (reuse by role is off for a new song).
    auto quiet = SongBuilders::emptySong();
    // The last argument is the number of notes: the track has a clip of 1920 ticks with nothing in
    // it.
    quiet.tracks.push_back (SongBuilders::trackWithClip ("Bass", "bass", 0, 1920, 0));
    UiTestSupport::openSong (main(), quiet);
    ASSERT_TRUE (stage (panel, newTrack ("Bass", "bass", 2), {}, false, true));
    // Index 1, because opening another song did not clear the cards: the one from the first half
    // still sits at 0.
    panel.applyCandidateToProject (1);
    EXPECT_TRUE (panel.getPendingCandidates()[1].applied);
    // Two tracks now: the old silent Bass and the new one beside it. The next check shows that no
    // notes went into the old clip.
    ASSERT_EQ (song().tracks.size(), 2u);
    EXPECT_EQ (song().tracks[0].clips[0].notes.size(), 0u);

    // The same result as an edit reuses the bass track.
    UiTestSupport::openSong (main(), quiet);
    // Only the fork flag differs from the case before. Without it the role "bass" finds the
    // existing track, so the count stays at one.
    ASSERT_TRUE (stage (panel, newTrack ("Bass", "bass", 2), {}, false, false));
    panel.applyCandidateToProject (2);
    EXPECT_EQ (song().tracks.size(), 1u);
}

TEST_F (AIPanelCandidateTest, ApplyFollowsTheCardsTabAndNeverRepeats)
{
    ScopedLanguage english (false);
    auto twoTabs = SongBuilders::twoTabSong();
    // The first tab is active while the card is made for "tab-b", so applying it has to switch
    // tabs.
    twoTabs.activeTabIndex = 0;
    auto& panel = startWith (twoTabs);

    ASSERT_TRUE (stage (panel, { act ("ADD_NOTES", notesJson (2, 72), "Pad") }, "tab-b"));
    panel.applyCandidateToProject (0);
    EXPECT_EQ (song().activeTabIndex, 1);
    // Two notes were added to the one the Pad already had. Notes for a named track join its clip
    // and do not open a new track.
    EXPECT_EQ (song().tracks[2].clips[0].notes.size(), 3u);
    ASSERT_TRUE (panel.getPendingCandidates()[0].applied);
    // The report counts notes and actions separately: two notes came in a single ADD_NOTES action,
    // hence "1/1".
    EXPECT_TRUE (panel.getTranscriptText().contains (candidateSystemLine ("Candidate A was applied to the main song tracks.\n2 notes parsed from AI (applied 1/1)")))
        << panel.getTranscriptText();
    const auto applied = song().toJson();

    // "Applied" plays the candidate instead.
    panel.applyCandidateToProject (0);
    // A second apply would add the notes again. The equal JSON and the single undo step show that
    // the song was not touched.
    EXPECT_EQ (song().toJson(), applied);
    EXPECT_EQ (undoSteps (song()).size(), 1);
    EXPECT_TRUE (main().isGeneratedPreviewActive ("Candidate A"));
    // Previewing the card that is already playing stops it.
    panel.previewCandidate (0);
    EXPECT_FALSE (main().isGeneratedPreviewActive ("Candidate A"));

    // A new song made only of notes keeps the tab's tracks to play them on.
    panel.debugStageDemoCandidate();
    // The demo card is the second in the list, so it has index 1 and the letter B.
    panel.previewCandidate (1);
    EXPECT_TRUE (main().isGeneratedPreviewActive ("Candidate B")) << panel.getTranscriptText();
}

TEST_F (AIPanelCandidateTest, TheApplyReportIsInTheInterfacesLanguage)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    // `applied` and `reapplied` are the stretches that must appear somewhere in the transcript,
    // and `trackLine` is what it must end with after the apply.
    struct Case
    {
        bool japanese;
        const char* applied;
        const char* reapplied;
        const char* trackLine;
    };
    // The counts hang together: the song has 10 notes once the three new ones are in. Reapplying
    // adds three more to make 13, yet the track count stays at 4 because the Lead is reused.
    const Case cases[] = {
        { false, "Candidate A was applied to the main song tracks.\n1 tracks, 1 clips, 3 notes parsed from AI (applied 3/3)\n"
                 "Project: 4 tracks, 10 notes total\nActive tab: 3 tracks\n",
          "Reapplied history entry. 1 tracks, 1 clips, 3 notes parsed from AI (applied 3/3)\nProject: 4 tracks, 13 notes total\n",
          "\n  Lead: 1 clips, 3 notes" },
        { true, "Candidate A を曲のトラックに適用しました。\nAIの結果: 1トラック、1クリップ、3ノート（適用 3/3）\n"
                "曲全体: 4トラック、10ノート\nこのタブ: 3トラック\n",
          "履歴の項目を再適用しました。AIの結果: 1トラック、1クリップ、3ノート（適用 3/3）\n曲全体: 4トラック、13ノート\n",
          "\n  Lead: 1クリップ、3ノート" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        const ScopedLanguage language (c.japanese);
        // Takes down the panel of the previous language before a new one is started, so no card,
        // history or transcript carries over.
        hub.reset();
        auto& panel = startWith (SongBuilders::twoTabSong(), true);
        const auto actions = newTrack ("Lead", "melody", 3);
        ASSERT_TRUE (stage (panel, actions));
        // The overlay is laid out by a posted call; a click before that would find no card to hit.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        UiInput::click (overlayOf (panel), panel.buildCandidateHitAreas().front().apply.getCentre());
        ASSERT_TRUE (panel.getPendingCandidates().front().applied);
        auto transcript = panel.getTranscriptText();
        EXPECT_TRUE (transcript.contains (candidateSystemLine (juce::String::fromUTF8 (c.applied)))) << transcript;
        EXPECT_TRUE (transcript.endsWith (juce::String::fromUTF8 (c.trackLine))) << transcript;

        // The same report after Reapply in the History section, once the apply's instruments are loaded.
        hub->settle();
        AISuggestionResult result;
        result.suggestions = actions;
        // The entry is appended by hand with the same actions and an empty summary, so it is not
        // tied to the card that was applied.
        panel.appendHistoryEntry ("a lead", "vendor/model", SuggestionFormat::laneScore, result, {});
        panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
        auto& reapply = panelChild<juce::TextButton> (panel, "reapplyHistoryButton");
        // A disabled button would swallow the click, and the failure would then show up only as a
        // missing report.
        ASSERT_TRUE (reapply.isEnabled());
        UiInput::click (reapply, reapply.getLocalBounds().getCentre());
        transcript = panel.getTranscriptText();
        EXPECT_TRUE (transcript.contains (candidateSystemLine (juce::String::fromUTF8 (c.reapplied)))) << transcript;
        if (c.japanese)
        {
            // Looks for English words left over in the Japanese report. Track and card names are
            // not in the list, as they stay as they are in both languages.
            for (auto* english : { "applied", "parsed", "Project:", "Active tab", "clips", "notes", "Reapplied" })
                EXPECT_FALSE (transcript.contains (english)) << english << " in\n" << transcript;
        }
    }
}

// The card's line says what Apply does to the song as it is now: after a tempo typed into the
// toolbar, and after another card was applied; the apply report says what the song's settings became.
TEST_F (AIPanelCandidateTest, TheCardsChangeLineFollowsTheSongUntilApplyAndTheReportSaysWhatChanged)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        // Chooses the expected text for the current language. Both literals hold characters
        // outside ASCII, hence the conversion from UTF-8.
        const auto pick = [japanese] (const char* english, const char* japaneseText)
        {
            return juce::String::fromUTF8 (japanese ? japaneseText : english);
        };
        hub.reset();
        auto& panel = startWith (SongBuilders::twoTabSong(), true);   // 120 BPM
        // A reference to the panel's own list, not a copy: the checks below read the same cards
        // again after each change and rely on seeing them updated.
        const auto& cards = panel.getPendingCandidates();

        auto at120 = newTrack ("Lead", "melody", 3);
        // The tempo action goes in front of the actions that newTrack() made, so it comes before
        // the track and its notes.
        at120.insert (at120.begin(), act ("SET_TEMPO", R"({"bpm":120})"));
        auto at90 = newTrack ("Strings", "strings", 2);
        at90.insert (at90.begin(), act ("SET_TEMPO", R"({"bpm":90})"));
        ASSERT_TRUE (stage (panel, at120));
        ASSERT_TRUE (stage (panel, at90));
        ASSERT_TRUE (stage (panel, newTrack ("Pad", "pad", 2)));   // sets no tempo
        // The card asks for 120 and the song already has 120, so there is nothing to announce.
        EXPECT_EQ (cards[0].changes, "");
        EXPECT_EQ (cards[1].changes, pick ("Apply changes: 120 \xe2\x86\x92 90 BPM", "適用で変わります: 120 \xe2\x86\x92 90 BPM"));
        // The summary's tempo is the one Apply leaves, the change line's end.
        EXPECT_TRUE (cards[0].summary.startsWith ("120 BPM | ")) << cards[0].summary;
        EXPECT_TRUE (cards[1].summary.startsWith ("90 BPM | ")) << cards[1].summary;
        EXPECT_TRUE (cards[2].summary.startsWith ("120 BPM | ")) << cards[2].summary;

        // The synchronous notification runs the field's handler inside setText(), which is why the
        // song's tempo can be checked on the next line without waiting.
        main().getToolbar()->tempoField.setText ("100", juce::sendNotificationSync);
        ASSERT_EQ (song().tempoBpm, 100.0f);
        const auto from100 = pick ("Apply changes: 100 \xe2\x86\x92 120 BPM", "適用で変わります: 100 \xe2\x86\x92 120 BPM");
        // Unlike the song, the cards are refreshed later from the message loop. Once the first
        // card shows the new text the others are checked directly.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return cards[0].changes == from100; }, 10000)) << cards[0].changes;
        EXPECT_EQ (cards[1].changes, pick ("Apply changes: 100 \xe2\x86\x92 90 BPM", "適用で変わります: 100 \xe2\x86\x92 90 BPM"));
        EXPECT_TRUE (cards[0].summary.startsWith ("120 BPM | ")) << cards[0].summary;
        EXPECT_TRUE (cards[1].summary.startsWith ("90 BPM | ")) << cards[1].summary;
        EXPECT_TRUE (cards[2].summary.startsWith ("100 BPM | ")) << "a card that sets no tempo keeps the song's: " << cards[2].summary;

        // Apply says what it changed; the other card now starts from the applied song.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        // The areas are in the order of the cards, so index 1 is the 90 BPM card.
        UiInput::click (overlayOf (panel), panel.buildCandidateHitAreas()[1].apply.getCentre());
        ASSERT_TRUE (cards[1].applied);
        EXPECT_EQ (song().tempoBpm, 90.0f);
        EXPECT_TRUE (panel.getTranscriptText().endsWith (pick ("\nChanged: 100 \xe2\x86\x92 90 BPM", "\n変更: 100 \xe2\x86\x92 90 BPM")))
            << panel.getTranscriptText();
        // The song now has the tempo this card asks for, so its change line is empty, while the
        // other card's line starts from 90.
        EXPECT_EQ (cards[1].changes, "");
        EXPECT_EQ (cards[0].changes, pick ("Apply changes: 90 \xe2\x86\x92 120 BPM", "適用で変わります: 90 \xe2\x86\x92 120 BPM"));

        panel.applyCandidateToProject (0);   // the card has scrolled up under the reports
        ASSERT_TRUE (cards[0].applied);
        EXPECT_EQ (song().tempoBpm, 120.0f);
        EXPECT_TRUE (panel.getTranscriptText().endsWith (pick ("\nChanged: 90 \xe2\x86\x92 120 BPM", "\n変更: 90 \xe2\x86\x92 120 BPM")))
            << panel.getTranscriptText();
    }
}

// Applying a result gives plug-ins only to the tracks it adds or whose instrument it names: a
// continuation of a song with a plug-in that is not installed here, a built-in lead, an installed
// plug-in and recorded vocals leaves every one of them as it was, only their new clips added.
TEST_F (AIPanelCandidateTest, ApplyingAResultLeavesTheInstrumentsOfTracksItDoesNotNameAsTheyWere)
{
    const ScopedLanguage english (false);
    juce::StringPairArray settings;
    // Switched on before the start, so that the main component comes up with plug-in hosting.
    settings.set ("plugins.hostingEnabled", "1");
    auto& panel = start (settings);
    // The description comes from this very host, so its identifier can be compared with what the
    // tracks hold after the apply.
    const auto synth = PluginTestSupport::describe (main().getPluginHost(), PluginTestSupport::synthBundle());

    auto band = SongBuilders::emptySong();
    band.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4));   // the built-in synth, chosen by the user
    auto horn = SongBuilders::trackWithClip ("Horn", "pad", 0, 1920, 4);
    horn.instrument.kind = "vst3";
    horn.instrument.pluginId = "Nonexistent Horn";   // installed where the song was made, not here
    horn.instrument.preset = "Warm Horn";
    horn.instrument.pluginProgramIndex = 3;
    // Bytes no plug-in here can read. They have to survive the apply as they are, or the song
    // would lose the sound where the plug-in is installed.
    horn.instrument.state.append ("state", 5);
    band.tracks.push_back (horn);
    // The installed case: the identifier is one the host knows, and the preset's own name would
    // reveal a reassignment.
    auto keys = SongBuilders::trackWithClip ("Keys", "chords", 0, 1920, 4);
    keys.instrument.kind = "vst3";
    keys.instrument.pluginId = synth.createIdentifierString();
    keys.instrument.preset = "Mine";
    band.tracks.push_back (keys);
    auto vocals = SongBuilders::trackWithClip ("Vocals", "audio", 0, 1920, 0);
    vocals.instrument.kind = "audio";
    // The builder always gives a clip; a recorded track has audio clips only, so the note clip is
    // taken out again.
    vocals.clips.clear();
    AudioClip take;
    take.id = "take";
    take.filePath = "/nowhere/take.wav";
    vocals.audioClips.push_back (take);
    band.tracks.push_back (vocals);
    UiTestSupport::openSong (main(), band);

    // One JSON text per track, taken from the opened song and not from `band`, so that changes
    // made by opening do not count.
    std::vector<juce::String> before;
    for (const auto& track : song().tracks)
        before.push_back (juce::JSON::toString (track.toVar(), true));

    const AISuggestionEngine engine;
    // The offline engine writes the continuation without a network, which makes clips for the
    // existing tracks.
    auto result = engine.buildOfflineFallbackSuggestionResult ("Continue the song", song(), AISuggestionEngine::SuggestionFormat::laneScore, {});
    auto comp = newTrack ("Comp", "bass", 2);
    // Replaces the first action with one that names a preset, so that the new track offers words
    // as well as a role to choose an instrument by.
    comp[0] = act ("ADD_TRACK", R"({"name":"Comp","role":"bass","instrumentPreset":"Sine Synth"})");
    for (auto& action : comp)
        result.suggestions.push_back (action);
    juce::var summary;
    ASSERT_TRUE (panel.stageComposeCandidate (result, summary, {}, false, false));

    // Its preview plays every track on the instrument it has.
    MusicProject preview;
    juce::String error;
    ASSERT_TRUE (panel.buildCandidatePreviewProject (panel.getPendingCandidates()[0], preview, error)) << error;
    // The preview holds the old tracks at the same indices, so they can be compared pair by pair;
    // the added Comp is left out of the loop.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (juce::JSON::toString (preview.tracks[i].instrument.toVar(), true),
                   juce::JSON::toString (song().tracks[i].instrument.toVar(), true)) << band.tracks[i].name;

    panel.applyCandidateToProject (0);
    ASSERT_TRUE (panel.getPendingCandidates()[0].applied) << panel.getTranscriptText();

    // Each track as it was, instrument included, byte for byte; the continuation only adds clips.
    ASSERT_EQ (song().tracks.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i)
    {
        // A copy, because its clips are trimmed below and the song itself must stay as it is.
        auto track = song().tracks[i];
        SCOPED_TRACE (track.name);
        // Lead, Horn and Keys go from one clip to two. Vocals had no note clip and gets none.
        EXPECT_EQ (track.clips.size(), band.tracks[i].clips.empty() ? 0u : band.tracks[i].clips.size() + 1);
        // Cuts the track back to its old number of clips. This relies on new clips being appended
        // at the end; what remains must equal the text taken before.
        track.clips.resize (band.tracks[i].clips.size());
        EXPECT_EQ (juce::JSON::toString (track.toVar(), true), before[i]);
    }
    // Exactly one assignment is reported, although four other tracks took part in the apply.
    EXPECT_TRUE (panel.getTranscriptText().contains ("\nAssigned VST instruments to 1 track(s) by role.")) << panel.getTranscriptText();

    // The track the result adds still gets an installed plug-in by its role and words.
    const auto& added = song().tracks.back();
    EXPECT_EQ (added.name, "Comp");
    EXPECT_EQ (added.instrument.kind, "vst3");
    EXPECT_EQ (added.instrument.pluginId, synth.createIdentifierString());
}

TEST_F (AIPanelCandidateTest, ACardWhoseTabIsGoneIsNotAppliedElsewhere)
{
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    // Staged without a tab id, so the card belongs to the active tab, which the next line deletes.
    // It is an edit in place, which would replace notes if it landed in the wrong tab.
    ASSERT_TRUE (stage (panel, { act ("ADD_NOTES", notesJson (2, 72), "1") }, {}, true, false));
    main().deleteTab (1, false, true);
    ASSERT_EQ (song().tabs.size(), 1u);
    // Both snapshots are taken after the deletion, so they capture only what the apply might do.
    const auto before = song().toJson();
    const auto undoBefore = undoSteps (song());

    panel.applyCandidateToProject (0);
    EXPECT_TRUE (panel.getTranscriptText().endsWith (candidateErrorLine ("The tab this result was made for no longer exists, so it was not applied. "
                                                                "Use \"Add as New Tab\" to keep it.")));
    EXPECT_EQ (song().toJson(), before) << "the remaining tab's MIDI is not replaced";
    EXPECT_EQ (undoSteps (song()), undoBefore);
    EXPECT_FALSE (panel.getPendingCandidates()[0].applied);

    // Losing its tab blocks only the apply: the card can still be heard, and below it can still be
    // added as a tab.
    panel.previewCandidate (0);
    EXPECT_TRUE (main().isGeneratedPreviewActive ("Candidate A"));
    main().stopPlayback();
    panel.addCandidateAsNewTab (0);
    EXPECT_EQ (song().tabs.size(), 2u);
}

TEST_F (AIPanelCandidateTest, AddAsNewTabCopiesTheEditedTabAndLeavesItAlone)
{
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong());
    const auto tabB = tabTracks (song(), 1);
    // Mixes a new track with notes for an existing one, to see that the notes go into the copied
    // Bass and not into the original.
    auto actions = newTrack ("Horn", "brass", 2);
    actions.push_back (act ("ADD_NOTES", notesJson (1, 50), "Bass"));
    ASSERT_TRUE (stage (panel, actions));

    panel.addCandidateAsNewTab (0);
    ASSERT_EQ (song().tabs.size(), 3u);
    EXPECT_EQ (song().activeTabIndex, 2);
    EXPECT_EQ (tabTracks (song(), 1), tabB);
    const auto& added = song().tabs[2].trackIndices;
    // The tab's own two tracks are copied first and the new Horn comes last, each with the card's
    // title in front of its name.
    ASSERT_EQ (added.size(), 3u);
    EXPECT_EQ (song().tracks[(size_t) added[0]].name, "Candidate A - Bass");
    // Two notes copied from the original and one added by the card.
    EXPECT_EQ (song().tracks[(size_t) added[0]].clips[0].notes.size(), 3u);
    EXPECT_EQ (song().tracks[(size_t) added[2]].name, "Candidate A - Horn");
    EXPECT_FALSE (panel.getPendingCandidates()[0].applied);

    // Twice is fine; the card is never marked.
    panel.addCandidateAsNewTab (0);
    EXPECT_EQ (song().tabs.size(), 4u);
    EXPECT_FALSE (panel.getPendingCandidates()[0].applied);
}

TEST_F (AIPanelCandidateTest, TheCardsButtonsAnswerClicks)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::twoTabSong(), true);
    // Sixty lines make the transcript longer than the view, so that the wheel has something to
    // scroll further down.
    panel.addChatMessage ("assistant", juce::String::repeatedString ("A line of an earlier reply.\n", 60));
    ASSERT_TRUE (stage (panel, { act ("ADD_NOTES", notesJson (2, 72), "Pad") }));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the card's overlay is laid out
    auto& overlay = overlayOf (panel);
    // Computes the areas afresh at every call, since each new message or scroll moves the card. A
    // stored set is good only until then.
    const auto areasNow = [&panel] { return panel.buildCandidateHitAreas().front(); };
    const auto areas = areasNow();

    // The play button and the card's body both toggle the preview.
    for (auto point : { areas.play.getCentre(), areas.card.getTopRight() + juce::Point<int> (-8, 8) })
    {
        // The first click at a point starts the preview and the second stops it. The other point
        // lies 8 pixels in from the card's top right corner, on the body and not on a button.
        UiInput::click (overlay, point);
        EXPECT_TRUE (main().isGeneratedPreviewActive ("Candidate A"));
        UiInput::click (overlay, point);
        EXPECT_FALSE (main().isGeneratedPreviewActive ("Candidate A"));
    }
    EXPECT_EQ (undoSteps (song()).size(), 0) << "a preview changes nothing";

    UiInput::click (overlay, areas.addAsNewTab.getCentre());
    EXPECT_EQ (song().tabs.size(), 3u);
    // Lets the work that follows the new tab finish before the next click.
    hub->settle();
    EXPECT_FALSE (panel.getPendingCandidates()[0].applied);
    // The tab's message moved the transcript, and the card with it.
    UiInput::click (overlay, areasNow().apply.getCentre());
    EXPECT_TRUE (panel.getPendingCandidates()[0].applied);
    hub->settle();

    // Beside the card the transcript takes the mouse.
    const auto moved = areasNow();
    // One pixel inside the card is taken by the overlay. Three pixels above it lies the gap below
    // the text line, which has to let the mouse through.
    EXPECT_TRUE (overlay.hitTest (moved.card.getX() + 1, moved.card.getY() + 1));
    EXPECT_FALSE (overlay.hitTest (moved.card.getX() + 1, moved.card.getY() - 3));

    // The wheel over a card scrolls the transcript, and the card with it.
    UiInput::wheel (overlay, moved.card.getCentre(), 0.0f, 1.0f);
    // Wheel up shows earlier text, so everything moves down and the card's y grows.
    EXPECT_GT (areasNow().card.getY(), moved.card.getY());

    // Trimmed out of the transcript, the card is neither drawn nor clicked.
    panel.addChatMessage ("assistant", juce::String::repeatedString ("A very long reply. ", 4000));
    // 4000 times 19 characters is 76,000, enough to push the card's line out of the kept
    // transcript. The card still has its entry in the list, but with empty rectangles.
    const auto gone = panel.buildCandidateHitAreas().front();
    EXPECT_TRUE (gone.card.isEmpty() && gone.play.isEmpty() && gone.apply.isEmpty() && gone.addAsNewTab.isEmpty());
    EXPECT_FALSE (overlay.hitTest (moved.card.getCentreX(), moved.card.getCentreY()));
    EXPECT_FALSE (overlay.hitTest (10, 10));
}

// The whole road, from a typed request in Compose mode to an undoable edit.
class ComposeToCardTest : public AIPanelCandidateTest
{
protected:
    // Three actions that build one Bass track with a clip of 1920 ticks and two notes. The counts
    // checked in composeAndApply() come from this text, so change both together.
    static juce::String reply()
    {
        return R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}},)"
               R"({"action":"ADD_CLIP","trackId":"Bass","details":{"lengthTick":1920}},)"
               R"({"action":"ADD_NOTES","trackId":"Bass","details":{"notes":[{"pitch":40,"startTick":0,"durationTick":480,"velocity":90},)"
               R"({"pitch":43,"startTick":480,"durationTick":480,"velocity":90}]}}]})";
    }

    /** Sends a request and applies its card with a click on Apply, checking every step. */
    void composeAndApply (AIPanelComponent& panel)
    {
        // Makes an edit of the user's own first, with its snapshot taken before the change. Later
        // this shows that undoing the apply stops there and does not take the tempo along.
        main().getProject().pushUndoSnapshot ("tempo");
        main().getProject().tempoBpm = 99.0f;
        main().projectChanged();
        const auto before = song().toJson();

        panel.setComposeMode();
        // The fixture normally just keeps jobs. Here they must run, and that has to be set before
        // the prompt is sent.
        AIPanelTestAccess::runJobs (panel);
        panel.sendPromptText ("a bass line", false);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy(); }, 20000));
        ASSERT_EQ (panel.getPendingCandidates().size(), 1u) << panel.getTranscriptText();
        const auto& card = panel.getPendingCandidates().front();
        EXPECT_EQ (card.title, "Candidate A");
        // The tempo is the song's, as the reply sets none. The clip's 1920 ticks are 4 beats, and
        // 4 x 60 / 99 = 2.42 seconds, which fits the 0:02 shown.
        EXPECT_EQ (card.summary, "99 BPM | C major | 0:02 | 1 tracks / 2 notes");
        EXPECT_EQ (song().toJson(), before);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());

        UiInput::click (overlayOf (panel), panel.buildCandidateHitAreas().front().apply.getCentre());
        ASSERT_TRUE (panel.getPendingCandidates().front().applied) << panel.getTranscriptText();
        ASSERT_EQ (song().tracks.size(), 1u);
        EXPECT_EQ (song().tracks[0].name, "Bass");
        // Newest first: the whole apply is one step, lying on top of the tempo edit.
        EXPECT_EQ (undoSteps (song()), (juce::StringArray { "ai-apply", "tempo" }));
        // Applying also writes a backup file with the step's name in its own name.
        EXPECT_TRUE (main().getBackupManager().getCurrentBackupDirectory().getNumberOfChildFiles (juce::File::findFiles, "*ai-apply*") > 0);

        // One undo must take back track, clip and notes together and return the song to the JSON
        // with the 99 BPM edit still in it.
        ASSERT_TRUE (song().undo());
        main().projectChanged();
        EXPECT_EQ (song().toJson(), before);
        EXPECT_TRUE (song().canUndo()) << "the user's own edit is still there";
    }

    // Sends the service's requests to the local test server for as long as the fixture lives.
    // `server` belongs to a base class, so it already exists when this member is built.
    TestSupport::ScopedEnvironmentVariable openRouterUrl { "BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/" };
};

TEST_F (ComposeToCardTest, AReplyFromTheServiceEndsAsAnAppliedCard)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::emptySong(), true);
    storeApiKey ("sk-personal");
    setSetting ("ai.composeFormat", "json");
    panel.setSelectedModel ("vendor/open");
    // The answer must be in place before composeAndApply() sends the prompt. The reply is wrapped
    // the way the service wraps a complete message.
    server.setResponse (TransportTestSupport::kOpenRouterPath,
                        TestSupport::LocalHttpServer::Response::json (TransportTestSupport::wholeReply (reply())));
    composeAndApply (panel);
}

TEST_F (ComposeToCardTest, AReplyFromALocalAgentEndsAsAnAppliedCard)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    // The script reads its input to the end before it answers, so the program writing the prompt
    // does not meet a closed pipe. Single quotes around the reply work because the JSON contains
    // none.
    bin->add ("claude", "cat > /dev/null\necho '" + reply() + "'");
    // The agents are looked up again before the panel starts, so the new command is known when its
    // model is selected.
    refreshAgents();
    auto& panel = startWith (SongBuilders::emptySong(), true);
    setSetting ("ai.composeFormat", "json");
    panel.setSelectedModel ("local/claude-cli");
    composeAndApply (panel);
}

TEST_F (ComposeToCardTest, AnAppliedCardGivesItsBackupToItsOwnEntryNotToAnEarlierRunsCardOfTheSameTitle)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    auto& panel = startWith (SongBuilders::emptySong(), true);
    // An earlier run's card, also titled "Candidate A", still waiting in the history.
    ASSERT_TRUE (AIPanelComponent::getHistoryFile().replaceWithText (
        R"({"version":1,"entries":[{"id":"old","prompt":"an old idea","backupFile":"",)"
        R"("applySummary":{"staged":true,"candidateTitle":"Candidate A","candidateId":"old-card"}}]})"));
    // The file was written after the panel had started, so it has to be read in explicitly.
    panel.loadHistory();
    storeApiKey ("sk-personal");
    setSetting ("ai.composeFormat", "json");
    panel.setSelectedModel ("vendor/open");
    server.setResponse (TransportTestSupport::kOpenRouterPath,
                        TestSupport::LocalHttpServer::Response::json (TransportTestSupport::wholeReply (reply())));
    composeAndApply (panel);

    const auto& entries = panel.getHistoryEntries();
    // The old entry and the new one, newest first, so this run's entry is at index 0.
    ASSERT_EQ (entries.size(), 2);
    EXPECT_EQ (entries[0]["prompt"].toString(), "a bass line");
    // The entry is tied to its card by id. The title cannot serve, as both entries say "Candidate
    // A".
    EXPECT_EQ (entries[0]["applySummary"]["candidateId"].toString(), panel.getPendingCandidates().front().id);
    const juce::File backup (entries[0]["backupFile"].toString());
    EXPECT_TRUE (backup.existsAsFile()) << "this run's entry restores the backup of its apply";
    EXPECT_TRUE (backup.getFileName().contains ("ai-apply"));
    EXPECT_EQ (entries[1]["backupFile"].toString(), "") << "the earlier run's entry is left alone";
}

//==============================================================================
namespace
{
    /** A 96-bpm song whose one tab holds a piano with notes. */
    MusicProject slowSongWithMusic()
    {
        // Four notes give the tab music, which matters to the test below: a new song may not be
        // placed in such a tab.
        auto song = SongBuilders::emptySong();
        song.tempoBpm = 96.0f;
        song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "chords", 0, 1920, 4));
        return song;
    }

    /** A candidate written at 120 bpm: a four-bar lead with a note on every beat. */
    std::vector<AISuggestion> leadAt120()
    {
        // 7680 ticks are 4 bars of 4 beats at 480 ticks each, and 16 notes put one on every beat.
        return { act ("SET_TEMPO", R"({"bpm":120})"), act ("ADD_TRACK", R"({"name":"Lead","role":"melody"})"),
                 act ("ADD_CLIP", R"({"startTick":0,"lengthTick":7680})", "Lead"), act ("ADD_NOTES", notesJson (16, 72), "Lead") };
    }

    /** Whether every clip and note of a track lies on the beat grid of 480 ticks, and its clips end where `end` says. */
    void expectOnTheGrid (const MusicTrack& track, int end)
    {
        ASSERT_FALSE (track.clips.empty());
        EXPECT_EQ (track.clips[0].startTick, 0);
        EXPECT_EQ (track.clips[0].startTick + track.clips[0].lengthTick, end) << "four bars stay four bars";
        ASSERT_EQ (track.clips[0].notes.size(), 16u);
        // The last note, i = 15, starts at 7200 and ends at 7680, exactly with the clip.
        for (size_t i = 0; i < track.clips[0].notes.size(); ++i)
        {
            EXPECT_EQ (track.clips[0].notes[i].startTick, 480 * (int) i) << "note " << i;
            EXPECT_EQ (track.clips[0].notes[i].durationTick, 480) << "note " << i;
        }
    }
}

TEST_F (AIPanelCandidateTest, ANewTabKeepsTheCandidatesBarsWhateverTempoItWasWrittenAt)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    auto& panel = startWith (slowSongWithMusic(), true);

    // Add as New Tab, clicked.
    ASSERT_TRUE (stage (panel, leadAt120()));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    UiInput::click (overlayOf (panel), panel.buildCandidateHitAreas().front().addAsNewTab.getCentre());
    ASSERT_EQ (song().tabs.size(), 2u);
    EXPECT_FLOAT_EQ (song().tempoBpm, 96.0f) << "the song keeps its tempo";
    const auto& added = song().tabs[1].trackIndices;
    ASSERT_EQ (added.size(), 2u);
    EXPECT_EQ (song().tracks[(size_t) added[1]].name, "Candidate A - Lead");
    // Keeping seconds instead of beats would shrink the clip to 7680 x 96 / 120 = 6144 ticks and
    // pull every later note off the grid.
    expectOnTheGrid (song().tracks[(size_t) added[1]], 7680);
    EXPECT_EQ (song().tracks[(size_t) added[0]].clips[0].lengthTick, 1920) << "the tab's own piano keeps its bar too";
    hub->settle();

    // A new song applied onto a tab with music lands in a new tab the same way.
    main().switchToTab (0);
    // Staged as a new song while the piano's tab is active, so Apply has to turn to a new tab.
    ASSERT_TRUE (stage (panel, leadAt120(), {}, false, true));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    // The newest card is the last one; the first is still in the list, as adding it as a tab did
    // not use it up.
    UiInput::click (overlayOf (panel), panel.buildCandidateHitAreas().back().apply.getCentre());
    ASSERT_EQ (song().tabs.size(), 3u) << panel.getTranscriptText();
    const auto& placed = song().tabs[2].trackIndices;
    // Just the Lead this time: a new song does not bring a copy of the tab's piano, as Add as New
    // Tab did above.
    ASSERT_EQ (placed.size(), 1u);
    expectOnTheGrid (song().tracks[(size_t) placed[0]], 7680);
    EXPECT_FLOAT_EQ (song().tempoBpm, 96.0f);
    const auto transcript = panel.getTranscriptText();
    // The reason for the new tab has to be given before the message that it was added.
    EXPECT_LT (transcript.indexOf ("The current tab already has music"), transcript.indexOf ("Candidate B added as a new tab"));
}

TEST_F (AIPanelCandidateTest, ANewTabTheSongRefusesIsNeitherReportedAddedNorLinkedToABackup)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";
    ScopedLanguage english (false);
    auto& panel = start ({});
    UiTestSupport::settle (main());   // the start's rebuild, before the song grows

    // One tab of 9998 tracks and, active, a tab of one: the candidate's two tracks do not fit.
    auto full = SongBuilders::emptySong();
    // One track short of the limit: the copy of the last tab's track and the new Strings would
    // need two places, and only one is free.
    full.tracks.resize ((size_t) MusicProject::kMaxTracks - 1, SongBuilders::trackWithClip ("Many", "melody", 0, 480, 1));
    // The big tab gets the indices from 0 to kMaxTracks - 3, and the last track goes to the small
    // tab. Each track thus belongs to exactly one tab.
    ProjectTab many { "tab-many", "Many", {} }, last { "tab-last", "Last", { MusicProject::kMaxTracks - 2 } };
    for (int i = 0; i < MusicProject::kMaxTracks - 2; ++i)
        many.trackIndices.push_back (i);
    full.tabs = { many, last };
    full.activeTabIndex = 1;
    main().getProject() = std::move (full);

    juce::var summary;
    const auto result = resultOf (newTrack ("Strings", "pad", 3));
    // Staging succeeds even though there is no room; the refusal comes only when the card is
    // added.
    ASSERT_TRUE (panel.stageComposeCandidate (result, summary, {}, false, false));
    // Gives the card a history entry tied to it through the summary, so that there is something a
    // backup could wrongly be linked to.
    panel.appendHistoryEntry ("a lead", "vendor/open", SuggestionFormat::json, result, summary);

    panel.addCandidateAsNewTab (0);
    ASSERT_NE (AssistantPanelTestSupport::waitForAlert ("Too Many Tracks"), nullptr) << panel.getTranscriptText();
    // The alert is closed before the checks, so it does not stay open beyond the test.
    UiInput::closeAlerts();
    EXPECT_EQ (song().tabs.size(), 2u);
    // A refused tab leaves no undo step either, so Undo does not offer an empty change.
    EXPECT_FALSE (song().canUndo());
    const auto transcript = panel.getTranscriptText();
    EXPECT_FALSE (transcript.contains ("added as a new tab")) << transcript;
    EXPECT_TRUE (transcript.endsWith (candidateErrorLine ("Candidate A was not added: the song has no room for its tracks or notes."))) << transcript;
    EXPECT_EQ (panel.getHistoryEntries()[0]["backupFile"].toString(), "") << "the history offers no revert of what never happened";
}
