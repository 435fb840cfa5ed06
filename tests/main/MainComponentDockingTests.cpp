/*
 * Moves the main component's panels and workspace pages into windows of their own and back, and
 * checks sizes, stacking, focus and lifetime on the way. The assistant and lower panels are single
 * components that change parents, with their docked width and height remembered by the hub, while
 * each workspace window gets a page of its own. Closing a window hides it at once, but the docking
 * or deletion follows on a later turn of the message loop. The tests therefore pump messages until
 * the state has changed, and do not use a raw window pointer after that. Tests of real windows run
 * only with an X display.
 */
#include "assistant/AIPanelComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AiPanelResizeHandleComponent.h"
#include "main/PanelDockWindow.h"
#include "main/PianoRollWindow.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/ToolbarComponent.h"
#include "support/ScopedLanguage.h"
#include "support/FixtureSong.h"
#include "support/SongBuilders.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;
using View = MainComponent::WorkspaceView;

namespace
{
    // A skip raised in SetUp makes googletest leave out the test body, so a test on this fixture
    // never gets as far as building its hub when there is no display. Tests that open windows
    // belong here.
    class Docking : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        }
    };
}

// Needs no window of its own, so it is a plain TEST and also runs where the Docking tests are
// skipped.
TEST (PanelSizes, TheLowerPanelsPageIsClampedToItsThreePages)
{
    HeadlessMain hub;
    auto& lower = *hub->getLowerPanel();
    struct Case
    {
        int request, page;
    };
    // -3 is raised to 0 and 7 lowered to 2. Going back to 0 at the end shows that the last page is
    // hidden again, as exactly one of the three may be visible after each request.
    for (const auto& c : { Case { -3, 0 }, Case { 1, 1 }, Case { 7, 2 }, Case { 0, 0 } })
    {
        hub->setLowerPanelTab (c.request);
        EXPECT_EQ (lower.getSelectedTab(), c.page) << c.request;
        EXPECT_EQ (lower.getPianoRoll().isVisible(), c.page == 0) << c.request;
        EXPECT_EQ (lower.getMixerPage().isVisible(), c.page == 1) << c.request;
        EXPECT_EQ (lower.getEffectsPage().isVisible(), c.page == 2) << c.request;
    }
}

