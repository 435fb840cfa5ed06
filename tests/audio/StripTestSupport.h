#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Blocks and MIDI that the tests of the channel strip and its stages feed in.
namespace StripTestSupport
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 512;

    /** Both channels held at one value each. */
    inline juce::AudioBuffer<float> steady (float left, float right, int numSamples = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, numSamples);
        return buffer;
    }

    /** A sine of amplitude 0.5 on both channels, from the given sample of an endless one at kRate. */
    inline juce::AudioBuffer<float> sine (double hz, int firstSample, int numSamples = kBlock)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (firstSample + i) / kRate));
        return buffer;
    }

    inline juce::MidiBuffer noteOn (int note, int position = 0)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), position);
        return midi;
    }
}
