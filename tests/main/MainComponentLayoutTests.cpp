/*
 * Checks the main window's layout and a few of its live parts against exact pixel values. Each
 * test builds its own HeadlessMain and reaches the panels through it, so no state passes from one
 * test to another. The first two tests compare bounds at the start size and after size requests,
 * and the third feeds a project and a message through to the status bar labels. The last two need
 * a real window, because they send clicks and drags, and skip themselves where none can be opened.
 */
#include "app/foundation/Theme.h"
#include "assistant/AIPanelComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/AiPanelResizeHandleComponent.h"
#include "main/StatusBarComponent.h"
#include "main/WelcomeTipsCard.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // Looks a label up by its component ID, which works for hidden children too. A missing or
    // non-label child yields a placeholder naming the ID, so the comparison fails with a readable
    // text instead of dereferencing null.
    juce::String labelText (StatusBarComponent& bar, const char* id)
    {
        auto* label = dynamic_cast<juce::Label*> (bar.findChildWithID (id));
        return label != nullptr ? label->getText() : "<no label " + juce::String (id) + ">";
    }
}

TEST (MainComponentLayout, TheStartSizeGivesEveryPanelItsStrip)
{
    HeadlessMain hub;
    auto& main = hub.main();
    // Fatal on purpose: every rectangle below is worked out from 1600 x 994, so the rest would
    // mean nothing at another size.
    ASSERT_EQ (main.getBounds(), juce::Rectangle<int> (0, 0, 1600, 994));

    EXPECT_EQ (main.getToolbar()->getBounds(), juce::Rectangle<int> (0, 0, 1600, 58));
    EXPECT_EQ (main.getStatusBar()->getBounds(), juce::Rectangle<int> (0, 970, 1600, 24));
    // Toolbar and status bar leave 994 - 58 - 24 = 912 pixels of height. Handle and panel together
    // take 8 + 372 = 380 of the width, so the handle starts at 1600 - 380 = 1220.
    EXPECT_EQ (main.getAIPanelResizeHandle()->getBounds(), juce::Rectangle<int> (1220, 58, 8, 912));
    EXPECT_EQ (main.getAIPanel()->getBounds(), juce::Rectangle<int> (1228, 58, 372, 912));
    EXPECT_EQ (main.getInspector()->getBounds(), juce::Rectangle<int> (0, 58, 250, 912));
    EXPECT_EQ (main.getLowerPanel()->getBounds(), juce::Rectangle<int> (250, 620, 970, 350));
    // The timeline gets what the others leave: 1220 - 250 = 970 wide and 912 - 350 = 562 high.
    EXPECT_EQ (main.getTimeline()->getBounds(), juce::Rectangle<int> (250, 58, 970, 562));
    EXPECT_TRUE (main.getTimeline()->isVisible());
    // Both dialogs are centred in the whole window, not in the timeline: (1600 - 460) / 2 = 570
    // and (994 - 540) / 2 = 227.
    EXPECT_EQ (main.getExportDialog()->getBounds(), juce::Rectangle<int> (570, 227, 460, 540));
    EXPECT_EQ (main.getBackupBrowser()->getBounds(), juce::Rectangle<int> (310, 187, 980, 620));

    // Collapsing shrinks the inspector strip from 250 to 30 pixels, and the timeline takes over
    // the difference.
    main.setInspectorCollapsed (true);
    EXPECT_EQ (main.getTimeline()->getBounds(), juce::Rectangle<int> (30, 58, 1190, 562)) << "220 more pixels";
    EXPECT_EQ (main.getWelcomeCard()->getPosition(), juce::Point<int> (48, 994 - 278));
}

TEST (MainComponentLayout, PanelSizesAreClampedAsTheWindowAllows)
{
    // One window state, the two sizes asked for, and the two sizes expected after clamping.
    struct Case
    {
        int width, height;
        bool collapsed;
        int aiRequest, lowerRequest;
        int aiWidth, lowerHeight;
    };
    // The AI panel stays within 320 to 760 and the lower panel is at least 260 high. The window
    // can lower the upper limits: at 994 high the lower panel gets at most 912 - 150 = 762, while
    // at 300 high the floor of 410 applies and 410 - 150 leaves exactly 260.
    const Case cases[] = {
        { 1600, 994, false, 100, 100, 320, 260 },
        { 1600, 994, false, 2000, 1000, 760, 762 },
        { 1600, 994, false, 900, 300, 760, 300 },
        { 900, 994, false, 700, 350, 320, 350 },     // max (650, 680) - 360
        { 1600, 500, false, 400, 1000, 400, 268 },   // max (418, 410) - 150
        { 1600, 300, false, 400, 1000, 400, 260 },
        { 1200, 994, true, 2000, 350, 760, 350 },    // max (1170, 680) - 360 = 810, at most 760
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + "x" + juce::String (c.height));
        HeadlessMain hub;
        hub->setInspectorCollapsed (c.collapsed);
        // Collapse state and window size are set before the requests, since the limits depend on
        // both.
        hub->setSize (c.width, c.height);
        hub->setAIPanelWidth (c.aiRequest);
        hub->setLowerPanelHeight (c.lowerRequest);
        EXPECT_EQ (hub->getAIPanelWidth(), c.aiWidth);
        EXPECT_EQ (hub->getLowerPanelHeight(), c.lowerHeight);
        // The stored width includes the resize handle, so the panel itself is narrower by the
        // handle's width.
        EXPECT_EQ (hub->getAIPanel()->getWidth() + hub->getAIPanelResizeHandle()->getWidth(), c.aiWidth);
    }

    HeadlessMain narrow;
    narrow->setSize (400, 600);
    // Centring is not clamped to the window: (400 - 460) / 2 = -30.
    EXPECT_EQ (narrow->getExportDialog()->getX(), -30) << "a window narrower than the dialog";
}

