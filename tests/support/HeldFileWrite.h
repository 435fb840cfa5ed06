#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <thread>

namespace TestSupport
{
    /** Holds the atomic writer of one file from a thread of its own, as a disk that takes long to
        flush: every other write of the file waits until the hold is let go, or until ten seconds
        passed (so that a test that fails still ends). The hold itself writes `text` to the file. */
    class HeldFileWrite
    {
    public:
        /** Returns once the hold is on. */
        HeldFileWrite (const juce::File& file, const juce::String& text);
        /** Lets go and waits for the hold's own write. */
        ~HeldFileWrite();

        void letGo();
        /** Whether the hold is still on: neither let go nor timed out. */
        bool held() const { return ! ended.load(); }

    private:
        juce::WaitableEvent on, release;
        std::atomic<bool> ended { false };
        std::thread holder;

        JUCE_DECLARE_NON_COPYABLE (HeldFileWrite)
    };
}
