#include "audio/BuiltInTrackSynth.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    struct MelodicPreset
    {
        std::array<double, BuiltInTrackSynthVoice::numPartials> levels;
        std::array<double, BuiltInTrackSynthVoice::numPartials> ratios;   // 0: partial not used
        int count;
        double gain, attack, decay, sustain, release;                      // times in seconds
    };

    // One row per General MIDI family (program / 8).
    const MelodicPreset kMelodicPresets[16] = {
        { { 0.5, 0.22, 0.1, 0.06, 0.03, 0.015 },  { 1, 2, 3, 4, 5, 6 },             6, 0.55, 0.005, 0.8,  0.0,  0.3 },  // Piano
        { { 0.5, 0.3, 0.18, 0.08, 0, 0 },         { 1, 2.76, 4.07, 5.4, 0, 0 },     4, 0.45, 0.002, 1.2,  0.0,  0.4 },  // Chromatic Percussion
        { { 0.4, 0.3, 0.2, 0.12, 0.06, 0.03 },    { 1, 2, 3, 4, 6, 8 },             6, 0.5,  0.01,  0.05, 0.7,  0.08 }, // Organ
        { { 0.45, 0.28, 0.15, 0.08, 0.04, 0 },    { 1, 2, 3, 4, 5, 0 },             5, 0.55, 0.003, 0.5,  0.05, 0.2 },  // Guitar
        { { 0.6, 0.2, 0.08, 0.15, 0, 0 },         { 1, 2, 3, 0.5, 0, 0 },           4, 0.6,  0.008, 0.3,  0.25, 0.15 }, // Bass
        { { 0.45, 0.25, 0.12, 0.06, 0.02, 0 },    { 1, 2, 3, 4, 5, 0 },             5, 0.5,  0.06,  0.1,  0.6,  0.15 }, // Strings
        { { 0.4, 0.28, 0.15, 0.07, 0, 0 },        { 1, 2, 3, 4, 0, 0 },             4, 0.5,  0.08,  0.12, 0.55, 0.2 },  // Ensemble
        { { 0.35, 0.25, 0.2, 0.12, 0.06, 0.03 },  { 1, 2, 3, 4, 5, 6 },             6, 0.55, 0.03,  0.15, 0.5,  0.12 }, // Brass
        { { 0.4, 0.22, 0.12, 0.05, 0.15, 0 },     { 1, 3, 5, 7, 2, 0 },             5, 0.5,  0.025, 0.1,  0.55, 0.1 },  // Reed
        { { 0.55, 0.15, 0.05, 0, 0, 0 },          { 1, 2, 3, 0, 0, 0 },             3, 0.5,  0.04,  0.08, 0.6,  0.1 },  // Pipe
        { { 0.4, 0.2, 0.133, 0.1, 0.08, 0.067 },  { 1, 2, 3, 4, 5, 6 },             6, 0.5,  0.005, 0.08, 0.6,  0.1 },  // Synth Lead
        { { 0.45, 0.25, 0.1, 0.05, 0, 0 },        { 1, 2, 3, 4, 0, 0 },             4, 0.45, 0.12,  0.15, 0.65, 0.3 },  // Synth Pad
        { { 0.35, 0.25, 0.18, 0.12, 0.06, 0 },    { 1, 1.414, 2, 2.828, 4, 0 },     5, 0.45, 0.01,  0.6,  0.1,  0.4 },  // Synth Effects
        { { 0.4, 0.22, 0.15, 0.1, 0.05, 0 },      { 1, 2, 3, 4, 5, 0 },             5, 0.5,  0.003, 0.6,  0.08, 0.25 }, // Ethnic
        { { 0.45, 0.25, 0.15, 0.08, 0, 0 },       { 1, 2.3, 3.5, 4.7, 0, 0 },       4, 0.5,  0.001, 0.3,  0.0,  0.15 }, // Percussive
        { { 0.3, 0.25, 0.2, 0.12, 0.06, 0 },      { 1, 1.5, 2.33, 3.17, 4.5, 0 },   5, 0.4,  0.01,  0.5,  0.15, 0.3 },  // Sound Effects
    };

    // General MIDI drum notes 35..51, indexed by note - 35. Notes 41 and 43 are not in the table:
    // they, like every note outside it, take the pitched default below.
    constexpr int kFirstDrumNote = 35, kLastDrumNote = 51;
    const double kDrumStartHz[17]     = { 95, 95, 185, 185, 185, 185, 0, 7600, 0, 7600, 125, 6200, 125, 185, 6200, 185, 6200 };
    const double kDrumPitchDecay[17]  = { 0.99925, 0.99925, 0.99985, 0.99985, 0.99985, 0.99985, 0, 0.99998, 0, 0.99998,
                                          0.99955, 0.99999, 0.99955, 0.99955, 0.99999, 0.99955, 0.99999 };
    const double kDrumToneLevel[17]   = { 1.25, 1.25, 0.36, 0.36, 0.36, 0.36, 0, 0.05, 0, 0.05, 1, 0.07, 1, 1, 0.07, 1, 0.07 };
    const double kDrumNoiseLevel[17]  = { 0.1, 0.1, 0.92, 0.92, 0.92, 0.92, 0, 0.78, 0, 0.78, 0.14, 0.72, 0.14, 0.14, 0.72, 0.14, 0.72 };
    const double kDrumDecay[17]       = { 0.18, 0.18, 0.13, 0.13, 0.13, 0.13, 0, 0.045, 0, 0.045, 0.16, 0.24, 0.16, 0.16, 0.24, 0.16, 0.24 };
    const double kDrumRelease[17]     = { 0.05, 0.05, 0.04, 0.04, 0.04, 0.04, 0, 0.02, 0, 0.02, 0.05, 0.06, 0.05, 0.05, 0.06, 0.05, 0.06 };
    const double kDrumGain[17]        = { 0.95, 0.95, 0.55, 0.55, 0.55, 0.55, 0, 0.34, 0, 0.34, 0.62, 0.32, 0.62, 0.62, 0.32, 0.62, 0.32 };

    constexpr double kEnvelopeFloor = 0.001;
    constexpr double kMinDrumHz = 28.0;

    double noteFrequency (int midiNote)
    {
        return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    }

    bool inDrumTable (int midiNote)
    {
        return midiNote >= kFirstDrumNote && midiNote <= kLastDrumNote && midiNote != 41 && midiNote != 43;
    }

    double wrapPhase (double phase)
    {
        return phase > twoPi ? phase - twoPi : phase;
    }
}

