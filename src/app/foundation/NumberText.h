#pragma once

#include <juce_core/juce_core.h>

// Numbers read from text that nobody controls (song files, model replies). The framework's own
// conversions overflow without a check on long digit runs and exponents; these saturate instead.
namespace NumberText
{
    /** Blanks, an optional sign, then decimal digits up to the first other character; 0 without
        digits. Saturates at the limits of a 64-bit integer. */
    juce::int64 readInt64 (const juce::String& text);

    /** The leading decimal number of a text ("120.5bpm" is 120.5, "1e3" is 1000), 0 when there is
        none or when it lies outside the range of double. */
    double readDouble (const juce::String& text);
}
