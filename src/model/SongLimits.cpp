/*
 * Keeps the file size ceiling in one process-wide atomic, built at first use, so threads can read
 * and change it without a data race.
 */
#include "model/SongLimits.h"

#include "model/ProjectManager.h"

#include <atomic>

namespace
{
    std::atomic<juce::int64>& limit()
    {
        static std::atomic<juce::int64> bytes { ProjectManager::kMaxProjectFileBytes };
        return bytes;
    }
}

namespace SongLimits
{
    juce::int64 maxFileBytes()                { return limit().load(); }
    void setMaxFileBytes (juce::int64 bytes)  { limit().store (bytes); }
}
