#pragma once

#include "audio/PluginHost.h"

#include <functional>

/** A folder scan on a worker thread for a plug-in host. The worker scans with a host of its own
    that starts from a copy of the known list, so a plug-in that never returns from its scan holds
    no part of the program's host; the findings join that host's list on the message thread. While
    it runs the host's isBackgroundScanRunning() is true. */
namespace BackgroundPluginScan
{
    /** Longest a host's destruction waits for its scan to finish the file in hand. */
    inline constexpr int kStopWaitMs = 3000;

    /** Scans the folders as the host's VST3 and VST2 folder scans do, known files again unless
        `knownFilesAgain` is false. False while the host has a background scan. onProgress runs on
        the scanning thread; onFinished on the message thread with the number of descriptions the
        known list gained, once it has them and the list file is saved (never after the host has
        gone). Message thread. */
    bool start (PluginHost& host, const juce::FileSearchPath& folders, PluginHost::ScanProgressCallback onProgress,
                std::function<void (int added)> onFinished, bool knownFilesAgain = true);

    /** Called as the host goes: the scan takes no further file and is given waitMs to finish the
        one in hand (what it found joins the list); a scan still inside a plug-in then is left to
        end with the program. Message thread (any thread for a host without a background scan). */
    void stopFor (PluginHost& host, int waitMs = kStopWaitMs);

    /** True for a scanning host whose scan was asked to stop: its folder scans take no further
        file. Any thread. */
    bool isStopRequested (const PluginHost& scanner);

    /** True once a host went while a plug-in held its scan: the program must then end without the
        normal process exit, which could wait for that plug-in forever. Any thread. */
    bool isScanLeftRunning();
}
