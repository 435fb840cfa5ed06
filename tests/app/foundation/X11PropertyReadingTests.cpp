#include "app/foundation/X11FrameExtents.h"
#include "support/TestSupport.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Whether a window of the program is iconified and how large its frame is are answered from the
// server's last answer while no notice of a change came: a window that shows or hides (a progress
// box) does not wait for a busy X server at each component asking whether it is showing.
namespace
{
    struct StateWindow : juce::Component
    {
        StateWindow()
        {
            setSize (300, 180);
            addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowHasMinimiseButton);
            setVisible (true);
        }
        ~StateWindow() override { removeFromDesktop(); }
    };

    /** What the program answers about the window. */
    struct Answers
    {
        bool minimised = false;
        bool showing = false;
        std::optional<juce::BorderSize<int>> frame;

        bool operator== (const Answers& other) const
        {
            return minimised == other.minimised && showing == other.showing && frame == other.frame;
        }
    };

    std::string describe (const juce::BorderSize<int>& frame)
    {
        return "left " + std::to_string (frame.getLeft()) + " right " + std::to_string (frame.getRight())
             + " top " + std::to_string (frame.getTop()) + " bottom " + std::to_string (frame.getBottom());
    }

    std::string describe (const Answers& answers)
    {
        return std::string (answers.minimised ? "minimised" : "not minimised") + (answers.showing ? ", showing" : ", not showing")
             + ", frame " + (answers.frame ? describe (*answers.frame) : std::string ("none"));
    }

    /** Asks the program (its frame only where `withFrame`: without a window manager the frame's name
        may not exist yet, and finding that out asks the server). */
    Answers askProgram (StateWindow& window, bool withFrame)
    {
        Answers answers;
        answers.minimised = window.getPeer()->isMinimised();
        answers.showing = window.isShowing();
        if (withFrame)
            answers.frame = X11FrameExtents::of ((juce::pointer_sized_uint) window.getPeer()->getNativeHandle());
        return answers;
    }

    /** Waits until the program answers `expected` (the notices of the change read), then until it
        answers it with the server held; true when both came. */
    ::testing::AssertionResult answersOnceNoticed (StateWindow& window, const Answers& expected, bool withFrame)
    {
        Answers last;
        if (! TestSupport::pumpMessagesUntil ([&] { return (last = askProgram (window, withFrame)) == expected; }, 20000))
            return ::testing::AssertionFailure() << "answers " << describe (last) << ", expected " << describe (expected);
        // Further notices of the same change may still come: each makes one read ask the server again.
        bool whileHeld = false;
        if (! TestSupport::pumpMessagesUntil ([&]
            {
                whileHeld = X11Desktop::answeredWhileServerIsHeld ([&] { last = askProgram (window, withFrame); }, 1000);
                return whileHeld || ! (last == expected);
            }, 20000) || ! whileHeld)
            return ::testing::AssertionFailure() << "never answered with the server held (last: " << describe (last) << ")";
        if (! (last == expected))
            return ::testing::AssertionFailure() << "with the server held: " << describe (last) << ", expected " << describe (expected);
        return ::testing::AssertionSuccess();
    }

    /** Waits until the server shows the window (framed, where a window manager runs); what the
        program must answer then (the frame as the server shows it). None when it never shows. */
    std::optional<Answers> shownAnswers (StateWindow& window, bool framed)
    {
        if (! TestSupport::pumpMessagesUntil ([&] { return ! X11Desktop::placeOnScreen (window).isEmpty() && (! framed || X11Desktop::isFramed (window)); }, 30000))
            return {};
        Answers shown { false, true, {} };
        if (framed)
        {
            const auto inner = X11Desktop::placeOnScreen (window);
            const auto outer = X11Desktop::frameOnScreen (window);
            shown.frame = juce::BorderSize<int> (inner.getY() - outer.getY(), inner.getX() - outer.getX(),
                                                 outer.getBottom() - inner.getBottom(), outer.getRight() - inner.getRight());
        }
        return shown;
    }
}

// A shown window: answered with the server held, once the notices of its showing were read; then
// each change another connection makes is answered once its notice was read, never the old state.
TEST (X11PropertyReading, AWindowsStateIsAnsweredWithoutTheServerAndFollowsEachNoticeOfAChange)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under own-display.sh)";

    StateWindow window;
    const bool framed = X11Desktop::windowManagerRuns();
    const auto shown = shownAnswers (window, framed);
    ASSERT_TRUE (shown.has_value());
    auto expected = *shown;
    ASSERT_TRUE (answersOnceNoticed (window, expected, framed));

    if (framed)
    {
        // The window manager iconifies the window and shows it again: each answer follows its notice.
        for (const bool iconified : { true, false, true, false })
        {
            ASSERT_TRUE (X11Desktop::iconify (window, iconified));
            expected.minimised = iconified;
            expected.showing = ! iconified;
            EXPECT_TRUE (answersOnceNoticed (window, expected, framed)) << (iconified ? "iconified" : "shown again");
        }
    }

    // The frame written anew (as a window manager does when it changes the window's decoration),
    // with or without a window manager: a table of frames, each answered once its notice was read.
    for (const auto& sides : { std::vector<long> { 5, 6, 7, 8 }, std::vector<long> { 0, 0, 0, 0 }, std::vector<long> { 11, 2, 30, 4 } })
    {
        ASSERT_TRUE (X11Desktop::writeProperty (window, "_NET_FRAME_EXTENTS", "CARDINAL", sides));   // left, right, top, bottom
        expected.frame = juce::BorderSize<int> ((int) sides[2], (int) sides[0], (int) sides[3], (int) sides[1]);
        EXPECT_TRUE (answersOnceNoticed (window, expected, true)) << "frame " << describe (*expected.frame);
    }
}
