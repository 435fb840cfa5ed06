#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

// Measurements of rendered sound for the engine tests.
namespace AudioTestHelpers
{
    /** Largest absolute sample of one channel in [start, start + length). */
    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length);

    /** Root mean square of one channel in [start, start + length). */
    double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length);

    /** Index of the last sample of the channel above the threshold, -1 when there is none. */
    int lastSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold);

    /** Energy of the first difference over the energy of the signal in a range: near 0 for low
        tones, around 1 or more for bright noise. */
    double brightness (const juce::AudioBuffer<float>& buffer, int channel, int start, int length);

    /** Sample positions of rising zero crossings of the channel after a 1 ms moving average, with
        a small hysteresis so that residual noise does not add crossings. */
    std::vector<int> risingCrossings (const juce::AudioBuffer<float>& buffer, int channel,
                                      double sampleRate, float hysteresis);

    /** Magnitude of one frequency in a range (Goertzel), scaled so that a sine of amplitude a
        reads about a. */
    double toneMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                          double frequency, double sampleRate);

    /** Same channels, same samples, bit for bit. */
    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

    /** Renders a synthesiser for numSamples samples into a new buffer of the given channels. */
    juce::AudioBuffer<float> render (juce::Synthesiser& synth, const juce::MidiBuffer& midi,
                                     int numSamples, int numChannels = 2);
}
