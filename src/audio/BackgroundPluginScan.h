#pragma once

#include "audio/PluginHost.h"

#include <functional>
#include <map>

/** A folder scan on a worker thread for a plug-in host. The worker scans with a host of its own
    that starts from a copy of the known list (each file in a child process); the findings join
    that host's list on the message thread. While it runs the host's isBackgroundScanRunning() is
    true. */
namespace BackgroundPluginScan
{
    /** Longest a host's destruction waits for its scans to stop (a stopped scan kills its child). */
    inline constexpr int kStopWaitMs = 3000;

    /** Scans the folders as the host's VST3 and VST2 folder scans do, known files again unless
        `knownFilesAgain` is false, with the host's time limit per file. False while the host has a
        background scan. onProgress runs on the scanning thread; onFinished on the message thread
        with the number of descriptions the known list gained and the files this scan skipped
        (those it put on the skip list and those already on it), once the list has them and the
        list file is saved (never after the host has gone). Message thread. */
    bool start (PluginHost& host, const juce::FileSearchPath& folders, PluginHost::ScanProgressCallback onProgress,
                std::function<void (int added, juce::StringArray skipped)> onFinished, bool knownFilesAgain = true);

    /** Scans the plug-in files on a worker thread, as `start` scans folders (each file in a child
        process, with the host's time limit; a skipped file is not scanned, a refused one joins
        the skip list), without claiming the host: a folder scan may run beside it. onFinished
        runs on the message thread with the first instrument each path holds (by path; a path
        without an instrument is missing), once the host's known list and file have the findings
        (never after the host has gone). Message thread. False when no worker could start. */
    bool resolveFiles (PluginHost& host, const juce::StringArray& paths,
                       std::function<void (std::map<juce::String, juce::PluginDescription> instruments)> onFinished);

    /** Called as the host goes: its scans take no further file, the file in hand is abandoned (its
        child killed, the file not blamed) and what was found joins the list. Message thread (any
        thread for a host without background scans). */
    void stopFor (PluginHost& host, int waitMs = kStopWaitMs);

    /** True for a scanning host whose scan was asked to stop: its folder scans take no further
        file. Any thread. */
    bool isStopRequested (const PluginHost& scanner);
}
