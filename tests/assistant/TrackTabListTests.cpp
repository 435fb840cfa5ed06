/*
 * Tests the assistant panel's list of song tabs at two levels. The first tests use the list model
 * alone: search results, display names and the line of meter, tempo, length and track count. The
 * later ones build a TabListRig, a real main window with the Tracks section open, and send clicks
 * and key presses to it; they skip where no display is available. What they compare is the
 * project's tabs and active index against the model's rows and the selected row. Changes may
 * arrive through posted messages, so several checks first pump the message queue.
 */
#include "assistant/AIPanelComponent.h"
#include "assistant/TrackTabListModel.h"
#include "mixing/ToolbarComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    // Each tab gets a fresh Uuid, so tabs that share a name still differ in their id.
    ProjectTab tabOf (const juce::String& name, std::vector<int> tracks)
    {
        return { juce::Uuid().toString(), name, std::move (tracks) };
    }

    /** Tracks Drums, Bass, Keys; tabs "Groove" (Drums, Bass), "Bassline" (none), "Song 3" (Keys,
        and an index past the tracks), "Intro" (Keys); the second tab active. */
    MusicProject fourTabSong()
    {
        // The song has three tracks, so index 9 in "Song 3" points at nothing. Code that walks a
        // tab's track indices has to check them against the track count.
        auto song = SongBuilders::emptySong();
        for (auto* name : { "Drums", "Bass", "Keys" })
            song.tracks.push_back (SongBuilders::trackWithClip (name, "melody", 0, 1920, 2));
        song.tabs = { tabOf ("Groove", { 0, 1 }), tabOf ("Bassline", {}), tabOf ("Song 3", { 2, 9 }), tabOf ("Intro", { 2 }) };
        song.activeTabIndex = 1;
        return song;
    }

    // Turns rows into tab indices, so that one comparison checks which tabs are shown and in what
    // order.
    std::vector<int> rowsOf (const TrackTabListModel& model, int count)
    {
        std::vector<int> tabs;
        for (int row = 0; row < count; ++row)
            tabs.push_back (model.tabIndexForRow (row));
        return tabs;
    }

    /** A panel of a main window showing the Tracks section of `song`. */
    struct TabListRig
    {
        // The song is opened before the section is selected, so the list is first shown with the
        // tabs already there. Posted calls are then delivered, and a test starts from a settled
        // list with tab 1 active.
        explicit TabListRig (MusicProject song) : hub (AIPanelTestSupport::inWindow()), panel (AIPanelTestSupport::settledPanel (hub))
        {
            UiTestSupport::openSong (hub.main(), std::move (song));
            hub->switchToTab (1);
            panel.selectAssistantTab (AIPanelComponent::AssistantTab::TrackList);
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        juce::ListBox& list() { return panelChild<juce::ListBox> (panel, "trackTabList"); }
        // Asks the list box for its model at each call, so the tests read the very model that the
        // panel shows.
        TrackTabListModel& model() { return *dynamic_cast<TrackTabListModel*> (list().getModel()); }

        /** Clicks row `row` at `fromRight` pixels left of its right end, after it was painted. */
        void clickRow (int row, int fromRight)
        {
            UiInput::snapshot (hub.main());
            // With true the row's position is relative to the list box itself and includes
            // scrolling, which is the coordinate space that the click on the list needs.
            const auto bounds = list().getRowPosition (row, true);
            UiInput::click (list(), { bounds.getRight() - fromRight, bounds.getCentreY() });
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
        }

        // Must stay declared above panel: members are initialised in this order, and the panel
        // reference is taken from the hub's window. Destruction runs the other way, so the window
        // outlives the reference.
        HeadlessMain hub;
        AIPanelComponent& panel;
    };
}

