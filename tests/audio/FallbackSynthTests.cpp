/*
 * Checks the built-in synthesiser by measuring what it renders: how long notes last, which
 * channels they reach, and the pitch, level and length of its test tone. Each test prepares a
 * synth at a known rate, so expected times turn into sample counts. Notes go through playNote,
 * which cuts a long render into blocks as a device would, while the test tone is triggered and
 * added to a buffer directly.
 */
#include "audio/AudioTestHelpers.h"
#include "audio/FallbackSynth.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTestHelpers;

namespace
{
    constexpr double kFallbackRate = 48000.0;
    constexpr int kFallbackBlock = 512;

    /** Renders the fallback synthesiser block by block, with note-on at 0 and an optional note-off. */
    juce::AudioBuffer<float> playNote (FallbackSynth& synth, int note, int offSample, int totalSamples)
    {
        juce::AudioBuffer<float> out (2, totalSamples);
        out.clear();
        juce::AudioBuffer<float> block (2, kFallbackBlock);

        for (int start = 0; start < totalSamples; start += kFallbackBlock)
        {
            // The last block may be short: 6 s is 288000 samples, or 562 full blocks and one of
            // 256.
            const auto n = std::min (kFallbackBlock, totalSamples - start);
            juce::MidiBuffer midi;
            if (start == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
            // Event positions count from the start of the block. A note-off at 48000 falls in the
            // block starting at 47616 and is placed at 384. An offSample of -1 lies in no block,
            // so the note is held.
            if (offSample >= start && offSample < start + n)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), offSample - start);

            // The synthesiser adds to its buffer, so the previous block must be cleared or it
            // would sound again.
            block.clear();
            synth.renderMidiToOutput (midi, block, 2, n);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, start, block, c, 0, n);
        }
        return out;
    }

    double fallbackSecondsUntilSilent (const juce::AudioBuffer<float>& buffer)
    {
        // The index of the last audible sample plus one is the length in samples.
        return (lastSampleAbove (buffer, 0, 1.0e-7f) + 1) / kFallbackRate;
    }
}

TEST (FallbackSynth, HeldNoteDecaysToSilenceAndNoteOffFadesIt)
{
    FallbackSynth synth;
    synth.prepare (kFallbackRate);

    // Note 60 decays to 0.001 after ln(1000) * 0.8 s = 5.5 s, then ends.
    EXPECT_NEAR (fallbackSecondsUntilSilent (playNote (synth, 60, -1, (int) (6.0 * kFallbackRate))), 5.526, 0.03);

    // A note-off after one second releases from e^-1.25 with a 0.3 s time constant.
    const auto released = playNote (synth, 60, (int) kFallbackRate, (int) (4.0 * kFallbackRate));
    // The note has 1000 * e^-1.25, about 286.5, left to fall before it reaches 0.001. ln(286.5) is
    // 5.658, times 0.3 s gives 1.697 s, so silence is due at about 2.697 s, well inside the 4 s
    // rendered.
    EXPECT_NEAR (fallbackSecondsUntilSilent (released), 1.0 + 0.3 * std::log (1000.0 * std::exp (-1.25)), 0.02);
}

TEST (FallbackSynth, RendersIntoTheRequestedChannelsOnlyAndAddsToThem)
{
    FallbackSynth synth;
    synth.prepare (kFallbackRate);

    // Four channels of which three are requested, so the last one shows any write beyond the
    // request. The 0.25 already there tells adding from overwriting.
    juce::AudioBuffer<float> out (4, kFallbackBlock);
    for (int c = 0; c < 4; ++c)
        juce::FloatVectorOperations::fill (out.getWritePointer (c), 0.25f, kFallbackBlock);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 0);
    synth.renderMidiToOutput (midi, out, 3, kFallbackBlock);

    EXPECT_GT (rms (out, 0, 0, kFallbackBlock), 0.26);
    // Equal samples in the first and third channel show that the same signal goes to each of them.
    EXPECT_EQ (out.getSample (0, 300), out.getSample (2, 300));
    // A peak of 0.25 together with a minimum of 0.25 means that every sample of the channel is
    // unchanged.
    EXPECT_EQ (out.getMagnitude (3, 0, kFallbackBlock), 0.25f);
    EXPECT_EQ (out.findMinMax (3, 0, kFallbackBlock).getStart(), 0.25f);
}

