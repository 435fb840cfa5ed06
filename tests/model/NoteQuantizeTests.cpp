/*
 * Checks how notes are moved to a grid. The first test runs quantizeNote over a table of single
 * notes under two policies, clipGrid and songGrid, and compares start, length and the returned
 * flag. The second checks nearestGridLine, with ticks below 0 included.
 */
#include "model/NoteQuantize.h"
#include "model/TickMath.h"

#include <gtest/gtest.h>

TEST (NoteQuantize, MovesStartsAndLengthsByEachPolicysRounding)
{
    using P = NoteQuantize::Policy;
    // start and newStart count from the clip's start, and clipStart places the clip in the song;
    // only songGrid rows need that offset to find their line.
    struct Case
    {
        const char* name;
        P policy;
        int grid, strength;
        bool lengths;
        int clipStart, start, length;
        int newStart, newLength;
        bool changed;
    };
    constexpr int kMax = TickMath::kMaxTick;
    // At half strength the policies differ: 75 is drawn towards 120 by 22.5, which clipGrid cuts
    // to 22 and so gives 97, while songGrid rounds 97.5 to 98. With lengths on, clipGrid rounds
    // the length by itself, but songGrid snaps the end: 100 plus 250 ends at 350, which goes to
    // 360, and from the new start 120 that leaves 240.
    const Case cases[] = {
        { "clip grid: a sixteenth below the line moves back", P::clipGrid, 120, 100, false, 0, 130, 10, 120, 10, true },
        { "clip grid: past half-way moves on", P::clipGrid, 120, 100, false, 0, 180, 10, 240, 10, true },
        { "clip grid: exactly half-way moves later", P::clipGrid, 120, 100, false, 0, 60, 10, 120, 10, true },
        { "clip grid: a note on the line stays", P::clipGrid, 120, 100, false, 0, 120, 10, 120, 10, false },
        { "clip grid: a note at 0 stays", P::clipGrid, 120, 100, true, 0, 0, 120, 0, 120, false },
        { "clip grid: lines count from the clip's start", P::clipGrid, 120, 100, false, 50, 10, 10, 0, 10, true },
        { "clip grid: half strength truncates the move", P::clipGrid, 120, 50, false, 0, 75, 10, 97, 10, true },
        { "clip grid: half strength backwards", P::clipGrid, 120, 50, false, 0, 10, 10, 5, 10, true },
        { "clip grid: a short length grows to one step", P::clipGrid, 120, 100, true, 0, 170, 50, 120, 120, true },
        { "clip grid: a length rounds by itself", P::clipGrid, 120, 100, true, 0, 0, 170, 0, 120, true },
        { "clip grid: half strength on a length", P::clipGrid, 120, 50, true, 0, 170, 50, 145, 85, true },
        { "clip grid: strength 0 changes nothing", P::clipGrid, 120, 0, true, 0, 170, 50, 170, 50, false },
        { "clip grid: strength above 100 counts as 100", P::clipGrid, 120, 250, false, 0, 130, 10, 120, 10, true },
        { "clip grid: a grid below 1 counts as 1", P::clipGrid, 0, 100, true, 0, 173, 7, 173, 7, false },
        { "clip grid: a zero-length note comes out one grid step long", P::clipGrid, 120, 100, true, 0, 120, 0, 120, 120, true },
        { "clip grid: starts only mends a zero length to 1", P::clipGrid, 120, 100, false, 0, 120, 0, 120, 1, false },
        { "clip grid: never past the song's last tick", P::clipGrid, 1000, 100, false, 0, kMax - 10, 10, kMax, 10, true },
        { "song grid: 59 moves to 0", P::songGrid, 120, 100, false, 0, 59, 10, 0, 10, true },
        { "song grid: a tie goes up", P::songGrid, 120, 100, false, 0, 60, 10, 120, 10, true },
        { "song grid: lines count from the song's start", P::songGrid, 120, 100, false, 50, 10, 10, 70, 10, true },
        { "song grid: never before the clip's start", P::songGrid, 120, 100, false, 50, 5, 10, 0, 10, true },
        { "song grid: half strength rounds the position", P::songGrid, 120, 50, false, 0, 75, 10, 98, 10, true },
        { "song grid: half strength forwards", P::songGrid, 120, 50, false, 0, 100, 10, 110, 10, true },
        { "song grid: half strength backwards", P::songGrid, 120, 50, false, 0, 10, 10, 5, 10, true },
        { "song grid: an end on the start takes one step", P::songGrid, 120, 100, true, 0, 240, 10, 240, 120, true },
        { "song grid: a length follows its snapped end", P::songGrid, 120, 100, true, 0, 100, 250, 120, 240, true },
        { "song grid: a zero-length note comes out one grid step long", P::songGrid, 120, 100, true, 0, 120, 0, 120, 120, true },
        { "song grid: never past the song's last tick", P::songGrid, 1000, 100, true, 0, kMax - 10, 5, kMax, 1, true },
        { "song grid: strength below 0 counts as 0", P::songGrid, 120, -30, true, 0, 59, 10, 59, 10, false },
    };
    for (const auto& c : cases)
    {
        MusicNote note;
        // These three take no part in quantising and are set so the checks below can tell that
        // they were left alone.
        note.pitch = 64;
        note.velocity = 90;
        note.id = "n";
        note.startTick = c.start;
        note.durationTick = c.length;
        const auto changed = NoteQuantize::quantizeNote (note, c.clipStart, { c.grid, c.strength, c.lengths, c.policy });
        EXPECT_EQ (note.startTick, c.newStart) << c.name;
        EXPECT_EQ (note.durationTick, c.newLength) << c.name;
        // The flag does not report a mere repair: with lengths off, a zero length becomes 1 and
        // the result is still false.
        EXPECT_EQ (changed, c.changed) << c.name;
        EXPECT_EQ (note.pitch, 64) << c.name;
        EXPECT_EQ (note.velocity, 90) << c.name;
        EXPECT_EQ (note.id, "n") << c.name;
    }
}

TEST (NoteQuantize, NearestGridLineTiesGoToTheLaterLine)
{
    struct Case { std::int64_t tick, grid, line; };
    // A grid below 1 counts as 1, so 173 stays. Below 0 the later line is the one nearer 0: -60
    // goes to 0 and -180 to -120. Plain integer division, which cuts towards 0, would get -61
    // wrong: (-61 + 60) / 120 gives 0, where the line is -120.
    const Case cases[] = { { 0, 120, 0 }, { 59, 120, 0 }, { 60, 120, 120 }, { 179, 120, 120 }, { 180, 120, 240 },
                           { 1, 3, 0 }, { 2, 3, 3 }, { 173, 1, 173 }, { 173, 0, 173 }, { 173, -8, 173 },
                           { -59, 120, 0 }, { -60, 120, 0 }, { -61, 120, -120 }, { -180, 120, -120 }, { -181, 120, -240 } };
    for (const auto& c : cases)
        EXPECT_EQ (NoteQuantize::nearestGridLine (c.tick, c.grid), c.line) << c.tick << " on " << c.grid;
}
