/*
 * Follows the magnitude of up to two channels, turns the followed levels into gains and multiplies
 * the samples by them. The work goes chunk by chunk through one stack array: followLevels fills it
 * with levels, process overwrites those with gains, and applyGains reads them. The followed levels
 * carry over between chunks and between blocks, so blocks must come in stream order until reset
 * clears them. Both configure and prepare end in update, which derives the linear values the loops
 * use from the settings and the rate. The meter compares the input peak of a block with its output
 * peak before make-up gain.
 */
#include "audio/MeteredCompressor.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 // MSVC marks 64-bit x86 builds with _M_X64, where SSE2 is always present. On other targets the
 // scalar loops do the whole job.
 #define BRINDLESTAVE_SSE2_COMPRESSOR 1
#endif

namespace
{
    constexpr int kChunk = 256;   // samples whose gains are computed together (stack buffer)

    // The floor of -100 dB also covers zero and negative gains, whose logarithm is no finite
    // number. A gain of 0.5 gives about -6.02.
    float decibels (float gain)
    {
        return gain > 0.0f ? std::max (20.0f * std::log10 (gain), -100.0f) : -100.0f;
    }

    /** The one-pole coefficient of a time constant in milliseconds; below a microsecond the
        level follows at once. */
    float coefficientFor (float timeMs, double sampleRate)
    {
        // At 48000 Hz and 10 ms the exponent is about -0.0131 and the coefficient 0.987, so a
        // level covers 1.3 % of its distance to the magnitude per sample. Zero and negative times
        // take the first branch, which also avoids the division by zero.
        return timeMs < 1.0e-3f ? 0.0f : (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / sampleRate / timeMs);
    }

   #if BRINDLESTAVE_SSE2_COMPRESSOR
    /** x^e for four x >= 1, as 2^(e log2 x) held to 2^-126..2^127, within a few parts in a million:
        log2 of the mantissa from its series in (m - 1) / (m + 1) around 1, the power of two
        from its Taylor series around the nearest whole exponent. */
    __m128 powerOf (__m128 x, __m128 e)
    {
        const auto one = _mm_set1_ps (1.0f);
        const auto bits = _mm_castps_si128 (x);
        // With x >= 1 the sign bit is clear, so the shift leaves just the biased exponent. For x =
        // 6 this gives whole = 2 and a mantissa of 1.5; the step below then makes them 3 and 0.75.
        auto whole = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
        auto mantissa = _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_castps_si128 (one)));

        // Mantissas above the square root of two count as half of themselves, one power up.
        const auto high = _mm_cmpgt_ps (mantissa, _mm_set1_ps (1.41421356f));
        mantissa = _mm_or_ps (_mm_and_ps (high, _mm_mul_ps (mantissa, _mm_set1_ps (0.5f))), _mm_andnot_ps (high, mantissa));
        whole = _mm_sub_epi32 (whole, _mm_castps_si128 (high));   // the mask is -1 where high

        // Halving the high mantissas keeps t within about -0.172..0.172, where five terms of the
        // series are enough. The sums below run from the highest power down.
        const auto t = _mm_div_ps (_mm_sub_ps (mantissa, one), _mm_add_ps (mantissa, one));
        const auto t2 = _mm_mul_ps (t, t);
        constexpr float k = 2.0f / 0.693147181f;   // log2 m = 2 / ln 2 * (t + t^3 / 3 + ...)
        auto series = _mm_set1_ps (k / 9.0f);
        series = _mm_add_ps (_mm_mul_ps (series, t2), _mm_set1_ps (k / 7.0f));
        series = _mm_add_ps (_mm_mul_ps (series, t2), _mm_set1_ps (k / 5.0f));
        series = _mm_add_ps (_mm_mul_ps (series, t2), _mm_set1_ps (k / 3.0f));
        series = _mm_add_ps (_mm_mul_ps (series, t2), _mm_set1_ps (k));
        const auto log2x = _mm_add_ps (_mm_cvtepi32_ps (whole), _mm_mul_ps (series, t));

        // The limits keep n + 127 within 1..254, a normal float's exponent field. Beyond them the
        // shift in the last line would build a zero, an infinity or a wrong sign.
        const auto y = _mm_min_ps (_mm_max_ps (_mm_mul_ps (e, log2x), _mm_set1_ps (-126.0f)), _mm_set1_ps (127.0f));
        // For y = -1.7, n is -2 and f is 0.3: the polynomial gives 2^0.3 = 1.231, and scaling by
        // 2^-2 gives 0.308.
        const auto n = _mm_cvtps_epi32 (y);                       // nearest whole power
        const auto f = _mm_sub_ps (y, _mm_cvtepi32_ps (n));       // -0.5..0.5
        constexpr float ln2 = 0.693147181f;
        auto p = _mm_set1_ps (ln2 * ln2 * ln2 * ln2 * ln2 * ln2 / 720.0f);
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (ln2 * ln2 * ln2 * ln2 * ln2 / 120.0f));
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (ln2 * ln2 * ln2 * ln2 / 24.0f));
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (ln2 * ln2 * ln2 / 6.0f));
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (ln2 * ln2 / 2.0f));
        p = _mm_add_ps (_mm_mul_ps (p, f), _mm_set1_ps (ln2));
        p = _mm_add_ps (_mm_mul_ps (p, f), one);
        // Writing n + 127 into the exponent bits makes the float 2^n without a further
        // multiplication chain.
        return _mm_mul_ps (p, _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23)));
    }
   #endif
    /** Multiplies the channels by their interleaved gains (right may be null: mono); returns the
        largest magnitude of the result. */
    float applyGains (float* left, float* right, int numSamples, const float* gains)
    {
        float peak = 0.0f;
        int i = 0;
       #if BRINDLESTAVE_SSE2_COMPRESSOR
        const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        auto peaks = _mm_setzero_ps();
        for (; i + 4 <= numSamples; i += 4)
        {
            // Eight gains lie as L0 R0 L1 R1 and L2 R2 L3 R3. The shuffles pick the even places
            // for the left channel and the odd ones for the right; a mono call still has two gains
            // per sample and skips the odd ones.
            const auto first = _mm_loadu_ps (gains + 2 * i), second = _mm_loadu_ps (gains + 2 * i + 4);
            const auto leftOut = _mm_mul_ps (_mm_loadu_ps (left + i), _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (left + i, leftOut);
            peaks = _mm_max_ps (peaks, _mm_and_ps (leftOut, magnitudeMask));
            if (right != nullptr)
            {
                const auto rightOut = _mm_mul_ps (_mm_loadu_ps (right + i), _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
                _mm_storeu_ps (right + i, rightOut);
                peaks = _mm_max_ps (peaks, _mm_and_ps (rightOut, magnitudeMask));
            }
        }
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, peaks);
        peak = std::max ({ lanes[0], lanes[1], lanes[2], lanes[3] });
       #endif
        for (; i < numSamples; ++i)
        {
            left[i] *= gains[2 * i];
            peak = std::max (peak, std::abs (left[i]));
            if (right != nullptr)
            {
                right[i] *= gains[2 * i + 1];
                peak = std::max (peak, std::abs (right[i]));
            }
        }
        return peak;
    }
}

