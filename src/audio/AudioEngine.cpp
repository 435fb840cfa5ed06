/*
 * Renders the song block by block on the audio thread, from state that the message thread prepares
 * and publishes. A device callback is cut into chunks, and each chunk runs recorder, sequencer,
 * live MIDI, track strips, fallback synthesiser and master stages in that order before it is
 * copied out and metered. Wiring, strips, clips, audible tracks and master settings are published
 * separately, so a chunk can meet a mix of newer and older ones; song identities keep one song
 * from playing through another's strips or plan. Note stops travel the other way round, as
 * requests that the next rendered chunk carries out.
 */
#include "audio/AudioEngine.h"

#include "audio/TransportState.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
    constexpr int kLiveEvents = 1024;
    constexpr int kFallbackEvents = 8192;
    // Sizes the pointer array on the callback's stack; input channels past the 64th are not handed
    // to the recorder.
    constexpr int kMaxRecordedInputs = 64;
    constexpr int kFailureReportIntervalMs = 200;
}

//==============================================================================
AudioEngine::AudioEngine (std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType)
{
    liveMidi.reserve (kLiveEvents);
    liveTrackMidi.reserve (kLiveEvents);
    fallbackMidi.reserve (kFallbackEvents);
    emptyMidi.reserve (16);
    // The buffers get a size before any device starts, so a callback driven without a device start
    // has a chunk size to work with.
    prepareBuffers (deviceBlockSize);

    // The type has to be added before the device is opened: the device manager creates the
    // platform's own types only while its list is empty.
    if (onlyDeviceType != nullptr)
        deviceManager.addAudioDeviceType (std::move (onlyDeviceType));

    openDevice();
    // With a device already open, adding the callback calls audioDeviceAboutToStart at once, so
    // the engine is prepared before its first block.
    deviceManager.addAudioCallback (this);
    deviceManager.addChangeListener (this);
    startTimer (kFailureReportIntervalMs);
}

AudioEngine::~AudioEngine()
{
    stopTimer();
    deviceManager.removeChangeListener (this);
    deviceManager.removeAudioCallback (this);
    // Must come before the close, because the state is stored only while the manager still has a
    // valid device.
    saveDeviceManagerState (deviceManager);
    deviceManager.closeAudioDevice();
}

void AudioEngine::prepareBuffers (int numSamples)
{
    // Never below 1: the callback advances its offset by this value, and a step of 0 would loop
    // forever.
    chunkCapacity = std::max (1, numSamples);
    mixBuffer.setSize (2, chunkCapacity);
    trackBuffer.setSize (2, chunkCapacity);
    silentTrackBuffer.setSize (2, chunkCapacity);
}

//==============================================================================
void AudioEngine::connect (const Connections& parts)
{
    // The callback has to let go of the earlier parts before the sequencer is given its transport
    // and tracks.
    disconnect();

    parts.sequencer.setTransport (&parts.transport);
    connectedSequencer = &parts.sequencer;
    // The song published before plays too: the callback waits for a plan of it.
    if (const auto song = publishedSong.load(); song != 0)
        parts.sequencer.updateTracks (publishedTracks, song);
    pluginHost = parts.pluginHost;
    // Published last, so the first block that sees the sequencer finds it with its transport set
    // and the current tracks handed over.
    wiring.publish ([&] (Wiring& slot, const Wiring*)
    {
        slot = { &parts.transport, &parts.sequencer, parts.liveMidi, parts.recorder };
    });
}

void AudioEngine::disconnect()
{
    wiring.publish ([] (Wiring& slot, const Wiring*) { slot = {}; });
    // Waits until the callback holds no earlier wiring: from here on it touches none of the parts.
    wiring.clearStaleSlots ([] (Wiring& slot) { slot = {}; });

    // Only after the wait above can the transport be taken away, since until then a block might
    // still have been generating notes from it.
    if (connectedSequencer != nullptr)
        connectedSequencer->setTransport (nullptr);
    connectedSequencer = nullptr;
    pluginHost = nullptr;
}

