/*
 * Feeds sines, steady levels and single impulses through BuiltInEffects and compares the output
 * with values worked out by hand, with a second instance or with a JUCE reverb. Parameters are set
 * first and blocks follow in order, because filters, delay and reverb carry state from one block
 * to the next. Balance, gain and tail length are checked on instances that were not prepared; the
 * other tests start from prepared().
 */
#include "audio/AudioTestHelpers.h"
#include "audio/BuiltInEffects.h"
#include "audio/StripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace AudioTestHelpers;
using namespace StripTestSupport;

namespace
{
    std::unique_ptr<BuiltInEffects> prepared()
    {
        auto effects = std::make_unique<BuiltInEffects>();
        effects->prepare (kRate, kBlock);
        effects->setVolume (1.0f);
        return effects;
    }

    /** Runs blocks of a sine through the effects; returns the last block. */
    juce::AudioBuffer<float> effectsOnSine (BuiltInEffects& effects, double hz, int blocks)
    {
        juce::AudioBuffer<float> block;
        for (int b = 0; b < blocks; ++b)
        {
            // Each sine starts where the last block stopped, so the phase runs on and no click at
            // a block edge disturbs the effects.
            block = sine (hz, b * kBlock);
            effects.process (block);
        }
        return block;
    }
}

TEST (BuiltInEffects, BalanceAndGain)
{
    // Pan only lowers the opposite side: volume 0.5 with pan 0.5 gives 0.5 * (1 - 0.5) = 0.25 on
    // the left and 0.5 on the right. Volume is held to 0..2 and pan to -1..1, so 3 acts as 2 and
    // -4 as -1.
    const struct { float volume, pan, left, right; } cases[] = {
        { 1.0f, 0.0f, 1.0f, 1.0f }, { 1.0f, 1.0f, 0.0f, 1.0f }, { 1.0f, -0.5f, 1.0f, 0.5f },
        { 3.0f, 0.0f, 2.0f, 2.0f }, { 0.5f, 0.5f, 0.25f, 0.5f }, { -1.0f, 0.0f, 0.0f, 0.0f }, { 1.0f, -4.0f, 1.0f, 0.0f } };

    for (const auto& c : cases)
    {
        BuiltInEffects effects;   // unprepared: balance and gain still apply
        effects.setVolume (c.volume);
        effects.setPan (c.pan);
        auto buffer = steady (1.0f, 1.0f);
        effects.process (buffer);
        // Exact comparison works because these gains are exact in binary.
        EXPECT_EQ (buffer.getSample (0, 100), c.left) << c.volume << " " << c.pan;
        EXPECT_EQ (buffer.getSample (1, 100), c.right) << c.volume << " " << c.pan;
    }
}

TEST (BuiltInEffects, OutOfRangeEffectSettingsActAsTheirLimits)
{
    const auto eq = [] (float hz, float q, float gain)
    {
        TrackEQParams p;
        p.eqEnabled = true;
        p.midFreq = hz;
        p.midQ = q;
        p.midGainDb = gain;
        return p;
    };
    const auto lowShelf = [] (float hz)
    {
        TrackEQParams p;
        p.eqEnabled = true;
        p.lowFreq = hz;
        p.lowGainDb = 6.0f;
        return p;
    };
    const auto comp = [] (float ratio)
    {
        TrackCompParams p;
        p.enabled = true;
        p.thresholdDb = -30.0f;
        p.ratio = ratio;
        return p;
    };

    // Side A holds a value out of range, side B the limit it should act as; empty braces leave an
    // effect at its defaults.
    const struct { const char* what; TrackEQParams eqA, eqB; TrackCompParams compA, compB; } cases[] = {
        { "EQ 50 Hz Q 20 +30 dB", eq (50.0f, 20.0f, 30.0f), eq (50.0f, 10.0f, 18.0f), {}, {} },
        { "EQ 5 Hz", lowShelf (5.0f), lowShelf (20.0f), {}, {} },
        { "ratio 0.5", {}, {}, comp (0.5f), comp (1.0f) },
    };

    for (const auto& c : cases)
    {
        auto a = prepared(), b = prepared();
        a->setEQParams (c.eqA);
        b->setEQParams (c.eqB);
        a->setCompParams (c.compA);
        b->setCompParams (c.compB);
        // Both instances get the same six blocks, so equal settings must give equal samples, with
        // no tolerance needed.
        EXPECT_TRUE (identical (effectsOnSine (*a, 60.0, 6), effectsOnSine (*b, 60.0, 6))) << c.what;
    }

    // The difference is audible: +18 dB at 50 Hz lifts a 50 Hz sine about eightfold.
    auto boosted = prepared();
    boosted->setEQParams (eq (50.0f, 10.0f, 30.0f));
    // 18 dB is a factor of 10^(18/20) = 7.94. A narrow filter at 50 Hz builds up slowly, so 40
    // blocks pass before the level is taken.
    EXPECT_NEAR (rms (effectsOnSine (*boosted, 50.0, 40), 0, 0, kBlock) / rms (sine (50.0, 0), 0, 0, kBlock), 7.94, 0.8);
}

