/*
 * Drives the master bus with generated sine blocks and checks what comes out, either bit for bit
 * or by level. Each block is made with a start sample that continues the previous phase, then
 * passed through apply, which changes it in place under settings taken from the song at that
 * moment. Tests of a settled result use a fresh bus for eight blocks, while tests of change over
 * time keep one bus, because its filters, compressor and meter carry state from block to block.
 * The bus has to be prepared before the first apply.
 */
#include "audio/AudioTestHelpers.h"
#include "audio/MasterBusProcessor.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace AudioTestHelpers;

namespace
{
    constexpr double kMasterRate = 48000.0;
    constexpr int kMasterBlock = 512;

    /** Stereo sine blocks (left at full amplitude, right at half). */
    juce::AudioBuffer<float> sine (double hz, float amplitude, int numChannels = 2, int firstSample = 0)
    {
        juce::AudioBuffer<float> buffer (numChannels, kMasterBlock);
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < kMasterBlock; ++i)
                buffer.setSample (c, i, amplitude / (float) (c + 1)
                                            * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (firstSample + i) / kMasterRate));
        return buffer;
    }

    /** Runs blocks of a sine through a fresh master bus with the song's settings. */
    juce::AudioBuffer<float> process (const MusicProject& song, double hz = 440.0, float amplitude = 0.5f, int blocks = 8)
    {
        // A new bus for each call keeps filter and compressor state of one case out of the next.
        // Only the last block is returned, so the earlier seven give the processing time to
        // settle.
        MasterBusProcessor bus;
        bus.prepare (kMasterRate, kMasterBlock, 2);
        juce::AudioBuffer<float> last;
        for (int b = 0; b < blocks; ++b)
        {
            // Block b starts at sample b * 512, so the sine runs on without a jump. The returned
            // eighth block starts at 7 * 512 = 3584, which is why the dry signals in the tests are
            // built from 7 * kMasterBlock.
            last = sine (hz, amplitude, 2, b * kMasterBlock);
            bus.apply (last, MasterBusProcessor::Settings::of (song));
        }
        return last;
    }
}

TEST (MasterBusProcessor, MasterVolume)
{
    // Volume is held to 0..2, so 3.0 acts as 2.0 and -1.0 as silence, and 1.0005 is close enough
    // to 1 to leave samples unscaled. The comparison is exact, so any gain ramp must have ended
    // before the eighth block.
    const struct { float volume; float gain; } cases[] = {
        { 1.0f, 1.0f }, { 1.0005f, 1.0f }, { 0.5f, 0.5f }, { 3.0f, 2.0f }, { -1.0f, 0.0f } };

    const auto dry = sine (440.0, 0.5f, 2, 7 * kMasterBlock);
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        song.masterVolume = c.volume;
        const auto out = process (song);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kMasterBlock; ++i)
                ASSERT_EQ (out.getSample (ch, i), dry.getSample (ch, i) * c.gain) << c.volume;
    }
}

TEST (MasterBusProcessor, OutOfRangeSettingsActAsTheirLimits)
{
    using Edit = std::function<void (MusicProject&)>;
    // Each row pairs a setting beyond its range with the limit it must act as. Some rows also set
    // a gain or threshold so the setting matters: a sine peaking at 0.5, about -6 dB, is well
    // above the -30 dB used with the ratio.
    const struct { const char* what; Edit outside; Edit limit; } cases[] = {
        { "gain +24 dB", [] (MusicProject& s) { s.masterEq.midGainDb = 24.0f; },
                         [] (MusicProject& s) { s.masterEq.midGainDb = 18.0f; } },
        { "gain -40 dB", [] (MusicProject& s) { s.masterEq.lowGainDb = -40.0f; },
                         [] (MusicProject& s) { s.masterEq.lowGainDb = -18.0f; } },
        { "5 Hz", [] (MusicProject& s) { s.masterEq.lowFreq = 5.0f; s.masterEq.lowGainDb = 6.0f; },
                  [] (MusicProject& s) { s.masterEq.lowFreq = 20.0f; s.masterEq.lowGainDb = 6.0f; } },
        { "Q 0", [] (MusicProject& s) { s.masterEq.midQ = 0.0f; s.masterEq.midGainDb = 6.0f; },
                 [] (MusicProject& s) { s.masterEq.midQ = 0.1f; s.masterEq.midGainDb = 6.0f; } },
        { "threshold -80", [] (MusicProject& s) { s.masterComp.thresholdDb = -80.0f; },
                           [] (MusicProject& s) { s.masterComp.thresholdDb = -60.0f; } },
        { "ratio 0.5", [] (MusicProject& s) { s.masterComp.ratio = 0.5f; s.masterComp.thresholdDb = -30.0f; },
                       [] (MusicProject& s) { s.masterComp.ratio = 1.0f; s.masterComp.thresholdDb = -30.0f; } },
        { "attack 0", [] (MusicProject& s) { s.masterComp.attackMs = 0.0f; },
                      [] (MusicProject& s) { s.masterComp.attackMs = 0.1f; } },
        { "release 5000", [] (MusicProject& s) { s.masterComp.releaseMs = 5000.0f; },
                          [] (MusicProject& s) { s.masterComp.releaseMs = 2000.0f; } },
    };

    for (const auto& c : cases)
    {
        auto outside = SongBuilders::emptySong();
        outside.masterEq.eqEnabled = true;
        outside.masterComp.enabled = true;
        // Copied before either edit, so the two songs differ in nothing but the setting under
        // test.
        auto limit = outside;
        c.outside (outside);
        c.limit (limit);
        EXPECT_TRUE (identical (process (outside, 100.0), process (limit, 100.0))) << c.what;
    }
}

