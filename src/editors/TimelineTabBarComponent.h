#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The song's tabs at the top of the timeline view: fixed-width tabs with a close box (while there
    are two or more) and a "+" button. Clicks switch, create and close tabs, a right click opens the
    tab menu, a double click renames; every change goes through the main component's tab commands. */
class TimelineTabBarComponent : public juce::Component
{
public:
    /** The tab menu's items. */
    enum TabMenuItem { renameItem = 1, closeTabItem, closeOtherTabsItem };

    explicit TimelineTabBarComponent (MainComponent& owner);

    juce::Rectangle<int> getTabBounds (int index) const;
    juce::Rectangle<int> getCloseButtonBounds (int index) const;
    juce::Rectangle<int> getAddButtonBounds() const;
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

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int getNumTabs() const;
    /** The rename dialog's answer: renames the tab that has `tabId` when it still exists. */
    void applyRename (const juce::String& tabId, const juce::String& newName);

    MainComponent& mainComponent;
    int hoveredTab = -1;
    int hoveredCloseButton = -1;
    bool addButtonHovered = false;

    JUCE_DECLARE_NON_COPYABLE (TimelineTabBarComponent)
};
