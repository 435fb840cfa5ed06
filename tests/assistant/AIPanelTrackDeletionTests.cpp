/*
 * Checks how the assistant's delete_track tool edits a song of four tracks and two tabs, driven
 * through a real panel on a headless main component. The tests send JSON arguments, then read the
 * transcript, the track names, the tabs' index lists or the results collected for the next agent
 * step. In direct mode the deletion happens inside the call; otherwise it waits for an alert that
 * the test itself answers. The fixture opens a fresh song for each test, and its tabs overlap on
 * T1 so that unlisting a track and deleting it can be told apart.
 */
#include "model/ProjectUndoManager.h"
#include "support/SongBuilders.h"

#include "AssistantPanelFixture.h"

namespace
{
    // The panel of a real main component with tracks "T0", "T1", "T2", "T3": tab "A" (active) lists
    // 0, 1, 2 and tab "B" lists 1, 3.
    class AIPanelTrackDeletion : public ::testing::Test
    {
    protected:
        // T1 is in both tabs, T0 and T2 only in the active one and T3 only in the other, which
        // gives the tests a track for each outcome they check. This body runs after both members
        // are built, so the panel is already settled when the song opens.
        AIPanelTrackDeletion()
        {
            auto twoTabs = SongBuilders::keysTracks (4);
            twoTabs.tabs = { { "tab-a", "A", { 0, 1, 2 } }, { "tab-b", "B", { 1, 3 } } };
            twoTabs.activeTabIndex = 0;
            UiTestSupport::openSong (main(), twoTabs);
            AIPanelTestAccess::beginToolBatch (panel());
        }

        AIPanelComponent& panel() { return *hub->getAIPanel(); }
        MainComponent& main() { return hub.main(); }
        MusicProject& song() { return main().getProject(); }
        juce::String transcript() { return panel().getTranscriptText(); }

        void deleteTrack (const char* reference)
        {
            // The reference is pasted into the JSON unescaped, so it must hold no quote or
            // backslash.
            panel().executeDeleteTrackTool (juce::JSON::parse (juce::String (R"({"trackId":")") + reference + "\"}"));
        }

        juce::StringArray trackNames()
        {
            juce::StringArray names;
            for (const auto& track : song().tracks)
                names.add (track.name);
            return names;
        }

        UiTestSupport::HeadlessMain hub;
        // Must stay below hub: members are initialised in declaration order, and this initialiser
        // uses hub.
        AIPanelComponent& settled = AIPanelTestSupport::settledPanel (hub);
    };
}

TEST_F (AIPanelTrackDeletion, ATrackOfTwoTabsLeavesTheActiveTabOnlyAndAnotherIsDeletedWithTheTabsRenumbered)
{
    AIPanelTestAccess::setApplySafetyMode (panel(), "direct");

    // T1 is also in tab B, so the call only takes index 1 out of the active tab: { 0, 1, 2 }
    // becomes { 0, 2 } and the track itself stays.
    deleteTrack ("T1");
    EXPECT_TRUE (transcript().contains ("Removed track from the active tab only: T1"));
    EXPECT_EQ (trackNames(), juce::StringArray ({ "T0", "T1", "T2", "T3" }));
    EXPECT_EQ (song().tabs[0].trackIndices, (std::vector<int> { 0, 2 }));
    EXPECT_EQ (song().tabs[1].trackIndices, (std::vector<int> { 1, 3 }));

    // Counted after the first call, so the single step expected below belongs to the deletion of
    // T0 alone.
    const auto stepsBefore = song().getUndoManager()->getHistory().getUndoDescriptions().size();
    // T0 is listed in the active tab only, so it leaves the song and every higher index drops by
    // one: tab A goes from { 0, 2 } to { 1 } and tab B from { 1, 3 } to { 0, 2 }.
    deleteTrack ("T0");
    EXPECT_TRUE (transcript().contains ("Deleted track: T0"));
    EXPECT_EQ (trackNames(), juce::StringArray ({ "T1", "T2", "T3" }));
    EXPECT_EQ (song().tabs[0].trackIndices, (std::vector<int> { 1 }));
    EXPECT_EQ (song().tabs[1].trackIndices, (std::vector<int> { 0, 2 })) << "the other tab's indices follow the tracks";
    EXPECT_EQ (song().getUndoManager()->getHistory().getUndoDescriptions().size(), stepsBefore + 1);
    EXPECT_TRUE (AIPanelTestAccess::lastAiBackupFile (panel()).existsAsFile());
}

TEST_F (AIPanelTrackDeletion, RefusedCallsChangeNothing)
{
    struct Case
    {
        const char* args;
        const char* message;
    };
    // In order: an array in place of an object, a blank id, a name no track has, and T3, which
    // exists but is listed only in tab B. The messages differ, so a line left by an earlier case
    // cannot satisfy a later one.
    const Case cases[] = {
        { R"([1, 2])", "delete_track: invalid arguments." },
        { R"({"trackId":"  "})", "delete_track: trackId is required." },
        { R"({"trackId":"Nope"})", "delete_track: track not found: Nope" },
        { R"({"trackId":"T3"})", "delete_track: refusing to delete a track outside the active tab in alpha." },
    };
    // With no confirmation in between, a call that was wrongly accepted would change the song at
    // once and show in the JSON comparison.
    AIPanelTestAccess::setApplySafetyMode (panel(), "direct");
    const auto songBefore = song().toJson();
    for (const auto& c : cases)
    {
        panel().executeDeleteTrackTool (juce::JSON::parse (c.args));
        EXPECT_TRUE (transcript().contains (c.message)) << c.args;
    }
    EXPECT_EQ (song().toJson(), songBefore);
}

