#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstddef>
#include <limits>

/** A MidiBuffer filled on the audio thread within storage reserved beforehand on another thread.
    It never grows: an event that does not fit is dropped, and the add reports it. Events added in
    order of their positions (as nearly all are) are appended where they belong at once; the
    framework's own add looks through the whole buffer for each event's place, which makes a
    buffer of thousands of events (a note stop on every channel) cost their square. */
class ReservedMidiBuffer
{
public:
    /** Bytes a short message takes in a MidiBuffer: position, size and up to three data bytes. */
    static constexpr std::size_t bytesPerEvent = sizeof (juce::int32) + sizeof (juce::uint16) + 3;

    /** Message thread: makes room for this many short events. */
    void reserve (std::size_t numEvents)
    {
        capacity = numEvents * bytesPerEvent;
        events.ensureSize (capacity);
    }

    std::size_t getCapacity() const noexcept { return capacity; }

    /** The events, for reading and for handing to synthesisers and plug-ins. */
    juce::MidiBuffer& getEvents() noexcept             { return events; }
    const juce::MidiBuffer& getEvents() const noexcept { return events; }

    bool isEmpty() const noexcept { return events.isEmpty(); }

    void clear() noexcept
    {
        events.clear();
        bytesAdded = 0;
        lastPosition = std::numeric_limits<int>::min();
    }

    /** Adds the event (after events already at its position) when it fits. */
    bool add (const juce::uint8* bytes, int numBytes, int samplePosition)
    {
        if (numBytes <= 0 || (std::size_t) events.data.size() + headerBytes + (std::size_t) numBytes > capacity)
            return false;

        // In order, and nobody else added to the buffer since: append. (System exclusive and meta
        // events keep the framework's rules for their length.)
        if (samplePosition >= lastPosition && events.data.size() == bytesAdded && bytes[0] != 0xf0 && bytes[0] != 0xff)
        {
            const auto size = (juce::uint16) std::min (numBytes, juce::MidiMessage::getMessageLengthFromFirstByte (bytes[0]));
            const auto position = (juce::int32) samplePosition;
            events.data.addArray (reinterpret_cast<const juce::uint8*> (&position), (int) sizeof (position));
            events.data.addArray (reinterpret_cast<const juce::uint8*> (&size), (int) sizeof (size));
            events.data.addArray (bytes, size);
        }
        else
        {
            events.addEvent (bytes, numBytes, samplePosition);
            if (events.data.size() != bytesAdded + (int) headerBytes + numBytes)
                samplePosition = events.getLastEventTime();   // another hand added events meanwhile
        }
        bytesAdded = events.data.size();
        lastPosition = std::max (lastPosition, samplePosition);
        return true;
    }

    bool add (const juce::MidiMessage& message, int samplePosition)
    {
        return add (message.getRawData(), message.getRawDataSize(), samplePosition);
    }

    bool noteOn (int channel, int pitch, int velocity, int samplePosition)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (0x90 | ((channel - 1) & 15)), (juce::uint8) (pitch & 127),
                                      (juce::uint8) juce::jlimit (1, 127, velocity) };
        return add (bytes, 3, samplePosition);
    }

    bool noteOff (int channel, int pitch, int samplePosition)
    {
        const juce::uint8 bytes[] = { (juce::uint8) (0x80 | ((channel - 1) & 15)), (juce::uint8) (pitch & 127), 0 };
        return add (bytes, 3, samplePosition);
    }

    /** Adds every event of the source that fits, in order; false when any was dropped. */
    bool addAll (const juce::MidiBuffer& source)
    {
        bool all = true;
        for (const auto metadata : source)
            all = add (metadata.data, metadata.numBytes, metadata.samplePosition) && all;
        return all;
    }

private:
    static constexpr std::size_t headerBytes = sizeof (juce::int32) + sizeof (juce::uint16);

    juce::MidiBuffer events;
    std::size_t capacity = 0;
    int bytesAdded = 0;                                   // the buffer's size after the last add here
    int lastPosition = std::numeric_limits<int>::min();   // the latest position added
};
