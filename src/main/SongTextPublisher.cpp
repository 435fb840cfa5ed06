#include "main/SongTextPublisher.h"

#include "model/BackupManager.h"
#include "model/SongJsonWriter.h"
#include "model/SongTextParts.h"
#include "model/TrackEquality.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <unordered_map>

/** The text of each track record of the song serialised last, kept for the next song that holds
    the record. Worker thread only. */
class SongTextPublisher::TrackTexts
{
public:
    std::vector<SongTextParts::Part> of (const std::vector<SharedSongState::TrackRecord>& tracks)
    {
        std::unordered_map<const MusicTrack*, Entry> kept;
        std::vector<SongTextParts::Part> parts;
        parts.reserve (tracks.size());
        for (const auto& track : tracks)
        {
            auto found = texts.find (track.get());
            auto entry = found != texts.end() ? found->second : Entry { track, SongTextParts::ofTrack (*track) };
            parts.push_back (entry.text);
            kept.emplace (track.get(), std::move (entry));
        }
        texts = std::move (kept);
        return parts;
    }

private:
    struct Entry
    {
        SharedSongState::TrackRecord track;   // keeps the address the entry is found by
        SongTextParts::Part text;
    };
    std::unordered_map<const MusicTrack*, Entry> texts;
};

/** The song marked saved, until its hash reaches the message thread. */
struct SongTextPublisher::SavedMark
{
    std::shared_ptr<const SharedSongState> song;
    std::uint64_t generation = 0;
    std::optional<juce::int64> hash;   // worker only: made once, by whichever job comes first
};

namespace
{
    /** The song's text around its tracks, whatever tab it shows: two songs with the same track
        records and the same frame have the same text. */
    std::string frameOf (MusicProjectSongFields fields, size_t trackCount)
    {
        fields.activeTabIndex = 0;
        std::string before, after;
        SongJsonWriter::writeFrame (fields, trackCount, before, after);
        return before + after;
    }
}

SongTextPublisher::SongTextPublisher (CrashSaveCopy& copyToFill, HashReceiver receiver)
    : crashCopy (copyToFill),
      onHash (std::move (receiver)),
      alive (std::make_shared<bool> (true)),
      trackTexts (std::make_shared<TrackTexts>())
{
}

SongTextPublisher::~SongTextPublisher()
{
    *alive = false;
    crashCopy.settle (requested);
}

