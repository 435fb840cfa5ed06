#include "audio/MeteredCompressor.h"

#include <algorithm>
#include <cmath>

namespace
{
    float peakOf (const juce::AudioBuffer<float>& buffer, int channels, int numSamples)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            peak = std::max (peak, buffer.getMagnitude (channel, 0, numSamples));
        return peak;
    }

    float decibels (float gain)
    {
        return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    }
}

void MeteredCompressor::prepare (double sampleRate, int blockSize)
{
    compressor.prepare ({ sampleRate > 0.0 ? sampleRate : 44100.0, static_cast<juce::uint32> (std::max (1, blockSize)), 2 });
}

void MeteredCompressor::reset()
{
    compressor.reset();
    gainReductionDb.store (0.0f);
}

void MeteredCompressor::configure (float thresholdDb, float ratio, float attackMs, float releaseMs)
{
    compressor.setThreshold (thresholdDb);
    compressor.setRatio (ratio);
    compressor.setAttack (attackMs);
    compressor.setRelease (releaseMs);
}

void MeteredCompressor::process (juce::AudioBuffer<float>& buffer, int numSamples, float makeupGainDb)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (channels == 0 || numSamples <= 0)
        return;

    const auto inPeak = peakOf (buffer, channels, numSamples);

    for (int channel = 0; channel < channels; ++channel)
    {
        auto* data = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            data[i] = compressor.processSample (channel, data[i]);
    }

    const auto outPeak = peakOf (buffer, channels, numSamples);
    const auto previous = gainReductionDb.load();
    float meter;

    if (inPeak <= 0.0001f)
    {
        meter = std::max (0.0f, 0.75f * previous);   // falls away while silent
    }
    else
    {
        const auto target = (outPeak > 0.000001f && inPeak > outPeak) ? decibels (inPeak) - decibels (outPeak) : 0.0f;
        meter = target > previous ? target : previous + 0.25f * (target - previous);   // rises at once, falls slowly
    }

    gainReductionDb.store (std::clamp (meter, 0.0f, 60.0f));

    if (makeupGainDb != 0.0f)
    {
        const auto gain = makeupGainDb <= -100.0f ? 0.0f : std::pow (10.0f, makeupGainDb / 20.0f);
        for (int channel = 0; channel < channels; ++channel)
            buffer.applyGain (channel, 0, numSamples, gain);
    }
}
