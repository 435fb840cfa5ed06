#include "audio/TrackProcessor.h"

#include "audio/BuiltInTrackSynth.h"
#include "model/MusicTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
#endif

namespace
{
    constexpr int kNoteStopSamples = 64;
    constexpr int kChunkMidiEvents = 4096;
    constexpr int kFxMidiEvents = 64;

    /** For every channel: sustain off, (all sound off,) all notes off, a note-off for every note. */
    juce::MidiBuffer makeNoteStopEvents (bool allSoundOff)
    {
        juce::MidiBuffer events;
        for (int channel = 1; channel <= 16; ++channel)
        {
            events.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            if (allSoundOff)
                events.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
            events.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
            for (int note = 0; note < 128; ++note)
                events.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
        }
        return events;
    }

    const juce::MidiBuffer& noteStopEvents (bool allSoundOff)
    {
        static const juce::MidiBuffer withSoundOff = makeNoteStopEvents (true);
        static const juce::MidiBuffer withoutSoundOff = makeNoteStopEvents (false);
        return allSoundOff ? withSoundOff : withoutSoundOff;
    }

    int scratchChannels (const juce::AudioPluginInstance& plugin)
    {
        return std::max ({ 1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
    }

    void log (const juce::String& message)
    {
        juce::Logger::writeToLog (message);
    }

    /** Adds the samples' squares to sum and raises peak to their largest magnitude, in one pass.
        With SSE2 eight lanes in two registers run side by side, so that no addition waits for
        the one before; a lane's float sum holds a block's squares well enough for a meter. */
    void addSquaresAndPeak (const float* data, int numSamples, double& sum, float& peak)
    {
        int i = 0;
       #if defined (__SSE2__) || defined (_M_X64)
        auto squares = _mm_setzero_ps(), moreSquares = _mm_setzero_ps(), peaks = _mm_setzero_ps();
        const auto magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        for (; i + 8 <= numSamples; i += 8)
        {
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
        for (; i < numSamples; ++i)
        {
            sum += (double) data[i] * data[i];
            peak = std::max (peak, std::abs (data[i]));
        }
    }
}

//==============================================================================
void TrackProcessor::FailureReport::flag (const char* what) noexcept
{
    std::strncpy (text.data(), what != nullptr ? what : "", text.size() - 1);
    text.back() = 0;
    pending.store (true);
}

bool TrackProcessor::FailureReport::take (juce::String& what)
{
    if (! pending.exchange (false))
        return false;

    what = juce::String::fromUTF8 (text.data());
    return true;
}

//==============================================================================
TrackProcessor::TrackProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    BuiltInTrackSynth::configure (builtInSynth);
    builtInSynth.setCurrentPlaybackSampleRate (sampleRate);

    chunkMidi.reserve (kChunkMidiEvents);
    noteStopMidi.reserve ((size_t) noteStopEvents (true).getNumEvents());
    noteStopEvents (false);
    noteStopScratch.setSize (2, kNoteStopSamples);
    reverbBuffer.setSize (2, blockSize);
}

TrackProcessor::~TrackProcessor() = default;

//==============================================================================
void TrackProcessor::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    blockSize = std::max (1, newBlockSize);
    setRateAndBufferSizeDetails (sampleRate, blockSize);
    builtInSynth.setCurrentPlaybackSampleRate (sampleRate);

    {
        const juce::ScopedLock lock (pluginLock);
        if (instrumentPlugin != nullptr)
        {
            try
            {
                instrumentPlugin->prepareToPlay (sampleRate, blockSize);
                instrumentScratch.setSize (scratchChannels (*instrumentPlugin), blockSize);
            }
            catch (...)
            {
                // The device start goes on with the built-in synthesiser for this track.
                log (juce::String::fromUTF8 ("TrackProcessor: plugin prepareToPlay threw exception — using built-in synth."));
                instrumentFailed = true;
                instrumentFailure.flag ("");
            }
        }
    }

    {
        const juce::ScopedLock lock (fxLock);
        for (auto& slot : fxSlots)
            if (slot->plugin != nullptr && ! slot->disabled.load())
                prepareFxSlot (*slot, true);
    }

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
    equaliser.prepare (sampleRate, blockSize);
    compressor.prepare (sampleRate, blockSize);
    delayLine.prepare (spec);
    reverb.prepare (spec);
    reverbBuffer.setSize (2, blockSize);

    prepared = true;
    takePendingSettings();
    applySettings (active);
}

void TrackProcessor::releaseResources()
{
    {
        const juce::ScopedLock lock (pluginLock);
        if (instrumentPlugin != nullptr)
        {
            try { instrumentPlugin->releaseResources(); } catch (...) {}
        }
    }

    {
        const juce::ScopedLock lock (fxLock);
        for (auto& slot : fxSlots)
            if (slot->plugin != nullptr)
            {
                try { slot->plugin->releaseResources(); } catch (...) {}
            }
    }

    equaliser.reset();
    compressor.reset();
    reverb.reset();
    delayLine.reset();
    prepared = false;
}

void TrackProcessor::prepareFxSlot (FxSlotRuntime& slot, bool logWithName)
{
    const auto prefix = logWithName ? "TrackProcessor: FX prepareToPlay threw for " + slot.name + " - disabling slot"
                                    : juce::String ("TrackProcessor: FX prepareToPlay threw - disabling slot");
    try
    {
        slot.plugin->prepareToPlay (sampleRate, blockSize);
        slot.scratch.setSize (scratchChannels (*slot.plugin), blockSize);
    }
    catch (const std::exception& e)
    {
        slot.disabled = true;
        log (prefix + ": " + e.what());
    }
    catch (...)
    {
        slot.disabled = true;
        log (prefix + ".");
    }
}

//==============================================================================
void TrackProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    renderInstrument (buffer, midi);
    applyEffectsAndMetering (buffer);
}

