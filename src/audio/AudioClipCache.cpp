/*
 * Decodes the audio files a song's clips use on a worker thread, keeps them in memory within a
 * byte budget, and mixes them into track buffers. A refresh compares the song with what is held
 * and queues what is lacking; the worker decodes one file at a time and posts the result to the
 * message thread, where take stores or discards it. The queue and the worker's progress are
 * guarded by queueLock, the finished entries by lock. For playback, resolve pairs clips with their
 * entries, and mixTrack and mixClip add the samples.
 */
#include "audio/AudioClipCache.h"

#include "audio/AudioFileCheck.h"
#include "audio/CompressedLength.h"
#include "audio/TransportState.h"
#include "model/MusicProject.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <utility>

namespace
{
    // A stop request is noticed between blocks, so this sets how long an abandoned decode runs on:
    // 65536 frames, about 1.5 seconds of audio at 44100 Hz.
    constexpr int kDecodeBlockFrames = 1 << 16;
}

AudioClipCache::AudioClipCache()
    : alive (std::make_shared<std::atomic<bool>> (true))
{
    formatManager.registerBasicFormats();
    // Started last, since the worker uses formatManager as soon as a file is queued.
    worker = std::thread ([this] { decodeQueuedFiles(); });
}

AudioClipCache::~AudioClipCache()
{
    // Clearing the flag first ends a running decode at its next check and turns calls already
    // posted into no-ops. They hold their own reference to the flag, so they can read it after the
    // cache is gone.
    alive->store (false);
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        // Set under the lock so that the worker cannot test its wait condition just before the
        // change and then sleep through the notification.
        stopping = true;
    }
    queueChanged.notify_all();
    worker.join();
}

juce::int64 AudioClipCache::bytesOf (const CachedAudioFile& file)
{
    // Widened to 64 bits before multiplying. One second of stereo at 44100 Hz is 2 * 44100 * 4 =
    // 352800 bytes.
    return (juce::int64) file.buffer.getNumChannels() * file.buffer.getNumSamples() * (juce::int64) sizeof (float);
}

std::shared_ptr<CachedAudioFile> AudioClipCache::decodeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                             Decoded* outcome, juce::int64 budget,
                                                             const std::function<bool()>& shouldStop)
{
    auto result = Decoded::unreadable;
    // Failures leave through here, which reports the reason and returns null, so a null entry
    // comes with its outcome if the caller asked for one.
    const auto finish = [&] (Decoded how) -> std::shared_ptr<CachedAudioFile>
    {
        if (outcome != nullptr)
            *outcome = how;
        return nullptr;
    };
    const auto stopRequested = [&shouldStop] { return shouldStop && shouldStop(); };

    // A file whose header cannot be true is never read: a reader would hang on it or ask for more
    // memory than there is (AudioFileCheck::open says why, for the messages that name it).
    const auto opened = AudioFileCheck::open (formats, file);
    if (opened.reader == nullptr)
        return finish (result);

    // A compressed file holds what decodes: its header's length is a claim, and the reader would
    // play silence for every frame claimed past the real end.
    auto& reader = *opened.reader;
    // AudioBuffer counts samples in an int, so longer files are cut to that length and a negative
    // header length becomes 0.
    auto length = std::clamp<juce::int64> (reader.lengthInSamples, 0, std::numeric_limits<int>::max());
    if (CompressedLength::isClaimed (reader.getFormatName()))
    {
        length = CompressedLength::countFrames (file, reader.getFormatName(), length, shouldStop);
        // A negative count means either a failure or a stop; asking again for the stop tells them
        // apart, so that an abandoned file is not remembered as unreadable.
        if (length < 0)
            return finish (stopRequested() ? Decoded::stopped : Decoded::unreadable);
    }

    const auto channels = AudioFileCheck::keptChannels (reader);
    // Checked before allocating, with the size as 32-bit floats, which can far exceed the file's
    // size on disk. A file that exactly fills the budget is accepted.
    if (length * channels * (juce::int64) sizeof (float) > budget)
        return finish (Decoded::overBudget);

    // Only the channels a clip plays are decoded, straight into the entry. A failed allocation
    // leaves the file without an entry: its clips stay silent.
    try
    {
        auto entry = std::make_shared<CachedAudioFile>();
        entry->sampleRate = reader.sampleRate;
        entry->buffer.setSize (channels, (int) length);
        for (juce::int64 done = 0; done < length; done += kDecodeBlockFrames)
        {
            if (stopRequested())
                return finish (Decoded::stopped);
            const auto frames = (int) std::min<juce::int64> (kDecodeBlockFrames, length - done);
            reader.read (&entry->buffer, (int) done, frames, done, true, true);
        }
        if (outcome != nullptr)
            *outcome = Decoded::ok;
        return entry;
    }
    catch (const std::bad_alloc&)
    {
        return finish (Decoded::outOfMemory);
    }
}

