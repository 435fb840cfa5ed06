#pragma once

#include <juce_core/juce_core.h>

/** JSON from untrusted text (model replies, network bodies, tool arguments).

    JUCE 7's parser recurses once per nesting level, reads past the end of the text after a lone
    "-", and overflows on integers of more than 18 digits or exponents of more than 9. This reader
    first walks the text with the parser's own grammar and hands it to juce::JSON::parse only when
    none of that can happen; otherwise it answers as for text that is not JSON. */
namespace SafeJson
{
    /** Deepest nesting of objects and arrays that is accepted. */
    constexpr int kMaxDepth = 128;

    /** What juce::JSON::parse (text) gives, or void when the text is not JSON or is unsafe for it. */
    juce::var parse (const juce::String& text);

    /** True when juce::JSON::parse would read `text` as an object or array and can do so safely. */
    bool isSafeToParse (const juce::String& text);
}
