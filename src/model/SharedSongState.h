#pragma once

#include "model/MusicProject.h"

#include <memory>
#include <vector>

/** A song held as its own fields and its tracks as read-only records that any number of holders
    share: what keeps many copies of a large song (undo steps, the song the engine plays) cheap
    when an edit changed only some of its tracks. A track is compared field by field before its
    record is shared, unless the song's list of tracks says it was not written since a state that
    holds it was taken (ofWrittenSince). */
struct SharedSongState
{
    using TrackRecord = std::shared_ptr<const MusicTrack>;

    MusicProjectSongFields fields;
    std::vector<TrackRecord> tracks;

    /** The song as it is now, each track shared with the record of `candidates` that holds it
        unchanged; the others are copied, held to the ranges of the song file with
        `heldToFileRanges`. */
    static SharedSongState of (const MusicProject& song, const std::vector<TrackRecord>& candidates, bool heldToFileRanges);
    /** The same where `before` was taken of this song after its list's notes of writes were last
        cleared (SongTracks: the same write epoch then and now): a track the list has not noted as
        written since is `before`'s record at its place, uncompared; the others as `of` makes them. */
    static SharedSongState ofWrittenSince (const MusicProject& song, const SharedSongState& before,
                                           const std::vector<TrackRecord>& candidates, bool heldToFileRanges);
    /** The same for a song about to be replaced: the tracks no record holds are moved out of it
        (and held to the ranges of the song file), not copied. */
    static SharedSongState takeOver (MusicProject& song, const std::vector<TrackRecord>& candidates);

    /** A track of a song that differs from the state it was taken from: its place in the song, and
        the track the state holds for it (none for a track added since). */
    struct ChangedTrack
    {
        size_t index;
        const MusicTrack* before;
    };
    /** The tracks of `song` that differ from `before`, compared field by field; each is matched to
        the record at its place when that has its id, else to one with its id. With
        `onlyTracksWrittenTo` a track the song's list has not noted as written (SongTracks) counts
        as unchanged uncompared: the caller knows the notes were cleared before `before` was taken. */
    static std::vector<ChangedTrack> changedTracks (const SharedSongState& before, const MusicProject& song, bool onlyTracksWrittenTo);

    /** About the bytes a track takes in the song file: what undo steps are counted in. */
    static std::int64_t approximateFileBytes (const MusicTrack& track);
    /** The same for the song's own fields. */
    static std::int64_t approximateFileBytes (const MusicProjectSongFields& song);
};
