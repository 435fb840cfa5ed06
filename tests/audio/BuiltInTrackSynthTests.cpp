#include "audio/AudioTestHelpers.h"
#include "audio/BuiltInTrackSynth.h"
#include "audio/RealtimeSynthesiser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace AudioTestHelpers;

namespace
{
    constexpr double kSynthRate = 48000.0;

    int samples (double seconds) { return (int) std::lround (seconds * kSynthRate); }

    struct TrackSynth
    {
        explicit TrackSynth (int program)
        {
            BuiltInTrackSynth::configure (synth);
            synth.setCurrentPlaybackSampleRate (kSynthRate);
            BuiltInTrackSynth::setProgram (synth, program);
        }

        juce::AudioBuffer<float> play (int note, double offAtSeconds, double lengthSeconds)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            if (offAtSeconds >= 0.0)
                midi.addEvent (juce::MidiMessage::noteOff (1, note), samples (offAtSeconds));
            return render (synth, midi, samples (lengthSeconds));
        }

        RealtimeSynthesiser synth;
    };

    double secondsUntilSilent (const juce::AudioBuffer<float>& buffer)
    {
        return (lastSampleAbove (buffer, 0, 1.0e-7f) + 1) / kSynthRate;
    }
}

TEST (BuiltInTrackSynth, PianoNoteRisesQuicklyThenDecaysAndEndsByItself)
{
    TrackSynth piano (0);
    const auto out = piano.play (69, -1.0, 5.5);

    // 5 ms attack: a quarter of the way up after 60 samples, full level from about 240.
    EXPECT_LT (peak (out, 0, 0, 60), 0.3f * peak (out, 0, 240, 480));

    // Note 69 sounds at 440 Hz with its harmonics at their levels; 660 Hz is no partial.
    const auto fundamental = toneMagnitude (out, 0, 480, 9600, 440.0, kSynthRate);
    EXPECT_NEAR (toneMagnitude (out, 0, 480, 9600, 880.0, kSynthRate) / fundamental, 0.22 / 0.5, 0.03);
    EXPECT_LT (toneMagnitude (out, 0, 480, 9600, 660.0, kSynthRate), 0.01 * fundamental);

    // Without a note-off the decay reaches silence after ln(1000) * 0.8 s / 1.072 = 5.16 s.
    EXPECT_NEAR (secondsUntilSilent (out), 5.155, 0.03);
    EXPECT_FALSE (piano.synth.getVoice (0)->isVoiceActive());
    EXPECT_EQ (out.getNumChannels(), 2);
    EXPECT_EQ (rms (out, 0, 0, out.getNumSamples()), rms (out, 1, 0, out.getNumSamples()));
}

TEST (BuiltInTrackSynth, OrganSustainsUntilNoteOffThenReleases)
{
    TrackSynth organ (20);
    const auto out = organ.play (60, 1.0, 2.0);

    EXPECT_NEAR (rms (out, 0, samples (0.9), samples (0.1)) / rms (out, 0, samples (0.5), samples (0.1)), 1.0, 0.01);

    // Release from the sustain level 0.7 to 0.001 at 1 / (0.08 s) of itself: 0.524 s.
    EXPECT_NEAR (secondsUntilSilent (out), 1.524, 0.01);
}

TEST (BuiltInTrackSynth, HigherNotesDecayFaster)
{
    // Key tracking: note 0 decays at 0.52 times the base rate, note 127 at 1.536 times.
    TrackSynth piano (0);
    const auto low = secondsUntilSilent (piano.play (0, -1.0, 11.0));
    const auto high = secondsUntilSilent (piano.play (127, -1.0, 11.0));
    EXPECT_NEAR (low, 0.8 * std::log (1000.0) / 0.52, 0.15);
    EXPECT_NEAR (low / high, 1.536 / 0.52, 0.06);
}

TEST (BuiltInTrackSynth, DrumKitNotesHaveTheirOwnColourAndLength)
{
    const struct { int note; bool bright; double decaySeconds; } cases[] = {
        { 36, false, 0.18 },   // bass drum
        { 38, true, 0.13 },    // snare
        { 42, true, 0.045 },   // closed hi-hat
        { 46, true, 0.24 },    // open hi-hat
        { 45, false, 0.16 },   // low tom
        { 41, true, 0.1 },     // outside the table: pitched default
        { 60, true, 0.1 },
    };

    TrackSynth kit (BuiltInTrackSynth::drumKitProgram);
    for (const auto& c : cases)
    {
        const auto out = kit.play (c.note, -1.0, 2.0);
        const auto colour = brightness (out, 0, 0, samples (0.03));
        if (c.bright)
            EXPECT_GT (colour, 0.5) << c.note;
        else
            EXPECT_LT (colour, 0.1) << c.note;

        // A hit starts at full level at once and fades to silence after ln(1000) decay times.
        EXPECT_GT (peak (out, 0, 0, 48), 0.1f) << c.note;
        EXPECT_NEAR (secondsUntilSilent (out), std::log (1000.0) * c.decaySeconds, 0.02 * c.decaySeconds + 0.002) << c.note;
    }
}

