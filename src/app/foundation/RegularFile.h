#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reading files named by the user without trusting what they are: a FIFO or a device named like a
    song would block a plain read for ever, and a file can grow or be swapped after its size was
    taken. Every file the program reads is opened through here. Any thread. */
namespace RegularFile
{
    /** True when `file` is a regular file now (after following links); folders, FIFOs and devices are not. */
    bool isRegular (const juce::File& file);

    /** Up to `maxBytes` of a regular file into `bytes`; false when it cannot be opened or read or is
        no regular file. Opening never blocks: a FIFO is refused before anything is read. */
    bool readBounded (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes);

    /** The whole text of a regular file of at most `maxBytes` (malformed UTF-8 repaired); empty
        when it is no regular file, cannot be read or is larger. */
    juce::String readText (const juce::File& file, juce::int64 maxBytes);

    /** A stream over a regular file, opened without blocking; null when the file is none. The
        stream reads the file it opened, whatever later takes its name. */
    std::unique_ptr<juce::InputStream> openStream (const juce::File& file);

    /** An input source whose streams come from openStream (for readers that reopen a file). */
    class Source : public juce::InputSource
    {
    public:
        explicit Source (const juce::File& fileToRead) : file (fileToRead) {}

        juce::InputStream* createInputStream() override;
        juce::InputStream* createInputStreamFor (const juce::String& relatedItemPath) override;
        juce::int64 hashCode() const override;

    private:
        const juce::File file;
    };
}
