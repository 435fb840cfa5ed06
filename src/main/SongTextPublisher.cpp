#include "main/SongTextPublisher.h"

#include "model/BackupManager.h"
#include "model/SongTextParts.h"

#include <juce_events/juce_events.h>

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
    // The first song is serialised at once: a crash early in start-up still leaves it behind.
    if (requested == 0)
    {
        const auto text = song.toJson();
        auto copy = CrashSaveCopy::prepare (text);
        copy->generation = ++requested;
        crashCopy.publish (std::move (copy));
        deliver (requested, true, BackupManager::hashOfSongText (text));
        return;
    }

    const auto& candidates = ! recordsOfTheSong.empty() || lastSong == nullptr ? recordsOfTheSong : lastSong->tracks;
    auto shared = std::make_shared<SharedSongState> (SharedSongState::of (song, candidates, true));
    lastSong = std::move (shared);
    serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::publishShownTab (const MusicProject& song)
{
    if (lastSong == nullptr)
        publish (song);
    else
        serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::serialise (std::shared_ptr<const SharedSongState> song, int shownTab)
{
    const auto generation = ++requested;
    crashCopy.promise (generation);
    worker.post ([this, song, shownTab, generation, texts = trackTexts, flag = alive]
    {
        crashCopy.makesCopiesOnThisThread();
        // A song too large to serialise leaves the previous copy in place; the next edit tries again.
        juce::int64 hash = 0;
        bool made = false;
        try
        {
            auto fields = song->fields;
            fields.activeTabIndex = shownTab;
            auto text = SongTextParts::assemble (fields, texts->of (song->tracks));
            auto copy = std::make_unique<CrashSaveCopy::Copy>();
            copy->parts = std::move (text.parts);
            copy->generation = generation;
            hash = text.hash;
            crashCopy.publish (std::move (copy));
            made = true;
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog (juce::String ("The song could not be serialised: ") + e.what());
        }
        crashCopy.settle (generation);

        juce::MessageManager::callAsync ([this, flag, generation, made, hash]
        {
            if (*flag)
                deliver (generation, made, hash);
        });
    });
}

void SongTextPublisher::deliver (std::uint64_t generation, bool made, juce::int64 hash)
{
    delivered = generation;
    if (made)
        onHash (hash);
}