void SongTextPublisher::publish (const MusicProject& song, const std::vector<SharedSongState::TrackRecord>& recordsOfTheSong)
{
    const auto& candidates = ! recordsOfTheSong.empty() || lastSong == nullptr ? recordsOfTheSong : lastSong->tracks;
    // The song's list of tracks notes which tracks were written since its notes were last cleared:
    // when they were cleared before the last song was taken, the tracks not written since are
    // that song's records, without comparing a large song note by note on the window's thread.
    const auto writeEpoch = song.tracks.getWriteEpoch();
    const bool notesSinceLastSong = lastSong != nullptr && writeEpoch != 0 && writeEpoch == lastWriteEpoch;
    auto shared = std::make_shared<SharedSongState> (notesSinceLastSong ? SharedSongState::ofWrittenSince (song, *lastSong, candidates, true)
                                                                        : SharedSongState::of (song, candidates, true));
    auto frame = frameOf (shared->fields, shared->tracks.size());
    lastWriteEpoch = writeEpoch;
    // Nothing changed: the song the worker has, or is about to have, is this one.
    if (lastSong != nullptr && frame == lastFrame && shared->tracks == lastSong->tracks)
    {
        if (song.activeTabIndex != lastShownTab)
            publishShownTab (song);
        return;
    }
    lastSong = std::move (shared);
    lastFrame = std::move (frame);

    // The first song is serialised at once: a crash early in start-up still leaves it behind.
    if (requested == 0)
    {
        const auto text = song.toJson();
        auto copy = CrashSaveCopy::prepare (text);
        copy->generation = ++requested;
        lastShownTab = song.activeTabIndex;
        crashCopy.publish (std::move (copy));
        Result result;
        result.generation = requested;
        result.made = true;
        result.hash = BackupManager::hashOfSongText (text);
        deliver (result);
        return;
    }
    serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::publishShownTab (const MusicProject& song)
{
    if (lastSong == nullptr)
        publish (song);
    else
        serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::markLastAsSaved()
{
    if (lastSong == nullptr)
        return;
    std::shared_ptr<SavedMark> mark;
    if (delivered != requested)
    {
        mark = std::make_shared<SavedMark>();
        mark->song = lastSong;
        mark->generation = requested;
    }
    savedSong = lastSong;
    savedFrame = lastFrame;
    savedGeneration = requested;
    pendingMark = std::move (mark);
    if (pendingMark == nullptr && deliveredHash.has_value())
        onHash (*deliveredHash, true);
}

bool SongTextPublisher::sameText (const Handed& a, const Handed& b)
{
    if (a.song == nullptr || b.song == nullptr)
        return a.song == b.song;
    if (a.song == b.song)
        return true;
    const auto& tracks = a.song->tracks;
    const auto& others = b.song->tracks;
    return a.frame == b.frame && tracks.size() == others.size()
        && std::equal (tracks.begin(), tracks.end(), others.begin(),
                       [] (const auto& x, const auto& y) { return x == y || TrackEquality::same (*x, *y); });
}

void SongTextPublisher::waitUntilDelivered()
{
    worker.waitUntilIdle();
    deliverFinished();
}

void SongTextPublisher::serialise (std::shared_ptr<const SharedSongState> song, int shownTab)
{
    const auto generation = ++requested;
    lastShownTab = shownTab;
    crashCopy.promise (generation);
    worker.post ([this, song, shownTab, generation, mark = pendingMark, texts = trackTexts, flag = alive]
    {
        crashCopy.makesCopiesOnThisThread();
        Result result;
        result.generation = generation;
        try
        {
            // A saved song whose turn a newer one took is still hashed, from the texts of its tracks.
            if (mark != nullptr && mark->song != song && ! mark->hash.has_value())
                mark->hash = SongTextParts::assemble (mark->song->fields, texts->of (mark->song->tracks)).hash;

            auto fields = song->fields;
            fields.activeTabIndex = shownTab;
            auto text = SongTextParts::assemble (fields, texts->of (song->tracks));
            auto copy = std::make_unique<CrashSaveCopy::Copy>();
            copy->parts = std::move (text.parts);
            copy->generation = generation;
            result.hash = text.hash;
            crashCopy.publish (std::move (copy));
            result.made = true;
            if (mark != nullptr && mark->song == song && ! mark->hash.has_value())
                mark->hash = text.hash;
        }
        catch (const std::exception& e)
        {
            // A song too large to serialise leaves the previous copy in place; the next edit tries again.
            juce::Logger::writeToLog (juce::String ("The song could not be serialised: ") + e.what());
        }
        crashCopy.settle (generation);

        if (mark != nullptr)
        {
            result.savedGeneration = mark->generation;
            result.savedHash = mark->hash;
        }
        {
            const std::lock_guard<std::mutex> guard (finishedLock);
            finished.push_back (result);
        }
        juce::MessageManager::callAsync ([this, flag]
        {
            if (*flag)
                deliverFinished();
        });
    });
}

void SongTextPublisher::deliverFinished()
{
    std::vector<Result> results;
    {
        const std::lock_guard<std::mutex> guard (finishedLock);
        results.swap (finished);
    }
    for (const auto& result : results)
        deliver (result);
}

void SongTextPublisher::deliver (const Result& result)
{
    delivered = result.generation;
    deliveredHash = result.made ? std::optional<juce::int64> (result.hash) : std::nullopt;

    // The saved song's hash comes with its own result, or with a newer song's that took its turn.
    if (pendingMark != nullptr)
    {
        std::optional<juce::int64> savedHash;
        if (result.generation == pendingMark->generation && result.made)
            savedHash = result.hash;
        else if (result.savedGeneration == pendingMark->generation)
            savedHash = result.savedHash;
        if (savedHash.has_value())
        {
            pendingMark = nullptr;
            onHash (*savedHash, true);
        }
    }
    // Until the saved song's hash has come, and for songs before it, there is nothing to tell.
    if (result.made && pendingMark == nullptr && result.generation >= savedGeneration)
        onHash (result.hash, false);
}
