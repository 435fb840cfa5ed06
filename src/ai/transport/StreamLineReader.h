#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** Cuts output that arrives in pieces (a streamed reply, an agent's output) into lines as each
    line completes. Bytes are kept until their line ends, so a UTF-8 character split between two
    pieces is decoded whole. */
class StreamLineReader
{
public:
    using LineHandler = std::function<void (const juce::String& line)>;

    /** Adds a piece and hands every line it completes to `onLine`, without its "\n" and one
        trailing "\r". */
    void feed (const char* data, size_t size, const LineHandler& onLine);

    /** Hands over a last line that had no "\n" (call once, when the output has ended). */
    void finish (const LineHandler& onLine);

private:
    std::string pending;
    size_t scanned = 0;   // bytes of `pending` already known to hold no "\n"
};

/** Decodes UTF-8 that arrives in pieces: a character cut at the end of a piece is held back
    until the next piece completes it. */
class Utf8StreamDecoder
{
public:
    /** The text of every complete character received so far and not yet returned. */
    juce::String decode (const char* data, size_t size);

private:
    std::string carry;
};
