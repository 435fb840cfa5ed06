/*
 * Runs edits on small songs through PlainEditContext and checks undo steps, fan-outs and refusals.
 * A plain edit wraps one callback; an EditGesture spreads its changes over several change() calls
 * and settles at end(). In both, the undo step is taken before the song changes and the fan-out
 * follows the change. The last test crosses ways of reaching a track with kinds of change, to show
 * that the clip rule holds however the track was reached.
 */
#include "model/ProjectUndoManager.h"
#include "support/SongBuilders.h"
#include "support/ui/PlainEditContext.h"

#include <gtest/gtest.h>

using UiTestSupport::PlainEditContext;

namespace
{
    MusicProject oneNoteSong()
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::track ({ { 60, 0, 240 } }));
        return song;
    }

    // The song must have a track with a clip and a note, since nothing here checks for an empty
    // list.
    int firstPitch (MusicProject& song) { return song.tracks[0].clips[0].notes[0].pitch; }
}

TEST (EditRoad, AnEditTakesOneNamedStepChangesAndThenFansOut)
{
    PlainEditContext context (oneNoteSong());
    // Starts at a value that is no pitch, so a fan-out that never ran cannot pass for one that saw
    // 67.
    int pitchSeenByFanOut = -1;
    // Reads the pitch at the moment of the fan-out: 60 here would mean it ran before the change.
    context.onFanOut = [&] { pitchSeenByFanOut = firstPitch (context.song); };

    context.edit ("raise note", [] (MusicProject& song) { song.tracks[0].clips[0].notes[0].pitch = 67; });

    EXPECT_EQ (context.undoSteps(), 1);
    EXPECT_EQ (context.song.getUndoManager()->getHistory().getUndoDescription(), "raise note");
    EXPECT_EQ (context.fanOuts, 1);
    EXPECT_EQ (pitchSeenByFanOut, 67) << "the fan-out follows the change";

    ASSERT_TRUE (context.song.undo());
    EXPECT_EQ (firstPitch (context.song), 60) << "the step was taken before the change";
}

TEST (EditRoad, AGestureTakesItsStepAtTheFirstChangeAndFansOutOnceAtItsEnd)
{
    // Expected undo steps and fan-outs for a number of changes: none leaves no trace, and five
    // count the same as one.
    struct Case { int changes, steps, fanOuts; };
    for (const auto& c : { Case { 0, 0, 0 }, Case { 1, 1, 1 }, Case { 5, 1, 1 } })
    {
        SCOPED_TRACE (c.changes);
        PlainEditContext context (oneNoteSong());
        {
            // The gesture lives in its own scope, so the counts checked after it also cover
            // whatever its destructor does.
            EditGesture gesture (context, "move note");
            for (int i = 0; i < c.changes; ++i)
            {
                // Starts at 61, so even the first change differs from the original 60; five
                // changes end at 65.
                gesture.change().tracks[0].clips[0].notes[0].pitch = 61 + i;
                EXPECT_EQ (context.undoSteps(), 1) << "one step, taken at the first change";
            }
            EXPECT_EQ (gesture.hasChanged(), c.changes > 0);
            EXPECT_EQ (context.fanOuts, 0) << "nothing fans out while the gesture goes on";
            gesture.end();
            // Ending twice must count once: a second fan-out would make the total 2 in the cases
            // with changes.
            gesture.end();
        }
        EXPECT_EQ (context.undoSteps(), c.steps);
        EXPECT_EQ (context.fanOuts, c.fanOuts);
        // The case without changes took no step, so there is nothing to undo.
        if (c.steps > 0)
        {
            ASSERT_TRUE (context.song.undo());
            EXPECT_EQ (firstPitch (context.song), 60) << "undo takes back the whole gesture";
        }
    }
}

TEST (EditRoad, AGestureDroppedWithoutAnEndFansNothingOut)
{
    PlainEditContext context (oneNoteSong());
    {
        EditGesture gesture (context, "edit");
        // The scope closes without end(): the step taken at this change stays, so the change can
        // still be undone, but no fan-out reports it.
        gesture.change().tracks[0].clips[0].notes[0].pitch = 64;
    }
    EXPECT_EQ (context.undoSteps(), 1);
    EXPECT_EQ (context.fanOuts, 0);
}

