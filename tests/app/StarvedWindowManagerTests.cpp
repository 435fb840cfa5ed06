// Windows shown while the window manager is starved of the processor, as on a busy machine: it
// takes a window in, places and sizes it late and in its own order. Each window still opens at the
// size the program asked for it and keeps it. The program asks the window manager once for the
// frame of each style of window and waits for the answer; a late answer is when a starved window
// manager took a window in at another size first, so each case runs in a process of its own and
// shows the first window of its style there.
#include "main/MainComponent.h"
#include "main/PanelDockWindow.h"
#include "main/MainCommands.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/StarvedWindowManager.h"

#include "PlacementChecks.h"
#include "WindowKinds.h"

using namespace PlacementChecks;

namespace
{
    /** Stopped most of the time, as openbox was on a loaded machine where windows lost their size. */
    constexpr int kStoppedMs = 300, kRunningMs = 20;

    class AStarvedWindowManager : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            if (! windowManager.isFound())
                GTEST_SKIP() << "needs the display's own window manager";
        }

        StarvedWindowManager windowManager;
        const ScopedLanguage english { false };
    };

    /** Waits until the window stands on the screen at `size`, as the program holds it to be. */
    bool standsAt (juce::Component& window, juce::Rectangle<int> size)
    {
        return TestSupport::pumpMessagesUntil ([&]
        {
            return X11Desktop::placeOnScreen (window).withZeroOrigin() == size && window.getScreenBounds().withZeroOrigin() == size;
        }, kWindowManagerMs / 6);
    }
}

// The lower panel popped out by its button, clicked through the X server while the window manager
// is starved, opens at its height in its window (not the window's minimum) and keeps it docked
// back.
TEST_F (AStarvedWindowManager, ThePoppedOutLowerPanelKeepsItsHeight)
{
    UiTestSupport::HeadlessMain hub (UiTestSupport::HeadlessMain::inWindow());
    hub->setSize (1600, 1000);
    auto& main = hub.main();
    constexpr int height = 350;
    main.setLowerPanelHeight (height);
    auto& panel = *main.getLowerPanel();
    ASSERT_EQ (panel.getHeight(), height);

    windowManager.starve (kStoppedMs, kRunningMs);
    auto& button = panel.getPopOutButton();
    ASSERT_TRUE (X11Desktop::click (button, button.getLocalBounds().getCentre()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return main.isLowerPanelDetached(); }, kWindowManagerMs));
    juce::Component::SafePointer<juce::Component> window (main.getLowerPanelDockWindow());
    ASSERT_TRUE (settled (*window));
    // The panel fills its window.
    const auto asked = window->getScreenBounds().withZeroOrigin().withHeight (height);
    EXPECT_TRUE (standsAt (*window, asked)) << "stands at " << X11Desktop::placeOnScreen (*window).toString();
    EXPECT_EQ (panel.getHeight(), height) << "the panel in its window";
    windowManager.resume();

    main.getToolbar()->handleViewChoice (26);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isLowerPanelDetached(); }, kWindowManagerMs));
    EXPECT_EQ (main.getLowerPanelHeight(), height) << "docked again";
    EXPECT_EQ (panel.getHeight(), height);
}

// Every kind of window beside the main one, and the boxes, each the first of its kind in the
// process, shown while the window manager is starved: it opens at the size the program asked for
// it and keeps it once the window manager has caught up.
TEST_F (AStarvedWindowManager, EachKindOfWindowOpensAtItsSizeAndKeepsIt)
{
    const auto folder = TestSupport::freshFolder ("starved");
    const auto video = WindowKinds::makeVideo (folder);
    auto kinds = WindowKinds::every (video);
    kinds.push_back ({ "the settings", [] (MainComponent& m) { m.showSettingsDialog (0, {}); },
                       [] { return L10n::text ("Settings", "設定"); } });
    kinds.push_back ({ "the About box", [] (MainComponent& m) { MainCommands::perform (m, MainCommands::about); },
                       [] { return L10n::text ("About Brindlestave", "Brindlestave について"); } });
    UiTestSupport::HeadlessMain hub (UiTestSupport::HeadlessMain::inWindow());
    hub->setSize (1600, 1000);
    WindowKinds::openSongOfEveryKind (hub.main(), folder);
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        windowManager.starve (kStoppedMs, kRunningMs);
        kind.open (hub.main());
        // The size the program asked for, read before the window manager could answer (a window
        // is shown as it is opened: the wait ends at once).
        juce::Component::SafePointer<juce::TopLevelWindow> window;
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (kind.title(), *hub->getTopLevelComponent()); return window != nullptr; },
                                                     kWindowManagerMs));
        const auto asked = window->getScreenBounds().withZeroOrigin();
        ASSERT_TRUE (settled (*window));
        EXPECT_TRUE (standsAt (*window, asked)) << "asked " << asked.toString() << ", stands at " << X11Desktop::placeOnScreen (*window).toString()
                                                << ", held at " << window->getScreenBounds().toString();
        windowManager.resume();
        WindowTestSupport::endOpenBoxes();
        SettingsDialogTestSupport::closeSettings();
        if (window != nullptr)
            window->setVisible (false);
    }
}