TEST (MasterBusProcessor, PassesSoundUntouchedWhenNothingIsOn)
{
    auto song = SongBuilders::emptySong();
    const auto dry = sine (440.0, 0.5f, 2, 7 * kMasterBlock);
    EXPECT_TRUE (identical (process (song), dry));

    song.masterEq.eqEnabled = true;
    // With the equaliser on but its three bands off, the 12 dB left on the middle band must have
    // no effect.
    song.masterEq.lowEnabled = song.masterEq.midEnabled = song.masterEq.highEnabled = false;
    song.masterEq.midGainDb = 12.0f;
    EXPECT_TRUE (identical (process (song), dry));
}

TEST (MasterBusProcessor, FollowsTheSongsEqualiserFromTheNextBlock)
{
    auto song = SongBuilders::emptySong();
    MasterBusProcessor bus;
    bus.prepare (kMasterRate, kMasterBlock, 2);

    // The song is captured by reference, so an edit between calls reaches the bus with the next
    // block. The result is the left channel's level.
    auto block = [&] (int index) { auto b = sine (1000.0, 0.25f, 2, index * kMasterBlock); bus.apply (b, MasterBusProcessor::Settings::of (song)); return rms (b, 0, 0, kMasterBlock); };
    const auto flat = block (0);

    song.masterEq.eqEnabled = true;
    song.masterEq.midGainDb = 12.0f;   // a peak at 1 kHz
    // Blocks 1 to 5 let the filter settle on the new gain before block 6 is measured. A boost of
    // 12 dB is a factor of 10^(12/20), about 3.98, which takes the 0.25 sine to just under full
    // scale.
    block (1);
    for (int i = 2; i < 6; ++i)
        block (i);
    EXPECT_NEAR (block (6) / flat, std::pow (10.0, 12.0 / 20.0), 0.1);

    song.masterEq.midGainDb = -12.0f;
    for (int i = 7; i < 12; ++i)
        block (i);
    EXPECT_NEAR (block (12) / flat, std::pow (10.0, -12.0 / 20.0), 0.02);
}

TEST (MasterBusProcessor, CompressorMeterRisesAtOnceAndFallsAwayInSilence)
{
    auto song = SongBuilders::emptySong();
    song.masterComp.enabled = true;
    song.masterComp.thresholdDb = -40.0f;
    song.masterComp.ratio = 20.0f;
    song.masterComp.attackMs = 0.1f;

    MasterBusProcessor bus;
    bus.prepare (kMasterRate, kMasterBlock, 2);
    for (int b = 0; b < 20; ++b)
    {
        auto loud = sine (200.0, 0.9f, 2, b * kMasterBlock);
        bus.apply (loud, MasterBusProcessor::Settings::of (song));
        // Only the second half is measured, leaving the first for the attack. Its 256 samples hold
        // a full 240-sample cycle of the 200 Hz sine, so a peak is sure to be seen.
        EXPECT_LT (loud.getMagnitude (0, kMasterBlock / 2, kMasterBlock / 2), 0.9f * 0.25f);
    }
    const auto heavy = bus.getGainReductionDb();
    // A 0.9 peak is about -0.9 dB, some 39 dB over the threshold. At 20:1 the full reduction would
    // be near 37 dB, so 20 leaves ample margin.
    EXPECT_GT (heavy, 20.0f);

    juce::AudioBuffer<float> silence (2, kMasterBlock);
    // Each silent block keeps three quarters of the meter's last value, so two blocks leave 0.5625
    // of it.
    for (const auto factor : { 0.75f, 0.75f * 0.75f })
    {
        silence.clear();
        bus.apply (silence, MasterBusProcessor::Settings::of (song));
        EXPECT_FLOAT_EQ (bus.getGainReductionDb(), heavy * factor);
    }

    // Make-up gain lifts the compressed signal; switching the compressor off clears the meter.
    song.masterComp.makeupGainDb = 6.0f;
    // Both blocks start at phase zero and are compared over their second half, past the attack. 6
    // dB is a factor of about 1.995, hence the 2.0.
    auto lifted = sine (200.0, 0.9f, 2);
    bus.apply (lifted, MasterBusProcessor::Settings::of (song));
    song.masterComp.makeupGainDb = 0.0f;
    auto plain = sine (200.0, 0.9f, 2);
    bus.apply (plain, MasterBusProcessor::Settings::of (song));
    EXPECT_NEAR (rms (lifted, 0, 256, 256) / rms (plain, 0, 256, 256), 2.0, 0.1);

    song.masterComp.enabled = false;
    bus.apply (plain, MasterBusProcessor::Settings::of (song));
    EXPECT_EQ (bus.getGainReductionDb(), 0.0f);
}

TEST (MasterBusProcessor, ProcessesTheFirstTwoOfFourChannels)
{
    auto song = SongBuilders::emptySong();
    song.masterEq.eqEnabled = true;
    song.masterEq.midGainDb = 12.0f;
    song.masterComp.enabled = true;
    song.masterVolume = 0.5f;

    MasterBusProcessor bus;
    bus.prepare (kMasterRate, kMasterBlock, 2);
    // The extra channels carry 0.4 / 3 and 0.4 / 4, not silence, so a volume or filter applied to
    // them would show.
    auto buffer = sine (1000.0, 0.4f, 4);
    const auto dry = buffer;
    bus.apply (buffer, MasterBusProcessor::Settings::of (song));

    EXPECT_FALSE (identical (buffer, dry));
    for (int c = 2; c < 4; ++c)
        for (int i = 0; i < kMasterBlock; ++i)
            ASSERT_EQ (buffer.getSample (c, i), dry.getSample (c, i));
}