void BuiltInTrackSynthVoice::setProgram (int newProgram)
{
    drumMode = newProgram >= BuiltInTrackSynth::drumKitProgram;
    program = drumMode ? 0 : std::clamp (newProgram, 0, 127);
}

bool BuiltInTrackSynthVoice::canPlaySound (juce::SynthesiserSound* sound)
{
    return dynamic_cast<BuiltInTrackSynthSound*> (sound) != nullptr;
}

void BuiltInTrackSynthVoice::startNote (int midiNote, float noteVelocity, juce::SynthesiserSound*, int)
{
    velocity = noteVelocity;
    note = midiNote;

    if (drumMode)
        startDrum (noteFrequency (midiNote));
    else
        startMelodic (noteFrequency (midiNote));
}

void BuiltInTrackSynthVoice::startMelodic (double frequency)
{
    // Level and phases run on: the synthesiser stops a reused voice at once (level 0) first.
    const auto& preset = kMelodicPresets[program / 8];
    const auto sr = getSampleRate();

    for (int i = 0; i < numPartials; ++i)
    {
        const bool used = i < preset.count && preset.ratios[(size_t) i] > 0.0;
        const auto increment = used ? twoPi * preset.ratios[(size_t) i] * frequency / sr : 0.0;
        partialAmp[(size_t) i] = used ? preset.levels[(size_t) i] : 0.0;
        partialInc[(size_t) i] = increment;
        partialTurnSin[(size_t) i] = std::sin (increment);
        partialTurnCos[(size_t) i] = std::cos (increment);
    }

    outputGain = preset.gain;

    const auto keyTracking = std::clamp (1.0 + (note - 60) * 0.008, 0.5, 2.0);
    stage = attack;
    attackRate = 1.0 / (preset.attack * sr);
    sustainLevel = preset.sustain;
    releaseRate = 1.0 / (preset.release * sr);
    decayRate = keyTracking / (preset.decay * sr);
}

void BuiltInTrackSynthVoice::startDrum (double frequency)
{
    drumPhase = 0.0;
    lastNoise = 0.0;
    noiseState ^= static_cast<std::uint32_t> (note) * 747796405u - 1403630843u;

    // A hit starts at full level without an attack.
    stage = decay;
    level = 1.0;
    sustainLevel = 0.0;

    double decaySeconds = 0.1, releaseSeconds = 0.04;
    if (inDrumTable (note))
    {
        const auto row = (size_t) (note - kFirstDrumNote);
        drumFreq = kDrumStartHz[row];
        drumPitchDecay = kDrumPitchDecay[row];
        drumToneLevel = kDrumToneLevel[row];
        drumNoiseLevel = kDrumNoiseLevel[row];
        outputGain = kDrumGain[row];
        decaySeconds = kDrumDecay[row];
        releaseSeconds = kDrumRelease[row];
    }
    else
    {
        drumFreq = frequency;
        drumPitchDecay = 0.9998;
        drumToneLevel = 0.36;
        drumNoiseLevel = 0.55;
        outputGain = 0.45;
    }

    const auto sr = getSampleRate();
    decayRate = 1.0 / (decaySeconds * sr);
    releaseRate = 1.0 / (releaseSeconds * sr);
}

