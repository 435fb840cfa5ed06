#pragma once

#include <juce_core/juce_core.h>

// Unreadable user files are renamed, never overwritten, so a fresh file written afterwards does not
// erase the user's only copy.
namespace KeepAside
{
    /** Renames `file` to "<name>.corrupt" (or an unused variant of that); the new file, or an empty
        File when the rename failed. */
    juce::File renameUnreadableFile (const juce::File& file);
}
