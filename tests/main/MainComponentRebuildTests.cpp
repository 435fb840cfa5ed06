#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** Waits for the rebuild the start-up asked for. */
    void settleRebuild (MainComponent& main)
    {
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 10000));
    }
}

TEST (MainComponentRebuild, TwoRequestsInOneTurnRunOneAfterTheOtherWithTheirCallbacksInOrder)
{
    HeadlessMain hub;
    settleRebuild (hub.main());
    TestSupport::ScopedLogCapture log;
    std::vector<int> completions;

    hub->rebuildProcessorsAsync ([&] { completions.push_back (1); });
    hub->rebuildProcessorsAsync ([&] { completions.push_back (2); });
    EXPECT_TRUE (hub->isRebuildInProgress());
    EXPECT_TRUE (log.contains ("rebuildProcessorsAsync: already in progress, retrying after current rebuild."));
    EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), &hub.main());

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return completions.size() == 2; }, 5000));
    EXPECT_EQ (completions, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE (hub->isRebuildInProgress());
    EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), nullptr);
}

TEST (MainComponentRebuild, ARequestFromACompletionStartsANewCycleAtOnce)
{
    HeadlessMain hub;
    settleRebuild (hub.main());
    TestSupport::ScopedLogCapture log;
    bool second = false;

    hub->rebuildProcessorsAsync ([&] { hub->rebuildProcessorsAsync ([&] { second = true; }); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return second; }, 5000));
    EXPECT_FALSE (log.contains ("already in progress")) << "the flag is cleared before the completion runs";
}

TEST (MainComponentRebuild, TheCompletionBringsTheSelectionAndTheRoutingUpToDate)
{
    HeadlessMain hub;
    settleRebuild (hub.main());
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("A", "melody", 0, 1920, 1));
    song.tempoBpm = 93.0f;
    hub->getProject() = song;
    hub->setSelectedTrackIndex (0);
    hub->getProject().tracks.clear();

    bool done = false;
    hub->rebuildProcessorsAsync ([&] { done = true; });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return done; }, 5000));
    EXPECT_EQ (hub->getSelectedTrackIndex(), -1);
    EXPECT_EQ (hub->getAudioEngine().getTrackProcessorCount(), 0);
    EXPECT_FLOAT_EQ (hub->getTransport().getTempoBpm(), 93.0f);

    hub->projectChanged();
    EXPECT_FALSE (hub->isRebuildInProgress()) << "the routing of the rebuilt song was remembered";
}