TEST (TrackTabList, TheSearchMatchesTabNamesAndTheirTracksNames)
{
    // The language is fixed because the search runs over displayed names, and "Tab 3" is the
    // English form.
    ScopedLanguage language (false);
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), fourTabSong());
    TrackTabListModel model (hub.main(), {}, {});

    // The search ignores case and outer spaces, and a search of spaces alone shows everything.
    // "keys" finds tabs 2 and 3 through their track at index 2; the index 9 in tab 2 is passed
    // over.
    const struct { const char* search; std::vector<int> tabs; } cases[] = {
        { "", { 0, 1, 2, 3 } },
        { "   ", { 0, 1, 2, 3 } },
        { "BASS", { 0, 1 } },          // a track named Bass, and a tab of that name without tracks
        { "  Intro ", { 3 } },
        { "keys", { 2, 3 } },
        { "tab 3", { 2 } },            // "Song 3" at index 2 is shown, and searched, as "Tab 3"
        { "song", {} },
        { "nothing like it", {} },
    };
    for (const auto& c : cases)
    {
        // One model serves all cases, so each case also shows that nothing of the previous search
        // is left. The filter is set first and the rows are rebuilt after it.
        model.setFilter (c.search);
        model.refresh();
        EXPECT_EQ (rowsOf (model, model.getNumRows()), c.tabs) << '"' << c.search << '"';
    }
    // The last search left no rows, so row 5 is out of range, and the answer is -1 instead of a
    // tab index.
    EXPECT_EQ (model.tabIndexForRow (5), -1);
}

TEST (TrackTabList, DefaultNamesShowAsNumberedTabsInTheInterfaceLanguage)
{
    // A name counts as a default one when it is empty or is "Song " followed by the tab's index
    // plus one. "Song 3" at index 2 fits (2 + 1 = 3) and becomes "Tab 3"; at index 0 it does not
    // fit and stays. The match heeds case, so "song 1" is kept as typed.
    const struct { const char* name; int index; const char* english; const char* japanese; } cases[] = {
        { "Song 3", 2, "Tab 3", "タブ 3" },
        { "Song 3", 0, "Song 3", "Song 3" },
        { "", 0, "Tab 1", "タブ 1" },
        { "song 1", 0, "song 1", "song 1" },
        { "Chorus", 4, "Chorus", "Chorus" },
    };
    for (bool japanese : { false, true })
    {
        // The scope ends with each pass of the loop, so the language set here does not reach the
        // next pass or later tests.
        ScopedLanguage language (japanese);
        for (const auto& c : cases)
            EXPECT_EQ (TrackTabListModel::makeDisplayName (tabOf (c.name, {}), c.index),
                       juce::String::fromUTF8 (japanese ? c.japanese : c.english)) << c.name << " at " << c.index;
    }
}