TEST (FallbackSynth, TestTonePlaysASineOfTheGivenNoteLengthAndGain)
{
    // Length is seconds * 48000, so 0.35 s gives 16800. The second and third rows go past the
    // limits: note 200 plays as 127, 0 s as 0.05 s (2400 samples) and gain 1.0 as 0.5, while note
    // -3 plays as 0 and gain 0.001 as 0.01.
    const struct { int note; float seconds; float gain; double hz; int length; float level; } cases[] = {
        { 69, 0.35f, 0.18f, 440.0, 16800, 0.18f },
        { 200, 0.0f, 1.0f, juce::MidiMessage::getMidiNoteInHertz (127), 2400, 0.5f },   // clamped
        { -3, 0.2f, 0.001f, juce::MidiMessage::getMidiNoteInHertz (0), 9600, 0.01f },
    };

    for (const auto& c : cases)
    {
        FallbackSynth synth;
        synth.prepare (kFallbackRate);
        synth.triggerTestTone (c.note, c.seconds, c.gain);

        juce::AudioBuffer<float> out (2, c.length + 3 * kFallbackBlock);
        out.clear();
        for (int start = 0; start < out.getNumSamples(); start += kFallbackBlock)
        {
            juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, kFallbackBlock);
            synth.addTestTone (block, 2, kFallbackBlock);
        }

        // The tolerance of one sample allows for a sine that is at or near zero just where the
        // tone ends.
        EXPECT_NEAR (lastSampleAbove (out, 0, 0.0f), c.length - 1, 1) << c.note;
        // Even the lowest note, about 8.2 Hz, gets past its first peak: 0.2 s holds about 1.6
        // cycles.
        EXPECT_NEAR (out.getMagnitude (0, 0, c.length), c.level, c.level * 0.01f) << c.note;
        EXPECT_EQ (out.getMagnitude (0, c.length, out.getNumSamples() - c.length), 0.0f) << c.note;
        EXPECT_EQ (out.getSample (0, c.length / 2), out.getSample (1, c.length / 2)) << c.note;
        if (c.hz < 20000.0)
        {
            EXPECT_NEAR (toneMagnitude (out, 0, 0, c.length, c.hz, kFallbackRate), c.level, c.level * 0.05) << c.note;
        }
        EXPECT_FALSE (synth.isTestToneRunning());
    }
}

TEST (FallbackSynth, TestToneShorterThanABlockEndsInsideIt)
{
    FallbackSynth synth;
    // A rate other than the 48000 used above shows that the length follows the prepared rate.
    synth.prepare (1000.0 * 44.1);
    synth.triggerTestTone (69, 0.0f, 0.2f);   // 0.05 s: 2205 samples

    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    synth.addTestTone (out, 2, 4096);
    // Two neighbouring samples are summed, so a zero crossing on one of them cannot fail the
    // check.
    EXPECT_GT (std::abs (out.getSample (0, 2204)) + std::abs (out.getSample (0, 2203)), 0.0f);
    EXPECT_EQ (out.getMagnitude (0, 2205, 4096 - 2205), 0.0f);

    // A new trigger restarts the tone from phase 0.
    synth.triggerTestTone (69, 0.1f, 0.2f);
    out.clear();
    synth.addTestTone (out, 2, 4096);
    EXPECT_EQ (out.getSample (0, 0), 0.0f);
    // Sample 10 is about a tenth of a cycle into 440 Hz, where a sine started at phase 0 is
    // positive.
    EXPECT_GT (out.getSample (0, 10), 0.0f);
}
