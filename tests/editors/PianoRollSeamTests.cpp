#include "editors/PianoRollComponent.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/PlainWindowRequests.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// The piano roll's frame over a plain song and transport: no main component, real clicks; the
// windows it asks for are written down.
TEST (PianoRollOverSeam, ItsButtonsAskForTheirWindowsAndItsRulerSeeksTheSeamsTransport)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Track 1", "melody", 0, 1920, 4));
    UiTestSupport::PlainEditContext context (song);
    UiTestSupport::PlainWindowRequests windows;
    PianoRollComponent roll (context, windows);
    roll.setSize (900, 500);
    roll.addToDesktop (0);
    roll.setVisible (true);
    roll.refresh();

    for (auto* button : { &roll.getVerticalButton(), &roll.getQuantizeButton() })
        UiInput::click (*button, button->getLocalBounds().getCentre());
    EXPECT_EQ (windows.asked.joinIntoString (", "), "falling notes, quantize");

    // A press on the ruler (the strip under the control row) moves the seam's playhead.
    UiInput::click (roll, { 600, 68 });
    EXPECT_GT (context.transport.getPlayheadTick(), 0);
    EXPECT_EQ (context.playheadMoves, 1);
    EXPECT_EQ (context.silences, 1) << "a seek by hand silences the sounding notes";
    EXPECT_EQ (context.undoSteps(), 0);
}
