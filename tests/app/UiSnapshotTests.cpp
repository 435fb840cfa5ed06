/*
 * Launches the built program with a switch that makes it write pictures of its windows, then
 * checks the PNG files, the log and, in one test, the terminal output. Each launch has its own
 * folders, and its settings are written before the process starts. The tests poll the log or wait
 * for a file before they read a result. The main window goes to the named file and a further
 * window to the same name with "-2" added, which also shows that a box is open.
 */
#include "support/TestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
    // A launch of the built program with its own folders under `root` and the given settings.
    struct SnapshotLaunch
    {
        // The members are initialised in the order they are declared: the environment and the data
        // folder are both derived from root, so root has to stay first. With ownDataFolder false
        // the log is looked for under share/Brindlestave instead of data.
        SnapshotLaunch (const juce::String& name, const juce::StringPairArray& settings, bool ownDataFolder = true)
            : root (TestSupport::freshFolder (name)),
              environment (TestSupport::launchEnvironment (root, ownDataFolder)),
              dataFolder (root.getChildFile (ownDataFolder ? "data" : "share/Brindlestave"))
        {
            TestSupport::writeLaunchSettings (root, settings);
        }

        // Reads the file afresh on each call, so it can be polled. Before the program has made the
        // log, the text is simply empty.
        juce::String log() const { return dataFolder.getChildFile ("brindlestave.log").loadFileAsString(); }

        juce::File root;
        std::map<std::string, std::string> environment;
        juce::File dataFolder;
    };

    juce::Image loadPng (const juce::File& file)
    {
        // A missing or unreadable file gives an invalid image, of width 0, rather than an error.
        return juce::ImageFileFormat::loadFrom (file);
    }
}

TEST (UiSnapshot, MainWindowIsWrittenAloneWithItsTitleBar)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    juce::StringPairArray settings;
    settings.set ("alphaNoticeAccepted", "1");
    SnapshotLaunch launch ("ui-shot-english", settings);
    // The space in the name checks that the path is taken whole from the switch.
    const auto shot = launch.root.getChildFile ("shots/main window.png");
    shot.getParentDirectory().createDirectory();

    TestSupport::BackgroundProcess app ({ TestSupport::appBinary().getFullPathName(), "--ui-shot=" + shot.getFullPathName() },
                                        launch.environment);
    // The picture is read only after the log reports it saved, as the file could be there before
    // it is complete.
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return launch.log().contains ("[Debug] UI snapshot saved: " + shot.getFullPathName()); },
                                         30000))
        << launch.log();

    const auto image = loadPng (shot);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1400);
    EXPECT_EQ (image.getHeight(), 900);
    // Both points lie on the middle column of the 1400-pixel window: y 20 is halfway down the
    // title bar, y 60 is 20 pixels below its lower edge.
    EXPECT_EQ (image.getPixelAt (700, 20).getARGB(), 0xff0f0f10u) << "the 40-pixel title bar of our own";
    EXPECT_EQ (image.getPixelAt (700, 60).getARGB(), 0xff131315u) << "the main component's toolbar below it";

    int iconPixels = 0;
    // Searches a square of 24 by 24 pixels inside the title bar, 576 in all; more than 40 bright
    // ones are enough, so the exact outline may change.
    for (int y = 8; y < 32; ++y)
        for (int x = 12; x < 36; ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.8f)
                ++iconPixels;
    EXPECT_GT (iconPixels, 40) << "the icon is drawn as a white silhouette";
    // A single file means that no second window was open to be written beside the main one.
    EXPECT_EQ (shot.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_TRUE (app.isRunning()) << "the program goes on after the snapshot";
}

