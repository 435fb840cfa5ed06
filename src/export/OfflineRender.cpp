#include "export/OfflineRender.h"

#include "audio/AudioClipCache.h"
#include "audio/MasterBusProcessor.h"
#include "audio/TrackNotes.h"
#include "audio/TrackProcessor.h"
#include "export/AudioExporterPluginHost.h"
#include "export/ExportMessages.h"
#include "export/RenderCrew.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"
#include "model/TickTime.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <new>

#if JUCE_LINUX
 #include <sys/mman.h>
#endif

namespace
{
    constexpr int kBlockSize = 512;
    // The render runs in segments: each track renders one segment at a time into a buffer of its
    // own (two of them, 256 KiB a track); the threads meet once a segment, about every 0.4 s of
    // audio. The mix of a segment is split into jobs of kMixBlockSize frames.
    constexpr int kSegmentSize = 32 * kBlockSize;
    constexpr int kMixBlockSize = 8 * kBlockSize;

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

    // The shortest and the longest decay rendered after the song.
    constexpr double kLeastTailSeconds = 2.0, kMostTailSeconds = 30.0;

    bool hasPluginToRun (const PluginChain& chain)
    {
        for (int i = 0; i < chain.getNumSlots(); ++i)
            if (chain.getSlot (i) != nullptr)
                return true;
        return false;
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

    /** What holds the render's plug-ins: with a host to make them, it is destroyed on the
        message thread (ExportPlugins). */
    struct RenderPlugins
    {
        explicit RenderPlugins (bool fromHost) : madeByHost (fromHost) {}

        std::vector<TrackRenderState> tracks;
        PluginChain masterChain;
        const bool madeByHost;

        struct DestroyOnMessageThread
        {
            void operator() (RenderPlugins* plugins) const
            {
                if (plugins->madeByHost)
                    ExportPlugins::destroyOnMessageThread ([plugins] { delete plugins; });
                else
                    delete plugins;
            }
        };
        using Owner = std::unique_ptr<RenderPlugins, DestroyOnMessageThread>;
    };

    /** The render's length in frames, 64-bit so that no song can overflow it. */
    juce::int64 renderLength (const MusicProject& project, const AudioExporter::Settings& settings)
    {
        const auto endTick = std::clamp<juce::int64> (std::max<juce::int64> (4 * (juce::int64) project.ppq, project.getSongEndTick()),
                                                      0, TickMath::kMaxTick);
        const auto frames = std::ceil (TickTime::of (project).framesAt ((double) endTick, settings.sampleRate)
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

    /** The render's decoded audio files: each file once, all of them within one budget of memory. */
    struct RenderAudioFiles
    {
        juce::AudioFormatManager formats;
        std::map<juce::String, std::shared_ptr<const CachedAudioFile>> decoded;
        juce::int64 budgetLeft = AudioFileCheck::kMaxDecodedBytes;

        RenderAudioFiles() { formats.registerBasicFormats(); }
    };

    std::vector<AudioRegion> decodeAudioRegions (const MusicTrack& track, const MusicProject& project, double sampleRate,
                                                 RenderAudioFiles& files, juce::String& warnings)
    {
        const auto time = TickTime::of (project);
        std::vector<AudioRegion> regions;
        for (const auto& clip : track.audioClips)
        {
            if (! juce::File::isAbsolutePath (clip.filePath) || ! juce::File (clip.filePath).existsAsFile())
                continue;

            auto& decoded = files.decoded[clip.filePath];
            if (decoded == nullptr)
            {
                auto outcome = AudioClipCache::Decoded::unreadable;
                auto fresh = AudioClipCache::decodeFile (files.formats, juce::File (clip.filePath), &outcome, files.budgetLeft);
                const auto fileName = juce::File (clip.filePath).getFileName();
                if (outcome == AudioClipCache::Decoded::outOfMemory)
                    appendExportLine (warnings, L10n::ExportMsg::audioFileWithoutMemory (track.name, fileName));
                else if (outcome == AudioClipCache::Decoded::overBudget)
                    appendExportLine (warnings, L10n::ExportMsg::audioFileOverBudget (track.name, fileName));
                if (fresh != nullptr)
                    files.budgetLeft -= AudioClipCache::bytesOf (*fresh);
                decoded = std::move (fresh);
            }
            if (decoded == nullptr || decoded->buffer.getNumSamples() < 1)
                continue;

            AudioRegion region;
            region.ratio = (decoded->sampleRate > 1000.0 ? decoded->sampleRate : sampleRate) / sampleRate;
            region.startSample = time.framesAt (clip.startTick, sampleRate);
            region.lengthSamples = std::max (1.0, time.framesAt (std::max (1, clip.lengthTick), sampleRate));
            region.file = decoded;
            regions.push_back (std::move (region));
        }
        return regions;
    }

    TrackRenderState prepareTrack (const MusicProject& project, int index, const AudioExporter::Settings& settings,
                                   int totalSamples, PluginHost* host, RenderAudioFiles& audioFiles, juce::String& warnings)
    {
        const auto& track = project.tracks[(size_t) index];
        TrackRenderState state;
        state.track = &track;
        state.audioRegions = decodeAudioRegions (track, project, settings.sampleRate, audioFiles, warnings);
        state.events = buildTrackEvents (track, project, settings.sampleRate, totalSamples);

        state.processor = std::make_unique<TrackProcessor>();
        auto& strip = *state.processor;
        strip.setMetering (false);
        strip.setMixSettings (track);
        strip.prepareToPlay (settings.sampleRate, kBlockSize);
        ExportPlugins::loadEffectChain (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        ExportPlugins::loadInstrument (host, track, strip, warnings, settings.sampleRate, kBlockSize);
        strip.setBuiltInSynthProgramFor (track);

        state.midi.ensureSize (4096);
        for (auto& segment : state.segments)
            segment.setSize (2, std::min (kSegmentSize, totalSamples));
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
            if (state.processor->getInstrument().hasFailed() && ! state.instrumentFailureReported)
            {
                state.instrumentFailureReported = true;
                appendExportLine (state.warnings, L10n::ExportMsg::instrumentPluginFailedForTrack (state.track->name));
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
                masterBus->apply (segment, MasterBusProcessor::Settings::of (project));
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

double computeTailSeconds (const MusicProject& project)
{
    auto tail = PluginChain::tailSecondsFor ((int) project.masterFxChain.size());
    for (const auto& track : project.tracks)
        tail = std::max (tail, TrackProcessor::tailSecondsFor (track));
    return std::clamp (tail, kLeastTailSeconds, kMostTailSeconds);
}

std::vector<RenderEvent> buildTrackEvents (const MusicTrack& track, const MusicProject& project,
                                           double sampleRate, int totalSamples)
{
    std::vector<RenderEvent> events;
    events.reserve (1024);

    const auto channel = TrackNotes::channelOf (track);
    const auto time = TickTime::of (project);
    TrackNotes::forEach (track, [&] (const TrackNotes::Note& note)
    {
        const auto frames = TrackNotes::framesOf (note, time, sampleRate);
        if (frames.off < 0 || frames.on >= totalSamples)
            return;

        // Unlike playback, the render has an end: a note held past it is cut at its last frame.
        const auto on = std::max<juce::int64> (frames.on, 0);
        const auto off = std::min<juce::int64> (frames.off, totalSamples - 1);
        if (off <= on)
            return;
        events.push_back ({ (int) on, channel, note.pitch, note.velocity, true });
        events.push_back ({ (int) off, channel, note.pitch, 0, false });
    });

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
    juce::String unreadWarnings;
    if (warnings == nullptr)
        warnings = &unreadWarnings;
    const auto fail = [failure] (const juce::String& reason)
    {
        if (failure != nullptr)
            *failure = reason;
        return false;
    };

    if (project.tracks.empty())
        return fail (L10n::ExportMsg::noContent());

    const auto selected = selectTracks (project, trackIndex, honourMuteSolo);
    if (selected.empty())
        return fail (L10n::ExportMsg::renderFailed());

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

    RenderPlugins::Owner plugins (new RenderPlugins (host != nullptr));
    auto& states = plugins->tracks;
    RenderAudioFiles audioFiles;
    for (const auto index : selected)
        states.push_back (prepareTrack (project, index, settings, totalSamples, host, audioFiles, *warnings));

    // A mix goes through the master chain; a single track does not.
    auto& masterChain = plugins->masterChain;
    if (trackIndex < 0)
    {
        masterChain.prepare (settings.sampleRate, kBlockSize);
        ExportPlugins::loadMasterEffects (host, project, masterChain, *warnings, settings.sampleRate, kBlockSize);
    }

    // Without master plug-ins the master bus follows the mix segment by segment; with them it
    // runs after them over the whole mix. Either way each sample goes through it once, in order.
    const bool masterBusPerSegment = trackIndex < 0 && ! hasPluginToRun (masterChain);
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
        return fail (L10n::ExportMsg::exportCancelled());
    if (trackIndex >= 0 || masterBusPerSegment)
        return true;

    if (! ExportPlugins::runMasterEffects (masterChain, output, settings, *warnings, kBlockSize))
        return fail (L10n::ExportMsg::renderFailed());

    masterBus.apply (output, MasterBusProcessor::Settings::of (project));
    return true;
}