TEST (MainComponentLayout, TheStatusBarShowsTheMessageAndKeepsItsHiddenReadoutsUpToDate)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("A", "melody", 0, 1920, 1));
    song.tracks.push_back (SongBuilders::trackWithClip ("B", "melody", 0, 1920, 1));
    song.tracks.push_back (SongBuilders::trackWithClip ("C", "melody", 0, 1920, 1));
    // A now has two clips, B one and C none, so the expected count is three tracks and three
    // clips, with the empty track still counted.
    song.tracks[0].clips.push_back (song.tracks[0].clips[0]);
    song.tracks[2].clips.clear();
    hub->getProject() = song;
    hub->projectChanged();

    auto& bar = *hub->getStatusBar();
    EXPECT_EQ (labelText (bar, "counts"), "3T / 3C");
    EXPECT_EQ (labelText (bar, "audio"), "Audio: No output device");
    EXPECT_EQ (labelText (bar, "version"), "1.0.0-alpha");
    // The message label stays hidden until a status message is set, whereas the counts label is
    // hidden although its text is current.
    EXPECT_FALSE (bar.findChildWithID ("message")->isVisible());
    EXPECT_FALSE (bar.findChildWithID ("counts")->isVisible());

    hub->setStatusMessage ("Autosaved: song.tesk");
    auto* message = dynamic_cast<juce::Label*> (bar.findChildWithID ("message"));
    EXPECT_TRUE (message->isVisible());
    EXPECT_EQ (message->getText(), "Autosaved: song.tesk");
    EXPECT_EQ (message->findColour (juce::Label::textColourId), Theme::amber500);
    EXPECT_EQ (message->getX(), 448) << "after the hidden audio and MIDI slots";

    hub->getTransport().setRecording (true);
    bar.update();
    EXPECT_EQ (labelText (bar, "midi"), "MIDI: Recording");

    // A bar of 300 pixels: the audio slot takes 260, the MIDI slot 24, the others nothing.
    bar.setSize (300, 24);
    EXPECT_EQ (bar.findChildWithID ("audio")->getWidth(), 260);
    EXPECT_EQ (bar.findChildWithID ("midi")->getWidth(), 24);
    for (const auto* id : { "message", "counts", "version" })
        EXPECT_EQ (bar.findChildWithID (id)->getWidth(), 0) << id;
}

TEST (MainComponentLayout, TheLoadingOverlayAnimatesItsDotsAndSwallowsEveryClick)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->showWelcomeCard();
    auto* card = hub->getWelcomeCard();
    auto* close = card->findChildWithID ("close");
    // Taken in the main component's coordinates, so the same point can be clicked with the overlay
    // up and again after it is gone.
    const auto closeCentre = hub->getLocalPoint (close, close->getLocalBounds().getCentre());

    auto& overlay = hub->getLoadingOverlay();
    overlay.show (hub.main());
    EXPECT_EQ (overlay.getBounds(), hub->getLocalBounds());
    EXPECT_EQ (overlay.getText(), "Loading");
    // The timer callback is called by hand, so the test doesn't wait for real time. Each tick adds
    // a dot up to three, and the fourth goes back to none.
    for (int tick = 0; tick < 3; ++tick)
        overlay.timerCallback();
    EXPECT_EQ (overlay.getText(), "Loading...");
    overlay.timerCallback();
    EXPECT_EQ (overlay.getText(), "Loading");

    // Dimmed at 0.55 black over the window.
    const auto image = UiInput::snapshot (hub.main());
    const auto under = hub->getToolbar()->getBounds().getCentre().translated (300, 0);
    // Black at 0.55 leaves 45 percent of the original brightness, so the pixel passes only if it
    // was darker than about 0.11 before.
    EXPECT_LT (image.getPixelAt (under.x, under.y).getBrightness(), 0.05f);

    UiInput::click (hub.main(), closeCentre);
    EXPECT_TRUE (card->isVisible()) << "the click went to the overlay";

    overlay.hide();
    // Hiding detaches the overlay from its parent, which lets the next click reach the card.
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    UiInput::click (hub.main(), closeCentre);
    EXPECT_FALSE (card->isVisible());

    overlay.show (hub.main());
    EXPECT_EQ (overlay.getText(), "Loading") << "every show starts without dots";
}

TEST (MainComponentLayout, TheResizeHandleWidensThePanelWhenDraggedLeft)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->setAIPanelWidth (400);
    auto& handle = *hub->getAIPanelResizeHandle();
    const auto start = handle.getLocalBounds().getCentre();

    UiInput::drag (handle, start, start.translated (-100, 0));
    // The panel sits at the right edge, so dragging left by 100 adds to its width: 400 + 100 =
    // 500.
    EXPECT_EQ (hub->getAIPanelWidth(), 500);

    auto& moved = *hub->getAIPanelResizeHandle();
    UiInput::drag (moved, moved.getLocalBounds().getCentre(), moved.getLocalBounds().getCentre().translated (400, 0));
    // Dragging right by 400 would leave 500 - 400 = 100, which is raised to the minimum of 320.
    EXPECT_EQ (hub->getAIPanelWidth(), 320);
}