//==============================================================================
void AudioEngine::updateProjectSnapshot (const MusicProject& project)
{
    // Only the tracks an edit changed are copied (held to the song's ranges) and planned again.
    auto candidates = std::move (offeredTracks);
    candidates.insert (candidates.begin(), publishedTracks.begin(), publishedTracks.end());
    // A moved-from vector has unspecified contents, so it is cleared explicitly; offered copies
    // serve one publication only.
    offeredTracks.clear();
    const auto tracks = SharedSongState::of (project, candidates, true).tracks;
    publishedTracks = tracks;
    // When the identity differs from the last one, songIsReady fails from this store on, and
    // chunks stay silent until the plan and the strips have caught up. An update with the same
    // identity does not interrupt playback.
    publishedSong.store (project.getIdentity());
    if (connectedSequencer != nullptr)
        connectedSequencer->updateTracks (tracks, project.getIdentity());

    // Resolved before publishing, so the publishing step only moves the finished lists. A clip
    // whose file is still being decoded is left out and becomes audible with a later publication,
    // once the cache holds the file.
    auto clips = AudioClipMixer::resolve (tracks, clipCache);
    masterSettings.publish ([&] (MasterBusProcessor::Settings& slot, const MasterBusProcessor::Settings*)
    {
        slot = MasterBusProcessor::Settings::of (project);
        slot.eq.sanitize();
        slot.comp.sanitize();
        slot.volume = MusicProject::kMasterVolumeRange.clamp (slot.volume);
    });
    snapshots.publish ([&] (Snapshot& slot, const Snapshot*) { slot.clips = std::move (clips); });
}

void AudioEngine::syncTrackStates (const MusicProject& project)
{
    forEachStrip ([&] (TrackProcessor& strip, int index)
    {
        // Until a rebuild follows the removal of tracks there can be more strips than tracks; the
        // surplus strips keep their settings.
        if (index >= (int) project.tracks.size())
            return;

        const auto& track = project.tracks[(size_t) index];
        strip.setMuted (track.muted);
        strip.setSoloed (track.solo);
        strip.setMixSettings (track);
        for (size_t slot = 0; slot < track.fxChain.size(); ++slot)
            strip.setFxBypass ((int) slot, track.fxChain[slot].bypass);
    });

    // An undo or a loaded song can switch a master insert as it switches a track's.
    for (size_t slot = 0; slot < project.masterFxChain.size(); ++slot)
        masterFxProcessor.setFxBypass ((int) slot, project.masterFxChain[slot].bypass);
}

std::vector<int> AudioEngine::getStandInTrackIndices() const
{
    std::vector<int> indices;
    forEachStrip ([&] (TrackProcessor& strip, int index)
    {
        if (strip.playsStandIn())
            indices.push_back (index);
    });
    return indices;
}

bool AudioEngine::songIsReady (const MidiSequencer& sequencer) const noexcept
{
    const auto song = publishedSong.load();
    const auto stripsSong = songOfStrips.load();
    // A strips' song of 0 means no rebuild has happened yet, so only the plan has to match. For
    // example, with song 8 published, a plan of song 7 is not ready; a plan of 8 is, provided the
    // strips belong to 8 or to none.
    return (stripsSong == 0 || stripsSong == song) && sequencer.getPlannedSong() == song;
}

bool AudioEngine::isWaitingForSong() const noexcept
{
    // Without a connected sequencer there is no plan to wait for, so the answer is false.
    return connectedSequencer != nullptr && ! songIsReady (*connectedSequencer);
}

AudioEngine::StripList AudioEngine::currentStrips() const
{
    StripList list;
    strips.readCurrent ([&] (const StripList* current) { if (current != nullptr) list = *current; });
    return list;
}

// Walks a copy of the list, whose shared pointers keep the strips alive even if a new list is
// published during the visit. The index passed on is the track index.
void AudioEngine::forEachStrip (const std::function<void (TrackProcessor&, int)>& visit) const
{
    const auto list = currentStrips();
    for (size_t i = 0; i < list.size(); ++i)
        visit (*list[i], (int) i);
}

TrackProcessor* AudioEngine::getTrackProcessor (int trackIndex) const
{
    TrackProcessor* result = nullptr;
    strips.readCurrent ([&] (const StripList* list)
    {
        if (list != nullptr && trackIndex >= 0 && trackIndex < (int) list->size())
            result = (*list)[(size_t) trackIndex].get();
    });
    return result;
}

