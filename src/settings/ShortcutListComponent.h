#pragma once

#include "main/KeyBindings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The drawn sheet of the reference: category titles, then one row per action with its keys as
    small caps (see ShortcutListComponent). */
class ShortcutListContent : public juce::Component
{
public:
    struct Entry
    {
        juce::String action;
        juce::String keys;   // several keys joined with "+"
    };

    struct Category
    {
        juce::String title;
        std::vector<Entry> entries;
    };

    /** Where the caps of one key text go: each cap's text, left edge and width, and the left edge
        of each "+" box between caps. */
    struct BadgeLayout
    {
        struct Cap
        {
            juce::String text;
            int x = 0, width = 0;
        };
        std::vector<Cap> caps;
        std::vector<int> separators;
    };

    explicit ShortcutListContent (std::vector<Category> categories);
    ~ShortcutListContent() override;

    /** 16 above, 44 a category and 24 a row, 16 below; 32 without categories. */
    static int contentHeight (const std::vector<Category>& categories);
    /** Splits at every "+" (blank parts draw no cap but still earn the "+" after the previous
        one) and stops after the cap that runs past `width`. */
    static BadgeLayout layoutKeyBadge (const juce::String& keys, int x, int width);
    /** Draws the caps of one key text into the box. */
    static void drawKeyBadge (juce::Graphics& g, const juce::String& keys, int x, int y, int width, int height);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::vector<Category> categories;

    JUCE_DECLARE_NON_COPYABLE (ShortcutListContent)
};

/** The read-only reference of the keyboard and mouse shortcuts in seven categories, in the
    interface language, in a vertical scroller (520 x 560). The rows of rebindable commands show
    the keys as bound. */
class ShortcutListComponent : public juce::Component
{
public:
    using Entry = ShortcutListContent::Entry;
    using Category = ShortcutListContent::Category;

    explicit ShortcutListComponent (const KeyBindings& keyBindings = {});
    ~ShortcutListComponent() override;

    /** Fills the categories with the reference table, in the interface language and with the bound keys. */
    void buildData();

    void paint (juce::Graphics&) override;
    void resized() override;

    const std::vector<Category>& getCategories() const noexcept { return categories; }
    ShortcutListContent& getContent() noexcept                  { return *content; }
    juce::Viewport& getViewport() noexcept                      { return viewport; }

private:
    KeyBindings bindings;
    std::vector<Category> categories;
    juce::Viewport viewport;
    std::unique_ptr<ShortcutListContent> content;

    JUCE_DECLARE_NON_COPYABLE (ShortcutListComponent)
};