// Call this on the message thread: wanted, refused and the failure sets are shared with take,
// which runs there, and no lock guards them.
void AudioClipCache::refresh (const MusicProject& project)
{
    std::map<juce::String, juce::Time> nowWanted;
    for (const auto& track : project.tracks)
        for (const auto& clip : track.audioClips)
            if (clip.filePath.isNotEmpty() && nowWanted.count (clip.filePath) == 0 && juce::File::isAbsolutePath (clip.filePath))
                if (const juce::File file (clip.filePath); file.existsAsFile())
                    nowWanted[clip.filePath] = file.getLastModificationTime();

    // Unchanged decoded files stay; the others leave (their memory goes once the audio thread lets go).
    std::map<juce::String, std::shared_ptr<const CachedAudioFile>> kept;
    {
        const juce::ScopedLock scoped (lock);
        for (auto& [path, entry] : files)
        {
            const auto found = nowWanted.find (path);
            if (found != nowWanted.end() && entry->modificationTime == found->second)
                kept[path] = entry;
            else
                usedBytes -= bytesOf (*entry);
        }
        std::swap (files, kept);
    }
    // After the swap this map holds the old references. Dropping them outside the lock keeps get
    // from waiting while large buffers are freed.
    kept.clear();

    {
        // The get calls below take lock while queueLock is held. Code that takes both has to keep
        // this order, or two threads can block each other.
        const std::lock_guard<std::mutex> guard (queueLock);
        const auto stillWanted = [&nowWanted] (const Wanted& file)
        {
            const auto found = nowWanted.find (file.path);
            return found != nowWanted.end() && found->second == file.modified;
        };

        // Files the song no longer plays are not decoded.
        const auto before = queue.size();
        queue.erase (std::remove_if (queue.begin(), queue.end(), [&] (const Wanted& file) { return ! stillWanted (file); }),
                     queue.end());
        // The counter covers a file from queueing until take runs. Files removed here never reach
        // take, so they are subtracted now; an abandoned decode still goes through take.
        outstandingDecodes -= (int) (before - queue.size());
        if (decoding.path.isNotEmpty() && ! stillWanted (decoding))
            abandonDecoding = true;

        for (const auto& [path, modified] : nowWanted)
        {
            const Wanted file { path, modified };
            if (get (path) != nullptr || isStillRefused (file))
                continue;
            const auto sameFile = [&file] (const Wanted& other) { return other.path == file.path && other.modified == file.modified; };
            // A file already being decoded, queued or posted is not queued twice. One whose decode
            // was told to stop is queued again, because that run may end without an entry.
            if ((sameFile (decoding) && ! abandonDecoding) || std::any_of (queue.begin(), queue.end(), sameFile)
                || std::any_of (decodedOnTheirWay.begin(), decodedOnTheirWay.end(), sameFile))
                continue;
            queue.push_back (file);
            ++outstandingDecodes;
        }
    }
    queueChanged.notify_all();

    // From here on take judges arriving results against the new list. Forgetting paths that left
    // the song means a file that returns is tried, and reported, afresh.
    wanted = std::move (nowWanted);
    for (auto* named : { &filesWithoutMemory, &filesOverBudget })
        for (auto it = named->begin(); it != named->end();)
            it = wanted.count (*it) > 0 ? std::next (it) : named->erase (it);
    for (auto it = refused.begin(); it != refused.end();)
        it = wanted.count (it->first) > 0 ? std::next (it) : refused.erase (it);
}

// A changed modification time always earns a new try. A file refused with 100 MB of room is
// retried only when more than 100 MB is free, since the same room would refuse it again. Files
// that ran out of memory are not kept in refused, so the next refresh tries them again.
bool AudioClipCache::isStillRefused (const Wanted& file) const
{
    const auto found = refused.find (file.path);
    if (found == refused.end() || found->second.modified != file.modified)
        return false;
    // A file over the budget may fit once the budget is raised or another file leaves.
    return found->second.outcome == Decoded::unreadable
        || (found->second.outcome == Decoded::overBudget && budgetBytes.load() - usedBytes.load() <= found->second.room);
}

