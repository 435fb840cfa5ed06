/*
 * Runs a stereo signal in place through balance and gain, equaliser, compressor, delay and reverb.
 * Setters change a pending copy of the settings under a spin lock; each block begins by trying to
 * take that copy over as the active one, from which the processors are then configured. Volume and
 * pan bypass this route as atomics read once per block. Preparation must come before the effects
 * past the gain stage can run, and the tail estimate reads the pending copy, so it already counts
 * changes no block has picked up.
 */
#include "audio/BuiltInEffects.h"

#include "model/MusicTrack.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // ln(0.001): the echoes a delay needs to fall by 60 dB are ln(0.001) / ln(feedback).
    constexpr double kLnMinus60Db = -6.907755278982137;
    // Takes effect from a feedback of about 0.84 upwards, where the formula would give more than
    // 40 echoes.
    constexpr double kMaxEchoes = 40.0;
    // One less than the capacity the delay line is constructed with. It equals 2 s at 48 kHz but 1
    // s at 96 kHz, so longer delay times are shortened at high rates.
    constexpr double kMaxDelaySamples = 96000.0;
}

BuiltInEffects::BuiltInEffects()
{
    reverbBuffer.setSize (2, blockSize);
}

void BuiltInEffects::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (1, newBlockSize);

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    equaliser.prepare (sampleRate, blockSize);
    compressor.prepare (sampleRate, blockSize);
    delayLine.prepare (spec);
    reverb.prepare (spec);
    reverbBuffer.setSize (2, blockSize);

    prepared = true;
    takePendingSettings();
    // Needed even when nothing was pending: the delay length in samples depends on the sample rate
    // just set.
    applySettings (active);
}

void BuiltInEffects::release()
{
    equaliser.reset();
    compressor.reset();
    reverb.reset();
    delayLine.reset();
    prepared = false;
}

void BuiltInEffects::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    // Taken once, before any effect, so a whole block runs with one set of settings.
    takePendingSettings();
    // Gain comes ahead of the compressor, so volume and pan also change how far the signal rises
    // over its threshold.
    applyBalanceAndGain (buffer, numSamples);

    if (! prepared)
    {
        compressor.bypass();
        return;
    }

    equaliser.process (buffer, numSamples);

    if (active.comp.enabled)
        compressor.process (buffer, numSamples, active.comp.makeupGainDb);
    else
        compressor.bypass();

    if (active.delayEnabled)
        applyDelay (buffer, numSamples);

    if (active.reverbEnabled)
        applyReverb (buffer, numSamples);
}

void BuiltInEffects::applyBalanceAndGain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto g = MusicTrack::kVolumeRange.clamp (volume.load());
    const auto p = MusicTrack::kPanRange.clamp (pan.load());
    // Balance only lowers the opposite side: volume 0.75 with pan 0.5 gives 0.375 left and 0.75
    // right; in the centre both get the full volume.
    const float gains[] = { p > 0.0f ? g * (1.0f - p) : g, p < 0.0f ? g * (1.0f + p) : g };

    for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
    {
        if (std::abs (gains[c] - 1.0f) <= std::numeric_limits<float>::epsilon())
            continue;
        if (gains[c] == 0.0f)
            buffer.clear (c, 0, numSamples);
        else
            buffer.applyGain (c, 0, numSamples, gains[c]);
    }
}

void BuiltInEffects::applyDelay (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto dry = data[i];
            const auto delayed = delayLine.popSample (c, delaySamples);
            // Pushed after the pop, so a delay of n samples returns the input from exactly n
            // samples ago. The delayed part is fed back at full level, whatever the mix.
            delayLine.pushSample (c, dry + delayed * active.delayFeedback);
            data[i] = dry * (1.0f - active.delayMix) + delayed * active.delayMix;
        }
    }
}

void BuiltInEffects::applyReverb (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    const auto capacity = reverbBuffer.getNumSamples();
    const auto mix = active.reverbMix;

    // A block longer than the prepared size is handled in pieces, so the scratch buffer never
    // grows here: 1200 samples with a capacity of 512 run as 512, 512 and 176.
    for (int start = 0; start < numSamples; start += capacity)
    {
        const auto length = std::min (capacity, numSamples - start);
        juce::dsp::AudioBlock<float> wet (reverbBuffer.getArrayOfWritePointers(), (size_t) channels, (size_t) length);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::copy (wet.getChannelPointer ((size_t) c), buffer.getReadPointer (c, start), length);

        reverb.process (juce::dsp::ProcessContextReplacing<float> (wet));

        for (int c = 0; c < channels; ++c)
        {
            auto* out = buffer.getWritePointer (c, start);
            juce::FloatVectorOperations::multiply (out, 1.0f - mix, length);
            juce::FloatVectorOperations::addWithMultiply (out, wet.getChannelPointer ((size_t) c), mix, length);
        }
    }
}