void TrackProcessor::processEffectsOnly (juce::AudioBuffer<float>& buffer)
{
    applyEffectsAndMetering (buffer);
}

void TrackProcessor::renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto program = builtInProgram.load();
    if (program != appliedProgram)
    {
        BuiltInTrackSynth::setProgram (builtInSynth, program);
        appliedProgram = program;
    }

    {
        // The audio thread only try-locks: a busy lock means the built-in synth plays this block.
        const juce::GenericScopedTryLock<juce::CriticalSection> lock (pluginLock);
        if (lock.isLocked() && instrumentPlugin != nullptr && ! instrumentFailed.load())
        {
            try
            {
                runPlugin (*instrumentPlugin, instrumentScratch, buffer, buffer.getNumSamples(), midi, true);
                return;
            }
            catch (const std::exception& e)
            {
                instrumentFailed = true;
                instrumentFailure.flag (e.what());
            }
            catch (...)
            {
                instrumentFailed = true;
                instrumentFailure.flag ("");
            }
        }
    }

    // The built-in voices are mono: they play into the first channel, which the others then copy.
    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0)
        return;
    buffer.clear (0, 0, numSamples);
    juce::AudioBuffer<float> firstChannel (buffer.getArrayOfWritePointers(), 1, numSamples);
    builtInSynth.renderNextBlock (firstChannel, midi, 0, numSamples);
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}