TEST (UiSnapshot, JapaneseInterfaceWritesTheWindowAndTheNoticeBesideIt)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    juce::StringPairArray settings;
    // alphaNoticeAccepted is left unset on purpose, so that the notice opens and gets a picture of
    // its own.
    settings.set ("ui.language", "Japanese");
    SnapshotLaunch launch ("ui-shot-japanese", settings);
    const auto shot = launch.root.getChildFile ("shot.png");

    TestSupport::BackgroundProcess app ({ TestSupport::appBinary().getFullPathName(), "--ui-shot=" + shot.getFullPathName() },
                                        launch.environment);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return launch.log().contains ("[Debug] UI snapshot saved: "); }, 30000))
        << launch.log();
    // The log line above may stand for the first picture alone, so the second is awaited
    // separately.
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return launch.root.getChildFile ("shot-2.png").existsAsFile(); }, 5000));

    EXPECT_EQ (loadPng (shot).getWidth(), 1400);
    const auto notice = loadPng (launch.root.getChildFile ("shot-2.png"));
    ASSERT_TRUE (notice.isValid());
    // Narrower than the main window, so the second file is not just another picture of it.
    EXPECT_LT (notice.getWidth(), 1400);
}

TEST (UiSnapshot, SignInRequestsAreConfirmedAndTheirTokenNeverLogged)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    juce::StringPairArray settings;
    settings.set ("alphaNoticeAccepted", "1");
    SnapshotLaunch launch ("ui-shot-sign-in", settings, false);
    const auto shot = launch.root.getChildFile ("shot.png");
    const auto app = TestSupport::appBinary().getFullPathName();

    // The snapshot switch serves as a probe here: shot-2.png can only appear once a second window,
    // the confirmation, is open.
    TestSupport::BackgroundProcess first ({ app, "--token=FIRST-SECRET-TOKEN", "--ui-shot=" + shot.getFullPathName() },
                                          launch.environment);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return launch.root.getChildFile ("shot-2.png").existsAsFile(); }, 30000))
        << "the confirmation is open beside the main window\n" << launch.log();
    EXPECT_EQ (TestSupport::countOf (launch.log(), "[Auth] Desktop login callback received."), 1);

    // The program started as the browser's link handler hands the link to the running one.
    const auto second = TestSupport::runProcess ({ app, "brindlestave://auth?token=SECOND-SECRET-TOKEN" }, launch.environment, 30000);
    EXPECT_EQ (second.exitCode, 0) << second.output;
    // The count rises from one to two in the first program's log, so the running program took the
    // link although its first confirmation was still unanswered.
    EXPECT_TRUE (TestSupport::waitUntil ([&] { return TestSupport::countOf (launch.log(), "[Auth] Desktop login callback received.") == 2; }, 10000))
        << launch.log();

    const auto log = launch.log();
    // Both tokens end in the same words, so one search covers the two ways in, switch and link.
    EXPECT_FALSE (log.contains ("SECRET-TOKEN")) << log;
}

TEST (UiSnapshot, WithoutAJackServerTheStartIsQuietAndTheLogHasOneJackLine)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // The command gives 0 only if it ran and reached a server. Where the tool is not installed the
    // shell returns another value, and the test goes ahead.
    if (std::system ("jack_lsp >/dev/null 2>&1") == 0)
        GTEST_SKIP() << "a JACK server is running here";

    juce::StringPairArray settings;
    settings.set ("alphaNoticeAccepted", "1");
    SnapshotLaunch launch ("quiet-start", settings);
    const auto shot = launch.root.getChildFile ("shot.png");
    const auto terminal = launch.root.getChildFile ("terminal.txt");
    {
        // The inner block ends this object's life before the terminal text is read below.
        TestSupport::BackgroundProcess app ({ TestSupport::appBinary().getFullPathName(), "--ui-shot=" + shot.getFullPathName() },
                                            launch.environment, terminal);
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return launch.log().contains ("[Debug] UI snapshot saved: "); }, 30000))
            << launch.log();
    }

    // Compared without regard to case, so that messages printed by the JACK library itself are
    // caught as well as the program's own.
    EXPECT_FALSE (terminal.loadFileAsString().containsIgnoreCase ("jack")) << terminal.loadFileAsString();
    EXPECT_EQ (TestSupport::countOf (launch.log(), "[AudioEngine] JACK: "), 1) << launch.log();
    EXPECT_TRUE (launch.log().contains ("Cannot connect to server")) << launch.log();
}
