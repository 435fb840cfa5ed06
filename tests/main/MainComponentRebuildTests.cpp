/*
 * Drives the main component's asynchronous rebuild from outside and checks what a user or caller
 * can observe: the order of completions, the loading overlay, the selection, the tempo and which
 * plug-ins got loaded. Each test first settles the rebuild left from start-up, then makes its own
 * requests and pumps the message loop until a flag or a count shows they are done. The last test
 * takes the longer path, from a song file on disk through scans in child processes to the loaded
 * track processors.
 */
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <csignal>

using UiTestSupport::HeadlessMain;

namespace
{
    /** Waits for the rebuild the start-up asked for. */
    void settleRebuild (MainComponent& main)
    {
        // A fatal assertion leaves only this helper: after a timeout the calling test is marked
        // failed but still runs on.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 10000));
    }
}

TEST (MainComponentRebuild, TwoRequestsInOneTurnRunOneAfterTheOtherWithTheirCallbacksInOrder)
{
    HeadlessMain hub;
    settleRebuild (hub.main());
    TestSupport::ScopedLogCapture log;
    std::vector<int> completions;

    // No messages are pumped between the two requests, so the second meets the first still in
    // progress. It has to be put off, not dropped or merged, for both numbers to arrive.
    hub->rebuildProcessorsAsync ([&] { completions.push_back (1); });
    hub->rebuildProcessorsAsync ([&] { completions.push_back (2); });
    EXPECT_TRUE (hub->isRebuildInProgress());
    EXPECT_TRUE (log.contains ("rebuildProcessorsAsync: already in progress, retrying after current rebuild."));
    EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), &hub.main());

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return completions.size() == 2; }, 5000));
    EXPECT_EQ (completions, (std::vector<int> { 1, 2 }));
    EXPECT_FALSE (hub->isRebuildInProgress());
    // The overlay is taken out of the component tree once the last cycle ends, so its parent is
    // null and not just its visibility changed.
    EXPECT_EQ (hub->getLoadingOverlay().getParentComponent(), nullptr);
}

TEST (MainComponentRebuild, ARequestFromACompletionStartsANewCycleAtOnce)
{
    HeadlessMain hub;
    // Without this wait the first request below could meet the start-up rebuild, log "already in
    // progress" and fail the last check for the wrong reason.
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
    // Emptying the tracks without calling projectChanged leaves index 0 selected with no track
    // behind it. The tempo of 93 was likewise put straight into the project, so the checks below
    // depend on the rebuild's completion to bring both into line.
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

// A song whose instruments and effects name plug-in files by their paths, never scanned: the files
// are scanned beside the window while the loading overlay is up, the song opens meanwhile, and a
// file whose library never finishes loading holds nothing but its own scan child. Once the window
// is seen answering, that child is ended as its time limit would end it (the limit itself is the
// host's tests' concern: here it would race a loaded machine). The rest load as before, named by
// their identifiers once scanned.
TEST (MainComponentRebuild, ASongNamingUnscannedPluginFilesOpensWhileTheyAreScannedBesideTheWindow)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // The overlay's isShowing needs a component that is on screen, hence a real window here where
    // the other tests do without.
    HeadlessMain hub (HeadlessMain::inWindow());
    settleRebuild (hub.main());
    auto& host = hub->getPluginHost();
    PluginTestSupport::holdScansUntilEnded (host);
    const auto folder = hub.root.getChildFile ("plugins");
    const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
    const auto synth = PluginTestSupport::linkBundleAs (PluginTestSupport::synthBundle(), folder, "Path Synth");
    const auto gain = PluginTestSupport::linkBundleAs (PluginTestSupport::gainBundle(), folder, "Path Gain");

    auto song = SongBuilders::emptySong();
    // The order matters further down: track 0 names the file that blocks, track 1 the synth. The
    // effect slot is added to the last track, so it belongs to the synth's.
    for (const auto& [name, file] : { std::pair<const char*, juce::File> { "Held", blocking }, { "Sine", synth } })
    {
        song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip (name, "melody", 0, 1920, 4)));
        song.tracks.back().instrument.pluginId = file.getFullPathName();
    }
    TrackFxSlot slot;
    slot.pluginId = gain.getFullPathName();
    song.tracks.back().fxChain.push_back (slot);
    const auto songFile = hub.root.getChildFile ("named-by-path.tesk");
    ASSERT_TRUE (songFile.replaceWithText (song.toJson()));
    hub->setPluginHostingEnabled (true);
    hub.settle();

    const TestSupport::HangGuard guard ("opening a song that names a plug-in that never loads", 120000);
    TestSupport::TickGaps gaps;
    ASSERT_TRUE (hub->openProjectFile (songFile));
    const auto child = PluginTestSupport::waitForHeldScanChild (blocking, gaps);
    // This has to be fatal, because the number is handed to kill: 0 would signal the whole process
    // group of the test, and -1 nearly every process of the user.
    ASSERT_GT (child, 0) << "the window did not answer while a plug-in held the scan";
    RecordProperty ("longestGapMs", (int) gaps.longest);
    EXPECT_EQ (hub->getProject().tracks.size(), 2u) << "the song is open meanwhile";
    EXPECT_TRUE (hub->getLoadingOverlay().isShowing()) << "behind the loading overlay";

    ::kill (child, SIGKILL);
    // Ending the child frees only the blocked file; the rebuild still has to finish before the
    // overlay and the tracks can be checked.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->isRebuildInProgress(); }, 60000));
    EXPECT_FALSE (hub->getLoadingOverlay().isShowing());
    EXPECT_TRUE (host.isOnScanSkipList (blocking.getFullPathName()));
    EXPECT_TRUE (TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty());

    juce::PluginDescription synthKnown;
    ASSERT_TRUE (host.findKnownPluginDescription (synth.getFullPathName(), synthKnown));
    const auto& tracks = hub->getProject().tracks;
    EXPECT_EQ (tracks[1].instrument.pluginId, synthKnown.createIdentifierString()) << "named by its identifier once scanned";
    EXPECT_EQ (tracks[0].instrument.pluginId, blocking.getFullPathName()) << "a skipped plug-in stays named as it was";
    auto* held = hub->getAudioEngine().getTrackProcessor (0);
    auto* sine = hub->getAudioEngine().getTrackProcessor (1);
    ASSERT_TRUE (held != nullptr && sine != nullptr);
    EXPECT_EQ (held->getInstrument().getPlugin(), nullptr) << "the built-in synthesiser plays in its place";
    ASSERT_NE (sine->getInstrument().getPlugin(), nullptr);
    EXPECT_EQ (sine->getInstrument().getPlugin()->getInstance().getName(), "Fixture Sine Synth");
    EXPECT_EQ (sine->getPluginChain().getNumSlots(), 1) << "the effect named by its path loads too";
}