float MeteredCompressor::followLevels (const float* left, const float* right, int numSamples, float* levels)
{
    // The level rises with the attack and falls with the release: each sample's level depends
    // on the one before, so this is the part that runs one sample after the other.
    float peak = 0.0f;
   #if BRINDLESTAVE_SSE2_COMPRESSOR
    // Just the two low lanes carry channels. The upper two start at zero and get zero magnitudes,
    // so they stay zero.
    auto followed = _mm_setr_ps (level[0], level[1], 0.0f, 0.0f);
    const auto attack = _mm_set1_ps (attackCoefficient), release = _mm_set1_ps (releaseCoefficient);
    const auto magnitudeMask = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    auto peaks = _mm_setzero_ps();
    for (int i = 0; i < numSamples; ++i)
    {
        // Single-float loads read exactly one sample per channel, so the last step does not reach
        // past the end of the buffers.
        const auto magnitude = _mm_and_ps (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)), magnitudeMask);
        peaks = _mm_max_ps (peaks, magnitude);
        // The comparison mask picks the coefficient per channel without a branch, so one channel
        // can rise while the other falls.
        const auto rising = _mm_cmpgt_ps (magnitude, followed);
        const auto coefficient = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, release));
        // With a level of 0.2, a magnitude of 1.0 and a coefficient of 0.9, the new level is 1.0 +
        // 0.9 * (0.2 - 1.0) = 0.28.
        followed = _mm_add_ps (magnitude, _mm_mul_ps (coefficient, _mm_sub_ps (followed, magnitude)));
        _mm_storel_pi (reinterpret_cast<__m64*> (levels + 2 * i), followed);
    }
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, followed);
    level = { lanes[0], lanes[1] };
    _mm_store_ps (lanes, peaks);
    peak = std::max (lanes[0], lanes[1]);
   #else
    // One channel is followed to its end before the other; writing to every second slot gives the
    // same interleaved layout as the vector path.
    const float* inputs[] = { left, right };
    for (size_t c = 0; c < 2; ++c)
    {
        auto followed = level[c];
        for (int i = 0; i < numSamples; ++i)
        {
            const auto magnitude = std::abs (inputs[c][i]);
            peak = std::max (peak, magnitude);
            const auto coefficient = magnitude > followed ? attackCoefficient : releaseCoefficient;
            followed = magnitude + coefficient * (followed - magnitude);
            levels[2 * i + (int) c] = followed;
        }
        level[c] = followed;
    }
   #endif
    return peak;
}

