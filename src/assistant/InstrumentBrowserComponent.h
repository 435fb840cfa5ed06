#pragma once

#include "model/MusicInstrument.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MainComponent;

/** The Sounds section: a searchable catalogue of the installed instrument plug-ins (grouped by
    maker), the built-in drum kit and the 128 General MIDI sounds in their 16 families. A row is
    given to the selected track by its Apply button or a double-click, or dragged ("instrument-drag")
    onto the arrangement, which assigns it there. The catalogue is read by refreshEntries, each time
    the section is shown. Message thread only. */
class InstrumentBrowserComponent : public juce::Component
{
public:
    struct Item
    {
        juce::String name;
        juce::String tag;              // "VST3", "VST2" or "GM" (no badge)
        MusicInstrument instrument;
        bool thumbTried = false;       // the thumbnail file has been looked for
        juce::Image thumb;             // the plug-in editor's picture, null when none
    };

    struct Category
    {
        juce::String name;
        bool expanded = false;         // items shown when no search is active
        juce::Image icon;              // the family picture; null for makers
        std::vector<Item> items;
    };

    /** A laid-out row of the list, in the list's coordinates. */
    struct VisRow
    {
        enum Kind : juce::int32 { headerRow = 0, bannerRow = 1, itemRow = 2 };

        juce::int32 kind = headerRow;
        juce::int32 category = -1;
        juce::int32 item = -1;         // -1 for headers and banners
        juce::int32 y = 0;
        juce::int32 height = 0;
    };

    /** The painted, scrolled list: its rows, mouse handling and tooltips. */
    class ListContent : public juce::Component,
                        public juce::TooltipClient
    {
    public:
        explicit ListContent (InstrumentBrowserComponent& browser) : owner (browser) {}

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseDoubleClick (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;
        juce::String getTooltip() override;

    private:
        void paintHeader (juce::Graphics&, const VisRow&, bool hovered);
        void paintBanner (juce::Graphics&, const VisRow&);
        void paintItem (juce::Graphics&, int rowIndex, const VisRow&);

        InstrumentBrowserComponent& owner;
        int pressedRow = -1;
        bool dragStarted = false;
    };

    explicit InstrumentBrowserComponent (MainComponent& owner);
    ~InstrumentBrowserComponent() override;

    /** Reads the catalogue again: the plug-in list and the built-in tables. Expanded states
        survive by category name; on the first refresh the first two categories are expanded.
        Selection and hover are cleared. */
    void refreshEntries();
    /** Lays out the rows for the search text and the expanded states, and sizes the list. */
    void rebuildVisibleRows();

    /** The index of the row holding list coordinate y, or -1. */
    int rowAtY (int y) const;
    /** The item of an item row, else null. */
    const Item* itemForRow (int row) const;
    /** Where an item row's Apply button is, in list coordinates; empty for other rows. */
    juce::Rectangle<int> applyButtonBoundsForRow (int row) const;
    /** Gives the selected track the row's instrument (nothing for a row that is not an item). */
    void applyRowToSelectedTrack (int row);
    /** Marks the row under the mouse (-1 for none); an item row under the mouse shows Apply. */
    void setHoverRow (int row);

    const std::vector<Category>& getCategories() const noexcept { return categories; }
    const std::vector<VisRow>& getRows() const noexcept { return rows; }
    juce::TextEditor& getSearchBox() noexcept { return searchBox; }
    ListContent& getListContent() noexcept { return content; }
    juce::Viewport& getViewport() noexcept { return viewport; }

    /** The picture a drag of the item carries: its name on a dark rounded label. */
    static juce::Image dragImageForItem (const Item& item);
    /** Where the thumbnail of the instrument with that preset is kept. */
    static juce::File thumbnailFileFor (const juce::String& preset);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    /** Reads the item's thumbnail once (plug-ins only). */
    static void ensureThumbLoaded (Item& item);

    MainComponent& mainComponent;
    juce::TextEditor searchBox;
    juce::Viewport viewport;
    ListContent content { *this };
    std::vector<Category> categories;
    std::vector<VisRow> rows;
    juce::int32 selectedCategory = -1, selectedItem = -1;
    juce::int32 hoverRow = -1;

    JUCE_DECLARE_NON_COPYABLE (InstrumentBrowserComponent)
};