TEST (BuiltInEffects, CompressorMeterFallsAwayInSilence)
{
    auto strip = prepared();
    TrackCompParams comp;
    comp.enabled = true;
    comp.thresholdDb = -40.0f;
    comp.ratio = 10.0f;
    strip->setCompParams (comp);
    effectsOnSine (*strip, 200.0, 20);
    const auto heavy = strip->getGainReductionDb();
    EXPECT_GT (heavy, 10.0f);

    // Each silent block multiplies the meter reading by 0.75, so the second leaves 0.75 * 0.75 =
    // 0.5625 of the first value.
    for (const auto factor : { 0.75f, 0.5625f })
    {
        auto silence = steady (0.0f, 0.0f);
        strip->process (silence);
        EXPECT_FLOAT_EQ (strip->getGainReductionDb(), heavy * factor);
    }
}

TEST (BuiltInEffects, DelayTimesMixAndFeedback)
{
    // At 48 kHz, 100 / 48 ms is exactly 100 samples, so echoes fall on whole positions. A secondAt
    // of -1 means that no second echo is checked.
    const struct { float timeMs, feedback, mix; int echoAt; float echo; int secondAt; float second; } cases[] = {
        { 0.0f, 0.0f, 1.0f, 1, 1.0f, -1, 0.0f },                // shortest delay: one sample
        { 5000.0f, 0.0f, 1.0f, 96000, 1.0f, -1, 0.0f },         // longest: two seconds at 48 kHz
        { 100.0f / 48.0f, 1.2f, 1.0f, 100, 1.0f, 200, 0.95f },  // feedback 1.2 acts as 0.95
        { 100.0f / 48.0f, 0.5f, 0.0f, 0, 1.0f, 100, 0.0f },     // mix 0: dry only
    };

    for (const auto& c : cases)
    {
        auto strip = prepared();
        TrackDelayParams delay;
        delay.enabled = true;
        delay.timeMs = c.timeMs;
        delay.feedback = c.feedback;
        delay.mix = c.mix;
        strip->setDelayParams (delay);

        // Two blocks more than the longest delay needs, so that the echo at sample 96000 lies
        // inside the recorded output.
        const int blocks = 96000 / kBlock + 2;
        juce::AudioBuffer<float> out (2, blocks * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            auto block = steady (0.0f, 0.0f);
            // A single sample of 1 makes the output the impulse response: each echo stands alone
            // at its position with its own gain.
            if (b == 0)
                block.setSample (0, 0, 1.0f);
            strip->process (block);
            out.copyFrom (0, b * kBlock, block, 0, 0, kBlock);
        }

        EXPECT_NEAR (out.getSample (0, c.echoAt), c.echo, 1e-4) << c.timeMs;
        if (c.secondAt >= 0)
        {
            EXPECT_NEAR (out.getSample (0, c.secondAt), c.second, 1e-4) << c.timeMs;
        }
        // Nothing may sound between the impulse and the first echo: for an echo at 100 this covers
        // samples 1 to 99. When the echo is at 0 or 1 the length is held at 0.
        EXPECT_NEAR (out.getMagnitude (0, 1, c.echoAt - 1 > 0 ? c.echoAt - 1 : 0), 0.0f, 1e-6) << c.timeMs;
    }
}