// Follows the assistant and then the lower panel through detaching, resizing and docking, and ends
// with a close that is overtaken by a toggle. The steps share one hub, so the sizes set in one
// part are the starting point of the next.
TEST_F (Docking, DetachedPanelsGetWindowsOfTheirSizeAndComeBackClamped)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    hub->setSize (1600, 700);
    hub->setAIPanelWidth (320);

    hub->toggleAIPanelDetached();
    auto* aiWindow = hub->getAIPanelDockWindow();
    ASSERT_NE (aiWindow, nullptr);
    EXPECT_EQ (aiWindow->getName(), "AI Assistant");
    EXPECT_EQ (aiWindow->getContentComponent(), hub->getAIPanel());
    // The window opens wider than the docked 320. A docked width of 420 is carried over unchanged,
    // as the round-trip test below checks.
    EXPECT_EQ (aiWindow->getBounds().getWidth(), 380);
    EXPECT_EQ (aiWindow->getBounds().getHeight(), 580);
    EXPECT_FALSE (hub->getAIPanelResizeHandle()->isVisible());
    EXPECT_EQ (hub->getTimeline()->getRight(), 1600) << "the centre takes the panel's room";
    hub->setAIPanelWidth (500);
    EXPECT_EQ (hub->getAIPanelWidth(), 320) << "a detached panel keeps its size";

    // The user widens the window, then docks: the width comes back, clamped by the layout.
    aiWindow->setSize (900, 580);
    hub->toggleAIPanelDetached();
    EXPECT_EQ (hub->getAIPanelDockWindow(), nullptr);
    EXPECT_EQ (hub->getAIPanel()->getParentComponent(), &hub.main());
    EXPECT_TRUE (hub->getAIPanel()->isVisible());
    // Docking takes the window's 900 as the wish, and the layout allows 760 of it in a hub 1600
    // wide.
    EXPECT_EQ (hub->getAIPanelWidth(), 760);
    // JUCE paints children with a lower index first and offers the mouse to the higher ones first.
    // Docking adds the panel as a child again, so its place has to be restored, or it could cover
    // the handle.
    EXPECT_LT (hub->getIndexOfChildComponent (hub->getAIPanel()), hub->getIndexOfChildComponent (hub->getAIPanelResizeHandle()))
        << "back under its handle";

    hub->setSize (1000, 994);
    hub->setLowerPanelHeight (350);
    hub->toggleLowerPanelDetached();
    auto* lowerWindow = hub->getLowerPanelDockWindow();
    ASSERT_NE (lowerWindow, nullptr);
    EXPECT_EQ (lowerWindow->getName(), "Editor Panel");
    EXPECT_EQ (lowerWindow->getBounds().getWidth(), 900);
    EXPECT_EQ (lowerWindow->getBounds().getHeight(), 350) << "the panel's height: the title bar is the system's";
    // 994 less 970 leaves 24 pixels for the status bar; the detached panel takes none of the
    // height.
    EXPECT_EQ (hub->getTimeline()->getBottom(), 970) << "down to the status bar";

    // The close button docks on a later turn; until then the panel counts as detached.
    lowerWindow->closeButtonPressed();
    EXPECT_TRUE (hub->isLowerPanelDetached());
    EXPECT_FALSE (lowerWindow->isVisible());
    // The window may be gone once this returns, so lowerWindow is not used below.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->isLowerPanelDetached(); }, 10000));
    EXPECT_EQ (hub->getLowerPanelHeight(), 350);
    EXPECT_EQ (hub->getLowerPanel()->getParentComponent(), &hub.main());
    EXPECT_LT (hub->getIndexOfChildComponent (hub->getLowerPanel()), hub->getIndexOfChildComponent (hub->getTimeline()));

    // Docked by a toggle between the close and the posted task: the task then does nothing.
    hub->toggleAIPanelDetached();
    hub->getAIPanelDockWindow()->closeButtonPressed();
    // Docks at once, while the task posted by the close button is still waiting. A task that
    // simply toggled would detach the panel again, so it has to check the state when it runs.
    hub->toggleAIPanelDetached();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the posted task ran
    EXPECT_FALSE (hub->isAIPanelDetached());

    const ScopedLanguage japanese (true);
    // Detached only after the switch to Japanese, so that the new window has to take its title in
    // that language.
    hub->toggleLowerPanelDetached();
    EXPECT_EQ (hub->getLowerPanelDockWindow()->getName(), juce::String::fromUTF8 ("編集パネル"));
}

// Popping a panel out from the View menu and docking it back, by the menu or the window's close
// button, leaves the panel and the main window's layout as they were however often it is done; the
// panel keeps its docked size in its window as well.
TEST_F (Docking, PopOutAndDockRoundTripsLeaveThePanelAndTheLayoutAsTheyWere)
{
    HeadlessMain hub (HeadlessMain::inWindow());
    hub->setSize (1600, 1000);
    hub->setAIPanelWidth (420);
    hub->setLowerPanelHeight (360);

    /** Where the panels and the centre stand in the main window. */
    const auto layout = [&hub]
    {
        // Joined into one string, so a single comparison covers every position and size, and a
        // failure prints both layouts in full.
        return juce::StringArray { hub->getBounds().toString(), hub->getAIPanel()->getBounds().toString(),
                                   hub->getLowerPanel()->getBounds().toString(), hub->getTimeline()->getBounds().toString(),
                                   juce::String (hub->getAIPanelWidth()), juce::String (hub->getLowerPanelHeight()) }
            .joinIntoString (" | ");
    };
    struct Case
    {
        const char* name;
        int menuItem;
        // A getter instead of a window pointer, because each round creates a new window and
        // docking does away with it.
        PanelDockWindow* (MainComponent::*window)() const noexcept;
        juce::Component* panel;
        bool keepsWidth;   // the assistant keeps its width in its window, the lower panel its height
    };
    const Case cases[] = {
        { "the assistant panel", 25, &MainComponent::getAIPanelDockWindow, hub->getAIPanel(), true },
        { "the lower panel", 26, &MainComponent::getLowerPanelDockWindow, hub->getLowerPanel(), false },
    };
    // Taken once, before the first round. Comparing each round with this start, and not with the
    // round before, lets even a small drift per trip show up.
    const auto docked = layout();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Only the size is compared through this value; the panel's position is covered by
        // layout().
        const auto dockedSize = c.panel->getBounds().withZeroOrigin();
        // The assistant's width includes its resize handle's strip, which its window gives the panel.
        const auto keptSize = c.keepsWidth ? hub->getAIPanelWidth() : hub->getLowerPanelHeight();
        // Rounds 0 and 2 dock by the menu, rounds 1 and 3 by the close button, so each way is also
        // tried after the other.
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE (round);
            // The same menu item works both ways: it detaches a docked panel here and docks it
            // again below.
            hub->getToolbar()->handleViewChoice (c.menuItem);
            auto* window = (hub.main().*c.window)();
            ASSERT_NE (window, nullptr);
            // The X server shows a window some time after the request, so its panel is measured
            // only once it is showing.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->isShowing(); }, 10000));
            EXPECT_EQ (c.keepsWidth ? c.panel->getWidth() : c.panel->getHeight(), keptSize) << "the panel in its window";

            // Docked back by the menu, then by the window's close button.
            if (round % 2 == 0)
                hub->getToolbar()->handleViewChoice (c.menuItem);
            else
                window->userTriedToCloseWindow();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return (hub.main().*c.window)() == nullptr; }, 10000));
            EXPECT_EQ (c.panel->getBounds().withZeroOrigin().toString(), dockedSize.toString());
            EXPECT_EQ (layout(), docked);
        }
    }
}

