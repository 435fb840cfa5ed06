/*
 * Takes one step of the message loop at a time and sleeps in poll on the loop's own descriptors
 * when nothing is ready. runFor repeats such steps, passing the time left as the longest sleep.
 */
#include "app/foundation/MessageLoopWait.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <poll.h>

#include <vector>

// The framework's own step of its message loop: delivers what is ready and, with
// returnIfNoPendingMessages, returns false when nothing was.
namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace MessageLoopWait
{
    bool runReadyOrWait (int maxWaitMs)
    {
        if (juce::MessageManager::getInstance()->hasStopMessageBeenSent())
        {
            // Sleeping here keeps runFor from spinning through its remaining time once a stop was
            // requested.
            juce::Thread::sleep (juce::jmax (0, maxWaitMs));
            return false;
        }
        if (juce::dispatchNextMessageOnSystemQueue (true))
            return true;
        std::vector<pollfd> files;
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            files.push_back ({ fd, POLLIN, 0 });
        // Zero means the time ran out and a negative result means poll failed, for instance
        // interrupted by a signal; both count as nothing delivered, and runFor goes on with the
        // time left.
        if (::poll (files.data(), (nfds_t) files.size(), juce::jmax (0, maxWaitMs)) <= 0)
            return false;
        return juce::dispatchNextMessageOnSystemQueue (true);
    }

    void runFor (int ms)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, ms);
        for (auto now = juce::Time::getMillisecondCounter(); now < end; now = juce::Time::getMillisecondCounter())
            runReadyOrWait ((int) (end - now));
    }
}