void MeteredCompressor::prepare (double newSampleRate, int)
{
    // The fallback rate keeps coefficientFor from dividing by zero. The rate has to be set before
    // update, since both coefficients depend on it.
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    update();
    reset();
}

void MeteredCompressor::reset()
{
    level = {};
    gainReductionDb.store (0.0f);
}

void MeteredCompressor::configure (float newThresholdDb, float newRatio, float newAttackMs, float newReleaseMs)
{
    thresholdDb = newThresholdDb;
    ratio = newRatio;
    attackMs = newAttackMs;
    releaseMs = newReleaseMs;
    update();
}

void MeteredCompressor::update()
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    // A ratio of 4 gives -0.75: a level at twice the threshold (6 dB over) gets a gain of 2^-0.75
    // = 0.595, about -4.5 dB, which leaves 1.5 dB over. A ratio of 1 gives 0 and so a gain of 1.
    exponent = 1.0f / ratio - 1.0f;
    attackCoefficient = coefficientFor (attackMs, sampleRate);
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);
}

void MeteredCompressor::process (juce::AudioBuffer<float>& buffer, int numSamples, float makeupGainDb)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    numSamples = std::min (numSamples, buffer.getNumSamples());
    if (channels == 0 || numSamples <= 0)
        return;

    // Both channels run side by side, their levels and then their gains interleaved (a mono
    // buffer runs its one channel twice and keeps the first).
    auto* left = buffer.getWritePointer (0);
    // followLevels reads both pointers, so mono needs a readable second one; applyGains gets null
    // instead, or the same samples would be multiplied twice.
    auto* right = channels > 1 ? buffer.getWritePointer (1) : left;
    float inPeak = 0.0f, outPeak = 0.0f;
    std::array<float, 2 * kChunk> gains;
    for (int start = 0; start < numSamples; start += kChunk)
    {
        const auto length = std::min (kChunk, numSamples - start);
        // The input peak has to be taken here, before applyGains overwrites the samples in place.
        inPeak = std::max (inPeak, followLevels (left + start, right + start, length, gains.data()));

        int i = 0;
       #if BRINDLESTAVE_SSE2_COMPRESSOR
        const auto thresholds = _mm_set1_ps (threshold), inverse = _mm_set1_ps (thresholdInverse);
        const auto exponents = _mm_set1_ps (exponent), one = _mm_set1_ps (1.0f);
        // The index counts interleaved values, so four of them are two samples of both channels.
        // An odd length leaves two values for the scalar loop.
        for (; i + 4 <= 2 * length; i += 4)
        {
            const auto levels = _mm_loadu_ps (gains.data() + i);
            const auto below = _mm_cmplt_ps (levels, thresholds);
            // Raising the quotient to at least 1 keeps powerOf within its domain. Lanes below the
            // threshold are computed too, but the mask replaces their result with 1.
            const auto reduced = powerOf (_mm_max_ps (_mm_mul_ps (levels, inverse), one), exponents);
            _mm_storeu_ps (gains.data() + i, _mm_or_ps (_mm_and_ps (below, one), _mm_andnot_ps (below, reduced)));
        }
       #endif
        for (; i < 2 * length; ++i)
            gains[(size_t) i] = gains[(size_t) i] < threshold ? 1.0f : std::pow (gains[(size_t) i] * thresholdInverse, exponent);

        outPeak = std::max (outPeak, applyGains (left + start, channels > 1 ? right + start : nullptr, length, gains.data()));
    }
    // The second level followed a copy of the left channel; clearing it lets a later stereo block
    // start its right channel from zero.
    if (channels == 1)
        level[1] = 0.0f;

    const auto previous = gainReductionDb.load();
    float meter;

    // Near silence the peaks say little about reduction, so the meter loses a quarter per block
    // instead: 6 dB, then 4.5, then 3.375.
    if (inPeak <= 0.0001f)
    {
        meter = std::max (0.0f, 0.75f * previous);   // falls away while silent
    }
    else
    {
        // An input peak of 0.5 and an output peak of 0.25 give 6.02 dB. From a previous 10 dB the
        // meter would then move a quarter of the way, to about 9.
        const auto target = (outPeak > 0.000001f && inPeak > outPeak) ? decibels (inPeak) - decibels (outPeak) : 0.0f;
        meter = target > previous ? target : previous + 0.25f * (target - previous);   // rises at once, falls slowly
    }

    gainReductionDb.store (std::clamp (meter, 0.0f, 60.0f));

    // Make-up gain comes after the metering, so it cannot hide the reduction. At -100 dB and below
    // it mutes the block.
    if (makeupGainDb != 0.0f)
    {
        const auto gain = makeupGainDb <= -100.0f ? 0.0f : std::pow (10.0f, makeupGainDb / 20.0f);
        for (int channel = 0; channel < channels; ++channel)
            buffer.applyGain (channel, 0, numSamples, gain);
    }
}
