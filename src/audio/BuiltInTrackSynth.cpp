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

    // One period of each family's summed partials, read with a 32-bit phase: the top bits index
    // the table, the rest interpolate. Families whose partials are whole multiples of the
    // fundamental (or of half of it, the period then spanning two cycles) are played from their
    // table; the others read a plain sine (the last table, also the drums') for each partial.
    constexpr int kTableBits = 12, kTableSize = 1 << kTableBits;
    constexpr int kFractionBits = 32 - kTableBits;
    constexpr float kFractionScale = 1.0f / (float) (1u << kFractionBits);
    constexpr double kPhaseSteps = 4294967296.0;   // 2^32: one period

    struct WaveTables
    {
        std::array<std::array<float, kTableSize + 1>, 17> tables {};
        std::array<int, 16> cyclesPerPeriod {};   // 0: the family is not periodic in a short span
        static constexpr size_t sine = 16;
    };

    int cyclesPerPeriodOf (const MelodicPreset& preset)
    {
        for (const int cycles : { 1, 2 })
        {
            bool whole = true;
            for (int i = 0; i < preset.count; ++i)
            {
                const auto multiple = preset.ratios[(size_t) i] * cycles;
                whole = whole && std::abs (multiple - std::round (multiple)) < 1.0e-9;
            }
            if (whole)
                return cycles;
        }
        return 0;
    }

    void fillTable (std::array<float, kTableSize + 1>& table, const MelodicPreset& preset, int cycles)
    {
        for (int k = 0; k <= kTableSize; ++k)
        {
            double value = 0.0;
            for (int i = 0; i < preset.count; ++i)
                value += preset.levels[(size_t) i] * std::sin (twoPi * preset.ratios[(size_t) i] * cycles * k / kTableSize);
            table[(size_t) k] = (float) value;
        }
    }

    /** Built once, on the first call (made by BuiltInTrackSynth::configure, never on the audio thread). */
    const WaveTables& waveTables()
    {
        static const WaveTables tables = []
        {
            WaveTables made;
            for (size_t family = 0; family < 16; ++family)
            {
                made.cyclesPerPeriod[family] = cyclesPerPeriodOf (kMelodicPresets[family]);
                if (made.cyclesPerPeriod[family] > 0)
                    fillTable (made.tables[family], kMelodicPresets[family], made.cyclesPerPeriod[family]);
            }
            fillTable (made.tables[WaveTables::sine], { { 1 }, { 1 }, 1, 0, 0, 0, 0, 0 }, 1);
            return made;
        }();
        return tables;
    }

    /** Decay and release: the distance to the target shrinks by a constant factor every sample.
        Writes target + distance for each sample while the distance stays above the envelope's
        floor; returns how many were written (fewer than count: the floor was reached) and leaves
        the last distance written. Four samples are computed side by side from the one before them,
        so no sample waits for its neighbour's multiplication. */
    int shrinkTowards (double* levels, int count, double target, double& distance, double factor)
    {
        const auto f2 = factor * factor, f3 = f2 * factor, f4 = f2 * f2;
        auto last = distance;
        int i = 0;
        for (; i + 4 <= count; i += 4)
        {
            const auto d0 = last * factor, d1 = last * f2, d2 = last * f3, d3 = last * f4;
            if (d3 <= kEnvelopeFloor)
                break;
            levels[i] = target + d0;
            levels[i + 1] = target + d1;
            levels[i + 2] = target + d2;
            levels[i + 3] = target + d3;
            last = d3;
        }
        for (; i < count; ++i)
        {
            const auto next = last * factor;
            if (next <= kEnvelopeFloor)
                break;
            levels[i] = target + next;
            last = next;
        }
        distance = last;
        return i;
    }

    float readTable (const float* table, std::uint32_t phase)
    {
        const auto index = phase >> kFractionBits;
        const auto fraction = (float) (phase & ((1u << kFractionBits) - 1u)) * kFractionScale;
        return table[index] + (table[index + 1] - table[index]) * fraction;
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

    for (size_t i = 0; i < (size_t) numPartials; ++i)
    {
        const bool used = (int) i < preset.count && preset.ratios[i] > 0.0;
        partialAmp[i] = used ? (float) preset.levels[i] : 0.0f;
        partialIncrement[i] = used ? (std::uint32_t) std::llround (preset.ratios[i] * frequency / sr * kPhaseSteps) : 0u;
    }
    partialCount = preset.count;

    outputGain = preset.gain;

    const auto& tables = waveTables();
    const auto family = (size_t) (program / 8);
    const auto cycles = tables.cyclesPerPeriod[family];
    waveTable = cycles > 0 ? tables.tables[family].data() : nullptr;
    tableIncrement = cycles > 0 ? (std::uint32_t) std::llround (frequency / cycles / sr * kPhaseSteps) : 0u;

    const auto keyTracking = std::clamp (1.0 + (note - 60) * 0.008, 0.5, 2.0);
    stage = attack;
    attackRate = 1.0 / (preset.attack * sr);
    sustainLevel = preset.sustain;
    releaseRate = 1.0 / (preset.release * sr);
    decayRate = keyTracking / (preset.decay * sr);
}

