/*
 * Drives a ruler with synthetic mouse events and direct menu results, then reads the outcome from
 * the edit context it was built on. Each test makes its own rig, so the context's counters start
 * fresh, and positions are given as ticks turned into pixels at the start zoom. Scrubbing must
 * move only the transport, while marker changes must count as edits.
 */
#include "editors/RulerComponent.h"
#include "editors/TimelineGeometry.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <cmath>

// The ruler over a plain song and transport: no main component, real mouse events.
using UiTestSupport::PlainEditContext;

namespace
{
    constexpr int kRulerSeamY = 11;
    // At the start zoom (0.03 pixels per tick) tick t lies at x 172 + 0.03 t.
    int rulerSeamXOf (int tick) { return 172 + (int) std::ceil (tick * 0.03); }

    struct SeamRuler
    {
        SeamRuler() : context (songOf())
        {
            // Zoom is shared beyond this rig, so a value left by an earlier test would break the
            // tick-to-pixel sums.
            TimelineGeometry::resetZoom();
            ruler.setSize (1200, 24);
            // The check also installs the handler of the harmless X errors a new window provokes.
            if (UiTestSupport::HeadlessMain::windowsAvailable())
            {
                ruler.addToDesktop (0);
                ruler.setVisible (true);
            }
        }

        /** A 4/4 song of one 40-bar track that snaps to bars. */
        static MusicProject songOf()
        {
            auto song = SongBuilders::emptySong();
            song.tracks.push_back (SongBuilders::trackWithClip ("Track 1", "melody", 0, 40 * 1920, 0));
            song.snapGridTicks = 0;
            return song;
        }

        // Must stay declared before the ruler, which is constructed from it and destroyed first.
        PlainEditContext context;
        RulerComponent ruler { context };
    };
}

TEST (RulerSeam, AScrubSilencesSeeksAndHoldsThePlayheadWithoutAnEdit)
{
    SKIP_WITHOUT_DISPLAY();
    SeamRuler rig;
    auto& transport = rig.context.transport;

    UiInput::mouseDown (rig.ruler, { rulerSeamXOf (2500), kRulerSeamY });
    EXPECT_EQ (rig.context.silences, 1) << "a seek by hand silences the notes sounding";
    EXPECT_TRUE (transport.isPlayheadHeld());
    UiInput::dragTo (rig.ruler, { rulerSeamXOf (6000), kRulerSeamY });
    EXPECT_EQ (transport.getPlayheadTick(), 5760);
    EXPECT_GE (rig.context.playheadMoves, 2);
    UiInput::mouseUp (rig.ruler, { rulerSeamXOf (6000), kRulerSeamY });
    EXPECT_FALSE (transport.isPlayheadHeld());
    // Moving the playhead leaves no undo step.
    EXPECT_EQ (rig.context.undoSteps(), 0);
    EXPECT_EQ (rig.context.fanOuts, 0);
}

TEST (RulerSeam, MarkersAreOneEditEachAndTheMiddleButtonPansTheTimeline)
{
    SKIP_WITHOUT_DISPLAY();
    SeamRuler rig;
    rig.ruler.handleMarkerMenuResult (RulerComponent::addMarkerItem, -1, rulerSeamXOf (2500));
    // Asserted, not expected, because the next check indexes the first marker.
    ASSERT_EQ (rig.context.song.markers.size(), 1u);
    EXPECT_EQ (rig.context.song.markers[0].tick, 2500) << "markers go where pressed, unsnapped";
    rig.ruler.handleMarkerMenuResult (RulerComponent::deleteMarkerItem, 0, rulerSeamXOf (2500));
    EXPECT_TRUE (rig.context.song.markers.empty());
    // The counts accumulate: one for the add, one for the delete.
    EXPECT_EQ (rig.context.undoSteps(), 2);
    EXPECT_EQ (rig.context.fanOuts, 2);

    UiInput::middleDrag (rig.ruler, { 600, kRulerSeamY }, { 500, kRulerSeamY });
    // Dragging 100 pixels left scrolls the view 100 to the right.
    EXPECT_EQ (rig.context.scrolled, juce::Point<int> (100, 0));
    EXPECT_EQ (rig.context.transport.getPlayheadTick(), 0) << "a pan is no seek";
}
