/*
 * Drives the track lanes, and the timeline with its tool strip, through simulated presses and
 * checks what reaches the edit context: selection, undo steps, fan-outs, range and current tool.
 * Window requests are checked as one joined string, so order, extras and omissions all count. The
 * lane tests share a rig that puts zoom and double-click timing in a known state before the first
 * press; the tool strip test builds its own timeline. Tests that press the mouse skip without a
 * display, while the row-height test calls the lanes directly and runs anywhere.
 */
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/PlainWindowRequests.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <cmath>

// The arrangement's lanes over a plain song and transport: no main component, real mouse events;
// the windows it asks for are written down.
using UiTestSupport::PlainEditContext;

namespace
{
    // At the start zoom (0.03 pixels per tick) tick t lies at x 172 + 0.03 t.
    int seamXOf (int tick) { return 172 + (int) std::ceil (tick * 0.03); }

    /** Lanes 960 x 462 on the desktop over `count` tracks, each with one two-bar clip from 0. */
    struct SeamLanes
    {
        explicit SeamLanes (int count) : context (songOf (count))
        {
            // The zoom outlives a single rig, and seamXOf holds only at the start zoom, so it is
            // reset before any position is worked out.
            TimelineGeometry::resetZoom();
            juce::MouseEvent::setDoubleClickTimeout (0);   // presses in one spot are separate gestures
            lanes.setSize (960, 462);
            // The check also installs the handler of the harmless X errors a new window provokes.
            if (UiTestSupport::HeadlessMain::windowsAvailable())
            {
                // Without a display the lanes stay off the desktop, which is enough for calls such
                // as getTrackIndexAtY.
                lanes.addToDesktop (0);
                lanes.setVisible (true);
            }
        }

        // The timeout is process-wide, so it is put back for the tests that run after this one.
        ~SeamLanes() { juce::MouseEvent::setDoubleClickTimeout (400); }

        // Static because the constructor calls it to initialise context, before the other members
        // exist.
        static MusicProject songOf (int count)
        {
            auto song = SongBuilders::emptySong();
            song.snapGridTicks = 480;
            for (int i = 0; i < count; ++i)
                song.tracks.push_back (SongBuilders::trackWithClip ("Track " + juce::String (i + 1), "melody", 0, 2 * 1920, 0));
            return song;
        }

        // Reads the height at each call, so it follows a test that changes it: at 68, row 1 gives
        // 68 + 34 = 102.
        int rowY (int row) const { return row * context.zoom.timelineTrackHeight + context.zoom.timelineTrackHeight / 2; }

        // Declared before lanes, which is built from context and windows: they must be constructed
        // first and destroyed last.
        PlainEditContext context;
        UiTestSupport::PlainWindowRequests windows;
        ArrangementComponent lanes { context, windows };
    };
}

TEST (ArrangementOverSeam, RowsFollowTheRowHeightOfItsSeam)
{
    SeamLanes rig (3);
    for (const auto height : { 56, 68, 120 })
    {
        SCOPED_TRACE (height);
        rig.context.zoom.timelineTrackHeight = height;
        // Each row owns its top pixel but not the one below its last: at height 56, y 55 is row 0,
        // y 56 is row 1, and y 168, just past three rows, is -1.
        EXPECT_EQ (rig.lanes.getTrackIndexAtY (height - 1), 0);
        EXPECT_EQ (rig.lanes.getTrackIndexAtY (height), 1);
        EXPECT_EQ (rig.lanes.getTrackIndexAtY (3 * height), -1);
    }
}

