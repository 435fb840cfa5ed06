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

    int firstPitch (MusicProject& song) { return song.tracks[0].clips[0].notes[0].pitch; }
}

TEST (EditRoad, AnEditTakesOneNamedStepChangesAndThenFansOut)
{
    PlainEditContext context (oneNoteSong());
    int pitchSeenByFanOut = -1;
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
    struct Case { int changes, steps, fanOuts; };
    for (const auto& c : { Case { 0, 0, 0 }, Case { 1, 1, 1 }, Case { 5, 1, 1 } })
    {
        SCOPED_TRACE (c.changes);
        PlainEditContext context (oneNoteSong());
        {
            EditGesture gesture (context, "move note");
            for (int i = 0; i < c.changes; ++i)
            {
                gesture.change().tracks[0].clips[0].notes[0].pitch = 61 + i;
                EXPECT_EQ (context.undoSteps(), 1) << "one step, taken at the first change";
            }
            EXPECT_EQ (gesture.hasChanged(), c.changes > 0);
            EXPECT_EQ (context.fanOuts, 0) << "nothing fans out while the gesture goes on";
            gesture.end();
            gesture.end();
        }
        EXPECT_EQ (context.undoSteps(), c.steps);
        EXPECT_EQ (context.fanOuts, c.fanOuts);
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
    gesture.change().tracks[0].clips[0].notes[0].pitch = 64;
    EXPECT_EQ (context.undoSteps(), 2) << "the late change can be undone";
    gesture.end();
    EXPECT_EQ (context.fanOuts, 2);

    ASSERT_TRUE (context.song.undo());
    EXPECT_EQ (firstPitch (context.song), 62);
}
