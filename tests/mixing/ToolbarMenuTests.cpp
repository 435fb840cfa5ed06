/*
 * Checks the menus of the toolbar inside a headless main component: what they list, which items
 * are enabled or ticked, and what a choice does. A menu is built from the state of the moment, so
 * a test sets that state first, builds the menu afresh and reads its items by id. Choices go
 * straight to the toolbar's handlers, and the effect is read back from the project, the settings
 * file or the MIDI recorder. The last test instead opens a real Edit menu, because there the order
 * of the answer and the toolbar's destruction matters.
 */
#include "app/foundation/SettingsFile.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/MainCommands.h"
#include "mixing/ToolbarComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

using UiTestSupport::HeadlessMain;

namespace
{
    // Both flags are copied out of the menu, so they stay readable after the temporary menu they
    // came from is gone.
    struct ItemState { bool enabled, ticked; };

    /** Every item of the menu and its submenus, by id. */
    std::map<int, ItemState> itemsOf (const juce::PopupMenu& menu)
    {
        // The iterator's second argument makes it descend into submenus. Items with id 0, such as
        // separators, cannot be chosen and would all share one key, so they are left out; if an id
        // occurs twice, the later item wins.
        std::map<int, ItemState> items;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
            if (const auto& item = it.getItem(); item.itemID != 0)
                items[item.itemID] = { item.isEnabled, item.isTicked };
        return items;
    }
}

// The menus show each command's key in their key column, and a key rebound in the settings shows
// there at once.
TEST (ToolbarMenus, MenusShowTheKeysAsBound)
{
    HeadlessMain hub;
    auto& toolbar = *hub->getToolbar();
    // Searches the top level of the menu and joins caption and key text, giving for example "Save
    // | Ctrl+S". An id that is not found gives an empty string, which fails the comparison instead
    // of stopping the test.
    const auto keyOf = [] (const juce::PopupMenu& menu, int id)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().text + " | " + it.getItem().shortcutKeyDescription;
        return juce::String();
    };
    EXPECT_EQ (keyOf (toolbar.buildFileMenu(), MainCommands::save), "Save | Ctrl+S");
    EXPECT_EQ (keyOf (toolbar.buildEditMenu(), MainCommands::undo), "Undo | Ctrl+Z");

    // The bindings are changed in a copy and take effect through setKeyBindings. The menus are
    // then built again, since the earlier ones held the old key texts.
    auto keys = hub->getKeyBindings();
    keys.save = { 'W', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier };
    keys.undo = { 'U', 0 };
    hub->setKeyBindings (keys);
    EXPECT_EQ (keyOf (toolbar.buildFileMenu(), MainCommands::save), "Save | Ctrl+Shift+W");
    EXPECT_EQ (keyOf (toolbar.buildEditMenu(), MainCommands::undo), "Undo | U");
}