TEST (ArrangementOverSeam, AClipDragIsOneStepFannedOutOnceAndTheRangeToolWritesTheRange)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    SeamLanes rig (2);
    auto& song = rig.context.song;

    UiInput::click (rig.lanes, { seamXOf (960), rig.rowY (1) });
    EXPECT_EQ (rig.context.undoSteps(), 0) << "a click selects only";
    EXPECT_EQ (rig.context.getSelectedTrackIndex(), 1);

    UiInput::mouseDown (rig.lanes, { seamXOf (960), rig.rowY (1) });
    UiInput::dragTo (rig.lanes, { seamXOf (960 + 480), rig.rowY (1) });
    UiInput::dragTo (rig.lanes, { seamXOf (960 + 960), rig.rowY (1) });
    EXPECT_EQ (rig.context.fanOuts, 0) << "nothing is fanned out while the drag goes on";
    UiInput::mouseUp (rig.lanes, { seamXOf (960 + 960), rig.rowY (1) });
    // The clip moves by the pointer's travel, not to the pointer: x 201 to 230 is 29 pixels, about
    // 967 ticks, which lands on 960 with the 480 grid.
    EXPECT_EQ (song.tracks[1].clips[0].startTick, 960);
    EXPECT_EQ (rig.context.undoSteps(), 1);
    EXPECT_EQ (rig.context.fanOuts, 1);

    // Past the clips, the Range tool marks a range.
    rig.context.tool = EditTool::Range;
    // Both ends lie past tick 3840, where the clip stops, so the press cannot grab it.
    UiInput::drag (rig.lanes, { seamXOf (5760), rig.rowY (0) }, { seamXOf (9600), rig.rowY (0) });
    EXPECT_EQ (rig.context.rangeStart, 5760);
    EXPECT_EQ (rig.context.rangeEnd, 9600);
    // The one step is still that of the clip drag above.
    EXPECT_EQ (rig.context.undoSteps(), 1) << "a range is no edit";
}

TEST (ArrangementOverSeam, TheHeaderAndTheTrackMenuAskForTheirWindows)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    SeamLanes rig (2);
    // Written straight into the song, which records no undo step; the plug-in kind makes the same
    // header button ask for a plug-in window on track 1 and an instrument on track 0.
    rig.context.song.tracks[1].instrument.kind = "vst3";
    rig.context.song.tracks[1].instrument.pluginId = "fixture";
    rig.context.song.tracks[1].role = "drums";

    for (const auto track : { 0, 1 })
    {
        const auto button = rig.lanes.getQuickInstrumentButtonBounds (track);
        UiInput::click (rig.lanes, button.getCentre());
    }
    // x 60 is in the header, left of x 172 where tick 0 lies.
    UiInput::rightClick (rig.lanes, { 60, rig.rowY (1) });
    ASSERT_TRUE (UiInput::chooseMenuItem ("Open Drum Sequencer..."));
    UiInput::rightClick (rig.lanes, { 60, rig.rowY (0) });
    ASSERT_TRUE (UiInput::chooseMenuItem ("Add Track"));

    EXPECT_EQ (rig.windows.asked.joinIntoString (", "),
               "instrument 0, plug-in window 1, drum sequencer 1, add track menu");
    EXPECT_EQ (rig.context.undoSteps(), 0);
}

TEST (TimelineOverSeam, TheToolStripSetsTheSeamsToolAndAsksForTheQuantizeBox)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    TimelineGeometry::resetZoom();
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Track 1", "melody", 0, 1920, 4));
    PlainEditContext context (song);
    UiTestSupport::PlainWindowRequests windows;
    TimelineComponent timeline (context, windows);
    timeline.setSize (970, 562);
    timeline.addToDesktop (0);
    timeline.setVisible (true);
    auto& strip = timeline.getToolStrip();

    for (int i = 0; i < (int) ToolStripComponent::tools.size(); ++i)
    {
        UiInput::click (strip, strip.getToolButtonBounds (i).getCentre());
        EXPECT_EQ (context.tool, ToolStripComponent::tools[(size_t) i].tool) << ToolStripComponent::tools[(size_t) i].name;
    }

    // The pair is track 0, clip 0; the strip sees a selection made in the arrangement.
    timeline.getArrangement().setSelectedClips ({ { 0, 0 } });
    ASSERT_TRUE (strip.hasQuantizableSelection());
    UiInput::click (strip, strip.getQuantizeButtonBounds().getCentre());
    timeline.getArrangement().clearClipSelection();
    UiInput::click (strip, strip.getQuantizeButtonBounds().getCentre());
    // Two clicks but one request: the second came after the selection was cleared.
    EXPECT_EQ (windows.asked.joinIntoString (", "), "quantize") << "without a clip the button asks for nothing";
}
