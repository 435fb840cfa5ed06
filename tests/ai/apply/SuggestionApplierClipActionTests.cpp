/*
 * Applies lists of clip and note actions to small songs and compares the result as short texts of
 * tick positions. An action that names no track or clip can carry on with the one used before it
 * in the same list, and it sees the changes already made, so the order within a list matters. The
 * cases cover which clip an edit reaches, how values outside the range are limited, where clips
 * land when their place is taken, and which clip a drum pattern may rewrite. Many finish by
 * checking that the whole song is still valid.
 */
#include "ai/ApplierTestSupport.h"
#include "model/VarHelper.h"

using namespace ApplierTestSupport;

namespace
{
    // "start+length" of every clip of a track, in order.
    juce::String clipLayout (const MusicTrack& t)
    {
        // Clips appear in list order, not time order: the second half of a split, for example, is
        // written last although it starts earlier than the clip before it.
        juce::StringArray layout;
        for (const auto& c : t.clips)
            layout.add (juce::String (c.startTick) + "+" + juce::String (c.lengthTick));
        return layout.joinIntoString (" ");
    }

    // Starts are counted from the clip's own start, in the order the notes are stored.
    juce::String noteStarts (const MusicClip& c)
    {
        juce::StringArray list;
        for (const auto& n : c.notes)
            list.add (juce::String (n.startTick));
        return list.joinIntoString (" ");
    }
}

TEST (SuggestionApplierClipActions, AddNotesTakesSongPositionsOnlyWhenAllLieInTheClip)
{
    // In the first case 1920 and 2400 both lie inside the clip, so 1920 is subtracted from each.
    // In the third, 100 lies outside, so both are kept as clip positions, and the one-tick note at
    // 1920 stretches the clip to 1921. A start of -50 becomes 0, entries that are not objects are
    // dropped, and huge values stop at 536870911.
    struct Case
    {
        const char* notes;
        const char* starts;
        int clipLength;
    };

    // The clip starts at 1920 and is 1920 long.
    const Case cases[] = {
        { R"([{"startTick": 1920, "durationTick": 480}, {"startTick": 2400, "durationTick": 480}])", "0 480", 1920 },
        { R"([{"startTick": 0, "durationTick": 480}, {"startTick": 480, "durationTick": 480}])", "0 480", 1920 },
        { R"([{"startTick": 1920}, {"startTick": 100}])", "1920 100", 1921 },
        { R"([{"startTick": -50, "durationTick": 0}, 7, "x", {"startTick": 3000, "durationTick": 480}])", "0 3000", 3480 },
        { R"([{"startTick": 2147483647, "durationTick": 2147483647}])", "536870911", 536870911 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.notes);
        auto project = song ({ track ("a", "A", "melody", { clip ("c", 1920, 1920) }) });
        // The joined text is a temporary that lives until the end of this statement, so its raw
        // pointer stays valid while the action is built.
        apply (project, { action ("ADD_NOTES", (juce::String (R"({"notes": )") + c.notes + "}").toRawUTF8(), "a", "c") });
        const auto& target = project.tracks[0].clips[0];
        EXPECT_EQ (noteStarts (target), c.starts);
        EXPECT_EQ (target.lengthTick, c.clipLength);
        expectValidSong (project);
    }

    // A note with only a pitch: start 0, one tick, velocity 1.
    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920) }) });
    apply (project, { action ("ADD_NOTES", R"({"notes": [{"pitch": 60}]})", "a") });
    // at() throws when no note was added, which fails the test instead of reading past the end.
    const auto& added = project.tracks[0].clips[0].notes.at (0);
    EXPECT_EQ (added.pitch, 60);
    EXPECT_EQ (added.startTick, 0);
    EXPECT_EQ (added.durationTick, 1);
    EXPECT_EQ (added.velocity, 1);
}