TEST (EditRoad, AChangeAfterAGesturesEndIsAStepOfItsOwn)
{
    PlainEditContext context (oneNoteSong());
    EditGesture gesture (context, "move note");
    gesture.change().tracks[0].clips[0].notes[0].pitch = 62;
    gesture.end();
    // end() closes the step but not the object, so this change must take a new step, captured at
    // pitch 62. That is why one undo below gives 62 and not 60.
    gesture.change().tracks[0].clips[0].notes[0].pitch = 64;
    EXPECT_EQ (context.undoSteps(), 2) << "the late change can be undone";
    gesture.end();
    EXPECT_EQ (context.fanOuts, 2);

    ASSERT_TRUE (context.song.undo());
    EXPECT_EQ (firstPitch (context.song), 62);
}

namespace
{
    /** Keys, Bass and Pad, then Drums (last, id "drums"): "Beat" 0-1920 and "Fill" 1920-2880 touch. */
    MusicProject touchingClipsSong()
    {
        auto song = SongBuilders::emptySong();
        for (const auto* name : { "Keys", "Bass", "Pad" })
            song.tracks.push_back (SongBuilders::trackWithClip (name, "melody", 0, 1920, 2));
        auto drums = SongBuilders::trackWithClip ("Drums", "drums", 0, 1920, 0);
        drums.id = "drums";
        // The note in "beat" runs from 1680 to 1920, right up to the clip's end, so a single extra
        // tick already reaches into "fill".
        drums.clips = { SongBuilders::clipWithOneNote ("beat", 0, 1920, 1680, 240), SongBuilders::clipWithOneNote ("fill", 1920, 960) };
        song.tracks.push_back (drums);
        song.ensureTabsExist();
        return song;
    }

    std::string tracksNotedAsWritten (const MusicProject& song)
    {
        // One character per track in song order: "0001" means that only the fourth track may have
        // been written.
        std::string noted;
        for (size_t i = 0; i < song.tracks.size(); ++i)
            noted += song.tracks.mayHaveWritten (i) ? '1' : '0';
        return noted;
    }
}

