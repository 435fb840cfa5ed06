#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** The one way the program replaces a file: at any instant the target holds either its old or its
    new complete content. Callable from any thread. */
namespace AtomicFile
{
    /** Orders writes to one file: a write never replaces text written under a newer ticket. */
    using WriteTicket = std::uint64_t;

    /** A ticket newer than every ticket handed out so far. Take it when the text to be written is
        captured (an autosave takes it on the message thread, before its worker writes). */
    WriteTicket reserveWriteTicket();

    /** How a write with a ticket ended. */
    enum class Outcome
    {
        written,
        superseded,   // a write with a newer ticket came first: nothing was written
        failed
    };

    /** Writes `text` (UTF-8, no byte-order mark): a uniquely named temporary sibling is written,
        flushed to disk and renamed over the target, keeping the target's permissions; through a
        symbolic link the linked file is replaced. Writes to one file are serialised; a write whose
        ticket is older than the file's last write changes nothing. The target's folder must exist. */
    Outcome write (const juce::File& file, const juce::String& text, WriteTicket ticket);

    /** write() of any bytes: `numBytes` from `bytes`. */
    Outcome writeBytes (const juce::File& file, const void* bytes, size_t numBytes, WriteTicket ticket);

    /** writeBytes() of the bytes of `pieces` one after the other, never joined in memory;
        `onProgress` (when set) hears after each piece how much is written, from 0 to 1. */
    Outcome writePieces (const juce::File& file, const std::vector<std::shared_ptr<const std::string>>& pieces, WriteTicket ticket,
                         const std::function<void (double)>& onProgress = {});

    /** writeBytes() of a whole block (a picture, say) under a new ticket; true once written. */
    bool writeData (const juce::File& file, const juce::MemoryBlock& data);

    /** write() for writers to whom a superseded write is as good as done (true). */
    bool writeText (const juce::File& file, const juce::String& text);
    bool writeText (const juce::File& file, const juce::String& text, WriteTicket ticket);

    /** Moves a finished file over `target` with one rename (for files written by other writers,
        such as exports). The file is flushed to disk first, takes the target's permissions and must
        lie in the target's folder. False leaves both as they were. */
    bool replaceWith (const juce::File& finished, const juce::File& target);
}
