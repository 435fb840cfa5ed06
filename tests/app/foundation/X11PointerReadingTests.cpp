#include "support/TestSupport.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

#include <optional>

// Where the pointer is and which buttons are held is answered from the notices the program read
// while the pointer is over its windows: the window's thread does not wait for a busy X server
// many times a second (the tooltip's and the desktop's watches ask that often).
namespace
{
    struct PointerWindow : juce::Component
    {
        PointerWindow()
        {
            setSize (320, 200);
            addToDesktop (juce::ComponentPeer::windowHasTitleBar);
            setVisible (true);
        }
        ~PointerWindow() override { removeFromDesktop(); }
        void mouseDown (const juce::MouseEvent&) override { ++presses; }
        void mouseUp (const juce::MouseEvent&) override { ++releases; }
        int presses = 0, releases = 0;
    };

    juce::Component* componentUnderPointer()
    {
        return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    }

    /** Shows `window` with the pointer over it: its place on the screen, empty when it did not come. */
    juce::Rectangle<int> pointerOver (PointerWindow& window)
    {
        juce::Rectangle<int> place;
        if (! TestSupport::pumpMessagesUntil ([&] { return ! (place = X11Desktop::placeOnScreen (window)).isEmpty(); }, 30000)
            || ! X11Desktop::movePointer (place.getCentre())
            || ! TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000))
            return {};
        return place;
    }

    /** Moves the pointer out of the window at `place`, to a bottom corner of the screen on its
        other side: that corner once the program saw it leave, nothing when it did not. */
    std::optional<juce::Point<int>> pointerAwayFrom (juce::Rectangle<int> place)
    {
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        const auto away = place.getX() > screen.getWidth() / 2 ? juce::Point<int> (3, screen.getBottom() - 4)
                                                               : juce::Point<int> (screen.getRight() - 4, screen.getBottom() - 4);
        if (place.expanded (40).contains (away) || ! X11Desktop::movePointer (away)
            || ! TestSupport::pumpMessagesUntil ([] { return componentUnderPointer() == nullptr; }, 20000))
            return std::nullopt;
        return away;
    }
}

TEST (X11PointerReading, ThePointerOverAWindowIsAnsweredFromItsNoticesWithoutWaitingForTheServer)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under own-display.sh)";

    PointerWindow window;
    juce::Rectangle<int> place;
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! (place = X11Desktop::placeOnScreen (window)).isEmpty(); }, 30000));

    // A table of points inside the window: each move is read, then asked for with the server held.
    for (const auto& inside : { place.getCentre(), place.getPosition() + juce::Point<int> (12, 9), place.getBottomRight() - juce::Point<int> (7, 5) })
    {
        ASSERT_TRUE (X11Desktop::movePointer (inside));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000));
        // The notice of the move may come after the component under the pointer was known.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return juce::Desktop::getMousePosition() == inside; }, 20000));

        juce::Point<int> asked;
        EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { asked = juce::Desktop::getMousePosition(); })) << inside.toString();
        EXPECT_EQ (asked, inside);
    }

    // A button held down over the window reads as held, with the server held, and as up once let go.
    ASSERT_TRUE (X11Desktop::setLeftButton (true));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window.presses == 1; }, 20000));
    bool heldDown = false;
    EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { heldDown = juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown(); }));
    EXPECT_TRUE (heldDown);
    ASSERT_TRUE (X11Desktop::setLeftButton (false));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window.releases == 1; }, 20000));
    bool stillDown = true;
    EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { stillDown = juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown(); }));
    EXPECT_FALSE (stillDown);
}

TEST (X11PointerReading, ThePointerOutsideTheProgramsWindowsIsAskedOfTheServer)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under own-display.sh)";

    PointerWindow window;
    const auto place = pointerOver (window);
    ASSERT_FALSE (place.isEmpty());

    // Once the pointer left, its later moves reach the program no more: each is asked of the server.
    const auto left = pointerAwayFrom (place);
    ASSERT_TRUE (left.has_value());
    const auto away = *left;
    EXPECT_EQ (juce::Desktop::getMousePosition(), away);
    for (const auto& further : { away + juce::Point<int> (0, -30), away + juce::Point<int> (-50, -60) })
    {
        ASSERT_TRUE (X11Desktop::movePointer (further));
        EXPECT_EQ (juce::Desktop::getMousePosition(), further) << "no notice of this move was read";
    }

    // A window of the program destroyed under the pointer takes its notices with it.
    ASSERT_TRUE (X11Desktop::movePointer (place.getCentre()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000));
    window.removeFromDesktop();
    const auto afterwards = place.getCentre() + juce::Point<int> (25, 15);
    ASSERT_TRUE (X11Desktop::movePointer (afterwards));
    EXPECT_EQ (juce::Desktop::getMousePosition(), afterwards);
}

TEST (X11PointerReading, ThePointerStandingStillOutsideTheProgramsWindowsIsAnsweredWithoutWaitingForTheServer)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under own-display.sh)";

    // The watches a window has: a tooltip window (whose global mouse listener also starts the
    // desktop's watch for moves), each asking where the pointer is several times a second.
    PointerWindow window;
    juce::TooltipWindow tooltips { &window, 100 };
    const auto place = pointerOver (window);
    ASSERT_FALSE (place.isEmpty());

    const auto left = pointerAwayFrom (place);
    ASSERT_TRUE (left.has_value());
    const auto away = *left;

    // Standing still outside: the window's thread keeps running its timers (the watches among
    // them) while the server is held, and each question is answered, exactly.
    for (int round = 0; round < 2; ++round)
    {
        struct Ticks : juce::Timer
        {
            void timerCallback() override { ++count; }
            int count = 0;
        } ticks;
        ticks.startTimer (10);
        juce::Point<int> asked;
        bool buttonHeld = true;
        EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&]
        {
            // Long enough for both watches to ask several times.
            TestSupport::pumpMessagesUntil ([&] { return ticks.count >= 40; }, 20000);
            asked = juce::Desktop::getMousePosition();
            buttonHeld = juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown();
        })) << "round " << round;
        EXPECT_GE (ticks.count, 40);
        EXPECT_EQ (asked, away);
        EXPECT_FALSE (buttonHeld);
    }

    // Each move or press outside is seen at once, as the server sees it, though no notice of it is read.
    for (const auto& further : { away + juce::Point<int> (0, -40), away + juce::Point<int> (0, -90) })
    {
        ASSERT_TRUE (X11Desktop::movePointer (further));
        EXPECT_EQ (juce::Desktop::getMousePosition(), further) << "no notice of this move was read";
        juce::Point<int> asked;
        EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { asked = juce::Desktop::getMousePosition(); }));
        EXPECT_EQ (asked, further);
    }
    ASSERT_TRUE (X11Desktop::setLeftButton (true));
    EXPECT_TRUE (juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown());
    ASSERT_TRUE (X11Desktop::setLeftButton (false));
    EXPECT_FALSE (juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown());

    // Back over the window: from its notices again.
    ASSERT_TRUE (X11Desktop::movePointer (place.getCentre()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000));
    EXPECT_EQ (juce::Desktop::getMousePosition(), place.getCentre());
}
