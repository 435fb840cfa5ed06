// The frame walk's edits of the song's tabs in the tab bar over the lanes.
#include "main/EditFrameKinds.h"

#include "editors/TimelineComponent.h"
#include "editors/TimelineTabBarComponent.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <set>

namespace
{
    using Walk = EditFrameWalk;
    using Attempt = EditFrameWalk::Attempt;

    TimelineTabBarComponent& tabBarOf (Walk& walk)
    {
        return walk.main().getTimeline()->getTabBar();
    }

    /** A tab whose place in the bar is in view, chosen at random, or -1. */
    int pickTab (Walk& walk)
    {
        auto& bar = tabBarOf (walk);
        std::vector<int> inView;
        // A tab counts only when its whole rectangle lies inside the bar, so one cut off at the
        // edge is passed over and the clicks made from these bounds land on the bar.
        for (int i = 0; i < (int) walk.song().tabs.size(); ++i)
            if (bar.getLocalBounds().contains (bar.getTabBounds (i)))
                inView.push_back (i);
        // The pick is a position in `inView`, not a tab index, and has to be mapped back: with
        // tabs 2, 3 and 4 in view, a pick of 1 gives tab 3. The empty case is settled first, so
        // there is always an entry to index.
        return inView.empty() ? -1 : inView[(size_t) walk.pick ((int) inView.size())];
    }

    // Takes the zero-based index and prints it one-based: index 1 of three tabs reads "(2 of 3)".
    // It looks the tab up in the song as it is now, so callers build the text before the gesture
    // that renames or removes the tab.
    juce::String tabText (Walk& walk, int tab)
    {
        return "tab \"" + walk.song().tabs[(size_t) tab].name + "\" (" + juce::String (tab + 1) + " of "
             + juce::String ((int) walk.song().tabs.size()) + ")";
    }

    /** What closing tabs changes: the tabs and the tracks that only they list go, the others' lists
        of tracks are renumbered, and another tab may come in front. */
    SongFrame::Names closingNames (Walk& walk, const std::vector<int>& closing)
    {
        const auto& song = walk.song();
        SongFrame::Names names;
        names.add ({ "activeTabIndex" }).add ({ "tabs", SongFrame::anyEntry, "trackIndices" });
        // Tracks listed by a tab that stays open. With tabs listing {0, 1} and {1, 2}, closing the
        // second keeps 0 and 1, so only track 2 is named as going.
        std::set<int> kept;
        for (int t = 0; t < (int) song.tabs.size(); ++t)
            if (std::find (closing.begin(), closing.end(), t) == closing.end())
                kept.insert (song.tabs[(size_t) t].trackIndices.begin(), song.tabs[(size_t) t].trackIndices.end());
        for (const auto tab : closing)
        {
            // Named by id, because the indices of later tabs shift once this one is gone.
            names.add ({ "tabs", SongFrame::entry (song.tabs[(size_t) tab].id) });
            for (const auto track : song.tabs[(size_t) tab].trackIndices)
                if (kept.count (track) == 0 && juce::isPositiveAndBelow (track, (int) song.tracks.size()))
                    names.add (walk.trackNames (track));
        }
        return names;
    }

    // Switches by a click in the bar or by the keyboard; either way `activeTabIndex` is the one
    // value allowed to change.
    std::optional<Attempt> switchTab (Walk& walk)
    {
        if (walk.song().tabs.size() < 2)
            return {};
        Attempt attempt { {}, SongFrame::Names().add ({ "activeTabIndex" }), {} };
        attempt.isEdit = false;
        if (walk.chance (0.5f))
        {
            // The tab already in front may be drawn too, in which case the click leaves the song
            // as it was.
            const auto tab = pickTab (walk);
            if (tab < 0)
                return {};
            attempt.place = Walk::place (tab, (int) walk.song().tabs.size());
            attempt.said = "click " + tabText (walk, tab);
            auto& bar = tabBarOf (walk);
            // Trimming 24 pixels off the right moves the centre 12 to the left: a tab 100 wide is
            // clicked at 38 instead of 50.
            UiInput::click (bar, bar.getTabBounds (tab).withTrimmedRight (24).getCentre());
        }
        else
        {
            const auto back = walk.chance (0.3f);
            // The keys move on from the tab in front, so the place is that tab's, read before the
            // press changes it.
            attempt.place = Walk::place (walk.song().activeTabIndex, (int) walk.song().tabs.size());
            attempt.said = back ? "Ctrl+Shift+Tab" : "Ctrl+Tab";
            UiInput::pressKey (walk.main(), juce::KeyPress (juce::KeyPress::tabKey, back ? UiInput::cmd.withFlags (juce::ModifierKeys::shiftModifier) : UiInput::cmd, 0));
        }
        return attempt;
    }

