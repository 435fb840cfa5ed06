#pragma once

#include "audio/BuiltInTrackSynth.h"
#include "audio/RealtimeSynthesiser.h"

#include <atomic>
#include <cstdint>

/** The sound of the engine's fallback synthesiser: every note on every channel. */
class BuiltinSynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** The fallback synthesiser's voice: six harmonics with a plucked envelope (5 ms attack, a decay
    that ends the note by itself, 0.3 s release), the built-in piano voice. */
class BuiltinSynthVoice : public BuiltInTrackSynthVoice
{
public:
    bool canPlaySound (juce::SynthesiserSound*) override;
};

/** The engine's own sound sources besides the track strips: a 64-voice synthesiser for MIDI that
    no strip takes, and a sine test tone mixed into the output. Rendering runs on the audio thread;
    triggerTestTone may be called from any thread. */
class FallbackSynth
{
public:
    static constexpr int numVoices = 64;

    FallbackSynth();

    /** Device start (no block running): the synthesiser and the test tone take the rate. */
    void prepare (double sampleRate);
    double getSampleRate() const { return sampleRate.load(); }

    /** Audio thread: renders the synthesiser for one block, also without events (sounding voices
        play on and release), adding it to the first numChannels channels of the output. */
    void renderMidiToOutput (const juce::MidiBuffer& midi, juce::AudioBuffer<float>& output,
                             int numChannels, int numSamples);

    /** Audio thread: ends every sounding note, at once or with its release. */
    void allNotesOff (bool allowTailOff);

    /** Starts (or restarts) a sine beep of the note (0..127) for max(seconds, 0.05) s at a gain
        clamped to 0.01..0.5. */
    void triggerTestTone (int midiNote, float seconds, float gain);

    /** Audio thread: adds the running test tone to the first numChannels channels. */
    void addTestTone (juce::AudioBuffer<float>& output, int numChannels, int numSamples);

    bool isTestToneRunning() const { return toneSamplesRemaining.load() > 0; }

private:
    RealtimeSynthesiser synth;
    std::atomic<double> sampleRate { 44100.0 };

    // Written by the trigger in this order, the remaining count last; the callback reads the
    // count first. A new start count tells the callback to restart the phase.
    std::atomic<float> toneFrequency { 440.0f };
    std::atomic<float> toneGain { 0.18f };
    std::atomic<std::uint32_t> toneStarts { 0 };
    std::atomic<int> toneSamplesRemaining { 0 };
    std::uint32_t toneStartsSeen = 0;
    float tonePhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE (FallbackSynth)
};
