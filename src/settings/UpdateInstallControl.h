#pragma once

#include <juce_core/juce_core.h>

/** What holds a running update install from outside it: the user's Cancel, honoured until the
    install begins to put the new program in place and refused from then on. Any thread. */
namespace UpdateInstallControl
{
    /** The completion message of a cancelled install. */
    inline constexpr const char* kCancelledMessage = "Update cancelled.";

    /** Asks the running install to stop. False when it can no longer be honoured: the new program
        is already being put in place (or no install runs). */
    bool cancel();

    /** True while an install's worker runs (from its start to its completion being posted). */
    bool isInstallRunning();

    /** True while an install runs whose Cancel can still be honoured. */
    bool canCancel();

    /** The install's own side: marks the start and the end of an install and reads the Cancel. */
    void installStarted();
    void installEnded();
    bool isCancelled();

    /** The point of no return, taken just before the installed program is replaced: false when a
        Cancel came first (the install must then stop). */
    bool beginSwap();
}
