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
    set per General MIDI drum note. */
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
    /** One envelope step; false when the release has ended the note. */
    bool stepEnvelope();
    /** Up to numSamples samples of the voice into out; fewer when the note ends. */
    int renderMelodic (float* out, int numSamples);
    int renderDrum (float* out, int numSamples);
    /** Rounding moves the turned points off the unit circle over time: put them back. */
    void keepPhasesOnTheCircle();
    double nextDrumValue();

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
    std::array<double, numPartials> partialAmp { 0.5, 0.22, 0.1, 0.06, 0.03, 0.015 };
    // Each partial's phase is kept as a point on the unit circle and turned by its increment
    // every sample: the same sine as sin(phase), at a fraction of the cost.
    std::array<double, numPartials> partialSin {};
    std::array<double, numPartials> partialCos { 1, 1, 1, 1, 1, 1 };
    std::array<double, numPartials> partialInc {};
    std::array<double, numPartials> partialTurnSin {};
    std::array<double, numPartials> partialTurnCos {};
    double outputGain = 0.72;
    double drumPhase = 0.0;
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
