/*
 * Drives the timeline's tab bar with simulated mouse and key input and reads back its geometry,
 * hover state, menus and the song behind it. In the TimelineRig tests a click travels from the bar
 * through the real main component to the song's tabs and tracks; the last test puts a bare bar
 * over a recording context and checks the requests alone. Renaming runs through a modal dialog
 * found among the top-level windows, so a test has to open it, answer it and wait until it is gone
 * before reading the name. The expected coordinates build on the fixture song's two tabs.
 */
#include "app/foundation/Theme.h"
#include "editors/TimelineTestRig.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/PlainEditContext.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    /** The fixture song with a third tab holding a track of its own. */
    MusicProject threeTabs()
    {
        // The copy becomes track 4, held by the third tab alone, while tab 0 is given the four
        // original tracks. Closing the third tab therefore has exactly one track to take along,
        // and closing tab 1 none, since whatever it lists is in tab 0 too.
        auto song = TimelineRig::fixtureSong();
        auto extra = song.tracks[0];
        extra.id = "extra-track";
        extra.name = "Extra";
        song.tracks.push_back (extra);
        song.tabs[0].trackIndices = { 0, 1, 2, 3 };
        song.tabs.push_back ({ "fixture-tab-extra", "Extra", { 4 } });
        return song;
    }

    /** The rename dialog, until it has answered and gone. */
    juce::AlertWindow* renameDialog()
    {
        // Other windows can be open at the same time, so a window counts only if it is an alert
        // with a text field called "name". The index starts at the count and is lowered before
        // use, so with no windows the loop is skipped.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getTextEditor ("name") != nullptr)
                    return alert;
        return nullptr;
    }

    /** Types `name` into the open rename dialog and presses the key (Return or Escape). */
    void answerRename (const juce::String& name, int keyCode)
    {
        auto* alert = renameDialog();
        // The ASSERT macros return from this helper only; the calling test runs on to its own
        // checks.
        ASSERT_NE (alert, nullptr);
        ASSERT_TRUE (alert->isCurrentlyModal());
        alert->getTextEditor ("name")->setText (name);
        UiInput::pressKey (*alert, juce::KeyPress (keyCode));
        // Messages are pumped until the dialog has gone, so callers read the song only after the
        // answer was handled.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return renameDialog() == nullptr; }, 5000));
    }

}

// Tabs are 112 wide from x 8 with a gap of 2: tab 0 covers x 8 to 119, tab 1 x 122 to 233, and
// both cover y 3 to 34. The cases take pixels on either side of these edges, because a
// juce::Rectangle leaves out its right and bottom edge. The close box of tab 1 likewise ends at x
// 229, so 230 misses it.
TEST (TimelineTabBar, GeometryHitsTabsCloseBoxesAndThePlusButton)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& bar = rig.timeline().getTabBar();

    struct Case
    {
        juce::Point<int> point;
        int tab;
    };
    const Case cases[] = {
        { { 50, 2 }, -1 }, { { 50, 3 }, 0 }, { { 50, 34 }, 0 }, { { 50, 35 }, -1 },
        { { 8, 20 }, 0 }, { { 119, 20 }, 0 }, { { 120, 20 }, -1 }, { { 121, 20 }, -1 }, { { 122, 20 }, 1 },
        { { 233, 20 }, 1 }, { { 234, 20 }, -1 }, { { 7, 20 }, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (bar.getTabIndexAt (c.point), c.tab) << c.point.toString();

    EXPECT_EQ (bar.getAddButtonBounds(), juce::Rectangle<int> (240, 4, 32, 30)) << "x 240 to 271 with two tabs";
    EXPECT_EQ (bar.getCloseButtonBounds (1), juce::Rectangle<int> (216, 9, 14, 14));
    EXPECT_TRUE (bar.isInCloseButton (1, { 216, 9 }));
    EXPECT_FALSE (bar.isInCloseButton (1, { 230, 9 }));

    bar.updateHover ({ 250, 10 });
    EXPECT_TRUE (bar.isAddButtonHovered());
    EXPECT_EQ (bar.getHoveredTab(), -1);
    UiInput::moveTo (bar, { 220, 12 });
    EXPECT_EQ (bar.getHoveredTab(), 1);
    EXPECT_EQ (bar.getHoveredCloseButton(), 1);
    EXPECT_FALSE (bar.isAddButtonHovered());
    EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    UiInput::moveTo (rig.lanes(), { 400, 200 });
    EXPECT_EQ (bar.getHoveredTab(), -1) << "leaving the bar clears the hover";
    EXPECT_EQ (bar.getHoveredCloseButton(), -1);
}

TEST (TimelineTabBar, OneTabHasNoCloseBoxToDrawOrHit)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& bar = rig.timeline().getTabBar();
    const auto closeBox = bar.getCloseButtonBounds (0);
    EXPECT_GT (UiInput::brightestIn (UiInput::paintEntire (bar), closeBox), 0.6f) << "two tabs: the close box shows";

    // The tab is taken from the song without telling the bar, so hit test, paint and layout must
    // look up the tab count when they are asked. Tab 0 does not move, which keeps the earlier
    // close box position usable. The + button follows the only tab: 8 + 112 + 6 = 126.
    rig.song().tabs.pop_back();
    bar.updateHover (closeBox.getCentre());
    EXPECT_EQ (bar.getHoveredTab(), 0);
    EXPECT_EQ (bar.getHoveredCloseButton(), -1);
    EXPECT_LT (UiInput::brightestIn (UiInput::paintEntire (bar), closeBox), 0.4f);
    EXPECT_EQ (bar.getAddButtonBounds().getX(), 126);
}

