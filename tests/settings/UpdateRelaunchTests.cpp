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
            EXPECT_TRUE (TestSupport::waitUntil ([&] { return marker.existsAsFile(); }, 10000)) << c.name;
            EXPECT_EQ (marker.loadFileAsString().trim(), "started") << c.name;
            EXPECT_TRUE (log.contains ("UpdateManager: relaunching " + seams.executable.getFullPathName())) << c.name;
        }
        else
        {
            juce::Thread::sleep (1600);   // longer than the shell's one-second wait
            EXPECT_FALSE (marker.exists()) << c.name;
            EXPECT_TRUE (log.text().isEmpty()) << c.name;
        }
    }
}

TEST (UpdateRelaunch, AfterAnInstallItStartsWhatTheInstallPutInPlace)
{
    const auto installed = makeBundle (TestSupport::freshFolder ("installed"), "1.0.1");
    UpdateManager::Seams seams;
    seams.executable = makeBundle (TestSupport::freshFolder ("elsewhere"), "1.0.0");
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
