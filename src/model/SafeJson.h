#pragma once

#include <juce_core/juce_core.h>

// JSON parsing for files the user or a crash may have damaged. The framework's parser recurses
// once per nesting level and accumulates integer digits without an overflow check, so text is
// screened first: too deep a nesting or too long a number is refused before it is parsed.
namespace SafeJson
{
    /** Deeper than any file of ours: the song file nests about eight levels. */
    inline constexpr int kMaxDepth = 64;

    /** The parsed value, or a void var when the text is empty, not JSON, nested deeper than
        kMaxDepth or holds a number with more than 18 integer digits or 9 exponent digits. */
    juce::var parse (const juce::String& text);

    /** True when the text passes the screen that parse() applies before parsing. */
    bool isWithinLimits (const juce::String& text);
}