// The lower panel's pop-out button, clicked through the X server, takes the panel to its window,
// and the View menu brings it back, at any height from its smallest up: the window holds no larger
// minimum of its own.
TEST_F (Docking, ThePopOutButtonKeepsTheLowerPanelsHeightFromItsSmallestUp)
{
    // The hub itself must stand in a real window here, since the click goes through the X server
    // and needs the button on the screen.
    HeadlessMain hub (HeadlessMain::inWindow());
    hub->setSize (1600, 1000);
    auto& panel = *hub->getLowerPanel();
    for (const int height : { 350, 300, 280, 260 })   // 260: the smallest
    {
        SCOPED_TRACE (height);
        hub->setLowerPanelHeight (height);
        // Makes sure the height was accepted while docked; if the layout had clamped it, the
        // comparisons below would fail for another reason.
        ASSERT_EQ (panel.getHeight(), height);
        auto& button = panel.getPopOutButton();

        ASSERT_TRUE (X11Desktop::click (button, button.getLocalBounds().getCentre()));
        // The click arrives as an event from the X server, so detaching has to be waited for and
        // cannot be read straight after the call.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isLowerPanelDetached(); }, 10000));
        auto* window = hub->getLowerPanelDockWindow();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->isShowing(); }, 10000));
        EXPECT_EQ (panel.getHeight(), height) << "the panel in its window";

        // Back by the View menu's choice (the window's first click may go to the window manager).
        hub->getToolbar()->handleViewChoice (26);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return ! hub->isLowerPanelDetached(); }, 10000));
        // Both the height the hub remembers and the height the panel really has must come back,
        // since one could be right without the other.
        EXPECT_EQ (hub->getLowerPanelHeight(), height) << "docked again";
        EXPECT_EQ (panel.getHeight(), height);
    }
}

TEST_F (Docking, DraggingTheResizeHandleLeftWidensTheAssistantPanel)
{
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->setAIPanelWidth (400);

    auto& handle = *hub->getAIPanelResizeHandle();
    // Converted to the hub's coordinates, because the drag is sent to the hub and not to the
    // handle.
    const auto grip = hub->getLocalPoint (&handle, handle.getLocalBounds().getCentre());
    // Driven through the main component, which stays put while the handle moves with the panel.
    UiInput::drag (hub.main(), grip, grip.translated (-100, 0));
    // The panel grows towards the left: 100 pixels to the left turn 400 into 500.
    EXPECT_EQ (hub->getAIPanelWidth(), 500);

    // The handle has moved along with the panel's edge, so the old grip point no longer lies on
    // it.
    const auto moved = hub->getLocalPoint (&handle, handle.getLocalBounds().getCentre());
    UiInput::drag (hub.main(), moved, moved.translated (400, 0));
    // 400 pixels to the right would leave 100, so the width stops at its minimum of 320.
    EXPECT_EQ (hub->getAIPanelWidth(), 320);
}