// The end of the edit road compares only the tracks the edit reached for writing, and never leaves
// out one it changed: an edit that runs the Drums clips together is refused whichever way it
// reached the track (song as it was, no step), and the same way of reaching it with a harmless
// change is kept.
TEST (EditRoad, TheClipRuleSeesEveryChangedTrackWhicheverWayTheEditReachedIt)
{
    using Change = std::function<void (MusicTrack&)>;
    struct Kind { const char* name; Change change; bool refused; };
    // The clips meet at 1920. A duration of 241 ends the note at 1921, a length of 2000 overlaps
    // by 80 ticks, a start of 1900 overlaps by 20, and a new clip at 960 to 1440 lies inside the
    // first. A start of 4000 only opens a gap, so that change is kept.
    const Kind kinds[] = {
        { "a note grows one tick into the next clip", [] (MusicTrack& t) { t.clips[0].notes[0].durationTick = 241; }, true },
        { "the clip grows into the next", [] (MusicTrack& t) { t.clips[0].lengthTick = 2000; }, true },
        { "the next clip moves onto the first", [] (MusicTrack& t) { t.clips[1].startTick = 1900; }, true },
        { "a new clip on the first", [] (MusicTrack& t) { t.clips.push_back (SongBuilders::clipWithOneNote ("new", 960, 480)); }, true },
        { "the next clip moves away", [] (MusicTrack& t) { t.clips[1].startTick = 4000; }, false },
    };
    // Declared ahead of the table because one path captures it by reference; it has to outlive the
    // loop below.
    MusicTrack guest;
    guest.id = "guest";
    struct Path { const char* name; std::function<bool (PlainEditContext&, const Change&)> edit; };
    // Each path applies the change to Drums in its own way and returns whether the edit was kept,
    // from edit() or from the gesture's end().
    const Path paths[] = {
        { "by index", [] (PlainEditContext& c, const Change& change)
          {
              return c.edit ("e", [&] (MusicProject& s)
              {
                  change (s.tracks[3]);
                  // Also shows that the earlier edits left no notes behind: a leftover from the
                  // solo on track 2 would read "0011".
                  EXPECT_EQ (tracksNotedAsWritten (s), "0001") << "only the edited track is compared";
              });
          } },
        { "a reference taken before the edit", [] (PlainEditContext& c, const Change& change)
          {
              // The track is looked up before the edit begins, so the write inside it passes
              // through no access that the edit could observe.
              auto& drums = c.song.tracks[3];
              return c.edit ("e", [&] (MusicProject&) { change (drums); });
          } },
        { "a loop finding the track by id", [] (PlainEditContext& c, const Change& change)
          {
              // The loop takes every track by mutable reference but changes just one, so being
              // reached and being changed are different things here.
              return c.edit ("e", [&] (MusicProject& s) { for (auto& t : s.tracks) if (t.id == "drums") change (t); });
          } },
        { "at", [] (PlainEditContext& c, const Change& change) { return c.edit ("e", [&] (MusicProject& s) { change (s.tracks.at (3)); }); } },
        { "the last track", [] (PlainEditContext& c, const Change& change) { return c.edit ("e", [&] (MusicProject& s) { change (s.tracks.back()); }); } },
        { "the data pointer", [] (PlainEditContext& c, const Change& change) { return c.edit ("e", [&] (MusicProject& s) { change (s.tracks.data()[3]); }); } },
        { "the tracks as a vector", [] (PlainEditContext& c, const Change& change)
          {
              // Through the plain vector reference, picking element 3 is an ordinary vector access
              // that the track list does not see.
              return c.edit ("e", [&] (MusicProject& s) { std::vector<MusicTrack>& all = s.tracks; change (all[3]); });
          } },
        { "after a track inserted before it", [&guest] (PlainEditContext& c, const Change& change)
          {
              // The insertion shifts Drums from index 3 to 4, so a note kept by position has to
              // stay right when tracks move.
              return c.edit ("e", [&] (MusicProject& s) { s.tracks.insert (s.tracks.cbegin(), guest); change (s.tracks[4]); });
          } },
        { "after a track before it removed", [] (PlainEditContext& c, const Change& change)
          {
              // The removal shifts Drums the other way, from index 3 to 2.
              return c.edit ("e", [&] (MusicProject& s) { s.removeTrackAt (0); change (s.tracks[2]); });
          } },
        { "the notes cleared inside the edit", [] (PlainEditContext& c, const Change& change)
          {
              // The reference is taken first and the notes are dropped after it, so the write that
              // follows has no note of its own; the rule must still catch it.
              return c.edit ("e", [&] (MusicProject& s) { auto& drums = s.tracks[3]; s.tracks.forgetWrites(); change (drums); });
          } },
        { "a gesture", [] (PlainEditContext& c, const Change& change)
          {
              EditGesture gesture (c, "drag");
              // Changes another track first, so a refusal at the end has to take back this mute as
              // well as the Drums change.
              gesture.change().tracks[0].muted = true;
              change (gesture.change().tracks[3]);
              return gesture.end();
          } },
        { "a gesture holding the track from before its first change", [] (PlainEditContext& c, const Change& change)
          {
              auto& drums = c.song.tracks[3];
              EditGesture gesture (c, "drag");
              // Opens the gesture's step without using the song it returns; the write then goes
              // through the older reference.
              gesture.change();
              change (drums);
              return gesture.end();
          } },
    };
    for (const auto& path : paths)
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (juce::String (path.name) + ": " + kind.name);
            // A fresh song for each pair of path and kind, so no case sees what another left
            // behind.
            PlainEditContext context (touchingClipsSong());
            // A harmless edit first, so the next one starts where edits leave the song's notes.
            ASSERT_TRUE (context.edit ("mute", [] (MusicProject& s) { s.tracks[1].muted = true; }));
            // Undoing in between means the edit under test follows both an undo and another edit.
            ASSERT_TRUE (context.song.undo());
            ASSERT_TRUE (context.edit ("solo", [] (MusicProject& s) { s.tracks[2].solo = true; }));
            // Taken after the solo: a refused edit must come back to exactly this state, with the
            // solo kept.
            const auto before = context.song.toJson();
            const auto steps = context.undoSteps();

            EXPECT_EQ (path.edit (context, kind.change), ! kind.refused);
            if (kind.refused)
            {
                // Comparing the whole song also catches leftovers beside the Drums clips, such as
                // the inserted guest track or the mute.
                EXPECT_EQ (context.song.toJson(), before);
                EXPECT_EQ (context.undoSteps(), steps);
            }
            else
            {
                EXPECT_NE (context.song.toJson(), before);
                EXPECT_EQ (context.undoSteps(), steps + 1);
            }
        }
}