TEST_F (AIPanelTrackDeletion, TheConfirmationDeletesOnApplyAndSaysSoOnCancel)
{
    // No safety mode is set here, so the test relies on the panel's initial one asking before it
    // deletes.
    deleteTrack ("T2");
    auto* alert = AssistantPanelTestSupport::waitForAlert ("Confirm AI Delete Action");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("AI is about to delete these tracks:\n\nT2\n\nYou can undo this from history."));
    AssistantPanelTestSupport::clickAlertButton (*alert, "Cancel");
    EXPECT_TRUE (transcript().contains ("AI destructive action was cancelled."));
    EXPECT_EQ (song().tracks.size(), 4u);

    // The same request must raise a new alert: a cancelled one may leave nothing behind that
    // blocks it.
    deleteTrack ("T2");
    alert = AssistantPanelTestSupport::waitForAlert ("Confirm AI Delete Action");
    ASSERT_NE (alert, nullptr);
    AssistantPanelTestSupport::clickAlertButton (*alert, "Apply");
    EXPECT_TRUE (transcript().contains ("Deleted track: T2"));
    EXPECT_EQ (trackNames(), juce::StringArray ({ "T0", "T1", "T3" }));
}

TEST_F (AIPanelTrackDeletion, ATrackGoneBeforeTheConfirmationIsReportedAndItsNumberNeverNamesAnother)
{
    // A number counts from one within the active tab, while removeTrackAt below counts from zero
    // within the song.
    deleteTrack ("2");   // T1, the second track of the active tab
    auto* alert = AssistantPanelTestSupport::waitForAlert ("Confirm AI Delete Action");
    ASSERT_NE (alert, nullptr);

    // The user deletes T1 meanwhile: "2" now names T2.
    song().pushUndoSnapshot ("user delete");
    song().removeTrackAt (1);
    main().projectChanged();

    AssistantPanelTestSupport::clickAlertButton (*alert, "Apply");
    // The track is settled when the request is made, not when Apply is clicked. Resolving "2"
    // again at that point would find T2 and leave only T0 and T3.
    EXPECT_TRUE (transcript().contains ("delete_track: track no longer exists: 2"));
    EXPECT_EQ (trackNames(), juce::StringArray ({ "T0", "T2", "T3" }));
}

TEST_F (AIPanelTrackDeletion, OnlyADirectDeletionIsPartOfTheBatchsResults)
{
    struct Case
    {
        const char* mode;
        bool inResults;
    };
    // The results are gathered over the whole test, so the case that must not add the line goes first.
    for (const auto& c : { Case { "confirm_destructive", false }, Case { "direct", true } })
    {
        SCOPED_TRACE (c.mode);
        AIPanelTestAccess::setApplySafetyMode (panel(), c.mode);
        // Collecting is on only around the call. In confirm mode the call returns before the alert
        // is answered, so there is no deletion line yet to gather.
        AIPanelTestAccess::setCollectingToolResults (panel(), true);
        deleteTrack ("T0");
        AIPanelTestAccess::setCollectingToolResults (panel(), false);
        EXPECT_EQ (AIPanelTestAccess::toolResults (panel()).joinIntoString ("\n").contains ("Deleted track: T0"), c.inResults);

        if (! c.inResults)
        {
            auto* alert = AssistantPanelTestSupport::waitForAlert ("Confirm AI Delete Action");
            ASSERT_NE (alert, nullptr);
            AssistantPanelTestSupport::clickAlertButton (*alert, "Apply");
        }
        EXPECT_FALSE (trackNames().contains ("T0"));
        // Rebuilds the starting layout for the next case. The deletion renumbered the tabs to { 0,
        // 1 } and { 0, 2 }, so putting T0 back at the front needs both lists reset as well.
        song().tracks.insert (song().tracks.begin(), SongBuilders::trackWithClip ("T0", "melody", 0, 1920, 2));
        song().tabs[0].trackIndices = { 0, 1, 2 };
        song().tabs[1].trackIndices = { 1, 3 };
        main().projectChanged();
    }
}

// In direct mode the deletion's line reaches the next agent step.
TEST_F (AIPanelTrackDeletion, ADirectDeletionReachesTheNextAgentStep)
{
    // The default model's agent is installed: a missing one would refuse the next step.
    auto bin = std::make_unique<FakeAgents::ScopedBin>();
    bin->add ("codex", "exit 0");
    LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, true);
    AIPanelTestAccess::setApplySafetyMode (panel(), "direct");
    std::vector<ConversationJob> jobs;
    AIPanelTestAccess::captureJobs (panel(), jobs);
    // Runs a whole batch and not the tool alone, because the results travel on in the user message
    // of the step that follows the batch.
    panel().executeToolCalls ({ { "delete_track", juce::JSON::parse (R"({"trackId":"T0"})") } }, "remove the first track");
    // The next step is sent from the message loop.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&jobs] { return ! jobs.empty(); }, 10000));
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_TRUE (jobs.front().userMessage.contains ("Deleted track: T0"));
    panel().cancelAIRequest();
    // The fake agent goes away before the last lookup and not at the end of the scope, so that
    // lookup runs without it. This is why bin is a unique_ptr.
    bin.reset();
    LocalAgentProcess::lookUpAgent (LocalAgentProcess::Agent::codex, true);
}