void AudioClipCache::decodeQueuedFiles()
{
    for (;;)
    {
        Wanted file;
        {
            std::unique_lock<std::mutex> guard (queueLock);
            queueChanged.wait (guard, [this] { return stopping || ! queue.empty(); });
            if (stopping)
                return;
            file = queue.front();
            queue.pop_front();
            // Set under the same lock that took the file off the queue, so refresh always finds it
            // in the queue, in decoding or in decodedOnTheirWay, with no gap in which it would be
            // queued again.
            decoding = file;
            abandonDecoding = false;
        }

        auto outcome = Decoded::unreadable;
        // Measured once before decoding and passed on to take, so that a refusal is recorded with
        // the very room it was judged on.
        const auto room = budgetBytes.load() - usedBytes.load();
        auto entry = decodeFile (formatManager, juce::File (file.path), &outcome, room,
                                 [this] { return abandonDecoding.load() || ! alive->load(); });
        if (entry != nullptr)
        {
            entry->modificationTime = file.modified;
            // Counted before the entry reaches the map, so the next decode sees the smaller room.
            // If take discards the entry, it gives the bytes back.
            usedBytes += bytesOf (*entry);
        }
        {
            const std::lock_guard<std::mutex> guard (queueLock);
            decoding = {};
            decodedOnTheirWay.push_back (file);
        }

        // The posted call owns the entry until it runs; std::function needs a copyable capture.
        juce::MessageManager::callAsync ([this, flag = alive, file, entry, outcome, room]
        {
            if (flag->load())
                take (file, entry, outcome, room);
        });
    }
}

// Runs on the message thread for every finished decode, failed and stopped ones included. The song
// may have changed meanwhile, so a result counts only if its path is still wanted with the same
// modification time.
void AudioClipCache::take (const Wanted& file, std::shared_ptr<CachedAudioFile> entry, Decoded outcome, juce::int64 room)
{
    --outstandingDecodes;
    {
        const std::lock_guard<std::mutex> guard (queueLock);
        const auto posted = std::find_if (decodedOnTheirWay.begin(), decodedOnTheirWay.end(), [&file] (const Wanted& other)
                                          { return other.path == file.path && other.modified == file.modified; });
        if (posted != decodedOnTheirWay.end())
            decodedOnTheirWay.erase (posted);
    }
    const auto found = wanted.find (file.path);
    const bool current = found != wanted.end() && found->second == file.modified;
    if (entry != nullptr && current)
    {
        const juce::ScopedLock scoped (lock);
        auto& slot = files[file.path];
        // An earlier run for the same file may already have filled the slot; its bytes leave the
        // budget before it is replaced.
        if (slot != nullptr)
            usedBytes -= bytesOf (*slot);
        slot = std::move (entry);
    }
    else if (entry != nullptr)
    {
        usedBytes -= bytesOf (*entry);
    }
    if (current)
    {
        // Successful outcomes are passed on as well, since they clear the path from the failure
        // sets.
        noteFailure (file.path, outcome);
        if (outcome == Decoded::unreadable || outcome == Decoded::overBudget)
            refused[file.path] = { file.modified, outcome, room };
        else
            refused.erase (file.path);
    }
    // Called whatever the outcome, after the counter and the map are up to date, so a listener can
    // read both.
    if (onFilesDecoded)
        onFilesDecoded();
}

void AudioClipCache::noteFailure (const juce::String& path, Decoded outcome)
{
    // The set remembers which paths are failing now, and the list holds only those not yet handed
    // out. A file failing on every refresh is therefore reported once, until it succeeds or leaves
    // the song.
    const auto note = [&path] (std::set<juce::String>& named, juce::StringArray& newly, bool failing)
    {
        if (! failing)
            named.erase (path);
        else if (named.insert (path).second)
            newly.addIfNotAlreadyThere (path);
    };
    note (filesWithoutMemory, newlyWithoutMemory, outcome == Decoded::outOfMemory);
    note (filesOverBudget, newlyOverBudget, outcome == Decoded::overBudget);
}

juce::StringArray AudioClipCache::takeFilesWithoutMemory()
{
    // Handing the list over empties it, while filesWithoutMemory keeps the paths so they are not
    // announced again.
    return std::exchange (newlyWithoutMemory, {});
}

juce::StringArray AudioClipCache::takeFilesOverBudget()
{
    return std::exchange (newlyOverBudget, {});
}

std::shared_ptr<const CachedAudioFile> AudioClipCache::get (const juce::String& path) const
{
    // The returned pointer is copied under the lock and keeps the samples alive even if refresh
    // drops the entry right afterwards.
    const juce::ScopedLock scoped (lock);
    const auto found = files.find (path);
    return found != files.end() ? found->second : nullptr;
}

