/*
 * Runs seeded noise through the equaliser and through a reference built from JUCE's own IIR
 * filters, and requires the two outputs to stay within 1e-5 of each other. Both sides take their
 * frequencies and Qs from the same TrackEQParams, so the test does not depend on what the defaults
 * are. Filter state lives on from block to block on both sides, which puts the block boundaries
 * under test as well.
 */
#include "audio/ThreeBandEqualiser.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

TEST (ThreeBandEqualiser, FiltersLikeTheFrameworksBiquadsInTurn)
{
    // Noise through the enabled bands, in blocks of uneven length, against the framework's
    // filters with the same coefficients run one band after the other; a band at 0 dB passes
    // the sound as its filter would.
    constexpr double rate = 44100.0;
    constexpr int length = 20000, block = 333;
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    // Gains are in dB. The fourth case turns the low and high bands off while they hold 12 dB, so
    // either one leaking in would change the output. The last leaves three enabled bands at 0 dB,
    // which must give back the input to within the tolerance.
    struct Case { float low, mid, high; bool lowOn, midOn, highOn; };
    const Case cases[] = {
        { 6.0f, 0.0f, 0.0f, true, true, true }, { 0.0f, -12.0f, 0.0f, true, true, true },
        { 3.0f, 9.0f, -18.0f, true, true, true }, { 12.0f, 12.0f, 12.0f, false, true, false },
        { 0.0f, 0.0f, 0.0f, true, true, true } };

    for (const auto& c : cases)
    {
        for (const int channels : { 1, 2 })
        {
            TrackEQParams params;
            params.eqEnabled = true;
            params.lowGainDb = c.low;
            params.midGainDb = c.mid;
            params.highGainDb = c.high;
            params.lowEnabled = c.lowOn;
            params.midEnabled = c.midOn;
            params.highEnabled = c.highOn;
            params.midQ = 2.0f;

            ThreeBandEqualiser ours;
            ours.prepare (rate, block);
            ours.setParams (params);

            // The reference: one framework filter per enabled band and channel.
            const auto gain = [] (float db) { return juce::Decibels::decibelsToGain (db); };
            std::vector<std::pair<bool, Coefficients::Ptr>> bands {
                { c.lowOn, Coefficients::makeLowShelf (rate, params.lowFreq, params.lowQ, gain (c.low)) },
                { c.midOn, Coefficients::makePeakFilter (rate, params.midFreq, params.midQ, gain (c.mid)) },
                { c.highOn, Coefficients::makeHighShelf (rate, params.highFreq, params.highQ, gain (c.high)) } };
            // Filters are stored band by band, so with two channels the mid band has entries 2 and
            // 3. Disabled bands get filters too, or the index used below would shift. The channels
            // share coefficients but not filters, because each filter holds its own delay state.
            std::vector<juce::dsp::IIR::Filter<float>> filters;
            for (const auto& band : bands)
                for (int ch = 0; ch < channels; ++ch)
                    filters.emplace_back (band.second);

            juce::Random random (5);
            float worst = 0.0f;
            for (int start = 0; start < length; start += block)
            {
                juce::AudioBuffer<float> buffer (channels, block), expected (channels, block);
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (ch, i, random.nextFloat() - 0.5f);
                // process works in place, so the input has to be copied first.
                expected.makeCopyOf (buffer);
                ours.process (buffer, block);

                for (size_t b = 0; b < bands.size(); ++b)
                    for (int ch = 0; ch < channels; ++ch)
                        if (bands[b].first)
                            for (int i = 0; i < block; ++i)
                                expected.setSample (ch, i, filters[b * (size_t) channels + (size_t) ch].processSample (expected.getSample (ch, i)));

                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < block; ++i)
                        worst = std::max (worst, std::abs (buffer.getSample (ch, i) - expected.getSample (ch, i)));
            }
            EXPECT_LT (worst, 1.0e-5f) << c.low << " " << c.mid << " " << c.high << ", " << channels << " channels";
        }
    }
}
