/*
 * Builds song states whose unchanged tracks are shared records, finds which tracks differ from
 * such a state, and estimates sizes in the song file. Sharing and change detection both pair
 * tracks with records through RecordMatcher, then let a field comparison decide, unless the song's
 * write notes allow skipping it. The three ways of building a state run through shareTracks() and
 * differ in whether they use those notes and in how they make a record for a track that found
 * none.
 */
#include "model/SharedSongState.h"

#include "model/TrackEquality.h"

#include <unordered_map>

namespace
{
    int fileTextBytes (const juce::String& text)
    {
        return (int) text.getNumBytesAsUTF8();
    }

    // Counts four characters for every three bytes, so 300 bytes of state count as 400. The cast
    // comes first so that the multiplication runs in 64 bits.
    std::int64_t fileStateBytes (const juce::MemoryBlock& state)
    {
        return (std::int64_t) state.getSize() * 4 / 3;
    }

    constexpr std::int64_t kSongBytes = 2048, kTrackBytes = 1800, kClipBytes = 150, kNoteBytes = 95, kMediaClipBytes = 250,
                           kSlotBytes = 150, kDrumRowBytes = 32 * 40, kMarkerBytes = 40, kPointBytes = 30;

    /** Finds, for the tracks of a song, the records that may hold them: the record at the same
        place when it has the same id, else the first record with that id not handed out yet. */
    class RecordMatcher
    {
    public:
        // Keeps a reference to the vector, which must outlive the matcher, and reads each record's
        // id, so no record may be null.
        explicit RecordMatcher (const std::vector<SharedSongState::TrackRecord>& recordsToSearch)
            : records (recordsToSearch), used (records.size(), false)
        {
            for (size_t i = 0; i < records.size(); ++i)
                byId.emplace (records[i]->id, i);
        }

        /** The record for the track at `index`, or null. Each record is handed out once. */
        const SharedSongState::TrackRecord* find (const MusicTrack& track, size_t index)
        {
            // Trying the same place first keeps tracks with equal ids paired with their own
            // records while their order is unchanged.
            if (index < records.size() && ! used[index] && records[index]->id == track.id)
                return take (index);
            const auto [first, last] = byId.equal_range (track.id);
            for (auto entry = first; entry != last; ++entry)
                if (! used[entry->second])
                    return take (entry->second);
            return nullptr;
        }

    private:
        const SharedSongState::TrackRecord* take (size_t index)
        {
            // Marking the record stops a second track with the same id from getting it too.
            used[index] = true;
            return &records[index];
        }

        const std::vector<SharedSongState::TrackRecord>& records;
        std::vector<bool> used;
        std::unordered_multimap<juce::String, size_t> byId;
    };

    /** The state of `song`, each of its tracks shared with the record that holds it unchanged, or
        made a record by `makeRecord` (track) -> shared pointer. With `unwrittenSince`, a track the
        song's list has not noted as written is that state's record at its place, uncompared. */
    template <typename Song, typename MakeRecord>
    SharedSongState shareTracks (Song& song, const std::vector<SharedSongState::TrackRecord>& candidates,
                                 const SharedSongState* unwrittenSince, MakeRecord&& makeRecord)
    {
        SharedSongState state;
        // Copies just the song's own fields, the base part of the project; the tracks are added
        // below as records.
        state.fields = song;
        RecordMatcher matcher (candidates);
        state.tracks.reserve (song.tracks.size());
        for (size_t i = 0; i < song.tracks.size(); ++i)
        {
            // The record is taken by place without checking its id, so this relies on the list
            // noting a track that moved to another place. The size check sends tracks beyond the
            // earlier state's end to the comparison.
            if (unwrittenSince != nullptr && i < unwrittenSince->tracks.size() && ! song.tracks.mayHaveWritten (i))
            {
                state.tracks.push_back (unwrittenSince->tracks[i]);
                continue;
            }
            auto& track = song.tracks[i];
            // A matching id merely proposes a record; the track must also equal it in content. A
            // record that fails the comparison stays used up and is not offered to a later track.
            if (const auto* record = matcher.find (track, i); record != nullptr && TrackEquality::same (**record, track))
                state.tracks.push_back (*record);
            else
                state.tracks.push_back (makeRecord (track));
        }
        return state;
    }
}

