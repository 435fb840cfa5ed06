#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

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
    /** parse, telling `progress` now and then which fraction (0..1) of the text has been read. */
    juce::var parse (const juce::String& text, const std::function<void (float fraction)>& progress);

    /** One line of JSON, byte for byte what juce::JSON::toString (value, true) writes. */
    juce::String toString (const juce::var& value);

    /** The text of toString written into a stream a piece at a time, so that a document too large
        to build whole as one juce::var tree can be written record by record: an object's members
        can be written by the caller, and an array one element at a time. Text reaches the stream
        in blocks of about a megabyte; nothing is written after a write to the stream fails. */
    class StreamWriter
    {
    public:
        explicit StreamWriter (juce::OutputStream& out);
        ~StreamWriter();

        /** A whole value, as toString writes it. */
        void write (const juce::var& value);
        /** The members of `object` in order; `member` is asked for each and writes the value of
            those it takes itself (returning true), the others are written from the object. */
        void writeObject (const juce::var& object, const std::function<bool (const juce::Identifier& name)>& member);
        /** An array of `count` elements, element i written by element (i) with one write call. */
        void writeArray (size_t count, const std::function<void (size_t index)>& element);
        /** Hands the text still held to the stream; false when any write to the stream failed. */
        bool finish();

    private:
        class Writer;
        std::unique_ptr<Writer> writer;
        juce::OutputStream& stream;
        bool failed = false;

        void handOver (bool always);
    };
}
