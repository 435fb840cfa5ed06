/*
 * Checks the shortcut sheet at three levels: its fixed table and pixel height, the layout of key
 * texts into caps, and the texts it shows for changed bindings in English and Japanese. The first
 * three tests work on the component and its static layout functions alone. The last two build a
 * headless main component, set bindings on it, and look rows up by their translated action name
 * through keysOf. Those two need a display and skip themselves without one.
 */
#include "main/MainCommands.h"
#include "settings/ShortcutListComponent.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace
{
    TEST (ShortcutList, HoldsFiftyFourRowsInSevenCategoriesOnA1636PixelSheet)
    {
        ShortcutListComponent sheet;
        const auto& categories = sheet.getCategories();
        const struct { const char* title; size_t rows; } expected[] = {
            { "Transport", 6 }, { "File", 7 }, { "Edit", 5 }, { "Timeline", 6 }, { "Tabs", 3 }, { "Windows", 4 }, { "Piano Roll", 23 },
        };
        // Stops the test on a count mismatch, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ (categories.size(), std::size (expected));
        for (size_t i = 0; i < categories.size(); ++i)
        {
            EXPECT_EQ (categories[i].title, expected[i].title);
            EXPECT_EQ (categories[i].entries.size(), expected[i].rows) << expected[i].title;
        }
        EXPECT_EQ (categories.back().entries.back().keys, "Ctrl+K");

        EXPECT_EQ (ShortcutListContent::contentHeight (categories), 1636);
        // With no categories 32 pixels remain, so the 54 rows (6+7+5+6+3+4+23) and seven
        // categories account for the other 1604 of the 1636.
        EXPECT_EQ (ShortcutListContent::contentHeight ({}), 32);
        EXPECT_EQ (sheet.getContent().getHeight(), 1636);
        EXPECT_TRUE (sheet.getViewport().isVerticalScrollBarShown());
        // The maximum visible width leaves out the vertical scroll bar, so a content of exactly
        // this width is neither covered by the bar nor scrolls sideways.
        EXPECT_EQ (sheet.getContent().getWidth(), sheet.getViewport().getMaximumVisibleWidth());

        // A wider dialog gives the sheet its width and keeps the full height.
        sheet.setSize (700, 900);
        EXPECT_EQ (sheet.getContent().getWidth(), sheet.getViewport().getMaximumVisibleWidth());
        EXPECT_EQ (sheet.getContent().getHeight(), 1636);
    }

    TEST (ShortcutList, KeyTextsSplitIntoCapsAtEveryPlus)
    {
        // Only "+" splits: the slash in "Ctrl/Cmd" stays inside its cap, and "/" can be a cap of
        // its own. Separators usually number one less than the caps, but "Ctrl+" gives one of each
        // because no empty cap is made after the last plus.
        const struct { const char* keys; std::vector<juce::String> caps; size_t separators; } cases[] = {
            { "Stop button", { "Stop button" }, 0 },
            { "Ctrl+1 ... 9", { "Ctrl", "1 ... 9" }, 1 },
            { "Ctrl/Cmd+Shift+Wheel", { "Ctrl/Cmd", "Shift", "Wheel" }, 2 },
            { "Ctrl+/", { "Ctrl", "/" }, 1 },
            { "Ctrl+", { "Ctrl" }, 1 },   // a trailing "+" still follows the cap
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.keys);
            const auto layout = ShortcutListContent::layoutKeyBadge (c.keys, 100, 400);
            ASSERT_EQ (layout.caps.size(), c.caps.size());
            for (size_t i = 0; i < c.caps.size(); ++i)
                EXPECT_EQ (layout.caps[i].text, c.caps[i]);
            EXPECT_EQ (layout.separators.size(), c.separators);
            EXPECT_EQ (layout.caps.front().x, 100);
            for (size_t i = 1; i < layout.caps.size(); ++i)
            {
                // Caps follow each other from left to right. If the first starts at 100 and is w
                // wide, its "+" is at 102 + w and the next cap starts at 114 + w.
                const auto& previous = layout.caps[i - 1];
                EXPECT_EQ (layout.caps[i].x - (previous.x + previous.width), 14);   // room for the "+"
                EXPECT_EQ (layout.separators[i - 1], previous.x + previous.width + 2);
            }
        }
    }

    TEST (ShortcutList, ANarrowRowStopsAfterTheCapThatRunsPastIt)
    {
        // The limit is tested after a cap is placed, not before. "Ctrl/Cmd" starts at 0 and is
        // wider than 14, so it already passes 10, yet it is kept with its "+", while "Shift" and
        // "Wheel" are dropped.
        const auto layout = ShortcutListContent::layoutKeyBadge ("Ctrl/Cmd+Shift+Wheel", 0, 10);
        ASSERT_EQ (layout.caps.size(), 1u);
        EXPECT_EQ (layout.caps[0].text, "Ctrl/Cmd");
        EXPECT_EQ (layout.separators.size(), 1u);
        EXPECT_GT (layout.caps[0].width, 14);
    }

    /** The sheet of the dialog the main component opened last. */
    ShortcutListComponent* openSheet()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* sheet = dynamic_cast<ShortcutListComponent*> (window->getContentComponent()))
                    return sheet;
        return nullptr;
    }

    // Returns the keys of the first row with this action name, which must be in the language the
    // sheet was built in. The fallback text makes a missing or untranslated row fail differently
    // from a row whose keys are empty.
    juce::String keysOf (const ShortcutListComponent& sheet, const juce::String& action)
    {
        for (const auto& category : sheet.getCategories())
            for (const auto& entry : category.entries)
                if (entry.action == action)
                    return entry.keys;
        return "(no row)";
    }

    // The sheet the Help menu opens is in the interface language and shows the keys as bound.
    TEST (ShortcutList, TheSheetSpeaksTheInterfaceLanguageAndShowsTheKeysAsBound)
    {
        if (! UiTestSupport::HeadlessMain::windowsAvailable())
            GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            // Declared before the hub, so the hub is built in this language and destroyed before
            // the language object is.
            const ScopedLanguage language (japanese);
            UiTestSupport::HeadlessMain hub;
            // This is a copy; the edits below reach the main component only through
            // setKeyBindings.
            auto keys = hub->getKeyBindings();
            keys.save = { 'W', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier };
            keys.record = { 'E', 0 };
            hub->setKeyBindings (keys);

            hub->showShortcutList();
            auto* sheet = openSheet();
            ASSERT_NE (sheet, nullptr);
            const auto text = [japanese] (const char* english, const char* japaneseText)
            {
                // The Japanese literals need fromUTF8, since the plain juce::String constructor
                // expects ASCII.
                return japanese ? juce::String::fromUTF8 (japaneseText) : juce::String (english);
            };
            EXPECT_EQ (sheet->getCategories().front().title, text ("Transport", "トランスポート"));
            EXPECT_EQ (keysOf (*sheet, text ("Save", "保存")), "Ctrl+Shift+W");
            EXPECT_EQ (keysOf (*sheet, text ("Record", "録音")), "E");
            // Stop has no key, so its key column holds words, and these must be translated too.
            EXPECT_EQ (keysOf (*sheet, text ("Stop", "停止")), text ("Stop button", "停止ボタン"));
            // Undo was not rebound above and still shows its default.
            EXPECT_EQ (keysOf (*sheet, text ("Undo", "元に戻す")), "Ctrl+Z");
            // Closes the dialog before the next pass, so that openSheet cannot find the sheet of
            // the previous language. The sheet pointer must not be used after this.
            delete sheet->findParentComponentOfClass<juce::DialogWindow>();
        }
    }

    // A key that is no character reads by its name wherever a shortcut shows: on the sheet and in
    // the toolbar's menus, in either language.
    TEST (ShortcutList, AFunctionKeyReadsByItsNameOnTheSheetAndInTheMenus)
    {
        if (! UiTestSupport::HeadlessMain::windowsAvailable())
            GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        for (const bool japanese : { false, true })
        {
            SCOPED_TRACE (japanese ? "Japanese" : "English");
            const ScopedLanguage language (japanese);
            UiTestSupport::HeadlessMain hub;
            auto keys = hub->getKeyBindings();
            keys.newProject = { juce::KeyPress::F5Key, 0 };
            keys.save = { juce::KeyPress::F12Key, juce::ModifierKeys::shiftModifier };
            keys.record = { juce::KeyPress::pageDownKey, 0 };
            hub->setKeyBindings (keys);

            // Built straight from the hub's bindings, with no dialog, so there is no window to
            // delete at the end of the pass.
            const ShortcutListComponent sheet (hub->getKeyBindings());
            const auto text = [japanese] (const char* english, const char* japaneseText)
            {
                return japanese ? juce::String::fromUTF8 (japaneseText) : juce::String (english);
            };
            EXPECT_EQ (keysOf (sheet, text ("New Project", "新規プロジェクト")), "F5");
            EXPECT_EQ (keysOf (sheet, text ("Save", "保存")), "Shift+F12");
            EXPECT_EQ (keysOf (sheet, text ("Record", "録音")), "Page Down");
            EXPECT_EQ (MainCommands::menuItem (hub.main(), MainCommands::newProject).shortcutKeyDescription, "F5");
            EXPECT_EQ (MainCommands::menuItem (hub.main(), MainCommands::save).shortcutKeyDescription, "Shift+F12");
            // The tooltip adds the key in brackets to the translated name, as in "Record (Page
            // Down)"; the key's name itself stays English in both languages.
            EXPECT_EQ (MainCommands::tooltip (hub.main(), MainCommands::record), text ("Record", "録音") + " (Page Down)");
        }
    }
}
