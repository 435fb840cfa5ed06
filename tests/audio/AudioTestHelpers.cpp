/*
 * Reduces rendered audio to single numbers or positions that tests can compare with calculated
 * values. The measuring functions only read the buffer and keep no state; apart from a length of 0
 * in rms, they expect channel and range to lie inside it. render() supplies such a buffer from a
 * synthesiser.
 */
#include "audio/AudioTestHelpers.h"

#include <cmath>

namespace AudioTestHelpers
{
    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        return buffer.getMagnitude (channel, start, length);
    }

    double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        double sum = 0.0;
        const auto* data = buffer.getReadPointer (channel);
        for (int i = start; i < start + length; ++i)
            sum += (double) data[i] * data[i];
        return length > 0 ? std::sqrt (sum / length) : 0.0;
    }

    int lastSampleAbove (const juce::AudioBuffer<float>& buffer, int channel, float threshold)
    {
        const auto* data = buffer.getReadPointer (channel);
        for (int i = buffer.getNumSamples() - 1; i >= 0; --i)
            if (std::abs (data[i]) > threshold)
                return i;
        return -1;
    }

    double brightness (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        const auto* data = buffer.getReadPointer (channel);
        double signal = 0.0, difference = 0.0;
        // Starts one sample in, so that data[i - 1] stays inside the range. A 1 kHz sine at 48 kHz
        // gives about 0.017, white noise about 2.
        for (int i = start + 1; i < start + length; ++i)
        {
            signal += (double) data[i] * data[i];
            const double d = data[i] - data[i - 1];
            difference += d * d;
        }
        return signal > 0.0 ? difference / signal : 0.0;
    }

    std::vector<int> risingCrossings (const juce::AudioBuffer<float>& buffer, int channel,
                                      double sampleRate, float hysteresis)
    {
        // 48 samples at 48 kHz; the minimum of 1 avoids a division by zero at very low rates.
        const auto window = juce::jmax (1, (int) (sampleRate / 1000.0));
        const auto* data = buffer.getReadPointer (channel);
        std::vector<int> crossings;
        double sum = 0.0;
        bool below = false;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            sum += data[i];
            if (i >= window)
                sum -= data[i - window];

            const auto smoothed = sum / window;
            // A crossing counts only after the average has been below -hysteresis, so a signal
            // that starts by rising from zero adds none. The position is where the average passes
            // +hysteresis, slightly after zero.
            if (smoothed < -hysteresis)
                below = true;
            else if (below && smoothed > hysteresis)
            {
                below = false;
                crossings.push_back (i);
            }
        }
        return crossings;
    }

    double toneMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int start, int length,
                          double frequency, double sampleRate)
    {
        const auto* data = buffer.getReadPointer (channel);
        const auto coefficient = 2.0 * std::cos (juce::MathConstants<double>::twoPi * frequency / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            const auto s0 = data[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // Rounding can push this just below zero when the tone is absent, hence the jmax before
        // the root.
        const auto power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
        return 2.0 * std::sqrt (juce::jmax (0.0, power)) / length;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        // Compares by value: a NaN never matches, even itself, while 0 and -0 do.
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (a.getSample (c, i) != b.getSample (c, i))
                    return false;
        return true;
    }

    juce::AudioBuffer<float> render (juce::Synthesiser& synth, const juce::MidiBuffer& midi,
                                     int numSamples, int numChannels)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        // The synthesiser adds its voices to what the buffer holds, so it must start silent.
        buffer.clear();
        synth.renderNextBlock (buffer, midi, 0, numSamples);
        return buffer;
    }
}
