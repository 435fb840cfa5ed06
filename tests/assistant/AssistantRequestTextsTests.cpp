/*
 * Checks the texts that go to the model or the user around a request: the project snapshot, the
 * scope message, the user's instructions, the trimmed history and the chat system prompt. The
 * tests build small songs in memory with SongBuilders and compare the returned text, by whole
 * lines or by its start and end, so wording, order and line breaks are part of what they fix.
 * Expected numbers follow from the notes and track indices put into the song. Where the text
 * depends on the interface language, a ScopedLanguage is created before the call.
 */
#include "assistant/ActiveTabScope.h"
#include "assistant/AssistantRequestTexts.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    // Each search resumes one character after the last hit rather than after its end, so
    // overlapping matches would count too. For "- id=", which cannot overlap itself, the result is
    // the number of track lines.
    int countTextOccurrences (const juce::String& text, const juce::String& part)
    {
        int count = 0;
        for (int at = text.indexOf (part); at >= 0; at = text.indexOf (at + 1, part))
            ++count;
        return count;
    }
}

TEST (AssistantRequestTexts, ProjectSnapshotCountsTheActiveTabAndListsItsValidTracks)
{
    auto song = SongBuilders::emptySong (480);
    // The last number of each note is its velocity: 90, 90 and 100 give the range 90-100 and the
    // average 280 / 3 = 93.3333 expected below. The clip starts at tick 960.
    song.tracks.push_back (SongBuilders::track ({ { 60, 0, 100, 90 }, { 62, 100, 100, 90 }, { 64, 200, 100, 100 } }, 960));
    song.tracks.back().id = "t0";
    MusicTrack silent;
    silent.id = "t1";
    silent.name = "Empty";
    song.tracks.push_back (silent);
    // The song has two tracks, so indices 0 and 1 are valid while 7 and 9 point past the end. That
    // is why the tab counts 4 tracks but yields two "- id=" lines.
    song.tabs = { ProjectTab { "tab-a", "Verse", { 0, 1, 7, 9 } } };

    auto snapshot = AssistantRequestTexts::buildProjectAnalysisContext (song);
    EXPECT_TRUE (snapshot.startsWith ("### Project Snapshot\n- tempo: 120.00 BPM\n- time signature: 4/4\n- ppq: 480\n"));
    EXPECT_TRUE (snapshot.contains ("- active tab name: Verse\n"));
    EXPECT_TRUE (snapshot.contains ("- active tab tracks: 4\n")) << "deleted tracks' indices are counted";
    EXPECT_TRUE (snapshot.contains ("- notes: 3\n"));
    EXPECT_EQ (countTextOccurrences (snapshot, "- id="), 2) << "but not listed";
    // The end tick is read from the clip itself, so the check holds whatever length the builder
    // gives a clip around its notes.
    EXPECT_TRUE (snapshot.contains (" clips=1 notes=3 rangeTick=960-" + juce::String (song.tracks[0].clips[0].endTick())
                                    + " volume=1.00 pan=0.00 mute=false solo=false velocity=90-100 (avg 93.3333)\n")) << snapshot;
    // A track without clips reports the range 0-0 and ends after the solo flag, because there are
    // no velocities to summarise.
    EXPECT_TRUE (snapshot.contains (" clips=0 notes=0 rangeTick=0-0 volume=0.30 pan=0.00 mute=false solo=false\n")) << snapshot;

    // With a single tab, index 3 matches none. The name line is then left out, but the index is
    // still reported as it stands.
    song.activeTabIndex = 3;
    snapshot = AssistantRequestTexts::buildProjectAnalysisContext (song);
    EXPECT_FALSE (snapshot.contains ("- active tab name:"));
    EXPECT_TRUE (snapshot.contains ("- active tab index: 3\n"));

    // A tab that exists but holds no track indices gets a closing sentence in place of the list.
    song.tabs = { ProjectTab { "tab-b", "Empty", {} } };
    song.activeTabIndex = 0;
    snapshot = AssistantRequestTexts::buildProjectAnalysisContext (song);
    EXPECT_TRUE (snapshot.endsWith ("- no tracks available in the active tab\n")) << snapshot;
}

TEST (AssistantRequestTexts, ProjectSnapshotListsAtMostFortyTracks)
{
    auto song = SongBuilders::emptySong (480);
    ProjectTab tab { "tab", "All", {} };
    for (int i = 0; i < 50; ++i)
    {
        // These clips hold no notes. The tracks are named T0 to T49, so the names show which of
        // them were listed.
        auto track = SongBuilders::trackWithClip ("T" + juce::String (i), "melody", 0, 480, 0);
        song.tracks.push_back (track);
        tab.trackIndices.push_back (i);
    }
    song.tabs = { tab };

    const auto snapshot = AssistantRequestTexts::buildProjectAnalysisContext (song);
    EXPECT_TRUE (snapshot.contains ("- active tab tracks: 50\n"));
    EXPECT_EQ (countTextOccurrences (snapshot, "- id="), 40);
    // The cap keeps the first 40 in tab order, T0 to T39, while the count line above still gives
    // the full 50. The closing advice must follow even a shortened list.
    EXPECT_TRUE (snapshot.contains ("name=T39 ") && ! snapshot.contains ("name=T40 "));
    EXPECT_FALSE (snapshot.contains ("velocity=")) << "clips without notes have no velocity part";
    EXPECT_TRUE (snapshot.endsWith ("check volume, mute, solo on other tracks, and note velocities.)\n"));
}

