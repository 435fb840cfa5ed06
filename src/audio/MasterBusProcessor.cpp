/*
 * Runs the mix through equaliser, compressor and volume, in that order and in place. Before a
 * stage runs, its settings are compared with those last computed, so an unchanged song costs only
 * the comparison. Until prepare has run, apply leaves the buffer untouched.
 */
#include "audio/MasterBusProcessor.h"

#include "model/MusicProject.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Leaves out eqEnabled, which apply tests itself.
    bool sameBands (const TrackEQParams& a, const TrackEQParams& b)
    {
        return a.lowEnabled == b.lowEnabled && a.lowFreq == b.lowFreq && a.lowGainDb == b.lowGainDb && a.lowQ == b.lowQ
            && a.midEnabled == b.midEnabled && a.midFreq == b.midFreq && a.midGainDb == b.midGainDb && a.midQ == b.midQ
            && a.highEnabled == b.highEnabled && a.highFreq == b.highFreq && a.highGainDb == b.highGainDb && a.highQ == b.highQ;
    }

    bool sameDynamics (const TrackCompParams& a, const TrackCompParams& b)
    {
        return a.thresholdDb == b.thresholdDb && a.ratio == b.ratio && a.attackMs == b.attackMs
            && a.releaseMs == b.releaseMs && a.makeupGainDb == b.makeupGainDb;
    }

    // The finite test comes first because std::clamp lets NaN through. For the ratio, 50 becomes
    // 20 and NaN becomes 4.
    float clampedOr (float value, float low, float high, float fallback)
    {
        return std::isfinite (value) ? std::clamp (value, low, high) : fallback;
    }
}

MasterBusProcessor::MasterBusProcessor() = default;

void MasterBusProcessor::prepare (double newSampleRate, int blockSize, int)
{
    sampleRate = newSampleRate > 1000.0 ? newSampleRate : 44100.0;
    equaliser.prepare (sampleRate, blockSize);
    compressor.prepare (sampleRate, blockSize);
    // apply configures the compressor only when settings change, so a new rate has to be followed
    // by configuring it here.
    setCompressor (compParams);
    prepared = true;
}

void MasterBusProcessor::rebuildEQ (const TrackEQParams& params)
{
    equaliser.setParams (params);
}

void MasterBusProcessor::setCompressor (const TrackCompParams& params)
{
    // Kept as given, not clamped, because apply compares it with the song. If the clamped values
    // were stored, a song ratio of 50 would differ from 20 and be recomputed at every block.
    compParams = params;
    compressor.configure (clampedOr (params.thresholdDb, -60.0f, 0.0f, -24.0f),
                          clampedOr (params.ratio, 1.0f, 20.0f, 4.0f),
                          clampedOr (params.attackMs, 0.1f, 200.0f, 10.0f),
                          clampedOr (params.releaseMs, 10.0f, 2000.0f, 100.0f));
}

MasterBusProcessor::Settings MasterBusProcessor::Settings::of (const MusicProject& song)
{
    return { song.masterEq, song.masterComp, song.masterVolume };
}

void MasterBusProcessor::apply (juce::AudioBuffer<float>& buffer, const Settings& settings)
{
    const auto numSamples = buffer.getNumSamples();
    if (! prepared || buffer.getNumChannels() == 0 || numSamples == 0)
        return;

    const auto& eq = settings.eq;
    if (eq.eqEnabled)
    {
        if (! equaliser.getParams().eqEnabled || ! sameBands (eq, equaliser.getParams()))
            rebuildEQ (eq);

        equaliser.process (buffer, numSamples);
    }

    const auto& comp = settings.comp;
    if (comp.enabled)
    {
        // Switching the compressor off leaves compParams alone, so switching it on again with the
        // same values needs no new setup.
        if (! compParams.enabled || ! sameDynamics (comp, compParams))
            setCompressor (comp);

        compressor.process (buffer, numSamples, compParams.makeupGainDb);
    }
    else
    {
        compressor.bypass();
    }

    const auto volume = settings.volume;
    // A volume within 0.001 of 1 skips the gain. NaN fails this comparison and also leaves the
    // sound unchanged, while an infinite volume passes it and falls back to a gain of 1.
    if (std::abs (volume - 1.0f) > 0.001f)
    {
        const auto gain = clampedOr (volume, MusicProject::kMasterVolumeRange.min, MusicProject::kMasterVolumeRange.max, 1.0f);
        for (int channel = 0; channel < std::min (buffer.getNumChannels(), 2); ++channel)
            buffer.applyGain (channel, 0, numSamples, gain);
    }
}