// Each view goes through open, open again, close and open anew. The window opened last stays up,
// so the page types checked after the loop are those of the rebuilt windows.
TEST_F (Docking, EachWorkspacePageGetsOneFloatingWindowRebuiltAfterItWasClosed)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;

    struct Case
    {
        View view;
        const char* title;
        int width, height;
    };
    const Case cases[] = {
        { View::mixer, "Mixer", 1120, 620 },
        { View::effects, "Effects", 980, 560 },
        { View::aiWorkspace, "AI Assistant", 760, 520 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        hub->showWorkspaceWindow (c.view);
        // A SafePointer turns null when its component is deleted, which lets the test tell a
        // window that is only hidden from one that is gone.
        juce::Component::SafePointer<juce::DocumentWindow> window (hub->getWorkspaceWindow (c.view));
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), c.title);
        EXPECT_EQ (window->getBounds().getWidth(), c.width);
        EXPECT_EQ (window->getBounds().getHeight(), c.height);
        EXPECT_TRUE (window->isVisible());
        auto* page = window->getContentComponent();
        EXPECT_NE (page, nullptr);
        EXPECT_NE (page, (juce::Component*) hub->getMixerPage()) << "a page of its own";

        hub->showWorkspaceWindow (c.view);
        EXPECT_EQ (hub->getWorkspaceWindow (c.view), window.getComponent()) << "one window per view";

        window->userTriedToCloseWindow();
        EXPECT_FALSE (window->isVisible());
        EXPECT_NE (window, nullptr) << "never deleted inside its own close handler";
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window == nullptr; }, 10000));
        EXPECT_EQ (hub->getWorkspaceWindow (c.view), nullptr);

        hub->showWorkspaceWindow (c.view);
        ASSERT_NE (hub->getWorkspaceWindow (c.view), nullptr) << "built anew";
    }
    // Confirms that each view got its own kind of page, which the titles and sizes in the loop
    // can't prove.
    EXPECT_NE (dynamic_cast<MixerWorkspaceComponent*> (hub->getWorkspaceWindow (View::mixer)->getContentComponent()), nullptr);
    EXPECT_NE (dynamic_cast<EffectsWorkspaceComponent*> (hub->getWorkspaceWindow (View::effects)->getContentComponent()), nullptr);
    EXPECT_NE (dynamic_cast<AiWorkspaceComponent*> (hub->getWorkspaceWindow (View::aiWorkspace)->getContentComponent()), nullptr);

    // The arrangement only switches the centre; the MIDI editor only shows its floating window.
    hub->switchWorkspace (View::mixer);
    // The centre is on the mixer at this point, so arriving at the arrangement is a real change of
    // view.
    hub->showWorkspaceWindow (View::arrangement);
    EXPECT_EQ (hub->getWorkspaceView(), View::arrangement);
    EXPECT_EQ (hub->getWorkspaceWindow (View::arrangement), nullptr);
    hub->showWorkspaceWindow (View::midiEditor);
    EXPECT_TRUE (hub->getMidiEditorWindow()->isVisible());
    // The MIDI editor's window is kept apart from the workspace windows and is reached only
    // through its own getter.
    EXPECT_EQ (hub->getWorkspaceWindow (View::midiEditor), nullptr);
}

TEST_F (Docking, SwitchingTheWorkspaceKeepsTypingInATextFieldAndOtherwiseTakesTheKeys)
{
    // Keyboard focus in JUCE needs a component that is showing in a window, so the hub is given
    // one.
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    juce::TextEditor prompt;
    prompt.setBounds (300, 100, 200, 30);
    hub->addAndMakeVisible (prompt);

    prompt.grabKeyboardFocus();
    ASSERT_TRUE (prompt.hasKeyboardFocus (false));
    hub->switchWorkspace (View::mixer);
    EXPECT_TRUE (prompt.hasKeyboardFocus (false)) << "an editable field keeps the focus";
    EXPECT_TRUE (hub->getMixerPage()->isVisible());
    EXPECT_FALSE (hub->getTimeline()->isVisible());
    // A key typed now goes wherever the focus is: still the field.
    hub->getPeer()->handleKeyPress (juce::KeyPress ('a', {}, 'a'));
    // Had the switch taken the focus to the hub, the letter would not have reached the field.
    EXPECT_EQ (prompt.getText(), "a");

    prompt.setReadOnly (true);
    hub->switchWorkspace (View::effects);
    EXPECT_TRUE (hub->hasKeyboardFocus (false)) << "a read-only field does not";

    // Starts the last case with no focused component at all, as opposed to the read-only field
    // before it.
    hub->unfocusAllComponents();
    hub->switchWorkspace (View::arrangement);
    EXPECT_TRUE (hub->hasKeyboardFocus (false)) << "nothing focused: the shortcuts work";
    // The field belongs to this test and not to the hub, so it is taken out while both still
    // exist.
    hub->removeChildComponent (&prompt);
}