TEST (AssistantRequestTexts, ComposeScopeMessageNamesTheScopedTabInTheInterfaceLanguage)
{
    const auto song = SongBuilders::twoTabSong();
    // The scoped copy holds just the active tab's tracks, so their indices are renumbered from 0.
    // The tab keeps its own id, here that of the song's second tab.
    const auto scoped = ActiveTabScope::makeActiveTabScopedProject (song, song.getActiveTabTrackIndices());
    ASSERT_EQ (scoped.tracks.size(), 2u);
    EXPECT_EQ (scoped.tracks[0].name, "Bass");
    ASSERT_EQ (scoped.tabs.size(), 1u);
    EXPECT_EQ (scoped.tabs[0].id, song.tabs[1].id);
    EXPECT_EQ (scoped.tabs[0].trackIndices, (std::vector<int> { 0, 1 }));

    {
        // The inner block ends the English override before the Japanese one begins.
        ScopedLanguage english (false);
        EXPECT_EQ (AssistantRequestTexts::buildComposeScopeMessage (scoped), "Scope: tab \"B\" (2 tracks, 3 notes)");
        // A song without a tab to name shows "?" and zero counts instead of failing.
        EXPECT_EQ (AssistantRequestTexts::buildComposeScopeMessage (SongBuilders::emptySong()), "Scope: tab \"?\" (0 tracks, 0 notes)");
    }
    ScopedLanguage japanese (true);
    EXPECT_EQ (AssistantRequestTexts::buildComposeScopeMessage (scoped), juce::String::fromUTF8 ("対象タブ「B」（2トラック・3ノート）を読み込み"));
}

TEST (AssistantRequestTexts, InstructionsAndHistory)
{
    // The language setting is compared without regard to case or outer blanks. "AUTO" asks for no
    // language, and blank instructions add nothing, so the result is empty.
    EXPECT_EQ (AssistantRequestTexts::buildEffectiveAiInstructions (" AUTO ", ""), "");
    EXPECT_EQ (AssistantRequestTexts::buildEffectiveAiInstructions ("", "  "), "");
    // With both parts present, the language sentence comes first and the user's trimmed text
    // follows on a line of its own.
    const auto japanese = AssistantRequestTexts::buildEffectiveAiInstructions ("Japanese", " Keep it short. ");
    EXPECT_TRUE (japanese.startsWith ("Use Japanese for natural-language responses"));
    EXPECT_TRUE (japanese.endsWith (" exactly as specified.\nKeep it short."));

    const std::vector<AISuggestionEngine::ChatTurn> unanswered { { "user", "hi" }, { "assistant", "hello" }, { "user", "make a beat" } };
    // The last turn is dropped when it is the user's and equals the prompt: three turns become
    // two. One extra character in the prompt, or the same text said by the assistant, keeps it.
    EXPECT_EQ (AssistantRequestTexts::historyForRequest (unanswered, "make a beat").size(), 2u) << "a resent prompt goes once";
    EXPECT_EQ (AssistantRequestTexts::historyForRequest (unanswered, "make a beat!").size(), 3u);
    EXPECT_EQ (AssistantRequestTexts::historyForRequest ({ { "assistant", "make a beat" } }, "make a beat").size(), 1u);
}

TEST (AssistantRequestTexts, ChatSystemPromptFollowsTheModeAndTheSong)
{
    const auto empty = SongBuilders::emptySong();
    const auto song = SongBuilders::twoTabSong();
    // Fixes the safety mode, snapshot and last argument, so that each check varies just the mode,
    // the song and the request.
    const auto prompt = [] (int mode, const MusicProject& project, const juce::String& request = "make it nicer")
    {
        return AssistantRequestTexts::buildChatSystemPrompt (mode, request, project, "direct", "### Project Snapshot\n", "");
    };

    // The note about existing music needs both Auto (3) and a song with content; Arrange (4) goes
    // without it.
    EXPECT_FALSE (prompt (3, empty).contains ("IMPORTANT:")) << "Auto with an empty song";
    EXPECT_TRUE (prompt (3, song).contains ("IMPORTANT: the project ALREADY CONTAINS music."));
    EXPECT_FALSE (prompt (4, song).contains ("IMPORTANT:"));

    // The request asks for new music on purpose: Arrange must bring in its edit policy all the
    // same, while Analyze (2) with the same words must not.
    const auto arrange = prompt (4, song, "write a new tune");
    EXPECT_TRUE (arrange.contains ("MODE OVERRIDE - ARRANGE"));
    EXPECT_TRUE (arrange.contains ("ARRANGEMENT EDIT POLICY (MANDATORY)")) << "whatever the wording";
    EXPECT_FALSE (prompt (2, song, "write a new tune").contains ("ARRANGEMENT EDIT POLICY"));
    EXPECT_TRUE (prompt (2, song).contains ("MODE OVERRIDE - ANALYZE"));
    EXPECT_TRUE (prompt (5, song).contains ("MODE OVERRIDE - CHAT"));
    EXPECT_FALSE (prompt (1, song).contains ("MODE OVERRIDE"));

    const auto text = prompt (3, song);
    EXPECT_TRUE (text.startsWith ("You are a practical music production copilot with tool-calling capabilities.\n"));
    EXPECT_TRUE (text.contains ("AI apply safety mode: direct. In confirm_destructive mode"));
    // The last argument is empty here, so the snapshot closes the prompt after one blank line.
    EXPECT_TRUE (text.endsWith ("before execution.\n\n### Project Snapshot\n"));
    EXPECT_TRUE (text.contains (juce::String::fromUTF8 ("(直して, 修正, 編曲, アレンジ, 変えて, よくして)")));
}
