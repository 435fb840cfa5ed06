#include "audio/ThreeBandEqualiser.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    float bandFrequency (float hz, double sampleRate)
    {
        const auto nyquistLimit = static_cast<float> (sampleRate * 0.45);
        return std::min (std::clamp (std::isfinite (hz) ? hz : 1000.0f, 20.0f, 20000.0f), nyquistLimit);
    }

    float bandQ (float q)
    {
        return std::clamp (std::isfinite (q) ? q : 0.707f, 0.1f, 10.0f);
    }

    float bandGain (float gainDb)
    {
        return std::isfinite (gainDb) ? juce::Decibels::decibelsToGain (std::clamp (gainDb, -18.0f, 18.0f), -1000.0f)
                                      : 1.0f;
    }
}

ThreeBandEqualiser::ThreeBandEqualiser()
{
    computeCoefficients();
}

void ThreeBandEqualiser::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    computeCoefficients();

    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32> (std::max (1, blockSize)), 2 };
    low.prepare (spec);
    mid.prepare (spec);
    high.prepare (spec);
    prepared = true;
}

void ThreeBandEqualiser::reset()
{
    low.reset();
    mid.reset();
    high.reset();
}

void ThreeBandEqualiser::setParams (const TrackEQParams& newParams)
{
    params = newParams;
    computeCoefficients();
}

void ThreeBandEqualiser::computeCoefficients()
{
    // A band at unity gain has equal numerator and denominator: its state stays zero while it
    // runs. Skipped, it is cleared, so that it resumes from that state when its gain changes.
    const auto follow = [] (Band& band, bool& active, bool enabled, float gainDb)
    {
        const auto nowActive = enabled && bandGain (gainDb) != 1.0f;
        if (active && ! nowActive)
            band.reset();
        active = nowActive;
    };
    follow (low, lowActive, params.lowEnabled, params.lowGainDb);
    follow (mid, midActive, params.midEnabled, params.midGainDb);
    follow (high, highActive, params.highEnabled, params.highGainDb);

    *low.state = Coefficients::makeLowShelf (sampleRate, bandFrequency (params.lowFreq, sampleRate),
                                             bandQ (params.lowQ), bandGain (params.lowGainDb));
    *mid.state = Coefficients::makePeakFilter (sampleRate, bandFrequency (params.midFreq, sampleRate),
                                               bandQ (params.midQ), bandGain (params.midGainDb));
    *high.state = Coefficients::makeHighShelf (sampleRate, bandFrequency (params.highFreq, sampleRate),
                                               bandQ (params.highQ), bandGain (params.highGainDb));
}

void ThreeBandEqualiser::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (! prepared || ! params.eqEnabled || channels == 0 || numSamples <= 0)
        return;

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) channels)
                                                      .getSubBlock (0, (size_t) numSamples);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    if (lowActive)  low.process (context);
    if (midActive)  mid.process (context);
    if (highActive) high.process (context);
}
