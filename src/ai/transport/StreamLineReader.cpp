/*
 * Turns bytes that arrive in arbitrary pieces into strings, holding back whatever is not yet
 * whole: a line without its newline, or a character without its last bytes. The remainder lives in
 * the object between calls, so one instance serves one stream, fed in order.
 */
#include "ai/transport/StreamLineReader.h"

namespace
{
    juce::String decodeLine (const char* data, size_t size)
    {
        if (size > 0 && data[size - 1] == '\r')
            --size;
        return juce::String::fromUTF8 (data, (int) size);
    }

    // Bytes at the end of `text` that begin a UTF-8 sequence the text does not finish.
    size_t incompleteTailLength (const std::string& text)
    {
        const auto size = text.size();
        // Three bytes back are enough, as a sequence has at most four. With E2 82 at the end, 82
        // is skipped and E2 needs 3 bytes but has 2, so 2 are held back.
        for (size_t back = 1; back <= 3 && back <= size; ++back)
        {
            const auto byte = (unsigned char) text[size - back];
            if ((byte & 0xC0) == 0x80)
                continue;   // a continuation byte: look further back for the lead byte
            const size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return needed > back ? back : 0;
        }
        return 0;
    }
}

void StreamLineReader::feed (const char* data, size_t size, const LineHandler& onLine)
{
    pending.append (data, size);

    size_t lineStart = 0;
    // Starting at scanned spares the kept bytes a second search: with "ab" pending and "c\nd"
    // added, the search begins at 2, hands over "abc" and leaves "d".
    for (auto newline = pending.find ('\n', scanned); newline != std::string::npos;
         newline = pending.find ('\n', lineStart))
    {
        onLine (decodeLine (pending.data() + lineStart, newline - lineStart));
        lineStart = newline + 1;
    }

    pending.erase (0, lineStart);
    scanned = pending.size();
}

void StreamLineReader::finish (const LineHandler& onLine)
{
    if (! pending.empty())
        onLine (decodeLine (pending.data(), pending.size()));
    pending.clear();
    scanned = 0;
}

juce::String Utf8StreamDecoder::decode (const char* data, size_t size)
{
    carry.append (data, size);
    const auto complete = carry.size() - incompleteTailLength (carry);
    auto text = juce::String::fromUTF8 (carry.data(), (int) complete);
    carry.erase (0, complete);
    return text;
}
