#pragma once

#include <juce_core/juce_core.h>

/** JSON in a model reply, read exactly as juce::JSON::parse reads it (text after the outermost
    value ignored, single-quoted strings, trailing commas), which the reply formats rely on.

    That parser recurses once per nesting level, accumulates integer digits without an overflow
    check, reads a 32-bit exponent without one, and reads past the end of the text after a "-" that
    no digit follows. So the text is first walked with the parser's own grammar, without recursion,
    and handed to it only when none of this can happen. Malformed UTF-8 is repaired first
    (Utf8Text). Files of our own go through SafeJson. */
namespace ReplyJson
{
    /** Deeper than any reply needs: a suggestion list nests about six levels. */
    inline constexpr int kMaxDepth = 64;

    /** What juce::JSON::parse gives for the text, or a void var when that parser would not read it
        as an object or array, or could not do so safely. */
    juce::var parse (const juce::String& text);

    /** True when juce::JSON::parse would read the text as an object or array, and safely. */
    bool isWithinLimits (const juce::String& text);
}