TEST (ToolbarMenus, EditItemsFollowTheSelectionWhenTheMenuOpens)
{
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
    auto& toolbar = *hub->getToolbar();
    auto& arrangement = hub->getTimeline()->getArrangement();

    // The selected track and clip indices (-1 for none), whether clips are chosen in the lanes,
    // and the enabled states expected from that. Delete has no column of its own because it must
    // follow chosenClips.
    struct Case { int track, clip; bool chosenClips; bool copy, paste, quantize, trackItems; };
    const Case cases[] = {
        { -1, -1, false, false, false, false, false },
        { 0, -1, false, false, false, false, true },
        { 0, 0, false, false, false, false, true },    // the track's clip, none chosen in the lanes
        { 1, -1, true, true, false, true, true },      // clips chosen in the lanes: copy and quantize them
    };
    for (const auto& c : cases)
    {
        // The rows share one main component, so all three parts of the selection are set in each
        // round, including the empty choice; otherwise a row would inherit what the row before it
        // chose.
        hub->setSelectedTrackIndex (c.track);
        hub->setSelectedClipIndex (c.clip);
        arrangement.setSelectedClips (c.chosenClips ? std::vector<std::pair<int, int>> { { 1, 0 } }
                                                    : std::vector<std::pair<int, int>> {});
        // at() throws for an id the menu does not hold, so a missing item fails the test and is
        // not mistaken for a disabled one.
        auto items = itemsOf (toolbar.buildEditMenu());
        const auto where = juce::String (c.track) + "/" + juce::String (c.clip);
        EXPECT_EQ (items.at (MainCommands::copyClip).enabled, c.copy) << where;
        EXPECT_EQ (items.at (MainCommands::deleteClip).enabled, c.chosenClips) << where << ": only clips chosen in the lanes";
        EXPECT_EQ (items.at (MainCommands::pasteClip).enabled, c.paste) << where << ": the clipboard is empty";
        EXPECT_EQ (items.at (MainCommands::quantizeClip).enabled, c.quantize) << where;
        EXPECT_EQ (items.at (MainCommands::changeInstrument).enabled, c.trackItems) << where;
        EXPECT_EQ (items.at (MainCommands::deleteTrack).enabled, c.trackItems) << where;
        EXPECT_TRUE (items.at (MainCommands::addTrack).enabled) << where;
    }

    // With a clip on the clipboard, Paste needs a selected track.
    hub->setSelectedTrackIndex (0);
    // This comes after the table because the rows above expect an empty clipboard, and copying
    // fills it for the rest of the test.
    hub->setSelectedClipIndex (0);
    arrangement.setSelectedClips ({ { 0, 0 } });
    arrangement.copySelectedClip();
    ASSERT_TRUE (arrangement.hasClipboard());
    EXPECT_TRUE (itemsOf (toolbar.buildEditMenu()).at (MainCommands::pasteClip).enabled);
    // The clipboard still holds the clip here, so the missing track is the one thing that can
    // disable Paste.
    hub->setSelectedTrackIndex (-1);
    EXPECT_FALSE (itemsOf (toolbar.buildEditMenu()).at (MainCommands::pasteClip).enabled);
}

TEST (ToolbarMenus, DeleteTrackKeepsTheIndexOrSelectsTheNewLastTrack)
{
    // With one track nothing is left to select, so -1. Deleting index 1 of 3 keeps index 1, which
    // now names the former third track. Deleting index 3 of 4 would leave the index past the end,
    // so it becomes 2.
    struct Case { int tracks, selected, expectedSelection; };
    for (const auto& c : { Case { 1, 0, -1 }, Case { 3, 1, 1 }, Case { 4, 3, 2 } })
    {
        HeadlessMain hub;
        UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (c.tracks));
        hub->setSelectedTrackIndex (c.selected);
        // The id is copied before the deletion, because afterwards the same index refers to
        // another track. It stays empty when the last track is selected, and the identity check
        // below is then skipped.
        const auto following = c.selected + 1 < c.tracks ? hub->getProject().tracks[(size_t) c.selected + 1].id : juce::String();

        hub->getToolbar()->handleCommandChoice (MainCommands::deleteTrack);
        EXPECT_EQ ((int) hub->getProject().tracks.size(), c.tracks - 1) << c.tracks;
        EXPECT_EQ (hub->getSelectedTrackIndex(), c.expectedSelection) << c.tracks;
        if (following.isNotEmpty())
        {
            EXPECT_EQ (hub->getProject().tracks[(size_t) c.selected].id, following) << "the same index names the next track";
        }
        EXPECT_TRUE (hub->getProject().canUndo());
    }

    HeadlessMain none;
    UiTestSupport::openSong (none.main(), SongBuilders::keysTracks (2));
    none->setSelectedTrackIndex (-1);
    none->getToolbar()->handleCommandChoice (MainCommands::deleteTrack);
    EXPECT_EQ (none->getProject().tracks.size(), 2u) << "without a selection nothing is deleted";
}

TEST (ToolbarMenus, ViewMenuTicksTheWorkspaceAndTheLanguage)
{
    // The language is set before the main component is built, so that its texts are made in
    // English, and it outlives the component because locals are destroyed in reverse order.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    auto items = itemsOf (hub->getToolbar()->buildViewMenu());
    EXPECT_TRUE (items[11].ticked);
    EXPECT_FALSE (items[12].ticked);
    EXPECT_TRUE (items[41].ticked);
    EXPECT_FALSE (items[42].ticked);
    // These ids must be present and unticked, as at() throws for an absent one. The cast gives the
    // braced list a single element type.
    for (const int neverTicked : { 31, 32, 33, 21, 22, (int) MainCommands::midiEditorWindow, 24, 1, 3 })
        EXPECT_FALSE (items.at (neverTicked).ticked) << neverTicked;

    hub->switchWorkspace (MainComponent::WorkspaceView::aiWorkspace);
    items = itemsOf (hub->getToolbar()->buildViewMenu());
    for (const int workspace : { 11, 12, 13, 14 })
        EXPECT_FALSE (items[workspace].ticked) << "no workspace item stands for the assistant's page";
}

