#include "editors/NoteGridComponent.h"
#include "editors/VelocityLaneComponent.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// The note grid and its velocity lane over a plain song and transport: no main component, real
// mouse events and key presses through a window of their own.
using UiTestSupport::PlainEditContext;

namespace
{
    using UiInput::cmd;
    using UiInput::shift;

    /** A grid at 0.1 pixels per tick, rows 14 pixels high with pitch 72 in the top row, snapping to
        120 ticks, on the desktop; its song's one track holds one clip at tick 0. */
    struct SeamGrid
    {
        explicit SeamGrid (std::initializer_list<SongBuilders::NoteSpec> notes)
            : context (songOf (notes))
        {
            // Presses that follow each other on one spot are separate gestures here, not double-clicks.
            juce::MouseEvent::setDoubleClickTimeout (0);
            context.zoom.pianoNoteHeight = 14;
            grid.pixelsPerTick = 0.1f;
            grid.scrollY = (127 - 72) * 14;
            grid.snapTicks = 120;
            grid.setBounds (0, 0, 900, 400);
            // The check also installs the handler of the harmless X errors a new window provokes.
            if (UiTestSupport::HeadlessMain::windowsAvailable())
            {
                grid.addToDesktop (0);
                grid.setVisible (true);
            }
        }

        ~SeamGrid() { juce::MouseEvent::setDoubleClickTimeout (400); }

        static MusicProject songOf (std::initializer_list<SongBuilders::NoteSpec> notes)
        {
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (SongBuilders::track (notes));
            return song;
        }

        MusicNote& note (int n) { return context.song.tracks[0].clips[0].notes[(size_t) n]; }
        std::vector<MusicNote>& notes() { return context.song.tracks[0].clips[0].notes; }
        /** The grid point of a tick in the middle of a pitch's row. */
        juce::Point<int> at (int tick, int pitch) { return { juce::roundToInt (grid.tickToX (tick)), grid.pitchToY (pitch) + 7 }; }

        PlainEditContext context;
        NoteGridComponent grid { context };
    };
}

TEST (NoteGridOverSeam, MapsPitchesWithTheRowHeightOfItsSeam)
{
    SeamGrid rig ({ { 60, 0, 480 } });
    rig.grid.scrollY = 0;
    for (const auto height : { 8, 14, 21 })
    {
        SCOPED_TRACE (height);
        rig.context.zoom.pianoNoteHeight = height;
        EXPECT_EQ (rig.grid.pitchToY (60), (127 - 60) * height);
        EXPECT_EQ (rig.grid.yToPitch ((127 - 60) * height + height - 1), 60);
        EXPECT_EQ (rig.grid.yToPitch ((127 - 60) * height + height), 59);
    }
}

TEST (NoteGridOverSeam, ADragIsOneUndoStepFannedOutOnceWhenItEnds)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    struct Case { int dx, dy, start, pitch, steps; };
    const Case cases[] = {
        { 0, 0, 130, 60, 0 },       // a click: no step, no fan-out
        { 3, 0, 130, 60, 0 },       // under 4 pixels
        { 24, 0, 370, 60, 1 },
        { 12, 28, 250, 58, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        SeamGrid rig ({ { 60, 130, 480 } });
        const auto press = rig.at (130 + 240, 60);
        UiInput::mouseDown (rig.grid, press);
        for (int step = 1; step <= 4; ++step)
        {
            UiInput::dragTo (rig.grid, press + juce::Point<int> (c.dx * step / 4, c.dy * step / 4));
            EXPECT_EQ (rig.context.fanOuts, 0) << "nothing fans out during the drag";
        }
        EXPECT_EQ (rig.context.undoSteps(), c.steps);
        UiInput::mouseUp (rig.grid, press + juce::Point<int> (c.dx, c.dy));

        EXPECT_EQ (rig.note (0).startTick, c.start);
        EXPECT_EQ (rig.note (0).pitch, c.pitch);
        EXPECT_EQ (rig.context.undoSteps(), c.steps);
        EXPECT_EQ (rig.context.fanOuts, c.steps);
        if (c.steps > 0)
        {
            ASSERT_TRUE (rig.context.song.undo());
            EXPECT_EQ (rig.note (0).startTick, 130);
            EXPECT_EQ (rig.note (0).pitch, 60);
        }
    }
}