TEST_F (Docking, TheHubGoesCleanlyWithEveryWindowOpen)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    {
        // The inner scope ends the hub's life with its windows still open, so that the count
        // afterwards shows what its destruction left behind.
        HeadlessMain hub;
        hub->getProject() = FixtureSong::build (FixtureSong::committedFolder());
        for (const auto view : { View::mixer, View::effects, View::aiWorkspace })
            hub->showWorkspaceWindow (view);
        hub->toggleAIPanelDetached();
        hub->toggleLowerPanelDetached();
        hub->showMidiEditorWindow (-1);
        hub->showDrumSequencerWindow (0);
        hub->showResponsivePianoRollWindow();
        hub->getWorkspaceWindow (View::effects)->userTriedToCloseWindow();   // its deletion still pending
        // Eight windows were opened: three workspace pages, two detached panels, the MIDI editor,
        // the drum sequencer and the piano roll. The closed effects page is among them, as its
        // window is so far only hidden.
        EXPECT_GE (juce::Desktop::getInstance().getNumComponents(), windowsBefore + 8);
    }
    // Work posted before the hub went, such as the deletion of the effects window, runs only now
    // and has to cope with the hub being gone.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([windowsBefore] { return juce::Desktop::getInstance().getNumComponents() == windowsBefore; }, 10000));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

// The piano roll scrolls to the notes it shows: with a drum track chosen (its clip or the whole
// track), every one of the drums' notes lies in the rows the roll shows, docked and in the panel's
// own window, however high another track's notes lie. English and Japanese.
TEST_F (Docking, ThePianoRollShowsTheNotesOfTheTrackOrClipItShows)
{
    struct Case
    {
        const char* what;
        bool detached;
        int clip;   // -1: the whole track
    };
    const Case cases[] = { { "docked, the track", false, -1 }, { "docked, its clip", false, 0 },
                           { "detached, the track", true, -1 }, { "detached, its clip", true, 0 } };
    // Two languages times four cases make eight runs, each with a song and a hub of its own so
    // that no scroll position carries over.
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (japanese ? ", Japanese" : ", English"));
            const ScopedLanguage language (japanese);
            auto song = SongBuilders::emptySong();
            auto lead = SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 8);
            // Lifts the melody well above the drums, so a roll that scrolled to the wrong track's
            // notes would leave the drum rows out of sight.
            for (auto& note : lead.clips[0].notes)
                note.pitch += 30;
            auto drums = SongBuilders::trackWithClip ("Drums", "drums", 0, 1920, 8);
            for (size_t i = 0; i < drums.clips[0].notes.size(); ++i)
                drums.clips[0].notes[i].pitch = 36 + (int) i % 4;
            song.tracks.push_back (lead);
            song.tracks.push_back (drums);
            song.ensureTabsExist();
            const auto pitches = drums.clips[0].notes;

            HeadlessMain hub (HeadlessMain::inWindow());
            hub->setSize (1400, 900);
            UiTestSupport::openSong (hub.main(), song);
            ASSERT_TRUE (hub.settle());
            if (c.detached)
            {
                // Detached before the track is chosen, so the roll has to find the notes at the
                // size it has in the window.
                hub->toggleLowerPanelDetached();
                auto* window = hub->getLowerPanelDockWindow();
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window] { return window->isShowing(); }, 10000));
            }
            hub->setSelectedTrackIndex (1);
            // Has to follow the track's selection, which picks the first clip by itself; -1 then
            // goes back to the whole track.
            hub->setSelectedClipIndex (c.clip);
            auto& roll = hub->getLowerPanel()->getPianoRoll();
            auto& grid = roll.getNoteGrid();
            // The visible range depends on the grid's height, so nothing is measured before the
            // grid is showing and has one.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&grid] { return grid.isShowing() && grid.getHeight() > 0; }, 10000));
            ASSERT_TRUE (UiInput::readDisplayNotices (grid));
            const auto rowHeight = hub->getZoom().pianoNoteHeight;
            for (const auto& note : pitches)
            {
                // Pitch 127 is the top row, so pitch 36 lies in row 127 - 36 = 91 and pitch 39 in
                // row 88. Taking off scrollY gives the place within the grid, and the whole row
                // has to fit there, not just its upper edge.
                const auto top = (127 - note.pitch) * rowHeight - grid.scrollY;
                EXPECT_TRUE (top >= 0 && top + rowHeight <= grid.getHeight())
                    << "pitch " << note.pitch << " stands at " << top << " in a grid " << grid.getHeight() << " high";
            }
        }
}
