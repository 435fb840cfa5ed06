#include "export/OfflineRender.h"

#include "audio/AudioClipCache.h"
#include "audio/MasterBusProcessor.h"
#include "audio/TrackProcessor.h"
#include "export/AudioExporterPluginHost.h"
#include "export/ExportMessages.h"
#include "export/RenderCrew.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace
{
    // ln(0.001): the repeats a delay needs to fall by 60 dB are ln(0.001) / ln(feedback).
    constexpr double kLnMinus60Db = -6.907755278982137;

    constexpr int kBlockSize = 512;
    // The render runs in segments: each track renders one segment at a time into a buffer of its
    // own (two of them, 256 KiB a track); the threads meet once a segment, about every 0.4 s of
    // audio. The mix of a segment is split into jobs of kMixBlockSize frames.
    constexpr int kSegmentSize = 32 * kBlockSize;
    constexpr int kMixBlockSize = 8 * kBlockSize;

    bool hasAnyEffectSlot (const MusicProject& project)
    {
        return ! project.masterFxChain.empty()
               || std::any_of (project.tracks.begin(), project.tracks.end(), [] (const MusicTrack& t) { return ! t.fxChain.empty(); });
    }

    /** Asks the kernel to back the render buffer with large pages: a long song otherwise costs a
        page fault for every 4 KiB on their first write. Only a hint, ignored where unsupported. */
    void adviseLargePages (juce::AudioBuffer<float>& buffer)
    {
       #if JUCE_LINUX
        constexpr std::uintptr_t largePage = std::uintptr_t { 2 } << 20;
        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto begin = reinterpret_cast<std::uintptr_t> (buffer.getWritePointer (c));
            const auto end = begin + (std::uintptr_t) buffer.getNumSamples() * sizeof (float);
            const auto first = (begin + largePage - 1) & ~(largePage - 1);
            if (end > first)
                madvise (reinterpret_cast<void*> (first), end - first, MADV_HUGEPAGE);
        }
       #else
        juce::ignoreUnused (buffer);
       #endif
    }

    bool hasMasterEffectsToRun (const MusicProject& project, const PluginHost* host)
    {
        return host != nullptr
               && std::any_of (project.masterFxChain.begin(), project.masterFxChain.end(), [] (const auto& slot) { return ! slot.bypass; });
    }

    /** One audio clip, decoded, on the render's time line (in output frames). */
    struct AudioRegion
    {
        std::shared_ptr<const CachedAudioFile> file;
        double ratio = 1.0;          // source rate over output rate
        double startSample = 0.0;
        double lengthSamples = 1.0;
    };

    /** Everything one track needs during the render, built before the first block; only the
        thread rendering the track's segment touches it meanwhile. */
    struct TrackRenderState
    {
        const MusicTrack* track = nullptr;
        std::unique_ptr<TrackProcessor> processor;   // holds the instrument plug-in, if any
        std::vector<AudioRegion> audioRegions;
        std::vector<RenderEvent> events;
        size_t nextEvent = 0;
        juce::MidiBuffer midi;
        std::array<juce::AudioBuffer<float>, 2> segments;   // even and odd segments: one is mixed while the other renders
        juce::String warnings;                               // logged and reported in track order after the render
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
        strip.setMetering (false);
        strip.setMixSettings (track);
        ExportPlugins::loadEffectChain (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        strip.prepareToPlay (settings.sampleRate, kBlockSize);
        ExportPlugins::loadInstrument (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        strip.setBuiltInSynthProgramFor (track);

        state.midi.ensureSize (4096);
        for (auto& segment : state.segments)
            segment.setSize (2, (int) std::min<juce::int64> (kSegmentSize, totalSamples));
        return state;
    }

    void collectMidi (TrackRenderState& state, int blockStart, int numSamples)
    {
        state.midi.clear();
        const auto end = blockStart + numSamples;
        while (state.nextEvent < state.events.size() && state.events[state.nextEvent].sample < end)
        {
            const auto& event = state.events[state.nextEvent++];
            state.midi.addEvent (event.isNoteOn ? juce::MidiMessage::noteOn (event.channel, event.note, (juce::uint8) event.velocity)
                                                : juce::MidiMessage::noteOff (event.channel, event.note),
                                 event.sample - blockStart);
        }
    }

    /** The track's sound through its strip, block by block, for the length frames from
        segmentStart, into the start of the segment buffer. */
    void renderTrackSegment (TrackRenderState& state, juce::AudioBuffer<float>& segment, int segmentStart, int length)
    {
        for (int offset = 0; offset < length; offset += kBlockSize)
        {
            const auto numSamples = std::min (kBlockSize, length - offset);
            const auto blockStart = segmentStart + offset;
            juce::AudioBuffer<float> block (segment.getArrayOfWritePointers(), 2, offset, numSamples);
            collectMidi (state, blockStart, numSamples);

            // A plug-in that throws is dropped by the strip, which then plays this block (and the
            // rest of the song) on the built-in synthesiser from the same MIDI.
            state.processor->renderInstrument (block, state.midi);
            if (state.processor->hasInstrumentFailed() && ! state.instrumentFailureReported)
            {
                state.instrumentFailureReported = true;
                appendExportLine (state.warnings, L10n::ExportMsg::instrumentPluginFailedForTrack (state.track->name));
                state.processor->takeInstrumentPlugin();
            }

            for (const auto& region : state.audioRegions)
                AudioClipMixer::mixClip (block, region.file->buffer, region.ratio, region.startSample, region.lengthSamples,
                                         blockStart, numSamples);
            state.processor->processEffectsOnly (block);
        }
    }

    /** One job of a batch: the master bus over a segment, a part of its mix from offset item
        (frames into the segment), or one track's render (item: the track). */
    struct RenderJob
    {
        enum Stage { master, mix, render };
        Stage stage;
        int segment;
        int item;
    };

    /** Sums the tracks' buffers of one parity (segment % 2) from offset for length frames into
        the two output channels at segmentStart + offset, block by block, in track order. */
    void mixTracks (const std::vector<TrackRenderState>& states, int parity, int offset, int length,
                    float* const* output, int segmentStart)
    {
        for (int done = 0; done < length; done += kBlockSize)
        {
            const auto from = offset + done, numSamples = std::min (kBlockSize, length - done);
            for (int c = 0; c < 2; ++c)
            {
                auto* out = output[c] + segmentStart + from;
                juce::FloatVectorOperations::copy (out, states.front().segments[(size_t) parity].getReadPointer (c, from), numSamples);
                for (size_t t = 1; t < states.size(); ++t)
                    juce::FloatVectorOperations::add (out, states[t].segments[(size_t) parity].getReadPointer (c, from), numSamples);
            }
        }
    }

    /** Renders the tracks and sums them in order into the output, with the master bus (when
        given) after the sum, on the settings' threads. Calls framesDone with the frames finished
        after each block; false when cancelled.

        Batch b renders every track's segment b into its own buffer, sums segment b - 1 of the
        tracks into the output and runs the master bus over segment b - 2: no two jobs of a batch
        touch the same memory, and the mix is the same sum whatever the number of threads. */
    bool renderMix (std::vector<TrackRenderState>& states, juce::AudioBuffer<float>& output, MasterBusProcessor* masterBus,
                    const MusicProject& project, const AudioExporter::Settings& settings, const std::function<void (int)>& framesDone)
    {
        const auto totalSamples = output.getNumSamples();
        const auto trackCount = (int) states.size();
        const auto segmentCount = (totalSamples + kSegmentSize - 1) / kSegmentSize;
        const auto lengthOf = [&] (int segment) { return std::min (kSegmentSize, totalSamples - segment * kSegmentSize); };
        std::vector<RenderJob> jobs;

        // Taken once here: asking the buffer for write pointers also marks it as not clear, a
        // write the jobs on other threads would race on.
        auto* const* outputChannels = output.getArrayOfWritePointers();

        const auto runJob = [&] (int index)
        {
            // As in the live engine's callback: tails that fade into denormal numbers cost no time.
            const juce::ScopedNoDenormals noDenormals;
            const auto job = jobs[(size_t) index];
            const auto start = job.segment * kSegmentSize;
            const auto frames = lengthOf (job.segment);
            if (job.stage == RenderJob::master)
            {
                juce::AudioBuffer<float> segment (outputChannels, 2, start, frames);
                masterBus->apply (segment, project);
            }
            else if (job.stage == RenderJob::mix)
            {
                mixTracks (states, job.segment % 2, job.item, std::min (kMixBlockSize, frames - job.item), outputChannels, start);
            }
            else
            {
                auto& state = states[(size_t) job.item];
                renderTrackSegment (state, state.segments[(size_t) (job.segment % 2)], start, frames);
            }
        };

        const auto helpers = settings.renderThreads > 0 ? settings.renderThreads - 1 : RenderCrew::helpersFor (trackCount);
        RenderCrew crew (std::min (helpers, trackCount - 1), runJob);

        for (int batch = 0; batch < segmentCount + 2; ++batch)
        {
            jobs.clear();
            if (masterBus != nullptr && batch >= 2)
                jobs.push_back ({ RenderJob::master, batch - 2, 0 });
            if (batch >= 1 && batch - 1 < segmentCount)
                for (int offset = 0; offset < lengthOf (batch - 1); offset += kMixBlockSize)
                    jobs.push_back ({ RenderJob::mix, batch - 1, offset });
            if (batch < segmentCount)
                for (int t = 0; t < trackCount; ++t)
                    jobs.push_back ({ RenderJob::render, batch, t });
            crew.run ((int) jobs.size());

            if (batch < 2)
                continue;
            const auto segmentStart = (batch - 2) * kSegmentSize, segmentLength = lengthOf (batch - 2);
            for (int offset = 0; offset < segmentLength; offset += kBlockSize)
            {
                if (settings.isCancelled())
                    return false;
                framesDone (segmentStart + std::min (offset + kBlockSize, segmentLength));
            }
        }
        return true;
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
        output.setSize (2, totalSamples, false, true);   // zeroed memory, untouched until the mix writes it
        adviseLargePages (output);
    }
    catch (const std::bad_alloc&)
    {
        return fail (L10n::ExportMsg::songTooLongToRender());
    }

    std::vector<TrackRenderState> states;
    for (const auto index : selected)
        states.push_back (prepareTrack (project, index, settings, totalSamples, host, *warnings));

    // Without master plug-ins the master bus follows the mix segment by segment; with them it
    // runs after them over the whole mix. Either way each sample goes through it once, in order.
    const bool masterBusPerSegment = trackIndex < 0 && ! hasMasterEffectsToRun (project, host);
    MasterBusProcessor masterBus;
    masterBus.prepare (settings.sampleRate, kBlockSize, 2);

    if (progress)
        progress (std::clamp (progressStart, 0.0, 1.0));
    const auto rendered = renderMix (states, output, masterBusPerSegment ? &masterBus : nullptr, project, settings, [&] (int frames)
    {
        if (progress)
            progress (std::clamp (progressStart + (progressEnd - progressStart) * frames / totalSamples, 0.0, 1.0));
    });

    for (auto& state : states)
        for (const auto& line : juce::StringArray::fromLines (state.warnings))
        {
            juce::Logger::writeToLog ("Export: " + line);
            appendExportLine (*warnings, line);
        }

    if (! rendered)
        return false;
    if (trackIndex >= 0 || masterBusPerSegment)
        return true;

    if (! ExportPlugins::applyMasterEffects (*host, project, output, settings, *warnings, kBlockSize))
        return false;

    masterBus.apply (output, project);
    return true;
}
