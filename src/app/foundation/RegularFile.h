#pragma once

#include <juce_core/juce_core.h>

/** Reading files named by the user without trusting what they are: a FIFO or a device named like a
    song would block a plain read for ever, and a file can grow or be swapped after its size was
    taken. Any thread. */
namespace RegularFile
{
    /** True when `file` is a regular file now (after following links); folders, FIFOs and devices are not. */
    bool isRegular (const juce::File& file);

    /** Up to `maxBytes` of a regular file into `bytes`; false when it cannot be opened or read or is
        no regular file. Opening never blocks: a FIFO is refused before anything is read. */
    bool readBounded (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);
}
