#include "support/TestSupport.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

// The program reads a key that reached it while it waited for the display's answer to a question
// of its own (which window holds the keys, where the pointer is) at once, not once the next event
// comes: a user who presses a key and holds the mouse still sees it work.
TEST (X11EventReading, AKeyTakenInWhileTheProgramAskedTheDisplayIsHandledWithoutAnotherEvent)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    struct KeyCounter : juce::Component
    {
        bool keyPressed (const juce::KeyPress& key) override
        {
            spaces += key == juce::KeyPress (juce::KeyPress::spaceKey) ? 1 : 0;
            return true;
        }
        int spaces = 0;
    };
    KeyCounter window;
    window.setWantsKeyboardFocus (true);
    window.setSize (240, 120);
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    ASSERT_TRUE (UiInput::waitForKeys (window));
    window.grabKeyboardFocus();

    for (int press = 1; press <= 3; ++press)
    {
        ASSERT_TRUE (X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::spaceKey)));
        // The server has sent the key on: the answer to this question comes after it, so Xlib
        // takes the key into its queue while it reads the answer, and the connection is then idle.
        window.getPeer()->isFocused();
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window.spaces == press; }, 20000)) << "press " << press;
    }
    EXPECT_EQ (window.spaces, 3) << "each press read once";
}
