#include "support/FixtureSong.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** Whether the process has the video decoder library mapped. */
    bool mapsTheVideoLibraries (int pid)
    {
        return juce::File ("/proc/" + juce::String (pid) + "/maps").loadFileAsString().contains ("libavcodec.so");
    }
}

// The video libraries (and the hundred libraries they pull in) are loaded when the first video is
// read, not at every start: a start showing a song with a video clip leaves them out until a
// picture of the video is needed, and the video preview then loads them.
TEST (VideoLibrariesAtStart, LoadOnlyOnceAVideoPictureIsRead)
{
    if (! TestSupport::hasDisplay())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const struct
    {
        const char* view;
        bool readsVideo;
    } cases[] = { { "main", false }, { "video-preview", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.view);
        const auto root = TestSupport::freshFolder (juce::String ("video-libraries-") + c.view);
        juce::StringPairArray settings;
        settings.set ("alphaNoticeAccepted", "1");
        settings.set ("welcomeCardShown", "1");
        TestSupport::writeLaunchSettings (root, settings);
        const auto shot = root.getChildFile ("shot.png");
        const auto log = root.getChildFile ("data/brindlestave.log");

        TestSupport::BackgroundProcess program ({ TestSupport::appBinary().getFullPathName(), "--ui-shot=" + shot.getFullPathName(),
                                                  "--ui-view=" + juce::String (c.view),
                                                  FixtureSong::writeTo (root.getChildFile ("song")).getFullPathName() },
                                                TestSupport::launchEnvironment (root, true));
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return log.loadFileAsString().contains ("UI snapshot saved: " + shot.getFullPathName())
                                                          || ! program.isRunning(); },
                                             90000));
        ASSERT_TRUE (program.isRunning()) << log.loadFileAsString();
        EXPECT_EQ (mapsTheVideoLibraries (program.pid()), c.readsVideo);
    }
}
