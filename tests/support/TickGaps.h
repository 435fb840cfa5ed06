#pragma once

#include <juce_events/juce_events.h>

// Measures how well the message thread answers: a timer on it ticks every 10 ms and remembers the
// longest time between two ticks (a stall of the window's thread shows as a long gap).
namespace TestSupport
{
    struct TickGaps : juce::Timer
    {
        TickGaps() { startTimer (10); }
        ~TickGaps() override { stopTimer(); }

        /** Starts counting again from the next tick. */
        void restart()
        {
            last = 0.0;
            longest = 0.0;
            ticks = 0;
        }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (last > 0.0)
                longest = juce::jmax (longest, now - last);
            last = now;
            ++ticks;
        }

        double last = 0.0, longest = 0.0;
        int ticks = 0;
    };
}
