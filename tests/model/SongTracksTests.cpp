/*
 * Checks how the track list records which tracks may have been written since its notes were last
 * cleared, and how it numbers those clears. Each case starts from three tracks with no notes,
 * reaches them in one way, and compares the resulting pattern of ones and zeros. Access that names
 * a single track notes that one, while a mutable iterator, pointer or vector view notes them all,
 * since the list cannot see which track is written through it. Copies count as fully written, but
 * a move keeps the notes and the clear number.
 */
#include "model/SongTracks.h"
#include "model/TrackSolo.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace
{
    SongTracks listOfThreeTracks()
    {
        SongTracks tracks;
        for (const auto* id : { "a", "b", "c" })
        {
            MusicTrack track;
            track.id = id;
            tracks.push_back (track);
        }
        // Appending notes the new tracks as written, so without this clear the cases would start
        // from "111".
        tracks.forgetWrites();
        return tracks;
    }

    /** "1" for each track the list notes as written, "0" for the others: "010". */
    std::string writesNotedIn (const SongTracks& tracks)
    {
        std::string noted;
        for (size_t i = 0; i < tracks.size(); ++i)
            noted += tracks.mayHaveWritten (i) ? '1' : '0';
        return noted;
    }
}

// Every way of reaching the list's tracks for writing notes the tracks it may change (a track it
// moves to another place counts as changed); reading through a const list notes nothing.
TEST (SongTracks, EveryWayOfReachingATrackForWritingNotesIt)
{
    MusicTrack extra;
    extra.id = "x";
    struct Case
    {
        const char* name;
        std::function<void (SongTracks&)> reach;
        // The length matters too, as it is the number of tracks left after the access.
        const char* noted;
    };
    // Inserting at index 1 gives "0111": the new track and the two shifted behind it are noted,
    // and the first is not. Erasing index 1 gives "01", because only the old third track moved.
    // Removing the last track moves none, hence "00".
    const Case cases[] = {
        { "nothing", [] (SongTracks&) {}, "000" },
        { "reading through a const list", [] (SongTracks& t)
          {
              // Without the const view, the loop and the index below would pick the writing
              // overloads and note tracks.
              const auto& list = std::as_const (t);
              for (const auto& track : list)
                  EXPECT_FALSE (track.id.isEmpty());
              EXPECT_EQ (list[1].id, "b");
              EXPECT_EQ (list.at (2).id, "c");
              EXPECT_EQ (list.front().id + list.back().id, "ac");
              EXPECT_EQ (list.data()->id, "a");
          }, "000" },
        { "a reference by index", [] (SongTracks& t) { t[1].muted = true; }, "010" },
        { "at", [] (SongTracks& t) { t.at (2).muted = true; }, "001" },
        { "front", [] (SongTracks& t) { t.front().muted = true; }, "100" },
        { "back", [] (SongTracks& t) { t.back().muted = true; }, "001" },
        { "a loop over the tracks", [] (SongTracks& t) { for (auto& track : t) track.solo = track.id == "b"; }, "111" },
        { "an iterator", [] (SongTracks& t) { (t.begin() + 2)->muted = true; }, "111" },
        { "the data pointer", [] (SongTracks& t) { t.data()[0].muted = true; }, "111" },
        { "the list as a vector", [] (SongTracks& t) { TrackSolo::soloExclusively (t, 1, true); }, "111" },
        { "appending", [extra] (SongTracks& t) { t.push_back (extra); }, "0001" },
        { "appending in place", [] (SongTracks& t) { t.emplace_back().id = "x"; }, "0001" },
        { "inserting", [extra] (SongTracks& t) { t.insert (t.cbegin() + 1, extra); }, "0111" },
        { "erasing", [] (SongTracks& t) { t.erase (t.cbegin() + 1); }, "01" },
        { "erasing a range", [] (SongTracks& t) { t.erase (t.cbegin(), t.cbegin() + 1); }, "11" },
        { "removing the last", [] (SongTracks& t) { t.pop_back(); }, "00" },
        { "growing", [] (SongTracks& t) { t.resize (5); }, "00011" },
        { "growing with a track", [extra] (SongTracks& t) { t.resize (4, extra); }, "0001" },
        { "shrinking", [] (SongTracks& t) { t.resize (1); }, "0" },
        { "filling", [extra] (SongTracks& t) { t.assign (3, extra); }, "111" },
        { "clearing and appending", [extra] (SongTracks& t) { t.clear(); t.push_back (extra); }, "1" },
        { "a copy of another list", [] (SongTracks& t) { t = listOfThreeTracks(); }, "111" },
        { "another list moved in", [] (SongTracks& t) { auto other = listOfThreeTracks(); t = std::move (other); }, "111" },
        { "a vector", [extra] (SongTracks& t) { t = std::vector<MusicTrack> { extra, extra, extra }; }, "111" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto tracks = listOfThreeTracks();
        c.reach (tracks);
        // Compared before the clear, which would wipe the result of the access.
        EXPECT_EQ (writesNotedIn (tracks), c.noted);
        tracks.forgetWrites();
        // The size is read after the access, since several cases change the number of tracks.
        EXPECT_EQ (writesNotedIn (tracks), std::string (tracks.size(), '0')) << "cleared";
    }
}

// Each clear has a number of its own: a moment before a clear never shares its number with one
// after, in this list or any other, and a copy counts as never cleared.
TEST (SongTracks, EachClearHasANumberNoOtherHas)
{
    // Two lists built alike, to show that the numbers are unique across lists and not counted per
    // list.
    auto tracks = listOfThreeTracks(), other = listOfThreeTracks();
    const auto first = tracks.getWriteEpoch();
    // Zero is kept for a list that was never cleared, as the copy below shows. The builder has
    // already cleared this one.
    EXPECT_NE (first, 0u);
    EXPECT_NE (first, other.getWriteEpoch());
    tracks[0].muted = true;
    EXPECT_EQ (tracks.getWriteEpoch(), first) << "writes do not clear";
    tracks.forgetWrites();
    EXPECT_NE (tracks.getWriteEpoch(), first);

    const SongTracks copy (tracks);
    EXPECT_EQ (copy.getWriteEpoch(), 0u);
    // The source had just been cleared, so the ones belong to the copy and were not carried over.
    EXPECT_EQ (writesNotedIn (copy), "111");
    // Read before the move, because the source's number cannot be relied on afterwards.
    const auto epoch = tracks.getWriteEpoch();
    const SongTracks moved (std::move (tracks));
    EXPECT_EQ (moved.getWriteEpoch(), epoch) << "a song moved with its history keeps its notes";
    // A move does not rewrite the tracks, so the cleared notes stay cleared.
    EXPECT_EQ (writesNotedIn (moved), "000");
}