TEST (BuiltInTrackSynth, DrumTonesStartAtTheirPitchAndGlideDown)
{
    // A tone gliding from f by g per sample completes its first cycle after n samples, where
    // f * (1 - g^n) / ((1 - g) * rate) = 1. The first rising crossing of the smoothed signal comes
    // at the end of that cycle plus half the 1 ms average.
    const auto firstCycle = [] (double f, double g) { return std::log (1.0 - (1.0 - g) * kSynthRate / f) / std::log (g); };
    const struct { int note; double hz; double glide; } cases[] = {
        { 36, 95.0, 0.99925 },                                           // bass drum
        { 41, juce::MidiMessage::getMidiNoteInHertz (41), 0.9998 },      // outside the table
        { 60, juce::MidiMessage::getMidiNoteInHertz (60), 0.9998 },
    };

    TrackSynth kit (BuiltInTrackSynth::drumKitProgram);
    for (const auto& c : cases)
    {
        const auto crossings = risingCrossings (kit.play (c.note, -1.0, 0.6), 0, kSynthRate, 0.02f);
        ASSERT_GE (crossings.size(), 2u) << c.note;
        const auto expected = firstCycle (c.hz, c.glide);
        EXPECT_NEAR (crossings[0] - 24, expected, expected * 0.05) << c.note;   // within a semitone
    }

    // After its glide the bass drum sits at 28 Hz.
    const auto crossings = risingCrossings (kit.play (36, -1.0, 0.6), 0, kSynthRate, 0.01f);
    ASSERT_GE (crossings.size(), 6u);
    EXPECT_NEAR (crossings.back() - crossings[crossings.size() - 2], kSynthRate / 28.0, kSynthRate / 28.0 * 0.03);
}

TEST (BuiltInTrackSynth, RepeatedDrumHitsGetFreshNoise)
{
    TrackSynth kit (BuiltInTrackSynth::drumKitProgram);
    const auto first = kit.play (38, -1.0, 0.05);
    const auto second = kit.play (38, -1.0, 0.05);

    int different = 0;
    for (int i = 0; i < first.getNumSamples(); ++i)
        different += first.getSample (0, i) != second.getSample (0, i) ? 1 : 0;
    EXPECT_GT (different, first.getNumSamples() / 2);
}

TEST (BuiltInTrackSynth, ProgramChangeMessagesDoNotChangeTheSound)
{
    TrackSynth plain (0), changed (0);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (1, 20), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    juce::MidiBuffer noteOnly;
    noteOnly.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

    const auto a = render (changed.synth, midi, samples (0.5));
    const auto b = render (plain.synth, noteOnly, samples (0.5));
    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << i;
}

TEST (BuiltInTrackSynth, SoundsTheSameWhateverTheBlockSizeAndChannelCount)
{
    // Two overlapping notes with their releases; the reference renders in one block into two
    // channels, the others in blocks of a few samples into one (voices render in chunks, four
    // samples at a time where they can).
    const auto renderInBlocks = [] (int program, int blockSize, int channels)
    {
        TrackSynth voices (program);
        const auto note = program == BuiltInTrackSynth::drumKitProgram ? 38 : 60;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, note + 7, (juce::uint8) 70), 3001);
        midi.addEvent (juce::MidiMessage::noteOff (1, note), 10000);
        midi.addEvent (juce::MidiMessage::noteOff (1, note + 7), 15003);

        juce::AudioBuffer<float> out (channels, samples (1.0));
        out.clear();
        for (int start = 0; start < out.getNumSamples(); start += blockSize)
        {
            // Each block gets its own events, as the engine hands them over.
            const auto length = std::min (blockSize, out.getNumSamples() - start);
            juce::MidiBuffer block;
            block.addEvents (midi, start, length, 0);
            voices.synth.renderNextBlock (out, block, start, length);
        }
        return out;
    };

    const struct { int program; const char* what; } sounds[] = {
        { 0, "piano: a table of summed partials" }, { 8, "chromatic percussion: partials one by one" },
        { BuiltInTrackSynth::drumKitProgram, "snare drum" } };
    for (const auto& sound : sounds)
    {
        const auto reference = renderInBlocks (sound.program, samples (1.0), 2);
        ASSERT_GT (peak (reference, 0, 0, reference.getNumSamples()), 0.1f) << sound.what;
        for (const int blockSize : { 1, 3, 6, 64, 509 })
        {
            const auto out = renderInBlocks (sound.program, blockSize, 1);
            float worst = 0.0f;
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (out.getSample (0, i) - reference.getSample (0, i)));
            EXPECT_LT (worst, 1.0e-6f) << sound.what << ", blocks of " << blockSize;
        }
    }
}
