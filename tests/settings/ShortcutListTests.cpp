#include "settings/ShortcutListComponent.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    TEST (ShortcutList, HoldsFiftyTwoRowsInSevenCategoriesOnA1588PixelSheet)
    {
        ShortcutListComponent sheet;
        const auto& categories = sheet.getCategories();
        const struct { const char* title; size_t rows; } expected[] = {
            { "Transport", 6 }, { "File", 6 }, { "Edit", 5 }, { "Timeline", 6 }, { "Tabs", 3 }, { "Windows", 4 }, { "Piano Roll", 22 },
        };
        ASSERT_EQ (categories.size(), std::size (expected));
        for (size_t i = 0; i < categories.size(); ++i)
        {
            EXPECT_EQ (categories[i].title, expected[i].title);
            EXPECT_EQ (categories[i].entries.size(), expected[i].rows) << expected[i].title;
        }
        EXPECT_EQ (categories.back().entries.back().keys, "Ctrl+K");

        EXPECT_EQ (ShortcutListContent::contentHeight (categories), 1588);
        EXPECT_EQ (ShortcutListContent::contentHeight ({}), 32);
        EXPECT_EQ (sheet.getContent().getHeight(), 1588);
        EXPECT_TRUE (sheet.getViewport().isVerticalScrollBarShown());
        EXPECT_EQ (sheet.getContent().getWidth(), sheet.getViewport().getMaximumVisibleWidth());

        // A wider dialog gives the sheet its width and keeps the full height.
        sheet.setSize (700, 900);
        EXPECT_EQ (sheet.getContent().getWidth(), sheet.getViewport().getMaximumVisibleWidth());
        EXPECT_EQ (sheet.getContent().getHeight(), 1588);
    }

    TEST (ShortcutList, KeyTextsSplitIntoCapsAtEveryPlus)
    {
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
                const auto& previous = layout.caps[i - 1];
                EXPECT_EQ (layout.caps[i].x - (previous.x + previous.width), 14);   // room for the "+"
                EXPECT_EQ (layout.separators[i - 1], previous.x + previous.width + 2);
            }
        }
    }

    TEST (ShortcutList, ANarrowRowStopsAfterTheCapThatRunsPastIt)
    {
        const auto layout = ShortcutListContent::layoutKeyBadge ("Ctrl/Cmd+Shift+Wheel", 0, 10);
        ASSERT_EQ (layout.caps.size(), 1u);
        EXPECT_EQ (layout.caps[0].text, "Ctrl/Cmd");
        EXPECT_EQ (layout.separators.size(), 1u);
        EXPECT_GT (layout.caps[0].width, 14);
    }
}
