#include "audio/AudioClipCache.h"

#include "audio/AudioFileCheck.h"
#include "audio/TransportState.h"
#include "model/MusicProject.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <utility>

AudioClipCache::AudioClipCache()
{
    formatManager.registerBasicFormats();
}

std::shared_ptr<CachedAudioFile> AudioClipCache::decodeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                             bool* outOfMemory)
{
    if (outOfMemory != nullptr)
        *outOfMemory = false;
    // A file whose header cannot be true is never read: a reader would hang on it or ask for more
    // memory than there is (AudioFileCheck::open says why, for the messages that name it).
    const auto opened = AudioFileCheck::open (formats, file);
    if (opened.reader == nullptr)
        return nullptr;

    // Only the channels a clip plays are decoded, straight into the entry. A failed allocation
    // leaves the file without an entry: its clips stay silent.
    auto& reader = *opened.reader;
    try
    {
        auto entry = std::make_shared<CachedAudioFile>();
        entry->sampleRate = reader.sampleRate;
        const auto length = (int) std::clamp<juce::int64> (reader.lengthInSamples, 0, std::numeric_limits<int>::max());
        entry->buffer.setSize (AudioFileCheck::keptChannels (reader), length);
        if (length > 0)
            reader.read (&entry->buffer, 0, length, 0, true, true);
        return entry;
    }
    catch (const std::bad_alloc&)
    {
        if (outOfMemory != nullptr)
            *outOfMemory = true;
        return nullptr;
    }
}

void AudioClipCache::refresh (const MusicProject& project)
{
    std::map<juce::String, std::shared_ptr<const CachedAudioFile>> fresh;
    std::set<juce::String> stillWithoutMemory;

    for (const auto& track : project.tracks)
    {
        for (const auto& clip : track.audioClips)
        {
            if (clip.filePath.isEmpty() || fresh.count (clip.filePath) > 0 || ! juce::File::isAbsolutePath (clip.filePath))
                continue;

            const juce::File file (clip.filePath);
            if (! file.existsAsFile())
                continue;

            const auto modified = file.getLastModificationTime();
            auto entry = get (clip.filePath);
            if (entry == nullptr || entry->modificationTime != modified)
            {
                bool outOfMemory = false;
                auto decoded = decodeFile (formatManager, file, &outOfMemory);
                if (decoded != nullptr)
                    decoded->modificationTime = modified;
                if (outOfMemory)
                {
                    stillWithoutMemory.insert (clip.filePath);
                    if (filesWithoutMemory.count (clip.filePath) == 0)
                        newlyWithoutMemory.addIfNotAlreadyThere (clip.filePath);
                }
                entry = std::move (decoded);
            }

            if (entry != nullptr)
                fresh[clip.filePath] = std::move (entry);
        }
    }

    {
        const juce::ScopedLock scoped (lock);
        std::swap (files, fresh);
    }
    filesWithoutMemory = std::move (stillWithoutMemory);
    // Files no longer used are released here, on this thread.
}

juce::StringArray AudioClipCache::takeFilesWithoutMemory()
{
    return std::exchange (newlyWithoutMemory, {});
}

std::shared_ptr<const CachedAudioFile> AudioClipCache::get (const juce::String& path) const
{
    const juce::ScopedLock scoped (lock);
    const auto found = files.find (path);
    return found != files.end() ? found->second : nullptr;
}

void AudioClipCache::backfillSourceInfo (MusicProject& project) const
{
    for (auto& track : project.tracks)
    {
        for (auto& clip : track.audioClips)
        {
            if (clip.sourceSampleRate > 1000.0 && clip.sourceLengthSamples >= 1)
                continue;

            const auto entry = get (clip.filePath);
            if (entry == nullptr || entry->buffer.getNumSamples() < 1)
                continue;

            if (clip.sourceSampleRate <= 1000.0 && entry->sampleRate > 1000.0)
                clip.sourceSampleRate = entry->sampleRate;
            if (clip.sourceLengthSamples < 1)
                clip.sourceLengthSamples = entry->buffer.getNumSamples();
        }
    }
}

//==============================================================================
namespace AudioClipMixer
{
    std::vector<std::vector<ClipSource>> resolve (const std::vector<SharedSongState::TrackRecord>& tracks, const AudioClipCache& cache)
    {
        std::vector<std::vector<ClipSource>> result (tracks.size());
        for (size_t t = 0; t < tracks.size(); ++t)
        {
            for (const auto& clip : tracks[t]->audioClips)
            {
                auto entry = clip.filePath.isNotEmpty() ? cache.get (clip.filePath) : nullptr;
                if (entry != nullptr && entry->buffer.getNumSamples() > 0)
                    result[t].push_back ({ clip.startTick, clip.lengthTick, clip.sourceSampleRate, std::move (entry) });
            }
        }
        return result;
    }

    void mixTrack (juce::AudioBuffer<float>& buffer, const std::vector<ClipSource>& clips,
                   const TransportState& transport, int startTick, int numSamples, double sampleRate)
    {
        if (clips.empty() || numSamples <= 0 || sampleRate <= 1000.0
             || ! transport.isPlaying() || transport.isPlayheadHeld())
            return;

        // The block starts on the frame of the playhead's exact position, as the sequencer counts
        // it: clips and notes stay on the frames the export gives them.
        const auto time = transport.getTickTime();
        const auto blockStart = (double) time.frameAt (startTick + transport.getStartFraction(), sampleRate);

        for (const auto& clip : clips)
        {
            const auto sourceRate = clip.sourceSampleRate > 1000.0 ? clip.sourceSampleRate
                                  : clip.file->sampleRate > 1000.0 ? clip.file->sampleRate : sampleRate;
            mixClip (buffer, clip.file->buffer, sourceRate / sampleRate, time.framesAt (clip.startTick, sampleRate),
                     std::max (time.framesAt (std::max (clip.lengthTick, 1), sampleRate), 1.0), blockStart, numSamples);
        }
    }

    void mixClip (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, double ratio,
                  double clipStart, double clipLength, double blockStart, int numSamples)
    {
        const auto clipEnd = clipStart + clipLength;
        const auto blockEnd = blockStart + numSamples;
        const auto length = source.getNumSamples();
        if (blockStart >= clipEnd || clipStart >= blockEnd || length < 1 || source.getNumChannels() < 1)
            return;

        numSamples = std::min (numSamples, buffer.getNumSamples());
        const auto first = (int) std::clamp (std::floor (clipStart - blockStart), 0.0, (double) numSamples);
        const auto last = (int) std::clamp (std::ceil (clipEnd - blockStart), 0.0, (double) numSamples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            const auto* in = source.getReadPointer (std::min (c, source.getNumChannels() - 1));
            auto* out = buffer.getWritePointer (c);

            for (int i = first; i < last; ++i)
            {
                const auto position = (i + blockStart - clipStart) * ratio;
                if (position < 0.0 || position >= length)
                    continue;

                const auto i0 = std::clamp ((int) position, 0, length - 1);
                const auto i1 = std::min (i0 + 1, length - 1);
                const auto t = (float) (position - i0);
                out[i] += in[i0] + (in[i1] - in[i0]) * t;
            }
        }
    }
}