void AudioClipCache::backfillSourceInfo (MusicProject& project) const
{
    // Read through the const list, written only where a value is filled in: a track reached for
    // writing is one the next edit's end compares (SongTracks).
    const auto& tracks = std::as_const (project.tracks);
    for (size_t t = 0; t < tracks.size(); ++t)
    {
        for (size_t c = 0; c < tracks[t].audioClips.size(); ++c)
        {
            const auto& clip = tracks[t].audioClips[c];
            const auto entry = get (clip.filePath);
            if (entry == nullptr || entry->buffer.getNumSamples() < 1)
                continue;

            // A rate of 1000 or less counts as not known. A stored length is replaced when absent
            // or longer than the decoded audio: 50000 becomes 48000 if 48000 frames were decoded,
            // while 40000 stays.
            const bool fillRate = clip.sourceSampleRate <= 1000.0 && entry->sampleRate > 1000.0;
            const bool fillLength = clip.sourceLengthSamples < 1 || clip.sourceLengthSamples > entry->buffer.getNumSamples();
            if (! fillRate && ! fillLength)
                continue;
            auto& written = project.tracks[t].audioClips[c];
            if (fillRate)
                written.sourceSampleRate = entry->sampleRate;
            if (fillLength)
                written.sourceLengthSamples = entry->buffer.getNumSamples();
        }
    }
}

//==============================================================================
namespace AudioClipMixer
{
    std::vector<std::vector<ClipSource>> resolve (const std::vector<SharedSongState::TrackRecord>& tracks, const AudioClipCache& cache)
    {
        // One list per track, in track order, even where it is empty, so the same index serves
        // both. Clips whose file is not decoded are left out and stay silent until resolved again.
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
            // The clip's own rate wins, then the file's, then the output rate, which gives a ratio
            // of 1 and plays frame for frame.
            const auto sourceRate = clip.sourceSampleRate > 1000.0 ? clip.sourceSampleRate
                                  : clip.file->sampleRate > 1000.0 ? clip.file->sampleRate : sampleRate;
            // The clip length is held to at least one tick and one frame, so a clip with no length
            // still covers a frame.
            mixClip (buffer, clip.file->buffer, sourceRate / sampleRate, time.framesAt (clip.startTick, sampleRate),
                     std::max (time.framesAt (std::max (clip.lengthTick, 1), sampleRate), 1.0), blockStart, numSamples);
        }
    }

    // Positions and lengths are in output frames and may be fractional; ratio is source frames per
    // output frame, so 44100 Hz audio at 48000 Hz output advances 0.91875 per frame. Samples are
    // added to what the buffer already holds.
    void mixClip (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, double ratio,
                  double clipStart, double clipLength, double blockStart, int numSamples)
    {
        const auto clipEnd = clipStart + clipLength;
        const auto blockEnd = blockStart + numSamples;
        const auto length = source.getNumSamples();
        if (blockStart >= clipEnd || clipStart >= blockEnd || length < 1 || source.getNumChannels() < 1)
            return;

        numSamples = std::min (numSamples, buffer.getNumSamples());
        // Rounded outwards, with the position test below trimming the excess. A clip starting at
        // 100.5 in a block at 0 gives first = 100; frame 100 lies at a negative position and is
        // skipped, so 101 is the first heard.
        const auto first = (int) std::clamp (std::floor (clipStart - blockStart), 0.0, (double) numSamples);
        const auto last = (int) std::clamp (std::ceil (clipEnd - blockStart), 0.0, (double) numSamples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
        {
            // Output channels beyond the source's last repeat that last one, so a mono file sounds
            // in both sides of a stereo buffer.
            const auto* in = source.getReadPointer (std::min (c, source.getNumChannels() - 1));
            auto* out = buffer.getWritePointer (c);

            for (int i = first; i < last; ++i)
            {
                const auto position = (i + blockStart - clipStart) * ratio;
                // A clip longer than its audio is silent after the last source sample; it does not
                // loop.
                if (position < 0.0 || position >= length)
                    continue;

                const auto i0 = std::clamp ((int) position, 0, length - 1);
                // Linear interpolation: position 2.25 gives three quarters of sample 2 and one
                // quarter of sample 3. At the last sample both indices are the same, so its value
                // is held and nothing is read past the end.
                const auto i1 = std::min (i0 + 1, length - 1);
                const auto t = (float) (position - i0);
                out[i] += in[i0] + (in[i1] - in[i0]) * t;
            }
        }
    }
}