TEST (ToolbarMenus, ALanguageChoiceWritesTheSettingEvenWhenUnchanged)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    // English is already the language, so this choice changes nothing on screen; it must still
    // store the setting and show the notice.
    hub->getToolbar()->handleViewChoice (41);
    // A newly constructed SettingsFile reads the value back, so the check does not lean on an
    // object the toolbar may hold.
    EXPECT_EQ (SettingsFile().getValue ("ui.language"), "English");
    EXPECT_FALSE (L10n::isJapanese());
    if (HeadlessMain::windowsAvailable())
    {
        EXPECT_NE (UiInput::findAlert ("Language"), nullptr);
    }
    // The first notice has to be closed before the second choice, or the search for "Language"
    // below could find the old alert.
    UiInput::closeAlerts();

    hub->getToolbar()->handleViewChoice (42);
    EXPECT_EQ (SettingsFile().getValue ("ui.language"), "Japanese");
    EXPECT_FALSE (L10n::isJapanese()) << "the whole window changes at the restart, not a part of it now";
    // The tick follows the stored setting and not the language in use: L10n still reports English
    // while item 42 is ticked.
    EXPECT_TRUE (itemsOf (hub->getToolbar()->buildViewMenu())[42].ticked) << "the choice the restart takes";
    EXPECT_FALSE (itemsOf (hub->getToolbar()->buildViewMenu())[41].ticked);
    if (HeadlessMain::windowsAvailable())
    {
        auto* alert = UiInput::findAlert ("Language");
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (UiInput::messageOf (*alert), "The new language takes effect when Brindlestave restarts.");
    }
    UiInput::closeAlerts();
}

TEST (ToolbarMenus, RecordModeMenuTicksTheCurrentModeAndSwitchesIt)
{
    HeadlessMain hub;
    auto& toolbar = *hub->getToolbar();
    // Fixes the starting mode, so that choice 2 below is a real change from item 1 to item 2.
    hub->setRecordOverdubMode (false);
    auto items = itemsOf (toolbar.buildRecordModeMenu());
    EXPECT_TRUE (items[1].ticked);
    EXPECT_FALSE (items[2].ticked);

    toolbar.handleRecordModeChoice (2);
    EXPECT_TRUE (hub->getMidiRecorder().overdub);
    items = itemsOf (toolbar.buildRecordModeMenu());
    EXPECT_TRUE (items[2].ticked);
    EXPECT_FALSE (items[1].ticked);
}

TEST (ToolbarMenus, AChoiceArrivingAfterTheToolbarIsGoneDoesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    // The round that keeps the toolbar is the control: it proves that the simulated choice does
    // delete a track, so an unchanged count in the other round really comes from the toolbar being
    // gone.
    for (const bool toolbarKept : { true, false })
    {
        HeadlessMain::Setup setup;
        setup.inWindow = true;
        HeadlessMain hub (setup);
        UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
        hub->setSelectedTrackIndex (0);
        // A second toolbar owned by the test, since the main component's own one could not be
        // destroyed while the component lives on.
        auto toolbar = std::make_unique<ToolbarComponent> (hub.main());
        hub->addAndMakeVisible (*toolbar);
        toolbar->setBounds (0, 0, 1400, 58);

        toolbar->showEditMenu();
        // Index 0 is the modal component in front, which is the menu just opened.
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr) << "the Edit menu is open";
        // exitModalState does not run the menu's callback at once. The toolbar can therefore be
        // destroyed below before the answer is delivered, which is the order under test.
        menu->exitModalState (MainCommands::deleteTrack);   // "Delete Track" chosen: the answer arrives with the next messages
        if (! toolbarKept)
            toolbar.reset();
        // With the toolbar kept, the wait ends as soon as the track is gone. Without it there is
        // no change to wait for, so the posted calls are delivered and the count is checked
        // afterwards.
        if (toolbarKept)
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getProject().tracks.size() == 1u; }, 10000));
        else
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_EQ (hub->getProject().tracks.size(), toolbarKept ? 1u : 2u) << toolbarKept;
    }
}