TEST (BuiltInEffects, ReverbBlendsDryAndFullyWetSignal)
{
    auto strip = prepared();
    TrackReverbParams params;
    params.enabled = true;
    params.roomSize = 0.8f;
    params.damping = 0.3f;
    params.width = 1.0f;
    params.mix = 0.3f;
    strip->setReverbParams (params);

    // A second reverb with the same settings but no dry signal supplies the wet part, so the mix
    // can be worked out as 0.7 * dry + 0.3 * wet.
    juce::dsp::Reverb reference;
    reference.prepare ({ kRate, (juce::uint32) kBlock, 2 });
    juce::Reverb::Parameters wetOnly;
    wetOnly.roomSize = 0.8f;
    wetOnly.damping = 0.3f;
    wetOnly.width = 1.0f;
    wetOnly.wetLevel = 1.0f;
    wetOnly.dryLevel = 0.0f;
    reference.setParameters (wetOnly);

    for (int b = 0; b < 20; ++b)
    {
        const auto dry = sine (330.0, b * kBlock);
        // Both reverbs work in place, so each needs its own copy of the dry block. Both must also
        // get every block in order, since their tails depend on what came before.
        auto wet = dry;
        juce::dsp::AudioBlock<float> block (wet);
        reference.process (juce::dsp::ProcessContextReplacing<float> (block));

        auto out = dry;
        strip->process (out);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; i += 37)
                ASSERT_NEAR (out.getSample (c, i), 0.7f * dry.getSample (c, i) + 0.3f * wet.getSample (c, i), 1e-5) << b;
    }
}

TEST (BuiltInEffects, TheTailFollowsTheDelayAndReverbLastSet)
{
    const auto delay = [] (bool on, float ms, float feedback, float mix)
    {
        TrackDelayParams p;
        p.enabled = on;
        p.timeMs = ms;
        p.feedback = feedback;
        p.mix = mix;
        return p;
    };
    const auto reverb = [] (bool on, float room, float mix)
    {
        TrackReverbParams p;
        p.enabled = on;
        p.roomSize = room;
        p.mix = mix;
        return p;
    };

    // An echo falls by its feedback on each pass, so 60 dB takes ln(0.001) / ln(feedback) passes:
    // 9.97 at 0.5, or 4.98 s with 500 ms. At 0.95 that would be about 135, hence the limit of 40.
    // At 0.005 it would be 1.3, yet one echo is expected. In the last case the delay's 12.4 s
    // outlasts the reverb's 1 + 5 * 0.1 = 1.5 s.
    const struct { const char* name; TrackDelayParams delay; TrackReverbParams reverb; double expected; } cases[] = {
        { "both off", delay (false, 500.0f, 0.5f, 0.3f), reverb (false, 0.8f, 0.3f), 0.0 },
        { "echoes until they fall by 60 dB", delay (true, 500.0f, 0.5f, 0.3f), {}, 0.5 * std::log (0.001) / std::log (0.5) },
        { "feedback 0.99 counts as 0.95, at most 40 echoes", delay (true, 50.0f, 0.99f, 0.3f), {}, 0.05 * 40.0 },
        { "tiny feedback is one echo", delay (true, 1900.0f, 0.005f, 0.3f), {}, 1.9 },
        { "a delay without mix rings for nothing", delay (true, 1900.0f, 0.9f, 0.0f), {}, 0.0 },
        { "1 s plus 5 s per unit of room", {}, reverb (true, 0.8f, 0.3f), 5.0 },
        { "a room beyond 1 counts as 1", {}, reverb (true, 3.0f, 0.3f), 6.0 },
        { "the longer of the two", delay (true, 400.0f, 0.8f, 0.3f), reverb (true, 0.1f, 0.3f),
          0.4 * std::log (0.001) / std::log (0.8) },
    };
    for (const auto& c : cases)
    {
        BuiltInEffects effects;   // what it is told counts, prepared or not
        effects.setDelayParams (c.delay);
        effects.setReverbParams (c.reverb);
        EXPECT_NEAR (effects.getTailSeconds(), c.expected, 1.0e-6) << c.name;
    }
}
