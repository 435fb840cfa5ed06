/*
 * Checks and repairs UTF-8 by walking a byte buffer one sequence at a time. The check and the
 * repair both rely on sequenceLength, so they agree on what is malformed, and repaired text passes
 * the check. No state is kept between calls.
 */
#include "app/foundation/Utf8Text.h"

#include <cstring>
#include <string>

namespace Utf8Text
{
    namespace
    {
        bool isContinuation (unsigned char c)   { return (c & 0xc0) == 0x80; }

        // Length of the well-formed sequence at `p`, or 0 when it is malformed.
        size_t sequenceLength (const unsigned char* p, size_t available)
        {
            // Needs at least one available byte; both callers loop only while i < numBytes.
            const auto lead = p[0];
            if (lead < 0x80)
                return 1;

            size_t length = 0;
            unsigned char low = 0x80, high = 0xbf;   // allowed range of the second byte

            // Leads 0xc0 and 0xc1 are left out, as they could only spell values below 0x80 in two
            // bytes.
            if (lead >= 0xc2 && lead <= 0xdf)        length = 2;
            else if (lead == 0xe0)                   { length = 3; low = 0xa0; }
            else if (lead == 0xed)                   { length = 3; high = 0x9f; }   // no surrogates
            else if (lead >= 0xe1 && lead <= 0xef)   length = 3;
            else if (lead == 0xf0)                   { length = 4; low = 0x90; }
            else if (lead >= 0xf1 && lead <= 0xf3)   length = 4;
            else if (lead == 0xf4)                   { length = 4; high = 0x8f; }    // up to U+10FFFF
            else
                return 0;

            // The length is compared first, so a sequence cut off by the end of the buffer is
            // refused before p[1] is read.
            if (length > available || p[1] < low || p[1] > high)
                return 0;
            for (size_t i = 2; i < length; ++i)
                if (! isContinuation (p[i]))
                    return 0;
            return length;
        }
    }

    bool isWellFormed (const char* bytes, size_t numBytes)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (bytes);
        for (size_t i = 0; i < numBytes;)
        {
            const auto length = sequenceLength (p + i, numBytes - i);
            if (length == 0)
                return false;
            // The length never exceeds what remains, so i lands exactly on numBytes.
            i += length;
        }
        return true;
    }

    juce::String fromBytes (const void* bytes, size_t numBytes)
    {
        // An empty block may have no storage at all.
        if (bytes == nullptr || numBytes == 0)
            return {};

        const auto* p = static_cast<const unsigned char*> (bytes);
        numBytes = strnlen (static_cast<const char*> (bytes), numBytes);

        std::string text;
        // Only a starting size: each replaced byte grows to three.
        text.reserve (numBytes);
        for (size_t i = 0; i < numBytes;)
        {
            const auto length = sequenceLength (p + i, numBytes - i);
            if (length == 0)
            {
                text += "\xef\xbf\xbd";
                // Moves one byte, not the length the lead promised, so valid text after a broken
                // lead survives: e2 82 41 becomes two U+FFFD and then "A".
                ++i;
                continue;
            }
            text.append (reinterpret_cast<const char*> (p + i), length);
            i += length;
        }
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    juce::String repaired (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto numBytes = std::strlen (bytes);
        return isWellFormed (bytes, numBytes) ? text : fromBytes (bytes, numBytes);
    }
}
