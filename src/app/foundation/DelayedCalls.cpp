/*
 * Runs each given function once after its delay, with one timer object per call. An expired timer
 * passes itself to finish(), which takes the function out, destroys the timer and only then makes
 * the call.
 */
#include "app/foundation/DelayedCalls.h"

#include <algorithm>

class DelayedCalls::Waiting : private juce::Timer
{
public:
    Waiting (DelayedCalls& ownerToUse, int milliseconds, std::function<void()> callToMake)
        : owner (ownerToUse), call (std::move (callToMake))
    {
        // A zero or negative delay becomes 1 ms, so the call is never made from inside
        // callAfterDelay().
        startTimer (juce::jmax (1, milliseconds));
    }

    ~Waiting() override { stopTimer(); }

    std::function<void()> takeCall() { return std::move (call); }

private:
    void timerCallback() override
    {
        stopTimer();
        // This destroys the timer object, so no member may be touched afterwards.
        owner.finish (*this);
    }

    DelayedCalls& owner;
    std::function<void()> call;
};

DelayedCalls::DelayedCalls() = default;
DelayedCalls::~DelayedCalls() = default;

void DelayedCalls::callAfterDelay (int milliseconds, std::function<void()> call)
{
    JUCE_ASSERT_MESSAGE_THREAD
    waiting.push_back (std::make_unique<Waiting> (*this, milliseconds, std::move (call)));
}

void DelayedCalls::finish (Waiting& done)
{
    // The waiting call is removed before it runs: the call may destroy this object, or add calls.
    auto call = done.takeCall();
    const auto found = std::find_if (waiting.begin(), waiting.end(), [&done] (const auto& entry) { return entry.get() == &done; });
    jassert (found != waiting.end());
    waiting.erase (found);
    if (call)
        call();
}
