#include "ai/FakeAgents.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
    /** A stand-in program: starts `helper` in the background (its own tool, or a sleep), notes its
        own and the helper's process ids in $STAND_IN_PIDS, then waits for the helper. */
    juce::String standIn (const juce::String& name, const juce::String& helper = "sleep 300")
    {
        return helper + " &\n"
               "echo $! > \"$STAND_IN_PIDS/" + name + "-helper.pid\"\n"
               "echo $$ > \"$STAND_IN_PIDS/" + name + ".pid\"\n"
               "wait";
    }

    /** The process ids in the folder's pid files, once there are `count` of them (else empty). */
    juce::Array<int> waitForPids (const juce::File& folder, int count)
    {
        juce::Array<int> pids;
        TestSupport::waitUntil ([&]
        {
            pids.clear();
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.pid"))
                if (const auto pid = file.loadFileAsString().trim().getIntValue(); pid > 0)
                    pids.add (pid);
            return pids.size() == count;
        }, 30000);
        return pids.size() == count ? pids : juce::Array<int>();
    }
}

// A program killed outright (no handler runs) while a child of each kind runs: the child ends
// with it, and so do the helpers the child started (the agent client's command-line tool).
TEST (ChildrenEndWithTheProgram, EveryKindOfChildEndsWhenItsProgramIsKilled)
{
    FakeAgents::ScopedBin bin;
    bin.add ("claude", standIn ("claude"));
    bin.add ("node", standIn ("node", "codex"));
    bin.add ("codex", standIn ("codex"));
    bin.add ("ffmpeg", standIn ("ffmpeg"));
    bin.add ("xclip", standIn ("xclip"));

    const auto root = TestSupport::freshFolder ("children-end");
    const auto media = root.getChildFile ("media.wav");
    ASSERT_TRUE (media.replaceWithText ("not read by the stand-in"));
    const auto pidFolder = root.getChildFile ("pids");
    auto environment = TestSupport::launchEnvironment (root, true);
    environment["STAND_IN_PIDS"] = pidFolder.getFullPathName().toStdString();
    // The clipboard is read only where there is a display; the stand-in never opens it.
    environment["DISPLAY"] = juce::SystemStats::getEnvironmentVariable ("DISPLAY", ":0").toStdString();

    struct Case { const char* kind; juce::File argument; int processes; };
    const Case cases[] = {
        { "claude", root, 2 },
        { "codex", root, 4 },   // the client, its tool and their helpers
        { "aac-export", media, 2 },
        { "media-read", media, 2 },
        { "clipboard", root.getChildFile ("pasted"), 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // The clipboard reader ends its own child after two seconds: a run whose child that limit
        // ended before the kill proves nothing and runs again.
        bool killedWhileRunning = false;
        for (int attempt = 0; attempt < 3 && ! killedWhileRunning; ++attempt)
        {
            pidFolder.deleteRecursively();
            ASSERT_TRUE (pidFolder.createDirectory());
            TestSupport::BackgroundProcess program ({ BRINDLESTAVE_CHILD_LAUNCHER_BINARY, c.kind, c.argument.getFullPathName() },
                                                    environment);
            const auto pids = waitForPids (pidFolder, c.processes);
            ASSERT_EQ (pids.size(), c.processes) << "the stand-ins did not start";

            killedWhileRunning = program.isRunning()
                              && std::all_of (pids.begin(), pids.end(), [] (int pid) { return TestSupport::isProcessAlive (pid); });
            ::kill (program.pid(), SIGKILL);
            ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! program.isRunning(); }, 10000));
            const auto allEnded = [&pids]
            {
                return std::none_of (pids.begin(), pids.end(), [] (int pid) { return TestSupport::isProcessAlive (pid); });
            };
            EXPECT_TRUE (TestSupport::waitUntil (allEnded, 15000)) << "a child outlived its program";
            for (const auto pid : pids)
                if (TestSupport::isProcessAlive (pid))
                    ::kill (pid, SIGKILL);
        }
        EXPECT_TRUE (killedWhileRunning) << "every run's child had ended before the program was killed";
    }
}
