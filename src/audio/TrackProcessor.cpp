/*
 * Carries one track's sound through its stages: the instrument renders MIDI into a buffer, then
 * the built-in effects and the plug-in chain work on that buffer in place, and the result is
 * metered if metering is on. Rendering and effects are separate calls, so the caller must render
 * first for the effects to have the instrument's sound. Mix settings and the built-in program are
 * passed on from the track's record. Plug-in failures are collected and reported by a separate
 * call, outside the processing methods.
 */
#include "audio/TrackProcessor.h"

#include "audio/BuiltInTrackSynth.h"
#include "model/MusicTrack.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    /** Adds the samples' squares to sum and raises peak to their largest magnitude, in one pass.
        With SSE2 eight lanes in two registers run side by side, so that no addition waits for
        the one before; a lane's float sum holds a block's squares well enough for a meter. */
    void addSquaresAndPeak (const float* data, int numSamples, double& sum, float& peak)
    {
        int i = 0;
       #if defined (__SSE2__) || defined (_M_X64)
        auto squares = _mm_setzero_ps(), moreSquares = _mm_setzero_ps(), peaks = _mm_setzero_ps();
        // Masks off the sign bit, which leaves a float's absolute value.
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        // Whole groups of eight only: of 20 samples, 16 are taken here and the last 4 by the loop
        // at the end.
        for (; i + 8 <= numSamples; i += 8)
        {
            // Unaligned loads, since the data may start at any sample.
            const auto x = _mm_loadu_ps (data + i), y = _mm_loadu_ps (data + i + 4);
            squares = _mm_add_ps (squares, _mm_mul_ps (x, x));
            moreSquares = _mm_add_ps (moreSquares, _mm_mul_ps (y, y));
            peaks = _mm_max_ps (peaks, _mm_max_ps (_mm_and_ps (x, magnitude), _mm_and_ps (y, magnitude)));
        }
        alignas (16) float lanes[4], lanePeaks[4];
        _mm_store_ps (lanes, _mm_add_ps (squares, moreSquares));
        _mm_store_ps (lanePeaks, peaks);
        for (int k = 0; k < 4; ++k)
        {
            sum += lanes[k];
            peak = std::max (peak, lanePeaks[k]);
        }
       #endif
        // Continues where the loop above stopped, or does all the work in a build without SSE2.
        for (; i < numSamples; ++i)
        {
            sum += (double) data[i] * data[i];
            peak = std::max (peak, std::abs (data[i]));
        }
    }
}

//==============================================================================
TrackProcessor::TrackProcessor (juce::String trackIdToServe)
    : trackId (std::move (trackIdToServe))
{
}

TrackProcessor::~TrackProcessor() = default;

void TrackProcessor::prepareToPlay (double sampleRate, int blockSize)
{
    // Replaces unusable values once, so that all three stages are prepared with the same rate and
    // block size.
    const auto rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const auto block = std::max (1, blockSize);
    instrument.prepare (rate, block);
    plugins.prepare (rate, block);
    effects.prepare (rate, block);
}

void TrackProcessor::releaseResources()
{
    instrument.release();
    plugins.release();
    effects.release();
}

void TrackProcessor::renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    instrument.render (buffer, midi);
}

void TrackProcessor::processEffectsOnly (juce::AudioBuffer<float>& buffer)
{
    // The built-in effects come before the plug-ins, and the meters read the sound after both.
    effects.process (buffer);
    plugins.process (buffer);
    if (metering.load())
        updateMeters (buffer, buffer.getNumSamples());
}

void TrackProcessor::updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = buffer.getNumChannels();
    // Avoids dividing by zero below; the meters keep their last values.
    if (channels == 0 || numSamples == 0)
        return;

    double sum = 0.0;
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        addSquaresAndPeak (buffer.getReadPointer (c), numSamples, sum, peak);

    // One level for all channels together: a left channel constantly at 1.0 beside a silent right
    // one reads about 0.707.
    rmsLevel.store ((float) std::sqrt (sum / ((double) numSamples * channels)));

    // The peak is only ever raised here. A failed exchange reloads stored, so the comparison is
    // repeated against what another thread wrote: with a peak of 0.8 and 0.5 stored, a concurrent
    // 0.9 ends the loop and stays.
    auto stored = peakLevel.load();
    while (peak > stored && ! peakLevel.compare_exchange_weak (stored, peak))
    {
    }
}

//==============================================================================
void TrackProcessor::setMixSettings (const MusicTrack& track)
{
    effects.setVolume (track.volume);
    effects.setPan (track.pan);
    effects.setEQParams (track.eq);
    effects.setCompParams (track.comp);
    effects.setReverbParams (track.reverb);
    effects.setDelayParams (track.delay);
}

void TrackProcessor::setBuiltInSynthProgramFor (const MusicTrack& track)
{
    // Either sign is enough: the role, in any letter case, or channel 10, the General MIDI
    // percussion channel.
    const bool drums = track.role.equalsIgnoreCase ("drums") || track.instrument.midiChannel == 10;
    if (track.instrument.kind == MusicInstrument::kBuiltInKind && drums)
        instrument.setBuiltInProgram (BuiltInTrackSynth::drumKitProgram);
    else if (track.instrument.gmProgram >= 0)
        instrument.setBuiltInProgram (track.instrument.gmProgram);
}

bool TrackProcessor::playsStandIn() const
{
    // True both while a wanted plug-in is absent and after it has failed.
    return wantsPlugin.load() && (! instrument.hasPlugin() || instrument.hasFailed());
}

double TrackProcessor::getTailSeconds() const
{
    return std::max (effects.getTailSeconds(), plugins.getTailSeconds());
}

double TrackProcessor::tailSecondsFor (const MusicTrack& track)
{
    // Needs only the track's record, and of its plug-ins only their number, so none has to be
    // loaded.
    return std::max (BuiltInEffects::tailSecondsFor (track.delay, track.reverb),
                     PluginChain::tailSecondsFor ((int) track.fxChain.size()));
}

void TrackProcessor::deliverFailureReports()
{
    juce::String what;
    if (instrument.takeFailure (what))
    {
        // The exception's text goes to the log alone, in brackets when there is any; the callback
        // gets a fixed sentence.
        juce::Logger::writeToLog (juce::String::fromUTF8 ("TrackProcessor: plugin threw exception during processBlock — disabling plugin.")
                                  + (what.isNotEmpty() ? " (" + what + ")" : juce::String()));
        if (onRuntimeFallback)
            onRuntimeFallback (juce::String::fromUTF8 ("Plugin crashed during playback — using built-in synth."));
    }
    // Runs whether or not the instrument failed, so the chain's reports are not held back.
    plugins.deliverFailureReports();
}