TEST (TrackTabList, TheMetaLineGivesMeterTempoLengthAndTrackCount)
{
    // The length is the last end tick divided by the ticks per beat, times 60 over the tempo. For
    // example, 19200 / 480 = 40 beats, and 40 * 60 / 120 = 20 seconds. An empty tab's four beats
    // take 2 seconds at 120 BPM, and 240 seconds at the lowest counted tempo of 1, shown as 04:00.
    // Minutes run on past 59: 65 beats at 1 BPM give 65:00.
    const struct { const char* what; float tempo; int ppq; int endTick; int tracks; const char* line; } cases[] = {
        { "an empty tab counts four beats", 120.0f, 480, -1, 0, "4/4  |  120 BPM  |  00:02  |  0 tracks" },
        { "five tracks ending at tick 19200", 120.0f, 480, 19200, 5, "4/4  |  120 BPM  |  00:20  |  5 tracks" },
        { "a tempo of 119.5 rounds up", 119.5f, 480, 19200, 1, "4/4  |  120 BPM  |  00:20  |  1 tracks" },
        { "a tempo below 1 counts as 1", 0.5f, 480, -1, 0, "4/4  |  1 BPM  |  04:00  |  0 tracks" },
        { "an hour or more shows the minutes", 1.0f, 480, 480 * 65, 1, "4/4  |  1 BPM  |  65:00  |  1 tracks" },
        { "a resolution below 2 counts as 1", 60.0f, 1, 8, 1, "4/4  |  60 BPM  |  00:08  |  1 tracks" },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong (c.ppq);
        song.tempoBpm = c.tempo;
        ProjectTab tab = tabOf ("T", {});
        for (int i = 0; i < c.tracks; ++i)
        {
            // Each track holds one clip from tick 0 to the end tick. The cases with an end tick of
            // -1 have no tracks, so this loop does not run for them.
            song.tracks.push_back (SongBuilders::trackWithClip ("T" + juce::String (i), "melody", 0, juce::jmax (1, c.endTick), 1));
            tab.trackIndices.push_back (i);
        }
        EXPECT_EQ (TrackTabListModel::buildMetaLine (song, tab), c.line) << c.what;
    }

    // Listed indices past the tracks count, but add no length.
    auto song = SongBuilders::emptySong();
    // The four beats of an empty tab do not follow the meter: in 6/8 the length is still 2 seconds
    // at 120 BPM.
    song.timeSigNumerator = 6;
    song.timeSigDenominator = 8;
    EXPECT_EQ (TrackTabListModel::buildMetaLine (song, tabOf ("T", { 4, 7 })), "6/8  |  120 BPM  |  00:02  |  2 tracks");
}

TEST (TrackTabList, ACardClickOpensItsTabAndThePlayButtonPlaysItFromTheStart)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    TabListRig rig (fourTabSong());
    auto& transport = rig.hub->getTransport();
    // The rows below are used as tab indices, which holds only while no search hides a tab; four
    // rows for four tabs confirm it.
    ASSERT_EQ (rig.model().getNumRows(), 4);
    EXPECT_EQ (rig.list().getSelectedRow(), 1) << "the active tab's row is selected";

    // The clicks at 65 and 64 pixels from the right end sit on either side of the play button's
    // left edge. A change to the card's layout has to move both numbers.
    rig.clickRow (2, 65);
    EXPECT_EQ (rig.hub->getProject().activeTabIndex, 2) << "left of the play button, the card opens";
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_EQ (rig.list().getSelectedRow(), 2);

    // Something plays elsewhere in the song: it stops, and the chosen tab plays from tick 0.
    transport.play();
    // Moves the playhead off the start, since a playhead at 0 after the click would otherwise
    // prove nothing.
    transport.seek (960);
    rig.clickRow (3, 64);
    EXPECT_EQ (rig.hub->getProject().activeTabIndex, 3);
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_EQ (transport.getPlayheadTick(), 0);
    EXPECT_EQ (rig.list().getSelectedRow(), 3);
}

TEST (TrackTabList, AddTabShowsTheNewTabActiveAtTheEnd)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    TabListRig rig (fourTabSong());
    auto& add = panelChild<juce::TextButton> (rig.panel, "addTabButton");
    ASSERT_TRUE (add.isShowing() && add.isEnabled());
    UiInput::click (add, add.getLocalBounds().getCentre());
    // The tab may be added some messages after the click, so the test waits for the project to
    // change before it looks at the list.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.hub->getProject().tabs.size() == 5; }, 10000)) << "the click added no tab";

    const auto& song = rig.hub->getProject();
    ASSERT_EQ (song.tabs.size(), 5u);
    EXPECT_EQ (song.activeTabIndex, 4);
    ASSERT_EQ (rig.model().getNumRows(), 5);
    // The new tab is both the last row and index 4, so it was appended and not put beside the
    // formerly active tab.
    EXPECT_EQ (rig.model().tabIndexForRow (4), 4);
    EXPECT_EQ (rig.list().getSelectedRow(), 4) << "highlighted";
}

