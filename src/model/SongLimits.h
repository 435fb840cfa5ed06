#pragma once

#include <juce_core/juce_core.h>

/** What one song can hold and still be saved as a file that opens again. */
namespace SongLimits
{
    /** The most notes a song takes on from an import: a note takes at most about 125 bytes of its
        file, so this many stay well inside the largest file that opens (512 MiB). */
    inline constexpr int kMaxNotes = 4000000;

    /** The largest song file: a larger one is not opened, and a song whose file would be larger is
        not saved. ProjectManager::kMaxProjectFileBytes unless lowered (tests lower it). */
    juce::int64 maxFileBytes();
    void setMaxFileBytes (juce::int64 bytes);
}
