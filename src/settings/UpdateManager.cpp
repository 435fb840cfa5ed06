#include "settings/UpdateManager.h"

#include <juce_events/juce_events.h>

// No update feed is read in this build: every check fails and no release can be installed.

void UpdateManager::checkForUpdatesAsync (std::function<void (bool, bool, UpdateInfo)> callback)
{
    juce::MessageManager::callAsync ([callback = std::move (callback)]
    {
        if (callback)
            callback (false, false, {});
    });
}

void UpdateManager::downloadAndInstallAsync (UpdateInfo, std::function<void (double, juce::String)>,
                                             std::function<void (bool, juce::String)> done)
{
    juce::MessageManager::callAsync ([done = std::move (done)]
    {
        if (done)
            done (false, "Updates are not available in this build.");
    });
}

void UpdateManager::relaunchAndQuit() {}