void TrackProcessor::runPlugin (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& scratch,
                                juce::AudioBuffer<float>& buffer, int numSamples, juce::MidiBuffer& midi, bool isInstrument)
{
    const auto inputs = plugin.getTotalNumInputChannels();
    const auto outputs = plugin.getTotalNumOutputChannels();
    const auto channels = std::max ({ 1, inputs, outputs });
    const auto bufferChannels = std::min (buffer.getNumChannels(), 2);

    // The scratch buffer was sized for the plug-in's layout; a plug-in that changed it since
    // plays nothing rather than making the audio thread allocate.
    if (scratch.getNumChannels() < channels || bufferChannels == 0)
    {
        if (isInstrument)
            buffer.clear();
        return;
    }

    // The scratch buffer holds one prepared block: longer blocks go through in chunks.
    const auto chunkSize = blockSize;

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto length = std::min (chunkSize, numSamples - start);
        scratch.setSize (channels, length, false, false, true);

        if (isInstrument)
        {
            scratch.clear();
        }
        else
        {
            if (inputs == 1 && bufferChannels == 2)
            {
                scratch.copyFromWithRamp (0, 0, buffer.getReadPointer (0, start), length, 0.5f, 0.5f);
                scratch.addFrom (0, 0, buffer, 1, start, length, 0.5f);
            }
            else
            {
                for (int c = 0; c < inputs; ++c)
                    scratch.copyFrom (c, 0, buffer, std::min (c, bufferChannels - 1), start, length);
            }
            for (int c = inputs; c < channels; ++c)
                scratch.clear (c, 0, length);
        }

        auto* chunkEvents = &midi;
        if (isInstrument && (start > 0 || length < numSamples))
        {
            chunkMidi.clear();
            for (const auto metadata : midi)
                if (metadata.samplePosition >= start && metadata.samplePosition < start + length)
                    chunkMidi.add (metadata.data, metadata.numBytes, metadata.samplePosition - start);
            chunkEvents = &chunkMidi.getEvents();
        }
        else if (! isInstrument)
        {
            midi.clear();
        }

        plugin.processBlock (scratch, *chunkEvents);

        if (outputs > 0)
            for (int c = 0; c < bufferChannels; ++c)
                buffer.copyFrom (c, start, scratch, std::min (c, outputs - 1), 0, length);
        else if (isInstrument)
            buffer.clear (start, length);
    }

    if (isInstrument)
        for (int c = bufferChannels; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);
}

//==============================================================================
void TrackProcessor::applyEffectsAndMetering (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();
    takePendingSettings();
    applyBalanceAndGain (buffer, numSamples);

    if (prepared)
    {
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
    else
    {
        compressor.bypass();
    }

    runFxChain (buffer, numSamples);
    if (metering.load())
        updateMeters (buffer, numSamples);
}

void TrackProcessor::applyBalanceAndGain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto g = std::clamp (volume.load(), 0.0f, 2.0f);
    const auto p = std::clamp (pan.load(), -1.0f, 1.0f);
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

void TrackProcessor::applyDelay (juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto dry = data[i];
            const auto delayed = delayLine.popSample (c, delaySamples);
            delayLine.pushSample (c, dry + delayed * active.delayFeedback);
            data[i] = dry * (1.0f - active.delayMix) + delayed * active.delayMix;
        }
    }
}

void TrackProcessor::applyReverb (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = std::min (buffer.getNumChannels(), 2);
    const auto capacity = reverbBuffer.getNumSamples();
    const auto mix = active.reverbMix;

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

void TrackProcessor::runFxChain (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Only try-locked: while the message thread swaps the chain this block goes without it.
    const juce::GenericScopedTryLock<juce::CriticalSection> lock (fxLock);
    if (! lock.isLocked())
        return;

    for (auto& slot : fxSlots)
    {
        if (slot->plugin == nullptr || slot->bypassed.load() || slot->disabled.load())
            continue;

        try
        {
            runPlugin (*slot->plugin, slot->scratch, buffer, numSamples, slot->midi.getEvents(), false);
        }
        catch (const std::exception& e)
        {
            slot->disabled = true;
            slot->failure.flag (e.what());
        }
        catch (...)
        {
            slot->disabled = true;
            slot->failure.flag ("");
        }
    }
}

void TrackProcessor::updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto channels = buffer.getNumChannels();
    if (channels == 0 || numSamples == 0)
        return;

    double sum = 0.0;
    float peak = 0.0f;
    for (int c = 0; c < channels; ++c)
        addSquaresAndPeak (buffer.getReadPointer (c), numSamples, sum, peak);

    rmsLevel.store ((float) std::sqrt (sum / ((double) numSamples * channels)));

    auto stored = peakLevel.load();
    while (peak > stored && ! peakLevel.compare_exchange_weak (stored, peak))
    {
    }
}

//==============================================================================
void TrackProcessor::postSettings (const std::function<void (DspSettings&)>& change)
{
    const juce::SpinLock::ScopedLockType lock (settingsLock);
    change (pendingSettings);
    settingsPending = true;
}

