/*
 * Checks that comparing two saved forms of a song reports exactly what an edit moved, and that a
 * set of names filters out the changes it covers. Each test builds a small song with fixed ids,
 * edits a copy, saves both and compares the results. Paths are compared as text, in the order the
 * comparison reports them.
 */
#include "support/SongBuilders.h"
#include "support/SongFrame.h"

#include <gtest/gtest.h>

namespace
{
    /** Two tracks, each with two clips of three notes. */
    MusicProject frameSong()
    {
        auto song = SongBuilders::emptySong();
        for (const auto* name : { "Keys", "Bass" })
        {
            MusicTrack track;
            track.id = juce::String ("track-") + name;
            track.name = name;
            track.volume = 1.0f;
            for (int c = 0; c < 2; ++c)
            {
                MusicClip clip;
                // Ids are built from the names, so they are the same on each run and the tests can
                // write out whole paths, such as track-Keys-clip-0-note-2.
                clip.id = track.id + "-clip-" + juce::String (c);
                clip.name = "Clip " + juce::String (c);
                clip.startTick = c * 1920;
                for (int n = 0; n < 3; ++n)
                    clip.notes.push_back ({ clip.id + "-note-" + juce::String (n), 60 + n, n * 480, 240, 100 });
                track.clips.push_back (clip);
            }
            song.tracks.push_back (track);
        }
        song.ensureTabsExist();   // a tab made by the save would have a fresh id each time
        return song;
    }

    juce::StringArray pathsOf (const std::vector<SongFrame::Change>& changes)
    {
        juce::StringArray paths;
        for (const auto& change : changes)
            paths.add (change.path.joinIntoString ("."));
        return paths;
    }
}

TEST (SongFrame, ChangesAreToldByTheTrackClipNoteAndFieldTheyMoved)
{
    const auto song = frameSong();
    const auto before = SongFrame::savedForm (song);
    // Saving an unchanged song twice must give no differences, or the changes found below could
    // not be put down to the edit.
    EXPECT_TRUE (SongFrame::compare (before, SongFrame::savedForm (song)).empty());
    EXPECT_TRUE (SongFrame::same (before, SongFrame::savedForm (song)));

    auto edited = song;
    edited.tracks[0].clips.erase (edited.tracks[0].clips.begin() + 1);   // the clip the edit names
    edited.tracks[0].clips[0].notes.clear();                             // what it must not touch
    edited.tracks[1].volume = 0.5f;
    // Both clips stay as they were and only trade places, which has to come out as one order
    // change, not as differences in their fields.
    std::swap (edited.tracks[1].clips[0], edited.tracks[1].clips[1]);
    const auto changes = SongFrame::compare (before, SongFrame::savedForm (edited));
    EXPECT_FALSE (SongFrame::same (before, SongFrame::savedForm (edited)));

    // The order counts here, as the checks below pick out entries 3 and 4 by index.
    EXPECT_EQ (pathsOf (changes), juce::StringArray ({
        "tracks.[track-Keys].clips.[track-Keys-clip-0].notes.[track-Keys-clip-0-note-0]",
        "tracks.[track-Keys].clips.[track-Keys-clip-0].notes.[track-Keys-clip-0-note-1]",
        "tracks.[track-Keys].clips.[track-Keys-clip-0].notes.[track-Keys-clip-0-note-2]",
        "tracks.[track-Keys].clips.[track-Keys-clip-1]",
        "tracks.[track-Bass].volume",
        "tracks.[track-Bass].clips.#order" }));
    EXPECT_EQ (changes[3].kind, SongFrame::Change::Kind::removed);
    EXPECT_EQ (changes[4].text, "track \"Bass\" (track-Bass) > volume: 1.0 -> 0.5");

    SongFrame::Names names;
    names.add ({ "tracks", SongFrame::entry ("track-Keys"), "clips", SongFrame::entry ("track-Keys-clip-1") })
         .add ({ "tracks", SongFrame::anyEntry, "volume" });
    // Of the six changes the names cover two, the removed clip and the volume, which leaves the
    // three notes and the order.
    const auto outside = SongFrame::outside (changes, names);
    EXPECT_EQ (outside.size(), 4u) << "the emptied neighbour and the new order are not named";
    EXPECT_EQ (SongFrame::describe (outside),
               "track \"Keys\" (track-Keys) > clip \"Clip 0\" (track-Keys-clip-0) > note 60 at 0 (track-Keys-clip-0-note-0) removed; "
               "note 61 at 480 (track-Keys-clip-0-note-1) removed; note 62 at 960 (track-Keys-clip-0-note-2) removed\n"
               "track \"Bass\" (track-Bass) > clips: order changed");
}

TEST (SongFrame, ANewEntryIsCoveredOnlyByANameForNewEntriesOrItsOwnId)
{
    const auto song = frameSong();
    auto edited = song;
    MusicClip pasted;
    pasted.id = "pasted";
    // The clip goes at the end, so the clips already there keep their order and only the addition
    // and the new name are reported.
    edited.tracks[1].clips.push_back (pasted);
    edited.tracks[1].clips[0].name = "Renamed";
    const auto changes = SongFrame::compare (SongFrame::savedForm (song), SongFrame::savedForm (edited));
    ASSERT_EQ (changes.size(), 2u);

    // Names one entry, or one kind of entry, in the clip list of the Bass track.
    const auto bassClips = [] (const juce::String& entry) { return SongFrame::Names().add ({ "tracks", SongFrame::entry ("track-Bass"), "clips", entry }); };
    EXPECT_EQ (SongFrame::outside (changes, bassClips (SongFrame::newEntry)).size(), 1u) << "the renamed clip is not new";
    EXPECT_EQ (SongFrame::outside (changes, bassClips (SongFrame::entry ("pasted"))).size(), 1u);
    EXPECT_TRUE (SongFrame::outside (changes, bassClips (SongFrame::anyEntry)).empty());
    // A name for another track covers neither change, so both stay outside.
    EXPECT_EQ (SongFrame::outside (changes, SongFrame::Names().add ({ "tracks", SongFrame::entry ("track-Keys") })).size(), 2u);
}

TEST (SongFrame, EntriesWithoutIdsAreComparedByTheirPlace)
{
    auto song = frameSong();
    song.markers = { { 0, "Intro" }, { 1920, "Verse" } };
    auto edited = song;
    // Verse moves from place 1 to place 0, so place 0 differs in tick (0 to 1920) and in name, and
    // place 1 is gone: three changes for one erased marker.
    edited.markers.erase (edited.markers.begin());
    EXPECT_EQ (pathsOf (SongFrame::compare (SongFrame::savedForm (song), SongFrame::savedForm (edited))),
               juce::StringArray ({ "markers.[#0].tick", "markers.[#0].name", "markers.[#1]" }));
}
