#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

/** Calls made after a delay that end with their owner: a call still waiting when the owner is
    destroyed is dropped with it, so no timer outlives the object it would call back. Message
    thread only. */
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();

    /** Calls `call` once after `milliseconds`, unless this object is destroyed first. The call may
        destroy this object. */
    void callAfterDelay (int milliseconds, std::function<void()> call);

    /** How many calls are still waiting. */
    int size() const { return (int) waiting.size(); }

private:
    class Waiting;
    void finish (Waiting& done);

    std::vector<std::unique_ptr<Waiting>> waiting;

    JUCE_DECLARE_NON_COPYABLE (DelayedCalls)
};