void TrackProcessor::takePendingSettings()
{
    if (! settingsPending.load())
        return;

    const juce::GenericScopedTryLock<juce::SpinLock> lock (settingsLock);
    if (! lock.isLocked())
        return;   // the next block picks them up

    active = pendingSettings;
    settingsPending = false;
    applySettings (active);
}

void TrackProcessor::applySettings (const DspSettings& settings)
{
    equaliser.setParams (settings.eq);
    compressor.configure (settings.comp.thresholdDb, std::max (1.0f, settings.comp.ratio),
                          settings.comp.attackMs, settings.comp.releaseMs);

    juce::Reverb::Parameters parameters;
    parameters.roomSize = std::clamp (settings.roomSize, 0.0f, 1.0f);
    parameters.damping = std::clamp (settings.damping, 0.0f, 1.0f);
    parameters.wetLevel = 1.0f;
    parameters.dryLevel = 0.0f;
    parameters.width = std::clamp (settings.width, 0.0f, 1.0f);
    parameters.freezeMode = 0.0f;
    reverb.setParameters (parameters);

    delaySamples = (float) std::clamp (settings.delayMs * 0.001 * sampleRate, 1.0, 96000.0);
}

void TrackProcessor::setEQParams (const TrackEQParams& params)
{
    postSettings ([&] (DspSettings& s) { s.eq = params; });
}

void TrackProcessor::setCompParams (const TrackCompParams& params)
{
    postSettings ([&] (DspSettings& s) { s.comp = params; });
}

void TrackProcessor::setReverbParams (const TrackReverbParams& params)
{
    postSettings ([&] (DspSettings& s)
    {
        s.reverbEnabled = params.enabled;
        s.roomSize = params.roomSize;
        s.damping = params.damping;
        s.width = params.width;
        s.reverbMix = std::clamp (params.mix, 0.0f, 1.0f);
    });
}

void TrackProcessor::setDelayParams (const TrackDelayParams& params)
{
    postSettings ([&] (DspSettings& s)
    {
        s.delayEnabled = params.enabled;
        s.delayMs = params.timeMs;
        s.delayFeedback = std::clamp (params.feedback, 0.0f, 0.95f);
        s.delayMix = std::clamp (params.mix, 0.0f, 1.0f);
    });
}

void TrackProcessor::setBuiltInSynthProgram (int program)
{
    builtInProgram.store (program >= BuiltInTrackSynth::drumKitProgram ? BuiltInTrackSynth::drumKitProgram
                                                                        : std::max (0, program));
}

void TrackProcessor::setMixSettings (const MusicTrack& track)
{
    setVolume (track.volume);
    setPan (track.pan);
    setEQParams (track.eq);
    setCompParams (track.comp);
    setReverbParams (track.reverb);
    setDelayParams (track.delay);
}

void TrackProcessor::setBuiltInSynthProgramFor (const MusicTrack& track)
{
    const bool drums = track.role.equalsIgnoreCase ("drums") || track.instrument.midiChannel == 10;
    if (track.instrument.kind == "builtin_synth" && drums)
        setBuiltInSynthProgram (BuiltInTrackSynth::drumKitProgram);
    else if (track.instrument.gmProgram >= 0)
        setBuiltInSynthProgram (track.instrument.gmProgram);
}

//==============================================================================
void TrackProcessor::setInstrumentPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin)
{
    juce::AudioBuffer<float> scratch;

    if (plugin != nullptr)
    {
        try
        {
            plugin->prepareToPlay (sampleRate, blockSize);
            scratch.setSize (scratchChannels (*plugin), blockSize);
        }
        catch (...)
        {
            log (juce::String::fromUTF8 ("TrackProcessor: plugin prepareToPlay threw exception — discarding plugin."));
            plugin.reset();
        }
    }

    {
        const juce::ScopedLock lock (pluginLock);
        std::swap (instrumentPlugin, plugin);
        std::swap (instrumentScratch, scratch);
        instrumentPresent = instrumentPlugin != nullptr;
        instrumentFailed = false;
    }
    // The previous plug-in is destroyed here, outside the lock.
}

std::unique_ptr<juce::AudioPluginInstance> TrackProcessor::takeInstrumentPlugin()
{
    const juce::ScopedLock lock (pluginLock);
    instrumentPresent = false;
    return std::move (instrumentPlugin);
}