//==============================================================================
void BuiltInEffects::post (const std::function<void (Settings&)>& change)
{
    // A setter waits for the lock here. Changes made between two blocks add up in the pending
    // copy, the last value of each field winning.
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    change (pending);
    settingsPending = true;
}

void BuiltInEffects::takePendingSettings()
{
    if (! settingsPending.load())
        return;

    const juce::GenericScopedTryLock<juce::SpinLock> lock (settingsLock);
    if (! lock.isLocked())
        return;   // the next block picks them up

    active = pending;
    // Cleared while the lock is held; otherwise a change posted between the copy and this line
    // would lose its flag and stay unapplied.
    settingsPending = false;
    applySettings (active);
}

void BuiltInEffects::applySettings (const Settings& settings)
{
    equaliser.setParams (settings.eq);
    compressor.configure (settings.comp.thresholdDb, std::max (1.0f, settings.comp.ratio),
                          settings.comp.attackMs, settings.comp.releaseMs);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = TrackReverbParams::kAmountRange.clamp (settings.roomSize);
    parameters.damping = TrackReverbParams::kAmountRange.clamp (settings.damping);
    // Fully wet, because applyReverb keeps the dry signal in the caller's buffer and does the
    // mixing itself.
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = TrackReverbParams::kAmountRange.clamp (settings.width);
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);

    // 250 ms at 44.1 kHz becomes 11025 samples. The minimum of 1 matters because applyDelay pops
    // before it pushes: the current sample is not in the line yet.
    delaySamples = (float) std::clamp (settings.delayMs * 0.001 * sampleRate, 1.0, kMaxDelaySamples);
}

void BuiltInEffects::setEQParams (const TrackEQParams& params)
{
    post ([&] (Settings& s) { s.eq = params; });
}

void BuiltInEffects::setCompParams (const TrackCompParams& params)
{
    post ([&] (Settings& s) { s.comp = params; });
}

void BuiltInEffects::setReverbParams (const TrackReverbParams& params)
{
    post ([&] (Settings& s)
    {
        s.reverbEnabled = params.enabled;
        s.roomSize = params.roomSize;
        s.damping = params.damping;
        s.width = params.width;
        s.reverbMix = TrackReverbParams::kAmountRange.clamp (params.mix);
    });
}

void BuiltInEffects::setDelayParams (const TrackDelayParams& params)
{
    post ([&] (Settings& s)
    {
        s.delayEnabled = params.enabled;
        s.delayMs = params.timeMs;
        s.delayFeedback = TrackDelayParams::kFeedbackRange.clamp (params.feedback);
        s.delayMix = TrackDelayParams::kMixRange.clamp (params.mix);
    });
}

double BuiltInEffects::getTailSeconds() const
{
    TrackDelayParams delay;
    TrackReverbParams reverbParams;
    {
        // Held only for the copying, so the logarithm is worked out without keeping the audio
        // thread from its settings.
        const juce::SpinLock::ScopedLockType lock (settingsLock);
        delay.enabled = pending.delayEnabled;
        delay.timeMs = pending.delayMs;
        delay.feedback = pending.delayFeedback;
        delay.mix = pending.delayMix;
        reverbParams.enabled = pending.reverbEnabled;
        reverbParams.roomSize = pending.roomSize;
        reverbParams.mix = pending.reverbMix;
    }
    return tailSecondsFor (delay, reverbParams);
}

double BuiltInEffects::tailSecondsFor (const TrackDelayParams& delay, const TrackReverbParams& reverb)
{
    double tail = 0.0;
    if (delay.enabled && delay.mix > 0.0f)
    {
        const auto feedback = (double) TrackDelayParams::kFeedbackRange.clamp (delay.feedback);
        // Feedback 0.35 gives about 6.6 echoes, so 250 ms lasts about 1.6 s. At 0.01 or less one
        // echo is counted, which also keeps zero out of the logarithm.
        const auto echoes = feedback > 0.01 ? std::min (kLnMinus60Db / std::log (feedback), kMaxEchoes) : 1.0;
        tail = std::max (tail, delay.timeMs / 1000.0 * echoes);
    }
    if (reverb.enabled && reverb.mix > 0.0f)
        tail = std::max (tail, 1.0 + 5.0 * TrackReverbParams::kAmountRange.clamp (reverb.roomSize));
    return tail;
}