TEST (TimelineTabBar, TheMenuOffersRenameAndWithTwoTabsTheCloseCommands)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& bar = rig.timeline().getTabBar();

    // Each entry is written as id and text, so a check covers the command ids and their order as
    // well as the wording. The menu is built afresh on every call and so follows the current
    // language and tab count.
    const auto items = [&bar]
    {
        juce::StringArray texts;
        const auto menu = bar.buildTabMenu (0);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return texts.joinIntoString ("|");
    };

    {
        const ScopedLanguage english (false);
        EXPECT_EQ (items(), "1 Rename...|2 Close Tab|3 Close Other Tabs");
    }
    {
        const ScopedLanguage japanese (true);
        EXPECT_EQ (items(), juce::String::fromUTF8 ("1 名前を変更...|2 このタブを閉じる|3 他のタブを閉じる"));
        rig.song().tabs.pop_back();
        EXPECT_EQ (items(), juce::String::fromUTF8 ("1 名前を変更..."));
    }
}

TEST (TimelineTabBar, TheRightButtonOpensTheMenuAndACtrlClickDoesNot)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& bar = rig.timeline().getTabBar();

    UiInput::rightClick (bar, { 150, 20 });
    // JUCE returns true only if a menu was open to dismiss, so the same call shows an open menu
    // here and the absence of one below.
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << "the menu was open";
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    UiInput::click (bar, { 150, 20 }, juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus());
    EXPECT_EQ (rig.song().activeTabIndex, 1) << "a Ctrl-click switches";
}

TEST (TimelineTabBar, TheRenameDialogAsksWithTheCurrentNameAndCancelKeepsIt)
{
    const ScopedLanguage english (false);
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& bar = rig.timeline().getTabBar();

    bar.handleTabMenuResult (TimelineTabBarComponent::renameItem, 1);
    auto* alert = renameDialog();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Rename Tab");
    EXPECT_EQ (alert->getTextEditorContents ("name"), "Rhythm");

    answerRename ("Beats", juce::KeyPress::escapeKey);
    EXPECT_EQ (rig.song().tabs[1].name, "Rhythm");

    // 0 is the result JUCE reports for a menu closed without a choice; tab 7 lies past the two
    // tabs of the song.
    bar.handleTabMenuResult (0, 1);
    bar.handleTabMenuResult (TimelineTabBarComponent::closeTabItem, 7);
    EXPECT_EQ (renameDialog(), nullptr) << "a dismissed menu and a tab out of range do nothing";
    EXPECT_EQ (rig.song().tabs.size(), 2u);
}

