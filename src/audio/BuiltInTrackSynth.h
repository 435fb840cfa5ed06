#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

/** The sound of the built-in track synthesiser: every note on every channel. */
class BuiltInTrackSynthSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote (int) override    { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** One voice of the built-in track synthesiser. A melodic voice sums up to six sine partials whose
    ratios, levels and envelope follow the General MIDI family of its program (program / 8); in drum
    mode (program 128 and above) it plays a pitched sine with a downward glide plus filtered noise,
    set per General MIDI drum note. Families whose partials repeat within one or two cycles of
    the fundamental are read from a table of their summed waveform, the others read each partial
    from a sine table. */
class BuiltInTrackSynthVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int numPartials = 6;

    /** Below 128 a melodic program; 128 and above the drum kit. Takes effect at the next note. */
    void setProgram (int program);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    enum Stage { idle, attack, decay, sustain, release };

    void startMelodic (double frequency);
    void startDrum (double frequency);
    void endVoice();
    /** The voice's gain (envelope level times velocity and output gain) for up to numSamples
        samples; fewer when the release ends the note. */
    int renderEnvelope (float* gains, int numSamples);
    /** Adds the voice's samples at the given gains into out. */
    void addTable (float* out, const float* gains, int numSamples);
    void addPartials (float* out, const float* gains, int numSamples);
    void addDrum (float* out, const float* gains, int numSamples);

    int stage = idle;
    double level = 0.0;
    double attackRate = 0.0;
    double decayRate = 0.0;
    double sustainLevel = 0.35;
    double releaseRate = 0.0;
    double velocity = 0.0;
    int program = 0;
    int note = 60;
    bool drumMode = false;
    // Phases are 32-bit fractions of a cycle (of a table's period for table voices): they wrap by
    // themselves, and run on from note to note.
    int partialCount = 0;                      // the family's partials: the first ones of the arrays
    std::array<float, numPartials> partialAmp {};
    std::array<std::uint32_t, numPartials> partialPhase {};
    std::array<std::uint32_t, numPartials> partialIncrement {};
    const float* waveTable = nullptr;       // the family's table; null: each partial is read on its own
    std::uint32_t tablePhase = 0, tableIncrement = 0;
    double outputGain = 0.72;
    std::uint32_t drumPhase = 0;
    double drumPhaseStepsPerHz = 0.0;
    double drumFreq = 120.0;
    double drumPitchDecay = 0.9995;
    double drumToneLevel = 0.8;
    double drumNoiseLevel = 0.0;
    double lastNoise = 0.0;
    std::uint32_t noiseState = 0x12345678u;
};

namespace BuiltInTrackSynth
{
    constexpr int numVoices = 16;
    constexpr int drumKitProgram = 128;

    /** Replaces the synthesiser's voices and sounds with 16 built-in voices and their sound. */
    void configure (juce::Synthesiser& synth);

    /** Sets every built-in voice of the synthesiser to the program (128 and above: the drum kit). */
    void setProgram (juce::Synthesiser& synth, int program);
}
