#include "settings/UpdateInstallControl.h"

#include <atomic>

namespace
{
    constexpr int kDefaultDownloadLimitMs = 30 * 60 * 1000;

    std::atomic<bool> cancelled { false };
    std::atomic<int> runningInstalls { 0 };
    std::atomic<int> limitMs { 0 };
}

namespace UpdateInstallControl
{
    void cancel()                  { cancelled.store (true); }
    bool isInstallRunning()        { return runningInstalls.load() > 0; }
    void setDownloadLimitMs (int ms) { limitMs.store (juce::jmax (0, ms)); }
    int downloadLimitMs()          { return limitMs.load() > 0 ? limitMs.load() : kDefaultDownloadLimitMs; }

    void installStarted()
    {
        cancelled.store (false);
        ++runningInstalls;
    }

    void installEnded()            { --runningInstalls; }
    bool isCancelled()             { return cancelled.load(); }
}