void BuiltInTrackSynthVoice::startDrum (double frequency)
{
    drumPhase = 0;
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
    drumPhaseStepsPerHz = kPhaseSteps / sr;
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
}

int BuiltInTrackSynthVoice::renderEnvelope (double* levels, int numSamples)
{
    int produced = 0;
    while (produced < numSamples)
    {
        if (stage == attack)
        {
            level += attackRate;
            if (level >= 1.0)
            {
                level = 1.0;
                stage = decay;
            }
            levels[produced++] = level;
        }
        else if (stage == decay)
        {
            auto distance = level - sustainLevel;
            produced += shrinkTowards (levels + produced, numSamples - produced, sustainLevel, distance, 1.0 - decayRate);
            level = sustainLevel + distance;
            if (produced < numSamples)
            {
                // A percussive sound (no sustain) goes straight into its release.
                level = sustainLevel;
                stage = sustainLevel > 0.01 ? sustain : release;
                levels[produced++] = level;
            }
        }
        else if (stage == release)
        {
            produced += shrinkTowards (levels + produced, numSamples - produced, 0.0, level, 1.0 - releaseRate);
            if (produced < numSamples)
            {
                endVoice();
                return produced;
            }
        }
        else
        {
            std::fill (levels + produced, levels + numSamples, level);
            produced = numSamples;
        }
    }
    return produced;
}

void BuiltInTrackSynthVoice::renderTable (float* out, const double* levels, int numSamples)
{
    auto phase = tablePhase;
    for (int i = 0; i < numSamples; ++i)
    {
        out[i] = static_cast<float> (readTable (waveTable, phase) * levels[i] * velocity * outputGain);
        phase += tableIncrement;   // wraps at the end of the period
    }
    tablePhase = phase;
}

void BuiltInTrackSynthVoice::renderPartials (float* out, const double* levels, int numSamples)
{
    // Each partial reads the sine table at its own phase; an unused one has level 0.
    const auto* sine = waveTables().tables[WaveTables::sine].data();
    const auto count = (size_t) partialCount;
    auto phases = partialPhase;
    for (int n = 0; n < numSamples; ++n)
    {
        float value = 0.0f;
        for (size_t i = 0; i < count; ++i)
        {
            value += readTable (sine, phases[i]) * partialAmp[i];
            phases[i] += partialIncrement[i];
        }
        out[n] = static_cast<float> (value * levels[n] * velocity * outputGain);
    }
    partialPhase = phases;
}

void BuiltInTrackSynthVoice::renderDrum (float* out, const double* levels, int numSamples)
{
    const auto* sine = waveTables().tables[WaveTables::sine].data();
    for (int i = 0; i < numSamples; ++i)
    {
        noiseState = noiseState * 1664525u + static_cast<std::uint32_t> (note) + 1013904223u;
        const auto white = static_cast<double> (noiseState >> 8) * (1.0 / 8388608.0) - 1.0;
        const auto shaped = white - 0.62 * lastNoise;
        lastNoise = white;

        const auto value = readTable (sine, drumPhase) * drumToneLevel + shaped * drumNoiseLevel;
        drumPhase += (std::uint32_t) (drumFreq * drumPhaseStepsPerHz);
        drumFreq = std::max (drumFreq * drumPitchDecay, kMinDrumHz);
        out[i] = static_cast<float> (value * levels[i] * velocity * outputGain);
    }
}

void BuiltInTrackSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (stage == idle || numSamples <= 0)
        return;

    // The voice is mono: it is rendered in chunks into a local buffer and added to every channel.
    std::array<double, 256> levels;
    std::array<float, levels.size()> mono;
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min ((int) mono.size(), numSamples - done);
        const auto produced = renderEnvelope (levels.data(), chunk);
        if (drumMode)
            renderDrum (mono.data(), levels.data(), produced);
        else if (waveTable != nullptr)
            renderTable (mono.data(), levels.data(), produced);
        else
            renderPartials (mono.data(), levels.data(), produced);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.addFrom (channel, startSample + done, mono.data(), produced);

        done += produced;
        if (produced < chunk)
            break;
    }
}

namespace BuiltInTrackSynth
{
    void configure (juce::Synthesiser& synth)
    {
        waveTables();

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
