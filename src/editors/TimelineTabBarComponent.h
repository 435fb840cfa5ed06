#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class EditContext;
class MainComponent;

/** The song's tabs at the top of the timeline view: tabs with a close box (while there are two or
    more) and a "+" button. Tabs narrow as more are opened; once even narrow ones do not fit, the row
    scrolls (the wheel, and always far enough to show the active tab), and the "+" and a menu of
    every tab stay at the bar's right end. Clicks switch, create and close tabs, a right click opens
    the tab menu, a double click renames; every change goes through the tab commands of the
    editors' seam. */
class TimelineTabBarComponent : public juce::Component
{
public:
    /** The tab menu's items. */
    enum TabMenuItem { renameItem = 1, closeTabItem, closeOtherTabsItem };

    explicit TimelineTabBarComponent (EditContext& context);
    explicit TimelineTabBarComponent (MainComponent& owner);

    juce::Rectangle<int> getTabBounds (int index) const;
    juce::Rectangle<int> getCloseButtonBounds (int index) const;
    juce::Rectangle<int> getAddButtonBounds() const;
    /** The button of the menu of every tab; empty while every tab fits. */
    juce::Rectangle<int> getAllTabsButtonBounds() const;
    bool isInCloseButton (int index, juce::Point<int> position) const;
    /** The tab under the point, or -1. */
    int getTabIndexAt (juce::Point<int> position) const;
    void updateHover (juce::Point<int> position);

    int getHoveredTab() const noexcept         { return hoveredTab; }
    int getHoveredCloseButton() const noexcept { return hoveredCloseButton; }
    bool isAddButtonHovered() const noexcept   { return addButtonHovered; }

    /** The menu of tab `index`, built afresh in the current language. */
    juce::PopupMenu buildTabMenu (int index) const;
    /** Shows the tab menu beside tab `index`, without waiting; the choice goes to handleTabMenuResult. */
    void showTabContextMenu (int index);
    /** Carries out a choice of the tab menu of tab `index` (0: dismissed). */
    void handleTabMenuResult (int itemId, int index);
    /** Asks for a new name of tab `index` without waiting; the tab is found again by its id when the
        dialog closes, so a tab removed meanwhile is left alone. */
    void showRenameDialog (int index);
    /** The menu of every tab, the active one ticked. */
    juce::PopupMenu buildAllTabsMenu() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;

private:
    int getNumTabs() const;
    int tabWidth() const;
    bool isOverflowing() const;
    /** Where the tabs' strip ends: the bar's width, or the "+" and the menu's left while overflowing. */
    int stripRight() const;
    int tabX (int index) const;
    /** Scrolls the row to the active tab once another tab became active. */
    void revealActiveTab() const;
    void setScroll (int pixels) const;
    /** The rename dialog's answer: renames the tab that has `tabId` when it still exists. */
    void applyRename (const juce::String& tabId, const juce::String& newName);

    EditContext& context;
    int hoveredTab = -1;
    int hoveredCloseButton = -1;
    bool addButtonHovered = false;
    /** The last press made a tab with "+": the second press of a double-click makes no other and renames nothing. */
    bool pressMadeTab = false;
    // The row's scroll while tabs overflow. Kept lazily so the active tab shows: whenever another
    // tab became active since the last look, the row scrolls to it.
    mutable int scrollX = 0;
    mutable int revealedTab = -1;

    JUCE_DECLARE_NON_COPYABLE (TimelineTabBarComponent)
};
