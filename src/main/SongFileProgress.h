#pragma once

#include "model/ProjectManager.h"

#include <functional>

namespace juce { class Component; }

// A large song file is read or written on a worker while the program's windows take no input; the
// window's thread stays free to draw. When that lasts, a box shows how far it is, drawn in front of
// the component it is shown over and centred on it. Smaller files are read and written in place,
// too quickly for a worker to help.
namespace SongFileProgress
{
    /** Files from this size on are read and written on a worker. */
    inline constexpr juce::int64 kShownFromBytes = (juce::int64) 8 * 1024 * 1024;
    /** How long such a read or write runs before its box shows. */
    inline constexpr int kBoxAfterMs = 400;

    /** Runs `read` for `file`, behind a box titled "Opening Song" shown over `over` when the file
        is large and the read lasts, and returns once it is done (throwing what `read` threw).
        Message thread. */
    void read (juce::Component& over, const juce::File& file, const ProjectManager::ReadWithProgress& read);
    /** Runs `write` of `bytes` bytes to `file`, behind a box titled "Saving Song" when they are
        many, and returns once it is done. Message thread. */
    void write (juce::Component& over, const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& write);
    /** The same for a copy of the song kept aside (the copy before a backup's restore), behind a
        box titled "Keeping a Copy of the Song". */
    void keepCopy (juce::Component& over, const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& write);

    /** For tests: how long a read or write runs before its box shows, from now on (message thread). */
    void setBoxAfterMs (int ms);
    /** For tests: called with the box each time the window's thread turns while a box shows, however
        soon the work ends (none when empty; message thread). */
    void setWhileBoxShows (std::function<void (juce::Component& box)> call);
}
