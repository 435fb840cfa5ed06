/*
 * Holds the state of an install in one atomic. Cancelling and swapping both start with a
 * compare-and-exchange from `running`, so only one of them can win.
 */
#include "settings/UpdateInstallControl.h"

#include <atomic>

namespace
{
    enum Phase { idle, running, cancelled, swapping };

    std::atomic<int> phase { idle };
}

namespace UpdateInstallControl
{
    bool cancel()
    {
        auto expected = (int) running;
        // A failed exchange loads the current phase into `expected`, so cancelling twice still
        // returns true.
        return phase.compare_exchange_strong (expected, cancelled) || expected == cancelled;
    }

    bool isInstallRunning()   { return phase.load() != idle; }
    bool canCancel()          { return phase.load() == running; }
    void installStarted()     { phase.store (running); }
    void installEnded()       { phase.store (idle); }
    bool isCancelled()        { return phase.load() == cancelled; }

    bool beginSwap()
    {
        auto expected = (int) running;
        return phase.compare_exchange_strong (expected, swapping);
    }
}