TEST (TrackTabList, TheListFollowsTheSongThroughUndoRedoAndTabsChosenElsewhere)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    const ScopedLanguage english (false);
    TabListRig rig (fourTabSong());
    auto& add = panelChild<juce::TextButton> (rig.panel, "addTabButton");
    UiInput::click (add, add.getLocalBounds().getCentre());
    // Waits for the row and not just for the project's tab, so that Undo starts from a list that
    // has already followed the addition.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.model().getNumRows() == 5; }, 10000));

    // Finds a toolbar button by its "transportIcon" property, which does not change with the
    // interface language. It looks at the toolbar's direct children only and returns nullptr when
    // none matches, so the results are checked before they are used.
    const auto toolbarButton = [&rig] (const char* icon) -> juce::Button*
    {
        for (auto* item : rig.hub->getToolbar()->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (item); button != nullptr && button->getProperties()["transportIcon"] == icon)
                return button;
        return nullptr;
    };
    auto* undo = toolbarButton ("undo");
    auto* redo = toolbarButton ("redo");
    ASSERT_TRUE (undo != nullptr && redo != nullptr);

    // The toolbar's Undo takes the new tab away: the list shows the four tabs at once, the second
    // one highlighted again, with no new layout of the section.
    UiInput::click (*undo, undo->getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.hub->getProject().tabs.size() == 4; }, 10000)) << "Undo did nothing";
    // No second wait stands between the project's change and this check: the list has to be up to
    // date once the project has four tabs.
    EXPECT_EQ (rig.model().getNumRows(), 4) << "the list still shows the tab that Undo took away";
    EXPECT_EQ (rig.list().getSelectedRow(), 1);

    UiInput::click (*redo, redo->getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.hub->getProject().tabs.size() == 5; }, 10000)) << "Redo did nothing";
    EXPECT_EQ (rig.model().getNumRows(), 5);
    EXPECT_EQ (rig.list().getSelectedRow(), 4);

    // A tab chosen in the main window is the one highlighted here.
    rig.hub->switchToTab (0);
    // Nothing is pumped after switchToTab, so the selection has to move within that call.
    EXPECT_EQ (rig.list().getSelectedRow(), 0);
}

TEST (TrackTabList, TheSearchFieldFiltersAndShowingTheSectionMakesAFirstTab)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    TabListRig rig (fourTabSong());
    auto& search = panelChild<juce::TextEditor> (rig.panel, "tabSearchEditor");
    // Types the text key by key, with Shift held for the capitals. The field keeps the space and
    // the mixed case as typed, while the filter ignores both and finds tabs 0 and 1.
    for (auto c : juce::String (" bASS"))
        UiInput::pressKey (search, juce::KeyPress (c, c == 'b' || c == ' ' ? juce::ModifierKeys() : juce::ModifierKeys::shiftModifier, c));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.model().getNumRows() == 2; }, 10000)) << "the search did not filter";
    EXPECT_EQ (search.getText(), " bASS");
    EXPECT_EQ (rowsOf (rig.model(), rig.model().getNumRows()), (std::vector<int> { 0, 1 }));

    // The second argument makes the editor send its change notice, without which setText would
    // alter the text and the filter would not hear of it.
    search.setText ({}, true);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&rig] { return rig.model().getNumRows() == 4; }, 10000)) << "clearing the search did not show every tab";
    EXPECT_EQ (rig.model().getNumRows(), 4);

    // A song whose tab list went missing gets its first tab when the section is shown.
    rig.panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
    // The tabs are emptied directly in the project while the chat is shown, so that the next
    // selection is a real change of section and runs the code that shows the list.
    rig.hub->getProject().tabs.clear();
    rig.panel.selectAssistantTab (AIPanelComponent::AssistantTab::TrackList);
    // Checked without pumping messages, so the first tab and its row have to exist when
    // selectAssistantTab returns.
    EXPECT_EQ (rig.hub->getProject().tabs.size(), 1u);
    EXPECT_EQ (rig.model().getNumRows(), 1);
}
