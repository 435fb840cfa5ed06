#pragma once

#include <juce_core/juce_core.h>

/** Text from bytes nobody checked (network replies, agent output, damaged files).

    juce::String stores UTF-8 without checking it, and several of its operations step over a
    malformed sequence by its lead byte alone, past the end of the text. Such text is repaired on
    arrival: every byte that does not start a well-formed sequence becomes U+FFFD. */
namespace Utf8Text
{
    /** True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
        U+10FFFF). */
    bool isWellFormed (const char* bytes, size_t numBytes);

    /** The bytes as text, malformed sequences replaced; stops at the first NUL byte. */
    juce::String fromBytes (const void* bytes, size_t numBytes);

    /** The text itself when it is well-formed (no copy), else a repaired copy. */
    juce::String repaired (const juce::String& text);
}