TEST (SuggestionApplierClipActions, NoteActionsStopAt20000NotesPerClip)
{
    juce::StringArray notes;
    // 25000 notes exceed the limit in a single action, so the first one is cut at 20000 and the
    // second finds the clip full.
    for (int i = 0; i < 25000; ++i)
        notes.add (R"({"pitch": 60, "startTick": )" + juce::String (i) + R"(, "durationTick": 10, "velocity": 90})");
    const auto details = R"({"notes": [)" + notes.joinIntoString (",") + "]}";

    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920) }) });
    apply (project, { action ("ADD_NOTES", details.toRawUTF8(), "a"), action ("ADD_NOTES", details.toRawUTF8(), "a") });
    EXPECT_EQ (project.tracks[0].clips[0].notes.size(), 20000u);

    // REPLACE_NOTES empties the clip first, so it may fill it again.
    apply (project, { action ("REPLACE_NOTES", R"({"notes": [{"pitch": 61}]})", "a") });
    EXPECT_EQ (project.tracks[0].clips[0].notes.size(), 1u);
}

TEST (SuggestionApplierClipActions, NoteActionsFindTheirClip)
{
    // Without a clip reference (none given, none carried) note edits touch the last clip only.
    auto project = song ({ track ("a", "A", "melody", { clip ("c1", 0, 1920, { note (60, 130, 120, "n1") }),
                                                         clip ("c2", 1920, 1920, { note (60, 130, 120, "n2"), note (72, 60, 120, "n3") }) }) });
    // The second and third actions name no track and carry on with "a". In c2, 60 + 100 is held at
    // pitch 127, the starts 130 and 60 both round to 120, and a length of 0 and a start of -5
    // become 1 and 0.
    apply (project, { action ("TRANSPOSE", R"({"semitones": 100})", "a"),
                      action ("QUANTIZE_NOTES", R"({"grid": "sixteenth"})"),
                      action ("RESIZE_CLIP", R"({"lengthTick": 0, "startTick": -5})") });
    const auto& first = project.tracks[0].clips[0];
    const auto& last = project.tracks[0].clips[1];
    // The earlier clip keeps its pitch and its off-grid start, which shows that none of the three
    // edits reached it.
    EXPECT_EQ (first.notes[0].pitch, 60);
    EXPECT_EQ (first.notes[0].startTick, 130);
    EXPECT_EQ (last.notes[0].pitch, 127);
    EXPECT_EQ (noteStarts (last), "120 120");
    EXPECT_EQ (last.lengthTick, 1);
    EXPECT_EQ (last.startTick, 0);

    // ADD_NOTES without details on a track without clips still makes the clip "Clip 1".
    auto bare = song ({ track ("a", "A", "melody") });
    apply (bare, { action ("ADD_NOTES", "", "a") });
    ASSERT_EQ (bare.tracks[0].clips.size(), 1u);
    EXPECT_EQ (bare.tracks[0].clips[0].name, "Clip 1");

    // DELETE_NOTES by id (exact text) or all.
    auto notes = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920, { note (60, 0, 120, "x"), note (62, 0, 120, "y"), note (64, 0, 120, "z") }) }) });
    // Only "z" matches. " x" is not trimmed and the number 5 is no note's id, so x and y stay.
    apply (notes, { action ("DELETE_NOTES", R"({"noteIds": ["z", " x", 5]})", "a", "c") });
    EXPECT_EQ (notes.tracks[0].clips[0].notes.size(), 2u);
    apply (notes, { action ("DELETE_NOTES", R"({"all": true})", "a", "c") });
    EXPECT_TRUE (notes.tracks[0].clips[0].notes.empty());
}

TEST (SuggestionApplierClipActions, QuantizeMovesHalfWayNotesLater)
{
    // A start goes to the nearest grid line, and one exactly half way goes to the later line. With
    // a sixteenth of 120 ticks, 180 becomes 240 and 60 becomes 120, while 1000 goes back to 960.
    // On a bar of 1920, 1000 is past the middle and becomes 1920. gridTicks wins over grid, and a
    // value of 0 leaves the notes where they are.
    struct Case
    {
        const char* details;
        const char* starts;   // of notes first at 130, 180, 60, 120, 1000
    };

    const Case cases[] = {
        { R"({"grid": "sixteenth"})", "120 240 120 120 960" },
        { R"({"grid": "1/8"})", "240 240 0 240 960" },
        { R"({"grid": "beat"})", "0 0 0 0 960" },
        { R"({"grid": "bar"})", "0 0 0 0 1920" },
        { R"({"grid": "triplet"})", "160 160 0 160 960" },
        { R"({"grid": " sixteenth"})", "0 0 0 0 960" },   // untrimmed text is unknown: one beat
        { R"({"gridTicks": 0, "grid": "bar"})", "130 180 60 120 1000" },
        { R"({"gridTicks": 100})", "100 200 100 100 1000" },
        { "", "0 0 0 0 960" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.details);
        // The song is built anew for each case, because quantizing changes the notes in place.
        auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920, { note (60, 130), note (60, 180), note (60, 60), note (60, 120), note (60, 1000) }) }) });
        apply (project, { action ("QUANTIZE_NOTES", c.details, "a") });
        EXPECT_EQ (noteStarts (project.tracks[0].clips[0]), c.starts);
    }

    // A track outside the active tab is left alone; so is one that only the fallback would find.
    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920, { note (60, 130) }) }), track ("b", "B", "melody") });
    project.ensureTabsExist();
    // The tab list has to exist before its first entry is changed. This tab lists position 1,
    // track "b", and so hides track "a".
    project.tabs[0].trackIndices = { 1 };
    apply (project, { action ("QUANTIZE_NOTES", "", "a"), action ("QUANTIZE_NOTES", "", "nothing") });
    // With empty details the grid is one beat, which would have moved 130 to 0, so an unchanged
    // start proves the note was not touched.
    EXPECT_EQ (project.tracks[0].clips[0].notes[0].startTick, 130);
}

