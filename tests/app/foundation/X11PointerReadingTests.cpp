#include "support/TestSupport.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

// Where the pointer is and which buttons are held is answered from the notices the program read
// while the pointer is over its windows: the window's thread does not wait for a busy X server
// many times a second (the tooltip's and the desktop's watches ask that often).
namespace
{
    struct PointerWindow : juce::Component
    {
        explicit PointerWindow (juce::Point<int> topLeft = {})
        {
            setBounds (juce::Rectangle<int> (320, 200).withPosition (topLeft));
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

    // Another window of the program made and destroyed away from the pointer (a box made once, a
    // tooltip or a menu that goes) leaves what the program heard of the pointer as it was.
    const auto pointer = juce::Desktop::getMousePosition();
    {
        // Made where it stands, so that it never shows under the pointer.
        const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
        PointerWindow other ({ place.getX() > screen.getWidth() / 2 ? 10 : screen.getRight() - 330, screen.getBottom() - 230 });
        juce::Rectangle<int> otherPlace;
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! (otherPlace = X11Desktop::placeOnScreen (other)).isEmpty(); }, 30000));
        ASSERT_FALSE (otherPlace.contains (pointer)) << "the other window stands under the pointer";
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000));
    }
    juce::Point<int> afterOther;
    EXPECT_TRUE (X11Desktop::answeredWhileServerIsHeld ([&] { afterOther = juce::Desktop::getMousePosition(); }))
        << "another window's end made the program ask the server";
    EXPECT_EQ (afterOther, pointer);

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
    juce::Rectangle<int> place;
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! (place = X11Desktop::placeOnScreen (window)).isEmpty(); }, 30000));
    ASSERT_TRUE (X11Desktop::movePointer (place.getCentre()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == &window; }, 20000));

    // Once the pointer left, its later moves reach the program no more: each is asked of the server.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto away = place.getX() > screen.getWidth() / 2 ? juce::Point<int> (3, screen.getBottom() - 4)
                                                           : juce::Point<int> (screen.getRight() - 4, screen.getBottom() - 4);
    ASSERT_FALSE (place.expanded (40).contains (away));
    ASSERT_TRUE (X11Desktop::movePointer (away));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return componentUnderPointer() == nullptr; }, 20000));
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
