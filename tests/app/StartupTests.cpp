/*
 * Launches the built program and follows it through its log file. The first test fills the log
 * beforehand and checks how a start shortens it and what it then appends. The second keeps one
 * windowed program running while further launches share its environment: an ordinary launch must
 * pass its arguments on and end, a self-check must run by itself. Counting the start message in
 * the shared log tells the two apart.
 */
#include "app/foundation/AppBrand.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (Startup, LogIsCutToOneMebibyteOnALineBoundaryAndOpensWithTheFirstMessage)
{
    auto root = TestSupport::freshFolder ("startup-log");
    auto log = root.getChildFile ("data/brindlestave.log");
    log.getParentDirectory().createDirectory();

    // A line is 85 bytes with its newline. One mebibyte holds 12336 of them and 16 bytes more, so
    // a cut at the bare limit would fall inside a line.
    juce::String line ("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz0123456789ab\n");
    juce::MemoryOutputStream big;
    while (big.getDataSize() < 3 * 1000 * 1000)
        big << line;
    ASSERT_TRUE (log.replaceWithData (big.getData(), big.getDataSize()));

    auto result = TestSupport::runProcess ({ TestSupport::appBinary().getFullPathName(), "--export-smoke-test" },
                                           TestSupport::launchEnvironment (root, true), 60000);
    ASSERT_FALSE (result.timedOut);

    const auto text = log.loadFileAsString();
    // The extra 4096 bytes leave room for what this run writes after the cut.
    EXPECT_LE (log.getSize(), 1048576 + 4096);
    EXPECT_TRUE (text.trimStart().startsWith (line));
    EXPECT_TRUE (text.contains ("Brindlestave Log"));
    // This run's part of the log opens with the first message (the self-check's report follows it).
    const auto thisRun = text.fromLastOccurrenceOf ("Brindlestave Log", false, false);
    // Skips the rest of the "Log started" line, then any blank space, to reach the first message.
    EXPECT_TRUE (thisRun.fromFirstOccurrenceOf ("Log started: ", false, false).fromFirstOccurrenceOf ("\n", false, false)
                     .trimStart().startsWith ("=== Application starting ===")) << thisRun;
}

TEST (Startup, WindowedProgramStartsAndASecondLaunchHandsOverItsCommandLine)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    auto root = TestSupport::freshFolder ("startup-window");
    const auto environment = TestSupport::launchEnvironment (root, false);
    const auto log = root.getChildFile ("share/Brindlestave/brindlestave.log");
    const auto app = TestSupport::appBinary().getFullPathName();

    TestSupport::BackgroundProcess first ({ app }, environment);
    // The socket has to be there before the second launch, which could otherwise find no running
    // program to hand its arguments to.
    ASSERT_TRUE (TestSupport::waitUntil ([&] {
        return root.getChildFile ("run/brindlestave/instance.sock").exists()
            && log.loadFileAsString().contains ("=== Application starting ===")
            && root.getChildFile ("share/applications/brindlestave.desktop").existsAsFile();
    }, 30000));

    // The argument with a space is quoted when the line is joined, giving 40 characters; the log
    // states that length, not the text.
    const juce::String handedOver ("--settings plugins \"/songs/my song.tesk\"");
    auto second = TestSupport::runProcess ({ app, "--settings", "plugins", "/songs/my song.tesk" }, environment, 30000);
    EXPECT_EQ (second.exitCode, 0) << second.output;

    const auto expected = "[App] Command line handed over by another launch ("
                          + juce::String (handedOver.length()) + " characters)";
    EXPECT_TRUE (TestSupport::waitUntil ([&] { return log.loadFileAsString().contains (expected); }, 10000))
        << log.loadFileAsString();
    // Still one start message: the second launch ended without starting up itself.
    EXPECT_EQ (TestSupport::countOf (log.loadFileAsString(), "=== Application starting ==="), 1);
    EXPECT_TRUE (first.isRunning());

    // The self-checks run beside the window instead of being handed to it.
    auto check = TestSupport::runProcess ({ app, "--project-smoke-test" }, environment, 60000);
    EXPECT_EQ (TestSupport::countOf (log.loadFileAsString(), "=== Application starting ==="), 2);
    // "--project-smoke-test" is 20 characters long, so this is what a hand-over of it would have
    // logged.
    EXPECT_FALSE (log.loadFileAsString().contains ("(20 characters)"));
}
