/*
 * Filters one or two channels in place through up to three biquads in series. Preparing or
 * changing the settings recomputes every band's coefficients and decides which bands are active;
 * processing then runs just the active ones. Each band's state carries over from block to block,
 * so a signal continues smoothly across calls. Until prepare has run, process leaves the buffer as
 * it is. Settings, coefficients and state are plain members without a lock, so a change of
 * settings must not overlap a running block.
 */
#include "audio/ThreeBandEqualiser.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define BRINDLESTAVE_SSE2_EQUALISER 1
#endif

namespace
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    float bandFrequency (float hz, double sampleRate)
    {
        // Applied after the clamp, so the rate has the last word: at 44100 Hz a setting of 20000
        // becomes 19845, while at 48000 Hz the limit is 21600 and changes nothing.
        const auto nyquistLimit = static_cast<float> (sampleRate * 0.45);
        return std::min (std::clamp (std::isfinite (hz) ? hz : 1000.0f, 20.0f, 20000.0f), nyquistLimit);
    }

    float bandQ (float q)
    {
        // Tested before the clamp because a NaN would pass through it unchanged. The lower bound
        // keeps Q away from zero, by which the coefficient formulas divide.
        return std::clamp (std::isfinite (q) ? q : 0.707f, 0.1f, 10.0f);
    }

    float bandGain (float gainDb)
    {
        // 0 dB gives exactly 1, which computeCoefficients compares against. The clamped range lies
        // far above the -1000 dB floor, so the gain never becomes zero; -18 dB gives about 0.126.
        return std::isfinite (gainDb) ? juce::Decibels::decibelsToGain (std::clamp (gainDb, -18.0f, 18.0f), -1000.0f)
                                      : 1.0f;
    }

    /** A state value too small to matter becomes zero at the end of a block, so that a decaying
        filter never runs on denormal numbers. */
    float snappedToZero (float value)
    {
        // Both comparisons fail for a NaN, so a NaN in the state is cleared here too.
        return value < -1.0e-8f || value > 1.0e-8f ? value : 0.0f;
    }
}

void ThreeBandEqualiser::Band::setCoefficients (const std::array<float, 6>& raw) noexcept
{
    // a0 sits in the middle of the array, at index 3, and is dropped once divided out. Were it
    // zero, all coefficients would become zero instead of infinite.
    const auto a0Inverse = raw[3] != 0.0f ? 1.0f / raw[3] : 0.0f;
    coefficients = { raw[0] * a0Inverse, raw[1] * a0Inverse, raw[2] * a0Inverse, raw[4] * a0Inverse, raw[5] * a0Inverse };
}

void ThreeBandEqualiser::Band::reset() noexcept
{
    first = {};
    second = {};
}

void ThreeBandEqualiser::Band::process (float* left, float* right, int numSamples) noexcept
{
    const auto [b0, b1, b2, a1, a2] = coefficients;
   #if BRINDLESTAVE_SSE2_EQUALISER
    // The two channels' recurrences share one register, so each waits on its own multiplications
    // only once for both.
    const auto vb0 = _mm_set1_ps (b0), vb1 = _mm_set1_ps (b1), vb2 = _mm_set1_ps (b2);
    const auto va1 = _mm_set1_ps (a1), va2 = _mm_set1_ps (a2);
    // Lane 0 carries the left channel and lane 1 the right; the upper two lanes stay unused.
    auto s1 = _mm_setr_ps (first[0], first[1], 0.0f, 0.0f), s2 = _mm_setr_ps (second[0], second[1], 0.0f, 0.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        // With one channel, lane 1 is fed zeros.
        const auto x = right != nullptr ? _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)) : _mm_load_ss (left + i);
        const auto y = _mm_add_ps (_mm_mul_ps (x, vb0), s1);
        _mm_store_ss (left + i, y);
        // A scalar store writes lane 0 only, so the right channel's output is first moved there.
        if (right != nullptr)
            _mm_store_ss (right + i, _mm_shuffle_ps (y, y, _MM_SHUFFLE (1, 1, 1, 1)));
        // s1 must be updated before s2, as it needs the previous sample's s2. From a cleared
        // state, an input of 1 gives y = b0 and leaves s1 = b1 - b0 * a1, which is the next output
        // if silence follows.
        s1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, vb1), _mm_mul_ps (y, va1)), s2);
        s2 = _mm_sub_ps (_mm_mul_ps (x, vb2), _mm_mul_ps (y, va2));
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, s1);
    const std::array<float, 2> firstAfter { lanes[0], lanes[1] };
    _mm_store_ps (lanes, s2);
    const std::array<float, 2> secondAfter { lanes[0], lanes[1] };
   #else
    std::array<float, 2> firstAfter = first, secondAfter = second;
    float* channels[] = { left, right };
    for (size_t c = 0; c < 2; ++c)
    {
        if (channels[c] == nullptr)
            continue;
        auto s1 = first[c], s2 = second[c];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = channels[c][i];
            const auto y = x * b0 + s1;
            channels[c][i] = y;
            s1 = (x * b1) - (y * a1) + s2;
            s2 = (x * b2) - (y * a2);
        }
        firstAfter[c] = s1;
        secondAfter[c] = s2;
    }
   #endif
    // A block with one channel keeps the right channel's state as it was; whatever lane 1 computed
    // is discarded.
    const auto channels = right != nullptr ? 2u : 1u;
    for (size_t c = 0; c < channels; ++c)
    {
        first[c] = snappedToZero (firstAfter[c]);
        second[c] = snappedToZero (secondAfter[c]);
    }
}

ThreeBandEqualiser::ThreeBandEqualiser()
{
    computeCoefficients();
}

void ThreeBandEqualiser::prepare (double newSampleRate, int blockSize)
{
    juce::ignoreUnused (blockSize);
    // The rate must be stored before the coefficients are computed from it, and the state is
    // cleared because it belongs to the sound before the change.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    computeCoefficients();
    reset();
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
        // Compares the gain after clamping, so a gain that is not finite also makes the band
        // inactive. 0.1 dB gives about 1.012 and keeps it running.
        const auto nowActive = enabled && bandGain (gainDb) != 1.0f;
        if (active && ! nowActive)
            band.reset();
        active = nowActive;
    };
    follow (low, lowActive, params.lowEnabled, params.lowGainDb);
    follow (mid, midActive, params.midEnabled, params.midGainDb);
    follow (high, highActive, params.highEnabled, params.highGainDb);

    // These makers return plain arrays, so nothing is allocated here.
    low.setCoefficients (Coefficients::makeLowShelf (sampleRate, bandFrequency (params.lowFreq, sampleRate),
                                                     bandQ (params.lowQ), bandGain (params.lowGainDb)));
    mid.setCoefficients (Coefficients::makePeakFilter (sampleRate, bandFrequency (params.midFreq, sampleRate),
                                                       bandQ (params.midQ), bandGain (params.midGainDb)));
    high.setCoefficients (Coefficients::makeHighShelf (sampleRate, bandFrequency (params.highFreq, sampleRate),
                                                       bandQ (params.highQ), bandGain (params.highGainDb)));
}

void ThreeBandEqualiser::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    numSamples = std::min (numSamples, buffer.getNumSamples());
    // Also guards the access to channel 0 below, which an empty buffer does not have.
    if (! prepared || ! params.eqEnabled || channels == 0 || numSamples <= 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
    // Each band filters the output of the one before it.
    if (lowActive)  low.process (left, right, numSamples);
    if (midActive)  mid.process (left, right, numSamples);
    if (highActive) high.process (left, right, numSamples);
}
