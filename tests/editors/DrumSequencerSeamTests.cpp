/*
 * Drives the drum sequencer directly against a plain context and checks its bookkeeping: what an
 * edit does to the song, to the undo history and to the count of fan-outs. Each test opens the
 * sequencer on a one-bar kick clip, records the song as JSON, makes its edits and compares. A step
 * edit must cost one undo step and one fan-out at once, while a swing drag takes its undo step
 * early and fans out at the release.
 */
#include "editors/DrumSequencerComponent.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// The drum sequencer over a plain song and transport, without the main component.
using UiTestSupport::PlainEditContext;

namespace
{
    /** A bar of kick on the first and ninth steps, which the sequencer reads as its pattern. */
    MusicProject drumSong()
    {
        auto song = SongBuilders::emptySong();
        auto drums = SongBuilders::trackWithClip ("Beat", "drums", 0, 1920, 0);
        // The fields run id, pitch, start, duration, velocity. A step is 120 ticks, so 960 is step
        // 8 counted from zero.
        drums.clips[0].notes = { { "k1", 36, 0, 100, 100 }, { "k9", 36, 960, 100, 100 } };
        song.tracks.push_back (drums);
        return song;
    }
}

TEST (DrumSequencerOverSeam, EachStepEditIsOneUndoStepThatTakesBackThePatternAndItsNotes)
{
    struct Case { const char* name; std::function<void (DrumSequencerComponent&)> edit; };
    const Case cases[] = {
        { "toggle", [] (DrumSequencerComponent& s) { s.toggleStep (0, 2); } },
        { "velocity", [] (DrumSequencerComponent& s) { s.setStepVelocity (0, 0, 40); } },
        { "clear", [] (DrumSequencerComponent& s) { s.clearAll(); } },
        { "fill", [] (DrumSequencerComponent& s) { s.fillRandom(); } },
        { "32 steps", [] (DrumSequencerComponent& s) { s.onStepCountChanged (32); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh context for each case keeps the counts absolute: they start at 0 and must end at
        // 1.
        PlainEditContext context (drumSong());
        const auto before = context.song.toJson();
        DrumSequencerComponent sequencer (context, 0);
        EXPECT_EQ (context.song.toJson(), before) << "opening is no edit";
        EXPECT_EQ (context.undoSteps(), 0);
        EXPECT_EQ (context.fanOuts, 0);

        c.edit (sequencer);
        EXPECT_NE (context.song.toJson(), before);
        EXPECT_TRUE (context.song.tracks[0].hasDrumPattern);
        EXPECT_EQ (context.undoSteps(), 1);
        EXPECT_EQ (context.fanOuts, 1);

        ASSERT_TRUE (context.song.undo());
        EXPECT_EQ (context.song.toJson(), before) << "the undo step was taken before the pattern changed";
    }
}

TEST (DrumSequencerOverSeam, ASwingDragIsOneStepFannedOutOnceWhenItEnds)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    PlainEditContext context (drumSong());
    DrumSequencerComponent sequencer (context, 0);
    sequencer.setBounds (0, 0, 700, 400);
    sequencer.addToDesktop (0);
    sequencer.setVisible (true);
    // Taken once the component is on the desktop, so the checks below count only what the drag
    // adds.
    const auto steps = context.undoSteps(), fanOuts = context.fanOuts;
    const auto before = context.song.toJson();

    auto& swing = sequencer.getSwingSlider();
    const auto area = swing.getBoundsInParent();
    // Both points are in the sequencer's coordinates, two pixels inside the slider's ends, because
    // the mouse events go to the sequencer.
    const juce::Point<int> from { area.getX() + 2, area.getCentreY() }, to { area.getRight() - 2, area.getCentreY() };
    UiInput::mouseDown (sequencer, from);
    // Multiplying before dividing keeps the quarters exact enough in integers, and i = 4 lands on
    // the end point.
    for (int i = 1; i <= 4; ++i)
        UiInput::dragTo (sequencer, from + (to - from) * i / 4);
    EXPECT_GT (swing.getValue(), 0.3);
    EXPECT_EQ (context.undoSteps(), steps + 1);
    EXPECT_EQ (context.fanOuts, fanOuts) << "nothing fans out during the drag";
    UiInput::mouseUp (sequencer, to);

    EXPECT_EQ (context.undoSteps(), steps + 1);
    EXPECT_EQ (context.fanOuts, fanOuts + 1);
    ASSERT_TRUE (context.song.undo());
    EXPECT_EQ (context.song.toJson(), before);
}
