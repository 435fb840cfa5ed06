#pragma once

#include "model/ProjectManager.h"

namespace juce { class Component; }

// A large song file is read on a worker while a window shows how far the read is; the window's
// thread stays free to draw. Smaller files are read in place, too quickly for a window to help.
namespace SongReadProgress
{
    /** Files from this size on are read behind the progress window. */
    inline constexpr juce::int64 kShownFromBytes = (juce::int64) 8 * 1024 * 1024;

    /** Runs `read` for `file`, behind a progress window over `parent` when the file is large, and
        returns once it is done. Message thread. */
    void run (const juce::File& file, const ProjectManager::ReadWithProgress& read, juce::Component* parent);
}