TEST (SuggestionApplierClipActions, ClipsAreAddedMovedSplitMergedAndDeleted)
{
    // A clip whose place is taken moves to the next free position. Asked for at 960, it meets c1,
    // whose notes reach 2600, and then c2, which ends at 3840, so it lands there. A split at
    // either edge of the clip and a merge of a single clip change nothing. Deleting by position
    // counts from 0, and a clip named in the action limits "all" to that clip.
    struct Case
    {
        // These run in one apply call, so later ones see the result of earlier ones. In the first
        // long case the 2000-tick note stretches the clip at 4000 to 6000, and the clip asked for
        // at 4500 therefore starts at 6000.
        std::vector<AISuggestion> actions;
        const char* layout;   // of the track's clips afterwards
    };

    // The track has clips at 0 and 1920, each 1920 long.
    const Case cases[] = {
        { { action ("ADD_CLIP", R"({"startTick": 960, "lengthTick": 480})", "a") }, "0+1920 1920+1920 3840+480" },
        { { action ("ADD_CLIP", R"({"startTick": -100, "lengthTick": 0})", "a") }, "0+1920 1920+1920 3840+1920" },
        { { action ("ADD_CLIP", R"({"startTick": 5760})", "a") }, "0+1920 1920+1920 5760+1920" },
        // The moved clip still counts at its old place, and c1's long note extends c1 to 2600.
        { { action ("MOVE_CLIP", R"({"startTick": 100})", "a", "c2") }, "0+1920 3840+1920" },
        { { action ("MOVE_CLIP", R"({"startTick": 7680})", "a", "c1") }, "7680+1920 1920+1920" },
        { { action ("MOVE_CLIP", R"({"startTick": -1})", "a", "c1") }, "0+1920 1920+1920" },
        { { action ("MOVE_CLIP", R"({"startTick": 480})", "a", "Clip c1") }, "0+1920 1920+1920" },   // the exact id only
        { { action ("SPLIT_CLIP", R"({"splitTick": 480})", "a", "c1") }, "0+480 1920+1920 480+1440" },
        { { action ("SPLIT_CLIP", R"({"splitTick": 0})", "a", "c1") }, "0+1920 1920+1920" },
        { { action ("SPLIT_CLIP", R"({"splitTick": 1920})", "a", "c1") }, "0+1920 1920+1920" },
        { { action ("MERGE_CLIPS", "", "a") }, "0+3840" },
        { { action ("MERGE_CLIPS", R"({"clipIds": "c2"})", "a") }, "0+1920 1920+1920" },
        { { action ("DELETE_CLIP", R"({"clipIndex": 0})", "a") }, "1920+1920" },
        { { action ("DELETE_CLIP", R"({"clipIndex": 2})", "a") }, "0+1920 1920+1920" },
        { { action ("DELETE_CLIP", R"({"clipId": "clip C2"})", "a") }, "0+1920" },
        { { action ("REMOVE_CLIP", R"({"all": true})", "a") }, "" },
        { { action ("DELETE_CLIP", R"({"all": true})", "a", "c1") }, "1920+1920" },
        // Clips added one after another see the clips and notes added before them, and whatever
        // other actions did in between.
        { { action ("ADD_CLIP", R"({"startTick": 4000, "lengthTick": 480})", "a"),
            action ("ADD_NOTES", R"({"notes": [{"pitch": 60, "startTick": 0, "durationTick": 2000}]})"),
            action ("ADD_CLIP", R"({"startTick": 4500, "lengthTick": 480})", "a") }, "0+1920 1920+1920 4000+2000 6000+480" },
        { { action ("ADD_CLIP", R"({"startTick": 5000, "lengthTick": 480})", "a"),
            action ("MOVE_CLIP", R"({"startTick": 8000})", "a", "c2"),
            action ("ADD_CLIP", R"({"startTick": 7900, "lengthTick": 480})", "a") }, "0+1920 8000+1920 5000+480 9920+480" },
        { { action ("ADD_CLIP", R"({"startTick": 5000, "lengthTick": 480})", "a"),
            action ("DELETE_CLIP", R"({"clipId": "c2"})", "a"),
            action ("ADD_CLIP", R"({"startTick": 2000, "lengthTick": 480})", "a") }, "0+1920 5000+480 2600+480" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (i);
        // The second note of c1 starts at 600 and lasts 2000 ticks, so it sounds until 2600, past
        // the clip's length of 1920. The placements above depend on this.
        auto project = song ({ track ("a", "A", "melody", { clip ("c1", 0, 1920, { note (60, 0), note (62, 600, 2000) }),
                                                             clip ("c2", 1920, 1920, { note (64, 0) }) }) });
        apply (project, cases[i].actions);
        EXPECT_EQ (clipLayout (project.tracks[0]), cases[i].layout);
        expectValidSong (project);
    }
}

TEST (SuggestionApplierClipActions, SplitAndMergeKeepEveryNote)
{
    auto project = song ({ track ("a", "A", "melody", { clip ("c1", 0, 1920, { note (60, 0), note (62, 600, 2000), note (64, 900) }) }) });
    // The note at 900 moves to the new clip and is counted from its start: 900 - 800 = 100. The
    // note at 600 is not cut, although it sounds past the split.
    apply (project, { action ("SPLIT_CLIP", R"({"splitTick": 800})", "a", "c1") });
    const auto& clips = project.tracks[0].clips;
    ASSERT_EQ (clips.size(), 2u);
    EXPECT_EQ (noteStarts (clips[0]), "0 600");   // a note that starts before the split stays
    EXPECT_EQ (noteStarts (clips[1]), "100");
    EXPECT_EQ (clips[1].name, "Clip c1 (2)");

    // Three clips at 0, 1920 and 3840 become one of 5760 ticks with every note at its song position.
    auto three = song ({ track ("a", "A", "melody", { clip ("x", 3840, 1920, { note (67, 100) }), clip ("y", 0, 1920, { note (60, 0) }),
                                                       clip ("z", 1920, 1920, { note (64, 10) }) }) });
    // The list is trimmed around its commas, and the clips are stored out of time order on
    // purpose. The earliest one, y, survives and takes the others' notes, moved by their distance
    // from it: 1920 + 10 = 1930 and 3840 + 100 = 3940.
    apply (three, { action ("MERGE_CLIPS", R"({"clipIds": "x, y,z"})", "a") });
    ASSERT_EQ (three.tracks[0].clips.size(), 1u);
    EXPECT_EQ (three.tracks[0].clips[0].id, "y");
    EXPECT_EQ (three.tracks[0].clips[0].lengthTick, 5760);
    EXPECT_EQ (noteStarts (three.tracks[0].clips[0]), "0 1930 3940");
}

TEST (SuggestionApplierClipActions, MuteClipSetsOrToggles)
{
    auto project = song ({ track ("a", "A", "melody", { clip ("c", 0, 1920) }) });
    apply (project, { action ("MUTE_CLIP", "", "a", "c") });
    EXPECT_TRUE (project.tracks[0].clips[0].clipMuted);
    // An explicit value sets the state, so a clip that is already muted stays muted. Without one
    // the action flips it, as before and after this step.
    apply (project, { action ("MUTE_CLIP", R"({"mute": true})", "a", "c") });
    EXPECT_TRUE (project.tracks[0].clips[0].clipMuted);
    apply (project, { action ("MUTE_CLIP", "", "a", "c") });
    EXPECT_FALSE (project.tracks[0].clips[0].clipMuted);
}

TEST (SuggestionApplierClipActions, ADrumPatternGoesIntoItsOwnClipAndNeverOverAClipItDidNotMake)
{
    // Builds a 16-step pattern with a single kick row, where an x marks a hit, aimed at track "d".
    const auto patternAction = [] (const char* kick)
    {
        return action ("SET_DRUM_PATTERN",
                       (juce::String (R"({"numSteps": 16, "rows": [{"name": "Kick", "pitch": 36, "pattern": ")") + kick + R"("}]})").toRawUTF8(), "d");
    };
    // The user's four-bar beat, first in the list.
    std::vector<MusicNote> beatNotes;
    // The last note starts at 39 * 190 + 5 = 7415, inside the clip's 7680 ticks. Odd starts,
    // varying pitches and rising velocities make any rewrite of the clip show up.
    for (int i = 0; i < 40; ++i)
        beatNotes.push_back (note (60 + i % 7, i * 190 + 5, 90 + i));
    auto project = song ({ track ("d", "Drums", "drums", { clip ("beat", 0, 7680, beatNotes, "Bongos") }) });
    // The clip is kept as text, so later comparisons cover everything toVar() writes, not just the
    // notes.
    const auto beat = juce::JSON::toString (project.tracks[0].clips[0].toVar());

    apply (project, { patternAction ("x...x...x...x...") });
    auto& drums = project.tracks[0];
    ASSERT_EQ (drums.clips.size(), 2u);
    EXPECT_EQ (juce::JSON::toString (drums.clips[0].toVar()), beat) << "the user's beat is never written";
    // 16 steps of 120 ticks make a clip of 1920, placed where the user's beat ends.
    EXPECT_EQ (clipLayout (drums), "0+7680 7680+1920");
    EXPECT_EQ (drums.clips[1].name, "Drum Pattern");
    EXPECT_EQ (noteStarts (drums.clips[1]), "0 480 960 1440");
    // A copy of the id, because the clips are about to change places and the list grows later.
    const auto own = drums.clips[1].id;
    // The pattern remembers the id of the clip it made, which is how the next pattern finds it
    // again.
    EXPECT_EQ (drums.drumPattern.clipId, own);

    // The next pattern rewrites the clip it made, found by its id after the list was reordered.
    std::swap (drums.clips[0], drums.clips[1]);
    apply (project, { patternAction ("x.......x.......") });
    ASSERT_EQ (drums.clips.size(), 2u);
    EXPECT_EQ (drums.clips[0].id, own);
    // Hits on steps 0 and 8 give 0 and 960. The earlier notes at 480 and 1440 are gone, so the
    // clip was rewritten and not added to.
    EXPECT_EQ (noteStarts (drums.clips[0]), "0 960");
    EXPECT_EQ (juce::JSON::toString (drums.clips[1].toVar()), beat);

    // Edited since (a crash added), its clip is the user's too: the pattern goes into a new one.
    drums.clips[0].notes.push_back (note (49, 0, 960));
    // Taken after the added note, so the check below shows that the edited clip keeps that note as
    // well.
    const auto edited = juce::JSON::toString (drums.clips[0].toVar());
    apply (project, { patternAction ("xxxx............") });
    ASSERT_EQ (drums.clips.size(), 3u);
    EXPECT_EQ (juce::JSON::toString (drums.clips[0].toVar()), edited);
    EXPECT_EQ (juce::JSON::toString (drums.clips[1].toVar()), beat);
    // The user's beat ends at 7680 and the edited clip fills the next 1920 ticks, so the first
    // free tick is 9600.
    EXPECT_EQ (drums.clips[2].startTick, 9600) << "after everything on the track";
    EXPECT_EQ (noteStarts (drums.clips[2]), "0 120 240 360");
    expectValidSong (project);
}

TEST (SuggestionApplierClipActions, ADrumPatternOfATrackWithoutClipsMakesItsClip)
{
    auto project = song ({ track ("d", "Beat", "melody") });
    // In the second row the steps 1, true, "1" and 2 count as hits and 0 and false do not. Its
    // pitch of 300 is held at 127 and its velocity of 0 is raised to 1. The plain text at the end
    // is not an object and makes no row.
    apply (project, { action ("SET_DRUM_PATTERN", R"({"numSteps": 8, "rows": [
        {"name": "Kick", "pitch": 36, "pattern": "x...x..."},
        {"name": " Hat ", "pitch": 300, "velocity": 0, "steps": [1, 0, true, "1", false, 2]},
        "not a row"]})", "d") });

    const auto& drums = project.tracks[0];
    // The track began as "melody"; receiving a pattern turns it into a drum track.
    EXPECT_EQ (drums.role, "drums");
    EXPECT_TRUE (drums.hasDrumPattern);
    ASSERT_EQ (drums.drumPattern.rows.size(), 2u);
    EXPECT_EQ (drums.drumPattern.rows[1].name, " Hat ");
    EXPECT_EQ (drums.drumPattern.rows[1].pitch, 127);
    EXPECT_EQ (drums.drumPattern.rows[1].steps[0].velocity, 1);

    ASSERT_EQ (drums.clips.size(), 1u);
    EXPECT_EQ (drums.clips[0].name, "Drum Pattern");
    std::vector<std::pair<int, int>> hits;   // pitch, start
    for (const auto& n : drums.clips[0].notes)
        hits.emplace_back (n.pitch, n.startTick);
    // Notes are written row by row, not by time, so the hat's start of 0 follows the kick's 480.
    // Its hits on steps 0, 2, 3 and 5 become 0, 240, 360 and 600.
    EXPECT_EQ (hits, (std::vector<std::pair<int, int>> { { 36, 0 }, { 36, 480 }, { 127, 0 }, { 127, 240 }, { 127, 360 }, { 127, 600 } }));
    expectValidSong (project);
}

// A step count alone sets the count of the pattern the track has, every row with it, and leaves
// a track without a pattern untouched, counted as skipped: there is no row to write.
TEST (SuggestionApplierClipActions, AStepCountAloneChangesThePatternsCountOrIsSkipped)
{
    auto project = song ({ track ("m", "Keys", "melody", { clip ("k", 0, 1920, { note (60, 0) }) }),
                           track ("d", "Beat", "melody") });
    // Gives "d" a pattern and a clip of its own first, so the same action can be tried on a track
    // with a pattern and on one without.
    apply (project, { action ("SET_DRUM_PATTERN", R"({"numSteps": 16, "rows": [{"name": "Kick", "pitch": 36, "pattern": "x...x...x...x..."}]})", "d") });
    ASSERT_EQ (project.tracks[1].drumPattern.rows.size(), 1u);
    // The tracks are read at each call, so calling it before and after an action compares the two
    // states.
    const auto tracksText = [&project] { return juce::JSON::toString (VarHelper::toVarArray (project.tracks.asVector())); };
    const auto before = tracksText();
    const auto keys = juce::JSON::toString (project.tracks[0].toVar());

    const auto onKeys = apply (project, { action ("SET_DRUM_PATTERN", R"({"numSteps": 32})", "m") });
    EXPECT_EQ (onKeys.applied, 0);
    // The action is counted as skipped rather than applied, so the caller can tell that nothing
    // changed.
    EXPECT_EQ (onKeys.skipped, 1);
    EXPECT_EQ (tracksText(), before) << "the keys track keeps its role and its notes";

    const auto onBeat = apply (project, { action ("SET_DRUM_PATTERN", R"({"numSteps": 32})", "d") });
    EXPECT_EQ (onBeat.applied, 1);
    const auto& pattern = project.tracks[1].drumPattern;
    EXPECT_EQ (pattern.numSteps, 32);
    EXPECT_EQ (pattern.rows[0].numSteps, 32) << "the rows take the count";
    // Step 12 held the last x of the 16-step row, so it shows that growing the row did not clear
    // it.
    EXPECT_TRUE (pattern.rows[0].steps[12].active) << "and keep their steps";
    ASSERT_EQ (project.tracks[1].clips.size(), 1u);
    EXPECT_EQ (project.tracks[1].clips[0].lengthTick, 32 * 120) << "the pattern's own clip follows the count";
    // The 16 added steps are empty, so the clip doubles in length but keeps its four hits.
    EXPECT_EQ (noteStarts (project.tracks[1].clips[0]), "0 480 960 1440");
    // Compared again after the second action, which named "d" and must not reach the keys track
    // either.
    EXPECT_EQ (juce::JSON::toString (project.tracks[0].toVar()), keys);
    expectValidSong (project);
}