int AudioEngine::getTrackProcessorCount() const
{
    int count = 0;
    strips.readCurrent ([&] (const StripList* list) { count = list != nullptr ? (int) list->size() : 0; });
    return count;
}

//==============================================================================
void AudioEngine::setActiveTabTrackIndices (const std::vector<int>& trackIndices)
{
    auto next = AudibleTracks::fromIndices (trackIndices);
    const auto previous = messageThreadAudible;
    messageThreadAudible = next;

    // The new set goes out first, so no note reaches a track after its stop.
    audibleTracks.publish ([&] (AudibleTracks& slot, const AudibleTracks*) { slot = next; });
    // The sequencer receives the same set as the callback's filter, so both agree on which tracks
    // play.
    if (connectedSequencer != nullptr)
        connectedSequencer->setActiveTrackIndices (trackIndices);

    if (! previous.filterOn)
        return;

    forEachStrip ([&] (TrackProcessor& strip, int index)
    {
        // Only tracks leaving the set are stopped. Going from tracks 0 and 1 to tracks 1 and 2
        // stops track 0, while track 1 keeps its sounding notes.
        if (previous.allows (index) && ! next.allows (index))
        {
            strip.getInstrument().requestAllNotesOff (true);
            strip.getInstrument().resetPlugin();
        }
    });
}

void AudioEngine::setLiveMonitoringTarget (int trackIndex, int midiChannel)
{
    // Stored without a range check because the strip list can change later; routeLiveMidi checks
    // the index against the list of each chunk.
    liveMonitorTrack.store (trackIndex);
    liveMonitorChannel.store (MusicInstrument::kMidiChannelRange.clamp (midiChannel));
}

void AudioEngine::panicAllNotesOff()
{
    forEachStrip ([] (TrackProcessor& strip, int)
    {
        strip.getInstrument().requestAllNotesOff (true);
        strip.getInstrument().resetPlugin();
    });
    // Overwrites a release that is still pending, since an immediate stop outranks it.
    pendingFallbackStop.store (2);
}

void AudioEngine::releaseAllNotes()
{
    forEachStrip ([] (TrackProcessor& strip, int) { strip.getInstrument().requestAllNotesOff (false); });
    auto none = 0;
    // Only 0 turns into 1, so a release requested just after a panic cannot weaken the pending
    // immediate stop (2) to a release with tails.
    pendingFallbackStop.compare_exchange_strong (none, 1);
}

// A live master change republishes the master settings alone, never the song.
void AudioEngine::setMasterEqParams (const TrackEQParams& params)
{
    masterSettings.publish ([&] (MasterBusProcessor::Settings& slot, const MasterBusProcessor::Settings* current)
    {
        // Starts from the values in use, so moving the equaliser keeps the compressor and the
        // volume; before the first publication it starts from the defaults. The two setters below
        // work the same way.
        slot = current != nullptr ? *current : MasterBusProcessor::Settings();
        slot.eq = params;
    });
}

void AudioEngine::setMasterCompParams (const TrackCompParams& params)
{
    masterSettings.publish ([&] (MasterBusProcessor::Settings& slot, const MasterBusProcessor::Settings* current)
    {
        slot = current != nullptr ? *current : MasterBusProcessor::Settings();
        slot.comp = params;
    });
}

void AudioEngine::setMasterVolume (float volume)
{
    masterSettings.publish ([&] (MasterBusProcessor::Settings& slot, const MasterBusProcessor::Settings* current)
    {
        slot = current != nullptr ? *current : MasterBusProcessor::Settings();
        slot.volume = MusicProject::kMasterVolumeRange.clamp (volume);
    });
}

void AudioEngine::timerCallback()
{
    forEachStrip ([] (TrackProcessor& strip, int) { strip.deliverFailureReports(); });
    masterFxProcessor.deliverFailureReports();
}

