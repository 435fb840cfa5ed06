/*
 * Compares the project's compressor with the one in juce::dsp over one second of signal, for
 * several settings and for one and two channels. Ours works on whole blocks in place, while the
 * reference is fed the same samples one at a time, and the largest relative difference decides the
 * result. Both are created anew for each combination, so no envelope carries over.
 */
#include "audio/MeteredCompressor.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>

TEST (MeteredCompressor, CompressesLikeTheFrameworksPeakCompressor)
{
    // Bursts that rise and fall through the threshold on both channels, with silent gaps, in
    // blocks that split the compressor's own chunks unevenly; one and two channels.
    constexpr double rate = 48000.0;
    // 96 blocks of 500 samples make up the 48000.
    constexpr int length = 48000, block = 500;
    const auto signal = [] (int channel, int i)
    {
        const auto burst = 0.5 + 0.5 * std::sin (juce::MathConstants<double>::twoPi * 3.0 * i / rate + channel);
        // Of every 12000 samples the last 4000 are silent, which exercises the release.
        const auto gap = (i / 4000) % 3 == 2 ? 0.0 : 1.0;
        return (float) (gap * burst * (channel == 0 ? 1.0 : 0.4) * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * channel) * i / rate));
    };

    // The rows include a zero attack, a 1:1 ratio that must change nothing, and a 0 dB threshold
    // that the signal, peaking at 1.0 at most, does not exceed.
    const struct { float thresholdDb, ratio, attackMs, releaseMs; } settings[] = {
        { -24.0f, 4.0f, 10.0f, 100.0f }, { -40.0f, 20.0f, 0.0f, 5.0f }, { -6.0f, 1.0f, 1.0f, 1000.0f },
        { -60.0f, 2.5f, 0.1f, 50.0f }, { 0.0f, 8.0f, 200.0f, 2000.0f } };

    for (const auto& s : settings)
    {
        for (const int channels : { 1, 2 })
        {
            MeteredCompressor ours;
            ours.prepare (rate, block);
            ours.configure (s.thresholdDb, s.ratio, s.attackMs, s.releaseMs);

            juce::dsp::Compressor<float> reference;
            reference.prepare ({ rate, (juce::uint32) block, (juce::uint32) channels });
            reference.setThreshold (s.thresholdDb);
            reference.setRatio (s.ratio);
            reference.setAttack (s.attackMs);
            reference.setRelease (s.releaseMs);

            float worst = 0.0f;
            for (int start = 0; start < length; start += block)
            {
                juce::AudioBuffer<float> buffer (channels, block);
                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < block; ++i)
                        buffer.setSample (c, i, signal (c, start + i));
                ours.process (buffer, block, 0.0f);

                for (int c = 0; c < channels; ++c)
                    for (int i = 0; i < block; ++i)
                    {
                        // The input is generated again because the buffer already holds our
                        // output. The reference keeps an envelope per channel, so linking the
                        // channels in ours would fail here.
                        const auto expected = reference.processSample (c, signal (c, start + i));
                        // The divisor is at least 0.01, which avoids dividing by zero in the gaps.
                        // An expected 0.5 may be off by 5e-6, anything under 0.01 by 1e-7.
                        worst = std::max (worst, std::abs (buffer.getSample (c, i) - expected) / std::max (std::abs (expected), 0.01f));
                    }
            }
            EXPECT_LT (worst, 1.0e-5f) << s.thresholdDb << " dB, " << s.ratio << ":1, " << channels << " channels";
        }
    }
}
