#include "settings/UpdateTestSupport.h"

#include <gtest/gtest.h>

using namespace UpdateTestSupport;

namespace
{
    bool requested()
    {
        const juce::ScopedLock sl (UpdateManager::pending().lock);
        return UpdateManager::pending().requested;
    }

    /** The id of a process that has ended and been reaped: the quitting program, already gone. */
    int goneProcessId()
    {
        TestSupport::BackgroundProcess child ({ "/bin/true" }, {});
        const auto pid = child.pid();
        EXPECT_TRUE (TestSupport::waitUntil ([&child] { return ! child.isRunning(); }, 5000));
        return pid;
    }
}

TEST (UpdateRelaunch, StartsTheInstalledProgramOnlyWhenRequested)
{
    // The marker is written by the fake program, which only runs when the shell reopened it.
    struct Case { const char* name; const char* folder; bool request; };
    const Case cases[] = {
        { "requested", "plain", true },
        { "requested, path with a quote", "it's here", true },
        { "not requested", "idle", false },
    };

    for (const auto& c : cases)
    {
        const auto parent = TestSupport::freshFolder ("relaunch").getChildFile (c.folder);
        UpdateManager::Seams seams;
        seams.executable = makeBundle (parent, "1.0.1");
        seams.quittingProcessId = goneProcessId();
        ScopedUpdaterState state (seams);
        const auto marker = parent.getChildFile ("marker");

        if (c.request)
        {
            UpdateManager::relaunchAndQuit();   // no application object: only records the request
            EXPECT_TRUE (requested()) << c.name;
        }

        TestSupport::ScopedLogCapture log;
        UpdateManager::runPendingRelaunch();
        EXPECT_FALSE (requested()) << c.name;

        if (c.request)
        {
            // Its whole line: the fake program's shell creates the file before it writes to it.
            EXPECT_TRUE (TestSupport::waitUntil ([&] { return marker.loadFileAsString().endsWithChar ('\n'); }, 10000)) << c.name;
            EXPECT_EQ (marker.loadFileAsString().trim(), "started") << c.name;
            EXPECT_TRUE (log.contains ("UpdateManager: relaunching " + seams.executable.getFullPathName())) << c.name;
        }
        else
        {
            // Every started relaunch is logged: without the line nothing was started that could
            // write the marker later.
            EXPECT_TRUE (log.text().isEmpty()) << c.name;
            EXPECT_FALSE (marker.exists()) << c.name;
        }
    }
}

TEST (UpdateRelaunch, AfterAnInstallItStartsWhatTheInstallPutInPlace)
{
    const auto installed = makeBundle (TestSupport::freshFolder ("installed"), "1.0.1");
    UpdateManager::Seams seams;
    seams.executable = makeBundle (TestSupport::freshFolder ("elsewhere"), "1.0.0");
    seams.quittingProcessId = goneProcessId();
    ScopedUpdaterState state (seams);
    {
        const juce::ScopedLock sl (UpdateManager::pending().lock);
        UpdateManager::pending().executable = installed;
    }

    UpdateManager::relaunchAndQuit();
    UpdateManager::runPendingRelaunch();

    EXPECT_TRUE (TestSupport::waitUntil ([&] { return installed.getParentDirectory().getSiblingFile ("marker").existsAsFile(); }, 10000));
    EXPECT_FALSE (seams.executable.getParentDirectory().getSiblingFile ("marker").exists());
}

TEST (UpdateRelaunch, TheNewProgramStartsOnlyOnceTheQuittingOneHasGoneOrTheWaitRanOut)
{
    // A program that takes long to quit: the new launch would otherwise hand its command line to
    // it and end, and nothing would restart.
    struct Case { const char* name; int limitMs; bool quitsMidway; };
    const Case cases[] = {
        { "quits after two seconds", 30000, true },
        { "never quits: the wait is bounded", 5000, false },
    };

    for (const auto& c : cases)
    {
        const auto parent = TestSupport::freshFolder ("relaunch-wait");
        auto quitting = std::make_unique<TestSupport::BackgroundProcess> (juce::StringArray { "/bin/sleep", "60" },
                                                                          std::map<std::string, std::string>());
        UpdateManager::Seams seams;
        seams.executable = makeBundle (parent, "1.0.1");
        seams.quittingProcessId = quitting->pid();
        seams.relaunchWaitLimitMs = c.limitMs;
        ScopedUpdaterState state (seams);
        const auto marker = parent.getChildFile ("marker");

        UpdateManager::relaunchAndQuit();
        UpdateManager::runPendingRelaunch();

        // Nothing may start while the old program runs, so this watch has a fixed length: longer
        // than the old fixed one-second wait, well short of the bounded case's limit (the relaunch
        // counts its polls of the old program, so its limit cannot run out sooner on a busy machine).
        EXPECT_FALSE (TestSupport::waitUntil ([&] { return marker.exists(); }, 1800)) << c.name << ": started while the old program still ran";

        if (c.quitsMidway)
            quitting.reset();   // killed and reaped
        EXPECT_TRUE (TestSupport::waitUntil ([&] { return marker.existsAsFile(); }, 10000)) << c.name;
        EXPECT_EQ (quitting != nullptr && quitting->isRunning(), ! c.quitsMidway) << c.name;
    }
}