//==============================================================================
void AudioEngine::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // A null device, or one that reports 0 Hz or 0 samples, is treated as 44100 Hz and 512
    // samples, so everything below is prepared with usable numbers.
    const auto rate = device != nullptr && device->getCurrentSampleRate() > 0.0 ? device->getCurrentSampleRate() : 44100.0;
    const auto block = device != nullptr && device->getCurrentBufferSizeSamples() > 0 ? device->getCurrentBufferSizeSamples() : 512;

    sampleRate.store (rate);
    deviceBlockSize = block;
    fallbackSynth.prepare (rate);
    inputLatencySamples.store (device != nullptr ? std::max (0, device->getInputLatencyInSamples()) : 0);
    // Resizing is possible here because the device manager makes this call before it sends the
    // callback any block from the device.
    prepareBuffers (block);

    masterBus.prepare (rate, block, 2);
    // Raised only after the preparation is done; renderChunk skips the bus while the flag is down.
    // The effect strip's flag below follows the same rule.
    masterBusPrepared = true;

    // The master volume is part of the master settings that the bus applies, so this strip stays
    // at unity gain and the volume is not applied twice.
    masterFxProcessor.getEffects().setVolume (1.0f);
    masterFxProcessor.prepareToPlay (rate, block);
    masterFxPrepared = true;

    forEachStrip ([&] (TrackProcessor& strip, int) { strip.prepareToPlay (rate, block); });
}

void AudioEngine::audioDeviceStopped()
{
    // Both master stages stay out of the signal path until the next device start prepares them
    // again for its rate and block size.
    masterBusPrepared = false;
    masterFxPrepared = false;
}

void AudioEngine::audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputChannels,
                                                    float* const* outputs, int numOutputChannels, int numSamples,
                                                    const juce::AudioIODeviceCallbackContext&)
{
    const juce::ScopedNoDenormals noDenormals;

    // The device's buffers may hold anything on entry, so they are cleared first; each early
    // return below then leaves silence.
    for (int c = 0; c < numOutputChannels; ++c)
        if (outputs[c] != nullptr)
            juce::FloatVectorOperations::clear (outputs[c], numSamples);

    // Held for the whole block: disconnect waits for this scope to end before it detaches the
    // parts.
    const RealtimeSnapshot<Wiring>::ReadScope parts (wiring);
    if (! parts || parts->transport == nullptr || parts->sequencer == nullptr)
        return;

    // Blocks longer than the prepared size go through in chunks, so nothing has to grow.
    for (int offset = 0; offset < numSamples; offset += chunkCapacity)
        renderChunk (*parts.get(), inputs, numInputChannels, outputs, numOutputChannels, offset,
                     std::min (chunkCapacity, numSamples - offset));
}

int AudioEngine::routeLiveMidi (const StripList& list, const AudibleTracks* audible, bool anySolo,
                                MidiSequencer::BlockMidi& trackMidi)
{
    const auto t = liveMonitorTrack.load();
    if (t < 0 || t >= (int) list.size() || (audible != nullptr && ! audible->allows (t)))
        return -1;

    const auto& strip = *list[(size_t) t];
    // Returning -1 sends the live input to the fallback synthesiser in renderChunk, so playing is
    // still heard while the monitored track is muted or silenced by another track's solo.
    if (strip.isMuted() || (anySolo && ! strip.isSoloed()))
        return -1;

    // A plug-in instrument hears live input on the track's channel; the built-in synthesiser
    // plays it on the channels it arrived on.
    const auto rechannel = strip.getInstrument().hasPlugin();
    const auto channel = MusicInstrument::kMidiChannelRange.clamp (liveMonitorChannel.load());
    auto* target = trackMidi.forTrack (t);
    // The sequencer has no buffer for this track, so the events are gathered in liveTrackMidi. The
    // render loop makes the same null test and then picks that buffer for the returned index.
    if (target == nullptr)
    {
        liveTrackMidi.clear();
        target = &liveTrackMidi;
    }

    for (const auto metadata : liveMidi.getEvents())
    {
        std::array<juce::uint8, 3> bytes {};
        const auto size = std::min (metadata.numBytes, 3);
        std::copy (metadata.data, metadata.data + size, bytes.begin());

        // Only status bytes 0x80 to 0xef carry a channel; system messages from 0xf0 up must stay
        // as they are. For channel 3, a note-on arriving as 0x95 keeps its high half 0x90 and gets
        // 2 in the low half, giving 0x92.
        if (rechannel && size > 0 && bytes[0] >= 0x80 && bytes[0] < 0xf0)
            bytes[0] = (juce::uint8) ((bytes[0] & 0xf0) | (channel - 1));

        if (metadata.numBytes <= 3)
            target->add (bytes.data(), size, metadata.samplePosition);
        else
            target->add (metadata.data, metadata.numBytes, metadata.samplePosition);
    }
    return t;
}