    // Stops at five tabs, so that repeated steps cannot go on lengthening the bar.
    std::optional<Attempt> createTab (Walk& walk)
    {
        if (walk.song().tabs.size() >= 5)
            return {};
        // The new tab has no id to name before the click, hence `newEntry` in place of an entry by
        // id.
        Attempt attempt { "click + in the tab bar", SongFrame::Names().add ({ "tabs", SongFrame::newEntry }).add ({ "activeTabIndex" }), "last" };
        auto& bar = tabBarOf (walk);
        UiInput::click (bar, bar.getAddButtonBounds().getCentre());
        return attempt;
    }

    // Renames through the same box by either of two routes, and allows only the `name` of the
    // picked tab to change, found by its id.
    std::optional<Attempt> renameTab (Walk& walk)
    {
        const auto tab = pickTab (walk);
        if (tab < 0)
            return {};
        // The pick's bound must match the number of names in the list. The name drawn may be the
        // one the tab already has.
        const auto name = juce::StringArray { "Verse", "Chorus", "Sketch", "Takes" }[walk.pick (4)];
        Attempt attempt { {}, SongFrame::Names().add ({ "tabs", SongFrame::entry (walk.song().tabs[(size_t) tab].id), "name" }),
                          Walk::place (tab, (int) walk.song().tabs.size()) };
        auto& bar = tabBarOf (walk);
        const auto at = bar.getTabBounds (tab).withTrimmedRight (24).getCentre();
        // A double-click's first click switches to its tab: the user double-clicks the tab in front.
        if (tab == walk.song().activeTabIndex && walk.chance (0.7f))
        {
            attempt.said = "double-click " + tabText (walk, tab);
            walk.doubleClick (bar, at);
        }
        else
        {
            attempt.said = "the tab menu's Rename... on " + tabText (walk, tab);
            UiInput::rightClick (bar, at);
            UiInput::chooseMenuItem ("Rename...");
            juce::PopupMenu::dismissAllActiveMenus();
        }
        auto* box = UiInput::findAlert ("Rename Tab");
        // Without a box nothing is typed, and the attempt is still returned, its text ending at
        // the gesture that should have opened the box.
        if (box == nullptr)
            return attempt;
        auto* field = box->getTextEditor ("name");
        for (const auto character : name)
            UiInput::pressKey (*field, juce::KeyPress ((int) character, {}, character));
        UiInput::pressKey (*field, juce::KeyPress (juce::KeyPress::returnKey));
        attempt.said << ", type \"" << name << "\", Return";
        // The box closes through the message loop, so messages are pumped until it has gone, or
        // the limit runs out, before the step is handed back.
        TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Rename Tab"); }, 10000);
        return attempt;
    }

    // Closes one tab by its close box or its menu; a song with a single tab is left alone.
    std::optional<Attempt> closeTab (Walk& walk)
    {
        const auto tab = pickTab (walk);
        if (tab < 0 || walk.song().tabs.size() < 2)
            return {};
        // The names are gathered before the gesture, while the song still holds the tab and its
        // list of tracks.
        Attempt attempt { {}, closingNames (walk, { tab }), Walk::place (tab, (int) walk.song().tabs.size()) };
        auto& bar = tabBarOf (walk);
        if (walk.chance (0.5f))
        {
            attempt.said = "click the close box of " + tabText (walk, tab);
            UiInput::click (bar, bar.getCloseButtonBounds (tab).getCentre());
        }
        else
        {
            attempt.said = "the tab menu's Close Tab on " + tabText (walk, tab);
            UiInput::rightClick (bar, bar.getTabBounds (tab).withTrimmedRight (24).getCentre());
            UiInput::chooseMenuItem ("Close Tab");
            juce::PopupMenu::dismissAllActiveMenus();
        }
        return attempt;
    }

    // The picked tab is the one that stays: with four tabs and tab 1 picked, `others` is {0, 2,
    // 3}, and the tracks that tab 1 lists are kept.
    std::optional<Attempt> closeOtherTabs (Walk& walk)
    {
        const auto tab = pickTab (walk);
        if (tab < 0 || walk.song().tabs.size() < 2)
            return {};
        std::vector<int> others;
        for (int t = 0; t < (int) walk.song().tabs.size(); ++t)
            if (t != tab)
                others.push_back (t);
        Attempt attempt { "the tab menu's Close Other Tabs on " + tabText (walk, tab), closingNames (walk, others),
                          Walk::place (tab, (int) walk.song().tabs.size()) };
        UiInput::rightClick (tabBarOf (walk), tabBarOf (walk).getTabBounds (tab).withTrimmedRight (24).getCentre());
        UiInput::chooseMenuItem ("Close Other Tabs");
        juce::PopupMenu::dismissAllActiveMenus();
        return attempt;
    }
}

// Each step function returns an empty optional before touching the bar when the song offers no
// fitting tab, and otherwise an attempt saying what it did and what may change.
std::vector<EditFrameWalk::Kind> EditFrameKinds::tabs()
{
    return {
        { "switch tabs", 2, switchTab },
        { "create a tab", 1, createTab },
        { "rename a tab", 1, renameTab },
        { "close a tab", 1, closeTab },
        { "close other tabs", 1, closeOtherTabs },
    };
}
