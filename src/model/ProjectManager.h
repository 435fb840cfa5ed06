#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The song's link to disk, and the one atomic text writer that every file of the data folder
    goes through. */
class ProjectManager
{
public:
    /** Orders writes to one file: a write never replaces text written under a newer ticket. */
    using WriteTicket = std::uint64_t;

    /** A ticket newer than every ticket handed out so far. Take it when the text to be written is
        captured (an autosave takes it on the message thread, before its worker writes). */
    static WriteTicket reserveWriteTicket();

    /** Writes `text` (UTF-8, no byte-order mark) so that at any instant the file holds either its
        old or its new complete content: a uniquely named temporary sibling is written, flushed to
        disk and renamed over the target. Writes to one file are serialised; a write whose ticket is
        older than the file's last write changes nothing and counts as done. Callable from any
        thread; the target's folder must exist. */
    static bool atomicWriteTextFile (const juce::File& file, const juce::String& text);
    static bool atomicWriteTextFile (const juce::File& file, const juce::String& text, WriteTicket ticket);
};