TEST (NoteGridOverSeam, APencilRunIsOneStepFannedOutOnce)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    SeamGrid rig ({ { 60, 0, 480 } });
    rig.grid.setTool (NoteEditTool::Pencil);
    UiInput::drag (rig.grid, rig.at (1020, 66), rig.at (1500, 66), 4, cmd);
    EXPECT_EQ (rig.notes().size(), 6u);
    EXPECT_EQ (rig.context.undoSteps(), 1);
    EXPECT_EQ (rig.context.fanOuts, 1);
    ASSERT_TRUE (rig.context.song.undo());
    EXPECT_EQ (rig.notes().size(), 1u);
}

TEST (NoteGridOverSeam, EachKeyCommandIsOneEditOfItsOwn)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    struct Case { const char* name; juce::KeyPress key; int count, pitch, start; };
    const Case cases[] = {
        { "up", juce::KeyPress (juce::KeyPress::upKey), 2, 61, 240 },
        { "shift down", juce::KeyPress (juce::KeyPress::downKey, shift, 0), 2, 48, 240 },
        { "right", juce::KeyPress (juce::KeyPress::rightKey), 2, 60, 360 },
        { "left", juce::KeyPress (juce::KeyPress::leftKey), 2, 60, 120 },
        { "delete", juce::KeyPress (juce::KeyPress::deleteKey), 1, 64, 0 },
        { "duplicate", juce::KeyPress ('d', cmd, 0), 3, 60, 240 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SeamGrid rig ({ { 60, 240, 240 }, { 64, 0, 120 } });
        rig.grid.addToSelection ({ 0, 0, 0 });
        const auto before = rig.context.song.toJson();

        ASSERT_TRUE (UiInput::pressKey (rig.grid, c.key));
        ASSERT_EQ ((int) rig.notes().size(), c.count);
        EXPECT_EQ (rig.note (0).pitch, c.pitch);
        EXPECT_EQ (rig.note (0).startTick, c.start);
        EXPECT_EQ (rig.context.undoSteps(), 1);
        EXPECT_EQ (rig.context.fanOuts, 1);

        ASSERT_TRUE (rig.context.song.undo());
        EXPECT_EQ (rig.context.song.toJson(), before);
    }
}

// Space belongs to the key bindings (Play unless the user bound it elsewhere): the grid passes
// it on, and it is no edit.
TEST (NoteGridOverSeam, SpaceIsLeftToTheBindingsWithoutAnEdit)
{
    SeamGrid rig ({ { 60, 0, 480 } });
    EXPECT_FALSE (UiInput::pressKey (rig.grid, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_EQ (rig.context.playToggles, 0);
    EXPECT_EQ (rig.context.undoSteps(), 0);
    EXPECT_EQ (rig.context.fanOuts, 0);
}

TEST (VelocityLaneOverSeam, APaintedRunIsOneStepAndAPressThatChangesNothingTakesNone)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    SeamGrid rig ({ { 60, 0, 240, 100 }, { 62, 480, 240, 100 } });
    VelocityLaneComponent lane (rig.context, rig.grid);
    lane.pixelsPerTick = 0.1f;
    lane.setBounds (0, 0, 900, 131);
    lane.addToDesktop (0);
    lane.setVisible (true);

    // From the top of the first note's column across to the second's: both at 127.
    UiInput::mouseDown (lane, { 10, 2 });
    UiInput::dragTo (lane, { 30, 2 });
    UiInput::dragTo (lane, { 55, 2 });
    EXPECT_EQ (rig.context.fanOuts, 0);
    UiInput::mouseUp (lane, { 55, 2 });
    EXPECT_EQ (rig.note (0).velocity, 127);
    EXPECT_EQ (rig.note (1).velocity, 127);
    EXPECT_EQ (rig.context.undoSteps(), 1);
    EXPECT_EQ (rig.context.fanOuts, 1);

    // The same velocity again: nothing changes, so no step and no fan-out.
    UiInput::click (lane, { 10, 2 });
    EXPECT_EQ (rig.context.undoSteps(), 1);
    EXPECT_EQ (rig.context.fanOuts, 1);

    ASSERT_TRUE (rig.context.song.undo());
    EXPECT_EQ (rig.note (0).velocity, 100);
    EXPECT_EQ (rig.note (1).velocity, 100);
}