namespace
{
    SharedSongState copyingTracks (const MusicProject& song, const std::vector<SharedSongState::TrackRecord>& candidates,
                                   const SharedSongState* unwrittenSince, bool heldToFileRanges)
    {
        return shareTracks (song, candidates, unwrittenSince, [heldToFileRanges] (const MusicTrack& track)
        {
            // The copy is adjusted while still mutable, before it becomes a read-only record, and
            // the song's own track stays as it was. If sanitize() changed something, the track no
            // longer equals its own record and will be copied again next time.
            auto copy = std::make_shared<MusicTrack> (track);
            if (heldToFileRanges)
                copy->sanitize();
            return SharedSongState::TrackRecord (std::move (copy));
        });
    }
}

SharedSongState SharedSongState::of (const MusicProject& song, const std::vector<TrackRecord>& candidates, bool heldToFileRanges)
{
    return copyingTracks (song, candidates, nullptr, heldToFileRanges);
}

// `before` supplies the unwritten tracks alone. A written track is looked for in `candidates`, so
// one written back to its old content is copied unless a record there holds it.
SharedSongState SharedSongState::ofWrittenSince (const MusicProject& song, const SharedSongState& before,
                                                 const std::vector<TrackRecord>& candidates, bool heldToFileRanges)
{
    return copyingTracks (song, candidates, &before, heldToFileRanges);
}

// Tracks that found a record stay in the song, while the others are left moved-from, so the song
// must not be used as it stands afterwards. The comparison has finished before a track is moved.
SharedSongState SharedSongState::takeOver (MusicProject& song, const std::vector<TrackRecord>& candidates)
{
    return shareTracks (song, candidates, nullptr, [] (MusicTrack& track)
    {
        auto taken = std::make_shared<MusicTrack> (std::move (track));
        taken->sanitize();
        return TrackRecord (std::move (taken));
    });
}

// Walks the song's present tracks, so a track that was removed since `before` is not reported. The
// returned pointers refer to records of `before` and are valid while something still holds those
// records.
std::vector<SharedSongState::ChangedTrack> SharedSongState::changedTracks (const SharedSongState& before, const MusicProject& song,
                                                                           bool onlyTracksWrittenTo)
{
    std::vector<ChangedTrack> changed;
    RecordMatcher matcher (before.tracks);
    for (size_t i = 0; i < song.tracks.size(); ++i)
    {
        // Every track is matched, written or not, so that a written one finds the record it would without the notes.
        const auto* record = matcher.find (song.tracks[i], i);
        if (onlyTracksWrittenTo && ! song.tracks.mayHaveWritten (i))
            continue;
        if (record == nullptr)
            changed.push_back ({ i, nullptr });
        else if (! TrackEquality::same (**record, song.tracks[i]))
            changed.push_back ({ i, record->get() });
    }
    return changed;
}

// A track with two clips of ten notes, empty names and nothing else counts 1800 + 2 * (150 + 950)
// = 4000 bytes. List sizes are widened to 64 bits before they are multiplied.
std::int64_t SharedSongState::approximateFileBytes (const MusicTrack& track)
{
    auto bytes = kTrackBytes + fileTextBytes (track.name) + fileStateBytes (track.instrument.state)
                 + kMediaClipBytes * (std::int64_t) (track.audioClips.size() + track.videoClips.size())
                 + kDrumRowBytes * (std::int64_t) track.drumPattern.rows.size();
    for (const auto& slot : track.fxChain)
        bytes += kSlotBytes + fileStateBytes (slot.state);
    for (const auto& lane : track.automationLanes)
        bytes += kPointBytes * (std::int64_t) lane.points.size();
    for (const auto& clip : track.clips)
        bytes += kClipBytes + fileTextBytes (clip.name) + kNoteBytes * (std::int64_t) clip.notes.size();
    return bytes;
}

// Leaves the tracks out, so the size of a whole song is this plus the estimate of each track.
std::int64_t SharedSongState::approximateFileBytes (const MusicProjectSongFields& song)
{
    auto bytes = kSongBytes + fileTextBytes (song.agentMetadata.prompt) + fileTextBytes (song.agentMetadata.engine)
                 + fileTextBytes (song.agentMetadata.model) + kMarkerBytes * (std::int64_t) song.markers.size();
    for (const auto& slot : song.masterFxChain)
        bytes += kSlotBytes + fileStateBytes (slot.state);
    return bytes;
}
