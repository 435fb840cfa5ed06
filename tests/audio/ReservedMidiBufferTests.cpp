/*
 * Applies the same steps to a ReservedMidiBuffer and to a plain juce::MidiBuffer and requires the
 * same events in the same order after each case. Some steps change the reserved buffer through
 * getEvents instead of its own add, so a later add has to find its place among events it did not
 * put there. The contents are compared as text, which makes a mismatch readable. The last part
 * uses up a small buffer's room.
 */
#include "audio/ReservedMidiBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    std::vector<std::string> describeBuffer (const juce::MidiBuffer& buffer)
    {
        std::vector<std::string> events;
        for (const auto metadata : buffer)
            events.push_back (std::to_string (metadata.samplePosition) + " " + metadata.getMessage().getDescription().toStdString());
        return events;
    }
}

TEST (ReservedMidiBuffer, HoldsEventsAsTheFrameworksBufferWouldWhateverTheirOrder)
{
    using Step = std::function<void (ReservedMidiBuffer&, juce::MidiBuffer&)>;
    const auto add = [] (int position, juce::MidiMessage message)
    {
        // Position and message are captured by value, because the step runs later, when its case
        // is reached.
        return Step ([position, message] (ReservedMidiBuffer& reserved, juce::MidiBuffer& expected)
        {
            EXPECT_TRUE (reserved.add (message, position));
            expected.addEvent (message, position);
        });
    };
    const auto fromOutside = [] (int position, juce::MidiMessage message)
    {
        return Step ([position, message] (ReservedMidiBuffer& reserved, juce::MidiBuffer& expected)
        {
            reserved.getEvents().addEvent (message, position);   // a plug-in writing into the buffer
            expected.addEvent (message, position);
        });
    };
    const auto on = [] (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 90); };

    // In the second case, notes 60, 62, 64 and 65 are added at 10, 3, 10 and 3 and must read back
    // as 62, 65, 60, 64: sorted by position, and in order of arrival where positions are equal.
    const struct { const char* name; std::vector<Step> steps; } cases[] = {
        { "in order, several at one position", { add (0, on (60)), add (0, on (62)), add (5, on (64)), add (5, on (65)) } },
        { "an earlier one goes before", { add (10, on (60)), add (3, on (62)), add (10, on (64)), add (3, on (65)) } },
        { "after events added from outside", { add (1, on (60)), fromOutside (50, on (61)), add (20, on (62)), add (60, on (63)) } },
        { "after the buffer was emptied from outside", { add (7, on (60)), Step ([] (ReservedMidiBuffer& r, juce::MidiBuffer& e)
                                                                                   { r.getEvents().clear(); e.clear(); }),
                                                          add (2, on (61)), add (3, on (62)) } },
        { "system exclusive and controllers", { add (0, juce::MidiMessage::controllerEvent (2, 7, 100)),
                                                add (4, juce::MidiMessage::createSysExMessage ("\x01\x02\x03", 3)),
                                                add (4, juce::MidiMessage::programChange (3, 9)) } },
    };
    for (const auto& c : cases)
    {
        ReservedMidiBuffer reserved;
        reserved.reserve (64);
        juce::MidiBuffer expected;
        for (const auto& step : c.steps)
            step (reserved, expected);
        EXPECT_EQ (describeBuffer (reserved.getEvents()), describeBuffer (expected)) << c.name;

        reserved.clear();
        EXPECT_TRUE (reserved.isEmpty()) << c.name;
    }

    // Beyond its room an event is dropped and reported.
    ReservedMidiBuffer small;
    small.reserve (2);
    EXPECT_TRUE (small.noteOn (1, 60, 100, 0));
    EXPECT_TRUE (small.noteOff (1, 60, 3));
    // The first two events have used up the reserved room, so this one is refused and the count
    // stays at 2 instead of the buffer growing.
    EXPECT_FALSE (small.noteOn (1, 61, 100, 4));
    EXPECT_EQ (small.getEvents().getNumEvents(), 2);
}