TEST (TimelineTabBar, RenamingStoresTheTrimmedNameOfTheTabItWasOpenedFor)
{
    TimelineRig rig (threeTabs());
    auto& bar = rig.timeline().getTabBar();

    // A double click: the first click switches, the second opens the dialog.
    UiInput::doubleClick (bar, { 150, 20 });
    EXPECT_EQ (rig.song().activeTabIndex, 1);
    answerRename ("  Groove  ", juce::KeyPress::returnKey);
    EXPECT_EQ (rig.song().tabs[1].name, "Groove");

    bar.showRenameDialog (1);
    answerRename ("   ", juce::KeyPress::returnKey);
    EXPECT_EQ (rig.song().tabs[1].name, "Groove") << "a blank name changes nothing";

    // The tab before it goes while the dialog is open: the name still reaches its tab.
    bar.showRenameDialog (2);
    // Tab 2 becomes tab 1 while its dialog waits, so an index remembered by the dialog would now
    // point past the end.
    rig.main().deleteTab (1, false, true);
    answerRename ("Strings", juce::KeyPress::returnKey);
    ASSERT_EQ (rig.song().tabs.size(), 2u);
    EXPECT_EQ (rig.song().tabs[1].name, "Strings");
    EXPECT_EQ (rig.song().tabs[0].name, "Song");

    // The tab itself goes: nothing is renamed.
    bar.showRenameDialog (1);
    rig.main().deleteTab (1, false, true);
    answerRename ("Lost", juce::KeyPress::returnKey);
    ASSERT_EQ (rig.song().tabs.size(), 1u);
    EXPECT_EQ (rig.song().tabs[0].name, "Song");
}

TEST (TimelineTabBar, TheCloseBoxDeletesATabAndOneUndoBringsItBackWithItsTracks)
{
    TimelineRig rig (threeTabs());
    auto& bar = rig.timeline().getTabBar();
    UiInput::click (bar, bar.getCloseButtonBounds (2).getCentre());
    ASSERT_EQ (rig.song().tabs.size(), 2u);
    EXPECT_EQ (rig.song().tracks.size(), 4u) << "the tab's own track went with it";

    ASSERT_TRUE (rig.song().undo());
    rig.main().projectChanged();
    UiTestSupport::settle (rig.main());   // the loading overlay of the rebuild takes clicks until it is done
    ASSERT_EQ (rig.song().tabs.size(), 3u);
    EXPECT_EQ (rig.song().tabs[2].name, "Extra");
    EXPECT_EQ (rig.song().tracks.size(), 5u);

    UiInput::click (bar, bar.getAddButtonBounds().getCentre());
    EXPECT_EQ (rig.song().tabs.size(), 4u) << "the + button adds a tab";
}

TEST (TimelineTabBar, ADoubleClickOnACloseBoxClosesOneTab)
{
    // Three tabs (all of one width), each with a track of its own: after the first close the next
    // tab's close box slides under the pointer.
    auto song = TimelineRig::fixtureSong();
    // Four tracks are split 2, 1, 1 with no sharing, so a second close would show in the track
    // count: 3 after one close, 2 after two.
    song.tabs = { { "tab-1", "Tab 1", { 0, 1 } }, { "tab-2", "Tab 2", { 2 } }, { "tab-3", "Tab 3", { 3 } } };
    TimelineRig rig (song);
    auto& bar = rig.timeline().getTabBar();
    const auto closeBox = bar.getCloseButtonBounds (1).getCentre();

    UiInput::doubleClick (bar, closeBox);
    UiTestSupport::settle (rig.main());
    ASSERT_EQ (rig.song().tabs.size(), 2u);
    EXPECT_EQ (rig.song().tabs[1].name, "Tab 3");
    EXPECT_EQ (rig.song().tracks.size(), 3u) << "only the closed tab's own track went";
    EXPECT_EQ (renameDialog(), nullptr) << "a double-click on a close box renames nothing";
}

TEST (TimelineTabBar, ADoubleClickOnThePlusMakesOneTabAndRenamesNothing)
{
    // With two tabs the "+" moves on and the second press lands on the new tab; with twenty the
    // row scrolls and the "+" stays under the pointer.
    for (const int count : { 2, 20 })
    {
        SCOPED_TRACE (count);
        auto song = TimelineRig::fixtureSong();
        for (int i = (int) song.tabs.size(); i < count; ++i)
            song.tabs.push_back ({ "tab-" + juce::String (i), "Tab " + juce::String (i + 1), {} });
        TimelineRig rig (song);
        // Clearing the history lets the undo count below stand for the double-click alone.
        rig.song().clearUndoHistory();
        auto& bar = rig.timeline().getTabBar();
        // With two tabs this is x 256. The third tab then spans x 236 to 347, so the second press
        // falls on it, where a double-click would otherwise open the rename dialog.
        const auto plus = bar.getAddButtonBounds().getCentre();

        UiInput::doubleClick (bar, plus);
        EXPECT_EQ ((int) rig.song().tabs.size(), count + 1);
        EXPECT_EQ (rig.song().activeTabIndex, count) << "the new tab is the one in front";
        EXPECT_EQ (rig.song().getUndoManager()->getHistory().getUndoDescriptions().size(), 1);
        TestSupport::deliverPostedCalls();
        EXPECT_EQ (renameDialog(), nullptr) << "the second press renames nothing";

        // A later click on "+" makes a tab again.
        juce::MouseEvent::setDoubleClickTimeout (0);
        // With a timeout of 0 this press cannot join the double-click before it. The timeout is
        // global to JUCE, so it goes back to 400 right after.
        UiInput::click (bar, bar.getAddButtonBounds().getCentre());
        juce::MouseEvent::setDoubleClickTimeout (400);
        EXPECT_EQ ((int) rig.song().tabs.size(), count + 2);
    }
}

