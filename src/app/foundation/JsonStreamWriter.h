#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace SafeJson
{
    /** The text of SafeJson::toString written into a stream a piece at a time, so that a document
        too large to build whole as one juce::var tree can be written record by record: an object's
        members can be written by the caller, and an array one element at a time. Text reaches the
        stream in blocks of about a megabyte; nothing is written after a write to the stream fails. */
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