void AudioEngine::renderChunk (const Wiring& parts, const float* const* inputs, int numInputChannels, float* const* outputs,
                               int numOutputChannels, int offset, int numSamples)
{
    auto* clock = parts.transport;
    auto* seq = parts.sequencer;
    const auto rate = sampleRate.load();

    // Another song was published and its strips or plan are still to come: nothing of the song
    // before may play it, and the playhead waits for it where it stands.
    if (! songIsReady (*seq))
    {
        // The metering at the end of the chunk is not reached on this path, so the level is set to
        // zero here or the meter would freeze at its last value.
        masterLevel.store (0.0f);
        return;
    }

    // Read once, so the recorder, the sequencer and the clips all place this chunk at the same
    // tick.
    const auto startTick = clock->getPlayheadTick();

    if (auto* rec = parts.recorder)
    {
        // Holds pointers moved on to this chunk's first frame; an input the device leaves null
        // stays null.
        std::array<const float*, kMaxRecordedInputs> chunkInputs {};
        const auto channels = inputs != nullptr ? std::min (numInputChannels, kMaxRecordedInputs) : 0;
        for (int c = 0; c < channels; ++c)
            chunkInputs[(size_t) c] = inputs[c] != nullptr ? inputs[c] + offset : nullptr;
        rec->processInputBlock (channels > 0 ? chunkInputs.data() : nullptr, channels, numSamples,
                                clock->isRecording() && clock->isPlaying(), startTick);
    }

    auto& trackMidi = seq->generateBlock (startTick, numSamples, rate);
    const auto takeActive = midiTakeActive.load();
    // Cleared before live input is routed into the same buffers further down; clearing later would
    // also drop the notes being played.
    if (takeActive)
        trackMidi.clear();

    liveMidi.clear();
    if (auto* live = parts.liveMidi)
        live->consumeLiveMidiBuffer (liveMidi, rate, numSamples);

    // These scopes stay open to the end of the chunk, so strips, clips and filter cannot change or
    // be released halfway. Each can be empty before its first publication.
    const RealtimeSnapshot<StripList>::ReadScope list (strips);
    const RealtimeSnapshot<Snapshot>::ReadScope snapshot (snapshots);
    const RealtimeSnapshot<AudibleTracks>::ReadScope audible (audibleTracks);
    const auto numStrips = list ? (int) list->size() : 0;

    bool anySolo = false;
    for (int i = 0; i < numStrips; ++i)
    {
        auto& strip = *(*list.get())[(size_t) i];
        // Runs for every strip, even those the audible filter skips below, so a stop requested for
        // a track that has just left the audible set still reaches its instrument.
        strip.getInstrument().serviceNoteStop();
        // Solo has to be known before any strip is rendered, as a soloed last track must already
        // silence the first one.
        anySolo = anySolo || strip.isSoloed();
    }

    // Taking and clearing the request in one atomic step means a request that arrives meanwhile is
    // kept for the next chunk.
    if (const auto stop = pendingFallbackStop.exchange (0))
        fallbackSynth.allNotesOff (stop == 1);

    // The last argument forbids needless reallocation: numSamples never exceeds the prepared
    // capacity, so the buffers only change their reported length.
    mixBuffer.setSize (2, numSamples, false, false, true);
    trackBuffer.setSize (2, numSamples, false, false, true);
    silentTrackBuffer.setSize (2, numSamples, false, false, true);
    mixBuffer.clear();

    // With no strips the list itself may be null, so the count is tested before the list is
    // dereferenced.
    const auto liveTarget = liveMidi.isEmpty() || numStrips == 0 ? -1
                                                                   : routeLiveMidi (*list.get(), audible.get(), anySolo, trackMidi);

    for (int i = 0; i < numStrips; ++i)
    {
        auto& strip = *(*list.get())[(size_t) i];
        // A filtered-out strip is not rendered at all and its instrument receives no MIDI, unlike
        // a muted one below. Without a published set every track passes.
        if (audible && ! audible->allows (i))
        {
            strip.clearMeters();
            continue;
        }

        auto* midi = trackMidi.forTrack (i);
        if (midi == nullptr)
        {
            midi = i == liveTarget ? &liveTrackMidi : &emptyMidi;
            emptyMidi.clear();
        }

        if (strip.isMuted() || (anySolo && ! strip.isSoloed()))
        {
            // Not heard, but its instrument still follows its MIDI, so no note-off is lost and
            // no note hangs when the track is heard again.
            strip.renderInstrument (silentTrackBuffer, midi->getEvents());
            strip.clearMeters();
            continue;
        }

        // The instrument first, then the clips added to it: the order the export renders in.
        strip.renderInstrument (trackBuffer, midi->getEvents());
        // Strips and clips are published separately, so their track counts can differ for a while;
        // the size check keeps the index inside the clip list.
        if (! takeActive && snapshot && i < (int) snapshot->clips.size())
            AudioClipMixer::mixTrack (trackBuffer, snapshot->clips[(size_t) i], *clock, startTick, numSamples, rate);

        strip.processEffectsOnly (trackBuffer);

        for (int c = 0; c < 2; ++c)
            mixBuffer.addFrom (c, 0, trackBuffer, c, 0, numSamples);
    }

    // The fallback synthesiser plays live input no track took, and the song while there are no
    // strips at all; it renders every block so that its notes play on and release.
    fallbackMidi.clear();
    if (liveTarget < 0)
        fallbackMidi.addAll (liveMidi.getEvents());
    if (numStrips == 0)
        for (int t = 0; t < trackMidi.getNumTracks(); ++t)
            fallbackMidi.addAll (trackMidi.forTrack (t)->getEvents());

    // The fallback and the test tone join the mix ahead of the master stages, so they pass through
    // the master effects and volume as the tracks do.
    fallbackSynth.renderMidiToOutput (fallbackMidi.getEvents(), mixBuffer, 2, numSamples);
    fallbackSynth.addTestTone (mixBuffer, 2, numSamples);

    if (masterFxPrepared.load())
        masterFxProcessor.processEffectsOnly (mixBuffer);

    // The master bus waits for the first published song; settings from the live setters alone are
    // not applied before that.
    if (snapshot && masterBusPrepared.load())
    {
        const RealtimeSnapshot<MasterBusProcessor::Settings>::ReadScope master (masterSettings);
        if (master)
            masterBus.apply (mixBuffer, *master.get());
    }

    // The mix is stereo: a mono device gets both sides, further outputs stay silent.
    double sumOfSquares = 0.0;
    const auto heard = std::min (numOutputChannels, 2);
    for (int c = 0; c < heard; ++c)
    {
        auto* out = outputs[c];
        if (out == nullptr)
            continue;

        out += offset;
        if (numOutputChannels == 1)
        {
            // Halving each side keeps the sum in range: 0.8 on the left and 0.4 on the right give
            // 0.6, and two sides within full scale cannot clip.
            juce::FloatVectorOperations::copyWithMultiply (out, mixBuffer.getReadPointer (0), 0.5f, numSamples);
            juce::FloatVectorOperations::addWithMultiply (out, mixBuffer.getReadPointer (1), 0.5f, numSamples);
        }
        else
        {
            juce::FloatVectorOperations::copy (out, mixBuffer.getReadPointer (c), numSamples);
        }

        double channelSum = 0.0;
        for (int i = 0; i < numSamples; ++i)
            channelSum += (double) out[i] * out[i];
        // Adds the channel's mean square; the level is the root of the average over the heard
        // channels. A constant 0.5 on the left with a silent right gives 0.25 / 2 = 0.125, so
        // about 0.354.
        sumOfSquares += channelSum / numSamples;

        const auto range = juce::FloatVectorOperations::findMinAndMax (out, numSamples);
        // A sample of exactly 1.0 or -1.0 does not count as clipped. The flag is only ever raised
        // here, so a later quiet chunk does not hide the clip.
        if (range.getStart() < -1.0f || range.getEnd() > 1.0f)
            masterClipped.store (true);
    }
    masterLevel.store (heard > 0 && numSamples > 0 ? (float) std::sqrt (sumOfSquares / heard) : 0.0f);

    // Comes last because mixTrack also reads the transport while the chunk is rendered; moving it
    // earlier would put the clock ahead of startTick.
    clock->advanceSamples (numSamples, rate);
}
