#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The JSON reader and writer of every file the program keeps. The text is exactly the framework's
// one-line JSON (juce::JSON::toString with everything on one line) and the reader builds the same
// juce::var trees as juce::JSON::parse for such text, but both are several times faster, and the
// reader is safe on damaged input: it refuses nesting deeper than kMaxDepth instead of recursing
// without bound, reads integers too large for 64 bits as doubles instead of overflowing, joins
// escaped UTF-16 surrogate pairs into one character (so text outside the Basic Multilingual
// Plane, such as emoji, survives a save and load), and replaces invalid UTF-8 and unpaired
// surrogates with U+FFFD. A pair whose name is empty (which a juce::var object cannot hold) is
// left out instead of failing the whole text.
namespace SafeJson
{
    /** Deeper than any file of ours: the song file nests about eight levels. */
    inline constexpr int kMaxDepth = 64;

    /** The value of a text holding one JSON object or array (white space around it allowed), or a
        void var when the text is empty, malformed, followed by anything but white space, or nested
        deeper than kMaxDepth. */
    juce::var parse (const juce::String& text);
    /** As parse, telling `onProgress` (when set) now and then which share of the text (0 to 1) has been read. */
    juce::var parse (const juce::String& text, const std::function<void (double)>& onProgress);

    /** One line of JSON, byte for byte what juce::JSON::toString (value, true) writes. */
    juce::String toString (const juce::var& value);
}
