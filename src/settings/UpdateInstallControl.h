#pragma once

#include <juce_core/juce_core.h>

/** What holds a running update install from outside it: the user's Cancel and the deadline of
    the whole download (a server may trickle bytes just often enough never to fall silent). Both
    end the download; an install past its download goes on. Any thread. */
namespace UpdateInstallControl
{
    /** The completion message of a cancelled install, and of a download stopped at its deadline. */
    inline constexpr const char* kCancelledMessage = "Update cancelled.";
    inline constexpr const char* kTooSlowMessage = "The update download did not finish in time and was stopped.";

    /** Stops the running install's download. */
    void cancel();

    /** True while an install's worker runs (from its start to its completion being posted). */
    bool isInstallRunning();

    /** Longest a whole download may take: 30 minutes, unless a test sets less (0: the default). */
    void setDownloadLimitMs (int limitMs);
    int downloadLimitMs();

    /** The install's own side: marks the start and the end of an install and reads the Cancel. */
    void installStarted();
    void installEnded();
    bool isCancelled();
}
