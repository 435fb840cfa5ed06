/*
 * Drives the lower panel with simulated mouse and key input and checks how far its height can be
 * dragged, which page a press selects, and what changes once it is popped out of the main window.
 * A hub is built in a window, settled and given a size before the panel is touched, because the
 * upper height limit depends on the window's height. The hub and the panel report the height
 * separately, and the resize test expects both to agree after the drag.
 */
#include "mixing/LowerPanelComponent.h"
#include "mixing/WorkspaceTestSupport.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"

using UiTestSupport::HeadlessMain;

namespace
{
    /** Drags the resize strip of the docked panel by `dy` (negative: up). */
    void dragStrip (LowerPanelComponent& panel, int dy)
    {
        // The press lands 6 pixels below the panel's top edge, half-way across, so one gesture
        // fits whatever the panel's width is.
        const juce::Point<int> start { panel.getWidth() / 2, 6 };
        UiInput::drag (panel, start, start + juce::Point<int> (0, dy), 3);
    }
}

TEST (LowerPanel, DraggingTheTopStripResizesThePanelWithinTheWindowsLimits)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case { const char* name; int windowHeight, startHeight, dy, expected; };
    // Dragging up makes the panel taller: 350 + 100 = 450. The results are held between a floor of
    // 260 and a cap of window height - 82 - 150. In the window 492 high the cap is 492 - 82 - 150
    // = 260, equal to the floor, so no drag can change the height.
    const Case cases[] = {
        { "up 100 from 350", 900, 350, -100, 450 },
        { "up to the cap (900 - 82 - 150)", 900, 350, -600, 668 },
        { "down to the floor", 900, 350, 300, 260 },
        { "a short window allows 260 only", 492, 260, -200, 260 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub (HeadlessMain::inWindow());
        ASSERT_TRUE (hub.settle());
        hub->setSize (1400, c.windowHeight);
        hub->setLowerPanelHeight (c.startHeight);
        auto& panel = *hub->getLowerPanel();
        ASSERT_EQ (panel.getHeight(), c.startHeight);

        dragStrip (panel, c.dy);
        EXPECT_EQ (hub->getLowerPanelHeight(), c.expected);
        EXPECT_EQ (panel.getHeight(), c.expected);
        EXPECT_FALSE (panel.isResizing());
    }
}

TEST (LowerPanel, TabsSelectTheirPageAndTheGapsSelectNothing)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle());
    hub->setSize (1400, 900);
    auto& panel = *hub->getLowerPanel();

    struct Case { juce::Point<int> press; int tab; };
    // The order matters: a press that misses the tabs expects the page chosen by an earlier row to
    // stay. The last row returns to tab 0, so that the drag after the loop has a different page to
    // switch to.
    const Case cases[] = {
        { { 200, 30 }, 1 },
        { { 136, 30 }, 1 },    // between tab 0 and tab 1
        { { 60, 48 }, 1 },     // below the tabs' hit regions
        { { 363, 47 }, 2 },
        { { 600, 30 }, 2 },    // right of the last tab
        { { 12, 16 }, 0 },
    };
    for (const auto& c : cases)
    {
        UiInput::click (panel, c.press);
        EXPECT_EQ (panel.getSelectedTab(), c.tab) << c.press.toString();
        EXPECT_EQ (panel.getPianoRoll().isVisible(), c.tab == 0) << c.press.toString();
        EXPECT_EQ (panel.getMixerPage().isVisible(), c.tab == 1) << c.press.toString();
        EXPECT_EQ (panel.getEffectsPage().isVisible(), c.tab == 2) << c.press.toString();
    }

    // A press that starts on a tab and drags changes the page, not the height.
    const auto height = hub->getLowerPanelHeight();
    UiInput::drag (panel, { 200, 30 }, { 200, -100 });
    EXPECT_EQ (panel.getSelectedTab(), 1);
    EXPECT_EQ (hub->getLowerPanelHeight(), height);
}

TEST (LowerPanel, DetachedItHasNoStripAndHandsKeysToTheMainWindow)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle());
    hub->setSize (1400, 900);
    auto& panel = *hub->getLowerPanel();
    const juce::KeyPress space (juce::KeyPress::spaceKey);

    EXPECT_FALSE (panel.keyPressed (space)) << "docked, the key travels on to the parent";
    EXPECT_FALSE (hub->getTransport().isPlaying());

    UiInput::click (panel.getPopOutButton(), panel.getPopOutButton().getLocalBounds().getCentre());
    ASSERT_TRUE (hub->isLowerPanelDetached());
    const auto height = hub->getLowerPanelHeight();
    // The same gesture that resizes the docked panel must do nothing here, so the height read just
    // before has to survive it.
    dragStrip (panel, -100);
    EXPECT_FALSE (panel.isResizing());
    EXPECT_EQ (hub->getLowerPanelHeight(), height);
    EXPECT_NE (panel.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownResizeCursor));

    EXPECT_TRUE (panel.keyPressed (space));
    EXPECT_TRUE (hub->getTransport().isPlaying()) << "the main window's play key";

    // The same button works both ways: the second click docks the panel, and its parent is the
    // main component again.
    UiInput::click (panel.getPopOutButton(), panel.getPopOutButton().getLocalBounds().getCentre());
    EXPECT_FALSE (hub->isLowerPanelDetached());
    EXPECT_EQ (panel.getParentComponent(), &hub.main());
}
