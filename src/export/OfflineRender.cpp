#include "export/OfflineRender.h"

#include "audio/AudioClipCache.h"
#include "audio/MasterBusProcessor.h"
#include "audio/TrackProcessor.h"
#include "export/AudioExporterPluginHost.h"
#include "export/ExportMessages.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

namespace
{
    // ln(0.001): the repeats a delay needs to fall by 60 dB are ln(0.001) / ln(feedback).
    constexpr double kLnMinus60Db = -6.907755278982137;

    constexpr int kBlockSize = 512;

    bool hasAnyEffectSlot (const MusicProject& project)
    {
        return ! project.masterFxChain.empty()
               || std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& t) { return ! t.fxChain.empty(); });
    }

    /** One audio clip, decoded, on the render's time line (in output frames). */
    struct AudioRegion
    {
        std::shared_ptr<const CachedAudioFile> file;
        double ratio = 1.0;          // source rate over output rate
        double startSample = 0.0;
        double lengthSamples = 1.0;
    };

    /** Everything one track needs during the render; built before the first block. */
    struct TrackRenderState
    {
        const MusicTrack* track = nullptr;
        std::unique_ptr<TrackProcessor> processor;   // holds the instrument plug-in, if any
        std::vector<AudioRegion> audioRegions;
        std::vector<RenderEvent> events;
        size_t nextEvent = 0;
        bool instrumentFailureReported = false;
    };

    /** The render's length in frames, 64-bit so that no song can overflow it. */
    juce::int64 renderLength (const MusicProject& project, const AudioExporter::Settings& settings)
    {
        const auto endTick = std::clamp<juce::int64> (std::max<juce::int64> (4 * (juce::int64) project.ppq, project.getSongEndTick()),
                                                      0, TickMath::kMaxTick);
        const auto frames = std::ceil (tickToFrames (project, endTick, settings.sampleRate)
                                       + computeTailSeconds (project) * settings.sampleRate);
        auto length = std::max<juce::int64> (1, (juce::int64) frames);

        if (settings.maxSeconds > 0.0)
        {
            const auto cap = std::max<juce::int64> (1, std::llround (settings.sampleRate * settings.maxSeconds));
            length = std::min (length, cap);
        }
        return length;
    }

    /** Whether a stereo float buffer of that many frames may be allocated: it must fit an int
        and leave at least half of the machine's memory free. */
    bool fitsInMemory (juce::int64 frames)
    {
        const auto bytes = (double) frames * 2.0 * sizeof (float);
        const auto memory = (double) juce::SystemStats::getMemorySizeInMegabytes() * 1024.0 * 1024.0;
        return frames <= std::numeric_limits<int>::max() && (memory <= 0.0 || bytes <= memory / 2.0);
    }

    std::vector<int> selectTracks (const MusicProject& project, int trackIndex, bool honourMuteSolo)
    {
        std::vector<int> selected;
        const auto count = (int) project.tracks.size();
        if (trackIndex >= 0)
        {
            if (trackIndex < count)
                selected.push_back (trackIndex);
            return selected;
        }

        const bool anySolo = std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& t) { return t.solo; });
        for (int i = 0; i < count; ++i)
        {
            const auto& track = project.tracks[(size_t) i];
            if (! honourMuteSolo || (! track.muted && (! anySolo || track.solo)))
                selected.push_back (i);
        }
        return selected;
    }

    std::vector<AudioRegion> decodeAudioRegions (const MusicTrack& track, const MusicProject& project, double sampleRate)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        std::vector<AudioRegion> regions;
        for (const auto& clip : track.audioClips)
        {
            if (! juce::File::isAbsolutePath (clip.filePath) || ! juce::File (clip.filePath).existsAsFile())
                continue;

            const auto decoded = AudioClipCache::decodeFile (formats, juce::File (clip.filePath));
            if (decoded == nullptr || decoded->buffer.getNumSamples() < 1)
                continue;

            AudioRegion region;
            region.ratio = (decoded->sampleRate > 1000.0 ? decoded->sampleRate : sampleRate) / sampleRate;
            region.startSample = tickToFrames (project, clip.startTick, sampleRate);
            region.lengthSamples = std::max (1.0, tickToFrames (project, std::max (1, clip.lengthTick), sampleRate));
            region.file = decoded;
            regions.push_back (std::move (region));
        }
        return regions;
    }

    TrackRenderState prepareTrack (const MusicProject& project, int index, const AudioExporter::Settings& settings,
                                   juce::int64 totalSamples, PluginHost* host, juce::String& warnings)
    {
        const auto& track = project.tracks[(size_t) index];
        TrackRenderState state;
        state.track = &track;
        state.audioRegions = decodeAudioRegions (track, project, settings.sampleRate);
        state.events = buildTrackEvents (track, project, settings.sampleRate, (int) totalSamples);

        state.processor = std::make_unique<TrackProcessor>();
        auto& strip = *state.processor;
        strip.setMixSettings (track);
        ExportPlugins::loadEffectChain (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        strip.prepareToPlay (settings.sampleRate, kBlockSize);
        ExportPlugins::loadInstrument (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        strip.setBuiltInSynthProgramFor (track);
        return state;
    }

    void collectMidi (TrackRenderState& state, juce::MidiBuffer& midi, int blockStart, int numSamples)
    {
        midi.clear();
        const auto end = blockStart + numSamples;
        while (state.nextEvent < state.events.size() && state.events[state.nextEvent].sample < end)
        {
            const auto& event = state.events[state.nextEvent++];
            midi.addEvent (event.isNoteOn ? juce::MidiMessage::noteOn (event.channel, event.note, (juce::uint8) event.velocity)
                                          : juce::MidiMessage::noteOff (event.channel, event.note),
                           event.sample - blockStart);
        }
    }

    /** The track's sound for one block, through its strip, added into the output at blockStart. */
    void renderTrackBlock (TrackRenderState& state, juce::AudioBuffer<float>& output, int blockStart, int numSamples,
                           juce::AudioBuffer<float>& trackBlock, juce::AudioBuffer<float>& instrumentBlock,
                           juce::MidiBuffer& midi, juce::String& warnings)
    {
        collectMidi (state, midi, blockStart, numSamples);

        trackBlock.setSize (2, numSamples, false, false, true);
        trackBlock.clear();
        for (const auto& region : state.audioRegions)
            AudioClipMixer::mixClip (trackBlock, region.file->buffer, region.ratio, region.startSample, region.lengthSamples,
                                     blockStart, numSamples);

        // A plug-in that throws is dropped by the strip, which then plays this block (and the
        // rest of the song) on the built-in synthesiser from the same MIDI.
        instrumentBlock.setSize (2, numSamples, false, false, true);
        state.processor->renderInstrument (instrumentBlock, midi);
        if (state.processor->hasInstrumentFailed() && ! state.instrumentFailureReported)
        {
            state.instrumentFailureReported = true;
            const auto message = L10n::ExportMsg::instrumentPluginFailedForTrack (state.track->name);
            juce::Logger::writeToLog ("Export: " + message);
            appendExportLine (warnings, message);
            state.processor->takeInstrumentPlugin();
        }

        for (int c = 0; c < 2; ++c)
            trackBlock.addFrom (c, 0, instrumentBlock, c, 0, numSamples);
        state.processor->processEffectsOnly (trackBlock);

        for (int c = 0; c < 2; ++c)
            output.addFrom (c, blockStart, trackBlock, c, 0, numSamples);
    }
}

double tickToFrames (const MusicProject& project, juce::int64 tick, double sampleRate)
{
    const auto ticks = (double) std::clamp<juce::int64> (tick, 0, TickMath::kMaxTick);
    const auto ppq = (double) std::clamp (project.ppq, 24, 9600);
    const auto bpm = std::clamp ((double) project.tempoBpm, 20.0, 300.0);
    const auto rate = std::clamp (sampleRate, 8000.0, 384000.0);
    return ticks / ppq * 60.0 / bpm * rate;
}

double computeTailSeconds (const MusicProject& project)
{
    double tail = 2.0;
    for (const auto& track : project.tracks)
    {
        if (track.delay.enabled && track.delay.mix > 0.0f)
        {
            const auto feedback = std::clamp ((double) track.delay.feedback, 0.0, 0.95);
            const auto repeats = feedback > 0.01 ? std::min (kLnMinus60Db / std::log (feedback), 40.0) : 1.0;
            tail = std::max (tail, track.delay.timeMs / 1000.0 * repeats);
        }
        if (track.reverb.enabled && track.reverb.mix > 0.0f)
            tail = std::max (tail, 1.0 + 5.0 * std::clamp ((double) track.reverb.roomSize, 0.0, 1.0));
    }
    if (hasAnyEffectSlot (project))
        tail = std::max (tail, 4.0);
    return std::clamp (tail, 2.0, 30.0);
}

std::vector<RenderEvent> buildTrackEvents (const MusicTrack& track, const MusicProject& project,
                                           double sampleRate, int totalSamples)
{
    std::vector<RenderEvent> events;
    events.reserve (1024);

    // Plug-in instruments listen on channel 1; the built-in synthesiser plays every channel.
    const auto& kind = track.instrument.kind;
    const int channel = kind == "vst3" || kind == "vst" ? 1 : std::clamp (track.instrument.midiChannel, 1, 16);
    const auto frameAt = [&] (juce::int64 tick) { return (juce::int64) std::llround (tickToFrames (project, tick, sampleRate)); };

    for (const auto& clip : track.clips)
    {
        if (clip.clipMuted)
            continue;

        for (const auto& note : clip.notes)
        {
            const auto startTick = (juce::int64) clip.startTick + note.startTick;
            const auto endTick = startTick + std::max (1, note.durationTick);
            auto on = frameAt (startTick);
            auto off = frameAt (endTick);
            if (off < 0 || on >= totalSamples)
                continue;

            // A note shorter than a frame still lasts one: a note-off at its note-on's frame would
            // be sorted first and leave the note hanging to the end of the render.
            on = std::max<juce::int64> (on, 0);
            off = std::min<juce::int64> (std::max (off, on + 1), totalSamples - 1);
            if (off <= on)
                continue;
            const int pitch = std::clamp (note.pitch, 0, 127);
            events.push_back ({ (int) on, channel, pitch, std::clamp (note.velocity, 1, 127), true });
            events.push_back ({ (int) off, channel, pitch, 0, false });
        }
    }

    // A note that ends where the next one of its pitch starts is released first, so the new one sounds.
    std::sort (events.begin(), events.end(), [] (const RenderEvent& a, const RenderEvent& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        if (a.isNoteOn != b.isNoteOn)
            return ! a.isNoteOn;
        return a.note < b.note;
    });
    return events;
}

bool renderBuffer (const MusicProject& project, juce::AudioBuffer<float>& output, const AudioExporter::Settings& settings,
                   PluginHost* host, int trackIndex, bool honourMuteSolo, std::function<void (double)> progress,
                   double progressStart, double progressEnd, juce::String* warnings, juce::String* failure)
{
    jassert (warnings != nullptr);
    const auto fail = [failure] (const juce::String& reason)
    {
        if (failure != nullptr)
            *failure = reason;
        return false;
    };

    if (project.tracks.empty())
        return false;

    const auto selected = selectTracks (project, trackIndex, honourMuteSolo);
    if (selected.empty())
        return false;

    const auto length = renderLength (project, settings);
    if (! fitsInMemory (length))
        return fail (L10n::ExportMsg::songTooLongToRender());

    const auto totalSamples = (int) length;
    try
    {
        output.setSize (2, totalSamples, false, true);   // zeroed memory, untouched until a track adds into it
    }
    catch (const std::bad_alloc&)
    {
        return fail (L10n::ExportMsg::songTooLongToRender());
    }

    std::vector<TrackRenderState> states;
    for (const auto index : selected)
        states.push_back (prepareTrack (project, index, settings, totalSamples, host, *warnings));

    juce::AudioBuffer<float> trackBlock (2, kBlockSize), instrumentBlock (2, kBlockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);

    const auto report = [&] (double value)
    {
        if (progress)
            progress (std::clamp (value, 0.0, 1.0));
    };
    report (progressStart);

    for (int blockStart = 0; blockStart < totalSamples; blockStart += kBlockSize)
    {
        const auto numSamples = std::min (kBlockSize, totalSamples - blockStart);
        for (auto& state : states)
            renderTrackBlock (state, output, blockStart, numSamples, trackBlock, instrumentBlock, midi, *warnings);

        if (settings.isCancelled())
            return false;
        report (progressStart + (progressEnd - progressStart) * (blockStart + numSamples) / totalSamples);
    }

    if (trackIndex >= 0)
        return true;

    if (host != nullptr && ! ExportPlugins::applyMasterEffects (*host, project, output, settings, *warnings, kBlockSize))
        return false;

    MasterBusProcessor masterBus;
    masterBus.prepare (settings.sampleRate, kBlockSize, 2);
    masterBus.apply (output, project);
    return true;
}