void TrackProcessor::resetInstrumentPlugin()
{
    const juce::ScopedLock lock (pluginLock);
    if (instrumentPlugin != nullptr)
    {
        try { instrumentPlugin->reset(); } catch (...) {}
    }
}

void TrackProcessor::setFxChain (std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins,
                                 const std::vector<bool>& bypassFlags)
{
    std::vector<std::unique_ptr<FxSlotRuntime>> slots;
    for (size_t i = 0; i < plugins.size(); ++i)
    {
        auto slot = std::make_unique<FxSlotRuntime>();
        slot->plugin = std::move (plugins[i]);
        slot->bypassed = i < bypassFlags.size() && bypassFlags[i];
        slot->midi.reserve (kFxMidiEvents);

        if (slot->plugin != nullptr)
        {
            slot->name = slot->plugin->getName();
            configureFxPluginBuses (*slot->plugin);
            slot->scratch.setSize (scratchChannels (*slot->plugin), blockSize);
            if (prepared)
                prepareFxSlot (*slot, false);
        }
        slots.push_back (std::move (slot));
    }

    {
        const juce::ScopedLock lock (fxLock);
        std::swap (fxSlots, slots);
    }
    // The old chain is destroyed here, outside the lock.
}

void TrackProcessor::clearFxChain()
{
    setFxChain ({}, {});
}

void TrackProcessor::setFxBypass (int index, bool bypassed)
{
    const juce::ScopedLock lock (fxLock);
    if (index >= 0 && index < (int) fxSlots.size())
        fxSlots[(size_t) index]->bypassed = bypassed;
}

juce::AudioPluginInstance* TrackProcessor::getFxPlugin (int index) const
{
    const juce::ScopedLock lock (fxLock);
    return index >= 0 && index < (int) fxSlots.size() ? fxSlots[(size_t) index]->plugin.get() : nullptr;
}

int TrackProcessor::getNumFxSlots() const
{
    const juce::ScopedLock lock (fxLock);
    return (int) fxSlots.size();
}

bool TrackProcessor::isFxSlotDisabled (int index) const
{
    const juce::ScopedLock lock (fxLock);
    return index >= 0 && index < (int) fxSlots.size() && fxSlots[(size_t) index]->disabled.load();
}

//==============================================================================
void TrackProcessor::requestAllNotesOff (bool allSoundOff) noexcept
{
    const auto wanted = allSoundOff ? 2 : 1;
    auto current = pendingNoteStop.load();
    while (current < wanted && ! pendingNoteStop.compare_exchange_weak (current, wanted))
    {
    }
}

void TrackProcessor::serviceNoteStop()
{
    const auto request = pendingNoteStop.exchange (0);
    if (request == 0)
        return;

    noteStopMidi.clear();
    noteStopMidi.addAll (noteStopEvents (request == 2));
    renderInstrument (noteStopScratch, noteStopMidi.getEvents());

    // All sound off silences the built-in voices at once instead of letting them release.
    if (request == 2)
        builtInSynth.allNotesOff (0, false);
}

void TrackProcessor::deliverFailureReports()
{
    juce::String what;
    if (instrumentFailure.take (what))
    {
        log (juce::String::fromUTF8 ("TrackProcessor: plugin threw exception during processBlock — disabling plugin.")
             + (what.isNotEmpty() ? " (" + what + ")" : juce::String()));
        if (onRuntimeFallback)
            onRuntimeFallback (juce::String::fromUTF8 ("Plugin crashed during playback — using built-in synth."));
    }

    const juce::ScopedLock lock (fxLock);
    for (auto& slot : fxSlots)
        if (slot->failure.take (what))
            log ("TrackProcessor: FX plugin threw during processBlock - disabling slot: " + slot->name
                 + (what.isNotEmpty() ? ": " + what : juce::String()));
}

//==============================================================================
void configureFxPluginBuses (juce::AudioPluginInstance& plugin)
{
    auto layout = plugin.getBusesLayout();
    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    if (plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout))
        return;

    layout = plugin.getBusesLayout();
    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();
    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (plugin.checkBusesLayoutSupported (layout))
        plugin.setBusesLayout (layout);
}
