#include "audio/BuiltInTrackSynth.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define BRINDLESTAVE_SSE2_VOICES 1
#endif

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
    constexpr int kChunkSamples = 256;   // samples a voice renders at a time (stack buffers)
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
        Writes (target + distance) * scale for each sample while the distance stays above the
        envelope's floor; returns how many were written (fewer than count: the floor was reached)
        and leaves the last distance written. The distance runs on in double precision eight
        samples at a time; the eight gains between are its steps in float, side by side. */
    int shrinkTowards (float* gains, int count, double target, double& distance, double factor, double scale)
    {
        constexpr int group = 8;
        std::array<double, group> powers {};
        std::array<float, group> steps {};
        auto power = 1.0;
        for (size_t k = 0; k < (size_t) group; ++k)
        {
            power *= factor;
            powers[k] = power;
            steps[k] = (float) power;
        }

        const auto scaledTarget = (float) (target * scale);
        auto last = distance;
        int i = 0;
        for (; i + group <= count; i += group)
        {
            const auto next = last * powers.back();
            if (next <= kEnvelopeFloor)
                break;
            const auto scaledDistance = (float) (last * scale);
            for (size_t k = 0; k < (size_t) group; ++k)
                gains[(size_t) i + k] = scaledTarget + scaledDistance * steps[k];
            last = next;
        }
        for (; i < count; ++i)
        {
            const auto next = last * factor;
            if (next <= kEnvelopeFloor)
                break;
            gains[i] = (float) ((target + next) * scale);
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

    /** Adds table reads at phase, phase + increment, ... times gain (per sample from gains, or
        the one amplitude when gains is null) into out; returns the phase after the last. Four
        samples at a time with SSE2, each computed exactly as readTable does. */
    std::uint32_t addTableReads (float* out, const float* table, std::uint32_t phase, std::uint32_t increment,
                                 const float* gains, float amplitude, int numSamples)
    {
        int i = 0;
       #if BRINDLESTAVE_SSE2_VOICES
        alignas (16) const std::uint32_t lanes[4] = { phase, phase + increment, phase + 2 * increment, phase + 3 * increment };
        auto phases = _mm_load_si128 (reinterpret_cast<const __m128i*> (lanes));
        const auto step = _mm_set1_epi32 ((int) (4 * increment));
        const auto fractionMask = _mm_set1_epi32 ((int) ((1u << kFractionBits) - 1u));
        const auto fractionScale = _mm_set1_ps (kFractionScale);
        const auto amplitudes = _mm_set1_ps (amplitude);
        for (; i + 4 <= numSamples; i += 4)
        {
            alignas (16) std::uint32_t index[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), _mm_srli_epi32 (phases, kFractionBits));
            const auto fraction = _mm_mul_ps (_mm_cvtepi32_ps (_mm_and_si128 (phases, fractionMask)), fractionScale);

            // Each lane's two neighbouring table values in one 64-bit load, then split into the
            // values at the indices and the ones after them.
            const auto pair01 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (table + index[0])),
                                              reinterpret_cast<const __m64*> (table + index[1]));
            const auto pair23 = _mm_loadh_pi (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (table + index[2])),
                                              reinterpret_cast<const __m64*> (table + index[3]));
            const auto here = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (2, 0, 2, 0));
            const auto next = _mm_shuffle_ps (pair01, pair23, _MM_SHUFFLE (3, 1, 3, 1));
            const auto value = _mm_add_ps (here, _mm_mul_ps (_mm_sub_ps (next, here), fraction));

            const auto gain = gains != nullptr ? _mm_loadu_ps (gains + i) : amplitudes;
            _mm_storeu_ps (out + i, _mm_add_ps (_mm_loadu_ps (out + i), _mm_mul_ps (value, gain)));
            phases = _mm_add_epi32 (phases, step);
        }
        phase += (std::uint32_t) i * increment;
       #endif
        for (; i < numSamples; ++i)
        {
            out[i] += readTable (table, phase) * (gains != nullptr ? gains[i] : amplitude);
            phase += increment;
        }
        return phase;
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

int BuiltInTrackSynthVoice::renderEnvelope (float* gains, int numSamples)
{
    const auto scale = velocity * outputGain;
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
            gains[produced++] = (float) (level * scale);
        }
        else if (stage == decay)
        {
            auto distance = level - sustainLevel;
            produced += shrinkTowards (gains + produced, numSamples - produced, sustainLevel, distance, 1.0 - decayRate, scale);
            level = sustainLevel + distance;
            if (produced < numSamples)
            {
                // A percussive sound (no sustain) goes straight into its release.
                level = sustainLevel;
                stage = sustainLevel > 0.01 ? sustain : release;
                gains[produced++] = (float) (level * scale);
            }
        }
        else if (stage == release)
        {
            produced += shrinkTowards (gains + produced, numSamples - produced, 0.0, level, 1.0 - releaseRate, scale);
            if (produced < numSamples)
            {
                endVoice();
                return produced;
            }
        }
        else
        {
            std::fill (gains + produced, gains + numSamples, (float) (level * scale));
            produced = numSamples;
        }
    }
    return produced;
}

void BuiltInTrackSynthVoice::addTable (float* out, const float* gains, int numSamples)
{
    // The table period wraps with the 32-bit phase.
    tablePhase = addTableReads (out, waveTable, tablePhase, tableIncrement, gains, 0.0f, numSamples);
}

void BuiltInTrackSynthVoice::addPartials (float* out, const float* gains, int numSamples)
{
    // Each partial reads the sine table at its own phase, one partial after the other over the
    // chunk; an unused one has level 0.
    const auto* sine = waveTables().tables[WaveTables::sine].data();
    std::array<float, kChunkSamples> sum;
    std::fill_n (sum.begin(), numSamples, 0.0f);
    for (size_t p = 0; p < (size_t) partialCount; ++p)
        partialPhase[p] = addTableReads (sum.data(), sine, partialPhase[p], partialIncrement[p], nullptr, partialAmp[p], numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[i] += sum[(size_t) i] * gains[i];
}

void BuiltInTrackSynthVoice::addDrum (float* out, const float* gains, int numSamples)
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
        out[i] += static_cast<float> (value) * gains[i];
    }
}

void BuiltInTrackSynthVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (stage == idle || numSamples <= 0)
        return;

    // The voice is mono: into a one-channel buffer it adds its samples in place, into more
    // channels it renders a chunk at a time into a local buffer that is added to each.
    const auto channels = buffer.getNumChannels();
    std::array<float, kChunkSamples> gains, mono;
    for (int done = 0; done < numSamples;)
    {
        const auto chunk = std::min (kChunkSamples, numSamples - done);
        const auto produced = renderEnvelope (gains.data(), chunk);
        auto* out = channels == 1 ? buffer.getWritePointer (0, startSample + done) : mono.data();
        if (channels != 1)
            std::fill_n (mono.begin(), produced, 0.0f);

        if (drumMode)
            addDrum (out, gains.data(), produced);
        else if (waveTable != nullptr)
            addTable (out, gains.data(), produced);
        else
            addPartials (out, gains.data(), produced);

        if (channels > 1)
            for (int channel = 0; channel < channels; ++channel)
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
