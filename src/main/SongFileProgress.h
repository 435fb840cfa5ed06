#pragma once

#include "model/ProjectManager.h"

namespace juce { class Component; }

// A large song file is read or written on a worker while a window shows how far it is; the
// window's thread stays free to draw. Smaller files are read and written in place, too quickly for
// a window to help.
namespace SongFileProgress
{
    /** Files from this size on are read and written behind the progress window. */
    inline constexpr juce::int64 kShownFromBytes = (juce::int64) 8 * 1024 * 1024;

    /** Runs `read` for `file`, behind a window titled "Opening Song" over `parent` when the file is
        large, and returns once it is done. Message thread. */
    void read (const juce::File& file, const ProjectManager::ReadWithProgress& read, juce::Component* parent);
    /** Runs `write` of `bytes` bytes to `file`, behind a window titled "Saving Song" over `parent`
        when they are many, and returns once it is done. Message thread. */
    void write (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& write, juce::Component* parent);
    /** The same for a copy of the song kept aside (the copy before a backup's restore), behind a
        window titled "Keeping a Copy of the Song". */
    void keepCopy (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& write, juce::Component* parent);
}