void BuiltInTrackSynthVoice::stopNote (float, bool allowTailOff)
{
    if (allowTailOff)
        stage = release;
    else
        endVoice();
}

void BuiltInTrackSynthVoice::endVoice()
{
    clearCurrentNote();
    stage = idle;
    level = 0.0;
    partialInc.fill (0.0);
}

bool BuiltInTrackSynthVoice::stepEnvelope()
{
    switch (stage)
    {
        case attack:
            level += attackRate;
            if (level >= 1.0)
            {
                level = 1.0;
                stage = decay;
            }
            break;

        case decay:
            level -= (level - sustainLevel) * decayRate;
            if (level <= sustainLevel + kEnvelopeFloor)
            {
                // A percussive sound (no sustain) goes straight into its release.
                level = sustainLevel;
                stage = sustainLevel > 0.01 ? sustain : release;
            }
            break;

        case release:
            level -= releaseRate * level;
            if (level < kEnvelopeFloor)
            {
                endVoice();
                return false;
            }
            break;

        default:
            break;
    }

    return true;
}

int BuiltInTrackSynthVoice::renderMelodic (float* out, int numSamples)
{
    // The partials' state stays in registers for the chunk. Every partial is turned, without a
    // branch: an unused one has level 0 and a turn by zero (sine 0, cosine 1), which leaves it
    // exactly where it is.
    auto sines = partialSin, cosines = partialCos;
    int produced = 0;
    for (; produced < numSamples && stepEnvelope(); ++produced)
    {
        double value = 0.0;
        for (size_t i = 0; i < (size_t) numPartials; ++i)
        {
            const auto s = sines[i], c = cosines[i];
            value += s * partialAmp[i];
            sines[i] = s * partialTurnCos[i] + c * partialTurnSin[i];
            cosines[i] = c * partialTurnCos[i] - s * partialTurnSin[i];
        }
        out[produced] = static_cast<float> (value * level * velocity * outputGain);
    }
    partialSin = sines;
    partialCos = cosines;
    return produced;
}

int BuiltInTrackSynthVoice::renderDrum (float* out, int numSamples)
{
    int produced = 0;
    for (; produced < numSamples && stepEnvelope(); ++produced)
        out[produced] = static_cast<float> (nextDrumValue() * level * velocity * outputGain);
    return produced;
}

void BuiltInTrackSynthVoice::keepPhasesOnTheCircle()
{
    for (size_t i = 0; i < (size_t) numPartials; ++i)
    {
        const auto radius = std::sqrt (partialSin[i] * partialSin[i] + partialCos[i] * partialCos[i]);
        if (radius > 0.0)
        {
            partialSin[i] /= radius;
            partialCos[i] /= radius;
        }
        else
        {
            partialSin[i] = 0.0;
            partialCos[i] = 1.0;
        }
    }
}

double BuiltInTrackSynthVoice::nextDrumValue()
{
    noiseState = noiseState * 1664525u + static_cast<std::uint32_t> (note) + 1013904223u;
    const auto white = static_cast<double> (noiseState >> 8) * (1.0 / 8388608.0) - 1.0;
    const auto shaped = white - 0.62 * lastNoise;
    lastNoise = white;

    const auto value = std::sin (drumPhase) * drumToneLevel + shaped * drumNoiseLevel;
    drumPhase = wrapPhase (drumPhase + twoPi * drumFreq / getSampleRate());
    drumFreq = std::max (drumFreq * drumPitchDecay, kMinDrumHz);
    return value;
}

void BuiltInTrackSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (stage == idle || numSamples <= 0)
        return;

    // The voice is mono: it is rendered in chunks into a local buffer and added to every channel.
    std::array<float, 256> mono;
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min ((int) mono.size(), numSamples - done);
        const auto produced = drumMode ? renderDrum (mono.data(), chunk) : renderMelodic (mono.data(), chunk);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addFrom (channel, startSample + done, mono.data(), produced);

        done += produced;
        if (produced < chunk)
            break;
    }

    if (! drumMode)
        keepPhasesOnTheCircle();
}

namespace BuiltInTrackSynth
{
    void configure (juce::Synthesiser& synth)
    {
        synth.clearVoices();
        synth.clearSounds();

        for (int i = 0; i < numVoices; ++i)
            synth.addVoice (new BuiltInTrackSynthVoice());

        synth.addSound (new BuiltInTrackSynthSound());
    }

    void setProgram (juce::Synthesiser& synth, int program)
    {
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<BuiltInTrackSynthVoice*> (synth.getVoice (i)))
                voice->setProgram (program);
    }
}
