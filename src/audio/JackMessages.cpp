/*
 * Gathers libjack's messages under a lock and writes them to the log as one line. The first
 * message of a batch posts a flush to the message thread; later ones join the list until that
 * flush empties it.
 */
#include "audio/JackMessages.h"

#include <juce_events/juce_events.h>

#include <dlfcn.h>
#include <mutex>

namespace JackMessages
{
    namespace
    {
        using MessageFunction = void (*) (const char*);
        using SetFunction = void (*) (MessageFunction);

        constexpr int kMaxMessagesPerLine = 8;

        // Guards the list, the flag and the count below.
        std::mutex pendingLock;
        juce::StringArray pending;
        bool flushPosted = false;
        int dropped = 0;

        void flush()
        {
            juce::String line;
            {
                // Released before the log is written, so a libjack thread never waits for that.
                const std::lock_guard<std::mutex> lock (pendingLock);
                line = "[AudioEngine] JACK: " + pending.joinIntoString (" | ");
                if (dropped > 0)
                    line << " (and " << dropped << " more)";
                pending.clear();
                dropped = 0;
                flushPosted = false;
            }
            juce::Logger::writeToLog (line);
        }

        // libjack may call from any of its threads.
        void collect (const char* message)
        {
            const std::lock_guard<std::mutex> lock (pendingLock);
            // Below the limit a repeated message is ignored; at the limit even a repeat is
            // counted. Ten different messages give eight and "(and 2 more)".
            if (pending.size() < kMaxMessagesPerLine)
                pending.addIfNotAlreadyThere (juce::String::fromUTF8 (message).trim());
            else
                ++dropped;

            // If posting fails the flag stays false, and the next message tries again.
            if (! flushPosted)
                flushPosted = juce::MessageManager::callAsync (flush);
        }
    }

    void routeIntoLog()
    {
        // The same library JUCE loads for its JACK device type; the handle stays open with it.
        auto* library = ::dlopen ("libjack.so.0", RTLD_LAZY);
        if (library == nullptr)
            library = ::dlopen ("libjack.so", RTLD_LAZY);
        if (library == nullptr)
            return;

        for (const auto* name : { "jack_set_error_function", "jack_set_info_function" })
            if (auto set = reinterpret_cast<SetFunction> (::dlsym (library, name)))
                set (collect);
    }
}