// Tabs narrow as more are opened; past what fits, the row scrolls, the active tab always shows, and
// the "+" and a menu of every tab stay at the bar's right end, so every tab can be reached.
TEST (TimelineTabBar, ManyTabsNarrowThenScrollAndEveryTabAndThePlusStayReachable)
{
    for (const int count : { 2, 10, 20 })
    {
        SCOPED_TRACE (count);
        auto song = TimelineRig::fixtureSong();
        for (int i = (int) song.tabs.size(); i < count; ++i)
            song.tabs.push_back ({ "tab-" + juce::String (i), "Tab " + juce::String (i + 1), {} });
        TimelineRig rig (song);
        auto& bar = rig.timeline().getTabBar();
        const auto plus = bar.getAddButtonBounds();
        EXPECT_LE (plus.getRight(), bar.getWidth());
        EXPECT_EQ (bar.getAllTabsButtonBounds().isEmpty(), count <= 10);
        // With the gaps seen at two tabs, 2 between tabs and 6 before the +, ten tabs of 90 end at
        // 8 + 900 + 18 = 926 and the + at 964. Twenty tabs of 84 would need more than 1700, so
        // that row has to scroll.
        EXPECT_EQ (bar.getTabBounds (0).getWidth(), count == 2 ? 112 : count == 10 ? 90 : 84);

        const auto last = count - 1;
        rig.main().switchToTab (last);
        const auto lastTab = bar.getTabBounds (last);
        EXPECT_LE (lastTab.getRight(), bar.getWidth());
        EXPECT_EQ (bar.getTabIndexAt (lastTab.getCentre()), last) << "the active tab shows";
        EXPECT_FALSE (lastTab.intersects (plus));

        // A large step back must stop at the start of the row, x 8; rows that fit must not move at
        // all.
        UiInput::wheel (bar, bar.getTabBounds (last).getCentre(), 0.0f, 10.0f);
        EXPECT_EQ (bar.getTabBounds (0).getX(), 8) << "the wheel scrolls back to the first tab";
        UiInput::click (bar, bar.getTabBounds (0).getCentre());
        EXPECT_EQ (rig.song().activeTabIndex, 0);

        if (count == 20)
        {
            const auto menu = bar.buildAllTabsMenu();
            int items = 0, ticked = -1;
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++items)
                if (it.getItem().isTicked)
                    ticked = items;
            EXPECT_EQ (items, 20);
            EXPECT_EQ (ticked, 0);
        }

        const auto tabsBefore = rig.song().tabs.size();
        UiInput::click (bar, bar.getAddButtonBounds().getCentre());
        EXPECT_EQ (rig.song().tabs.size(), tabsBefore + 1) << "the + button adds a tab";
    }
}

// The bar over a plain song: each click asks the seam for its tab command, nothing more.
TEST (TimelineTabBar, ClicksAskTheSeamForTheirTabCommands)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    UiTestSupport::PlainEditContext context (threeTabs());
    // The context records each request and leaves its song alone, so after "delete 2" there are
    // still three tabs and index 2 stays valid for the rename.
    TimelineTabBarComponent bar (context);
    bar.setSize (800, 38);
    bar.addToDesktop (0);
    bar.setVisible (true);

    UiInput::click (bar, bar.getTabBounds (1).getCentre());
    UiInput::click (bar, bar.getCloseButtonBounds (2).getCentre());
    UiInput::click (bar, bar.getAddButtonBounds().getCentre());
    bar.handleTabMenuResult (TimelineTabBarComponent::closeOtherTabsItem, 1);
    bar.showRenameDialog (2);
    answerRename ("  Strings ", juce::KeyPress::returnKey);

    EXPECT_EQ (context.tabRequests.joinIntoString ("|"), "switch 1|delete 2 own-tracks undo|create |close others 1|rename 2 Strings");
    EXPECT_EQ (context.fanOuts, 0) << "the bar changes nothing itself";
}
