#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Finds out whether a newer version of the program exists, installs it and restarts the program.
    Every callback arrives on the message thread. */
class UpdateManager
{
public:
    /** One release of the update feed. */
    struct UpdateInfo
    {
        juce::String version;
        juce::String url;
        juce::String notes;
        juce::String sha256;
    };

    /** Reads the update feed; ok is false when it could not be read. */
    void checkForUpdatesAsync (std::function<void (bool ok, bool updateAvailable, UpdateInfo info)> callback);

    /** Downloads, verifies and installs the release. `progress` gets a fraction 0..1 (or -1) and
        the stage; `done` tells the outcome with a message explaining a failure. */
    void downloadAndInstallAsync (UpdateInfo info,
                                  std::function<void (double fraction, juce::String stage)> progress,
                                  std::function<void (bool ok, juce::String message)> done);

    /** Records that the program must be started again and asks it to quit. */
    void relaunchAndQuit();
};
