#include "editors/TimelineTabBarComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    constexpr int kTabPitch = 114, kTabWidth = 112;

    int tabX (int index) { return 8 + kTabPitch * index; }
}

TimelineTabBarComponent::TimelineTabBarComponent (MainComponent& owner) : mainComponent (owner) {}

int TimelineTabBarComponent::getNumTabs() const
{
    return (int) mainComponent.getProject().tabs.size();
}

juce::Rectangle<int> TimelineTabBarComponent::getTabBounds (int index) const
{
    return { tabX (index), 3, kTabWidth, 32 };
}

juce::Rectangle<int> TimelineTabBarComponent::getCloseButtonBounds (int index) const
{
    return { 102 + kTabPitch * index, 9, 14, 14 };
}

juce::Rectangle<int> TimelineTabBarComponent::getAddButtonBounds() const
{
    return { 12 + kTabPitch * getNumTabs(), 4, 32, 30 };
}

bool TimelineTabBarComponent::isInCloseButton (int index, juce::Point<int> position) const
{
    return getCloseButtonBounds (index).contains (position);
}

int TimelineTabBarComponent::getTabIndexAt (juce::Point<int> position) const
{
    for (int i = 0; i < getNumTabs(); ++i)
        if (getTabBounds (i).contains (position))
            return i;
    return -1;
}

void TimelineTabBarComponent::updateHover (juce::Point<int> position)
{
    const auto tab = getTabIndexAt (position);
    const auto closeButton = (tab >= 0 && getNumTabs() >= 2 && isInCloseButton (tab, position)) ? tab : -1;
    const auto add = getAddButtonBounds().contains (position);
    if (tab == hoveredTab && closeButton == hoveredCloseButton && add == addButtonHovered)
        return;

    hoveredTab = tab;
    hoveredCloseButton = closeButton;
    addButtonHovered = add;
    setMouseCursor (tab >= 0 || add ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

//==============================================================================
void TimelineTabBarComponent::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e.getPosition());
}

void TimelineTabBarComponent::mouseExit (const juce::MouseEvent&)
{
    if (hoveredTab < 0 && hoveredCloseButton < 0 && ! addButtonHovered)
        return;

    hoveredTab = hoveredCloseButton = -1;
    addButtonHovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void TimelineTabBarComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    if (getAddButtonBounds().contains (position))
    {
        mainComponent.createNewTab ({});
        return;
    }

    const auto tab = getTabIndexAt (position);
    if (tab < 0)
        return;

    // Only the right button opens the menu: a Ctrl-click is a left click here. The second press of
    // a double-click closes nothing: the tab under it is the one that slid in after the first.
    if (e.mods.isRightButtonDown())
        showTabContextMenu (tab);
    else if (getNumTabs() >= 2 && isInCloseButton (tab, position))
    {
        if (e.getNumberOfClicks() == 1)
            mainComponent.deleteTab (tab, true, true);
    }
    else
        mainComponent.switchToTab (tab);
}

void TimelineTabBarComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    if (const auto tab = getTabIndexAt (position); tab >= 0 && ! isInCloseButton (tab, position))
        showRenameDialog (tab);
}

//==============================================================================
juce::PopupMenu TimelineTabBarComponent::buildTabMenu (int) const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, L10n::text ("Rename...", "名前を変更..."));
    if (getNumTabs() >= 2)
    {
        menu.addItem (closeTabItem, L10n::text ("Close Tab", "このタブを閉じる"));
        menu.addItem (closeOtherTabsItem, L10n::text ("Close Other Tabs", "他のタブを閉じる"));
    }
    return menu;
}

void TimelineTabBarComponent::showTabContextMenu (int index)
{
    const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                   .withTargetScreenArea (localAreaToGlobal (getTabBounds (index)));
    buildTabMenu (index).showMenuAsync (options, [safeThis = juce::Component::SafePointer<TimelineTabBarComponent> (this), index] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleTabMenuResult (result, index);
    });
}

void TimelineTabBarComponent::handleTabMenuResult (int itemId, int index)
{
    switch (itemId)
    {
        case closeOtherTabsItem:
            mainComponent.closeOtherTabs (index);
            break;
        case closeTabItem:
            if (index >= 0 && index < getNumTabs() && getNumTabs() >= 2)
                mainComponent.deleteTab (index, true, true);
            break;
        case renameItem:
            showRenameDialog (index);
            break;
        default:
            break;
    }
}

void TimelineTabBarComponent::showRenameDialog (int index)
{
    const auto& tab = mainComponent.getTab (index);
    auto* dialog = new juce::AlertWindow (L10n::text ("Rename Tab", "タブ名を変更"),
                                          L10n::text ("Enter new tab name:", "新しいタブ名を入力:"),
                                          juce::MessageBoxIconType::QuestionIcon);
    dialog->addTextEditor ("name", tab.name, L10n::text ("Name:", "名前:"));
    dialog->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    dialog->addButton (L10n::text ("Cancel", "キャンセル"), 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The dialog deletes itself after the callback has run.
    dialog->enterModalState (true, juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<TimelineTabBarComponent> (this),
         safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog), tabId = tab.id] (int result)
        {
            if (safeThis != nullptr && safeDialog != nullptr && result != 0)
                safeThis->applyRename (tabId, safeDialog->getTextEditorContents ("name"));
        }), true);
}

void TimelineTabBarComponent::applyRename (const juce::String& tabId, const juce::String& newName)
{
    const auto name = newName.trim();
    const auto& tabs = mainComponent.getProject().tabs;
    if (name.isEmpty() || tabId.isEmpty())
        return;

    for (int i = 0; i < (int) tabs.size(); ++i)
    {
        if (tabs[(size_t) i].id == tabId)
        {
            mainComponent.renameTab (i, name);
            return;
        }
    }
}

//==============================================================================
void TimelineTabBarComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = getHeight();
    const auto& song = mainComponent.getProject();
    const auto count = getNumTabs(), active = song.activeTabIndex;

    g.fillAll (Theme::bgDarker);
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    g.drawHorizontalLine (height - 1, 0.0f, width);

    // The "+" button.
    const auto addX = (float) getAddButtonBounds().getX();
    g.setColour (addButtonHovered ? Theme::bgTabActive.brighter (0.1f) : Theme::bgTabActive);
    g.fillRoundedRectangle ({ addX, 4.0f, 32.0f, 30.0f }, 4.0f);
    if (addButtonHovered)
    {
        g.setColour (Theme::accentLight.withAlpha (0.14f));
        g.drawRoundedRectangle ({ addX - 0.5f, 3.5f, 33.0f, 31.0f }, 5.0f, 1.0f);
        g.setColour (juce::Colours::white.withAlpha (0.055f));
        g.fillRoundedRectangle ({ addX + 1.0f, 5.0f, 30.0f, 28.0f }, 3.0f);
    }
    g.setColour (juce::Colours::white.withAlpha (addButtonHovered ? 0.18f : 0.10f));
    g.drawRoundedRectangle ({ addX + 0.5f, 4.5f, 31.0f, 29.0f }, 4.0f, 1.0f);
    g.setColour (addButtonHovered ? Theme::textBright : Theme::textPrimary);
    g.setFont (Theme::fontOptions (16.0f, 1));
    g.drawText ("+", getAddButtonBounds(), juce::Justification::centred, false);

    for (int i = 0; i < count; ++i)
    {
        const auto x = (float) tabX (i);
        const auto body = juce::Rectangle<float> (x, 3.0f, 112.0f, 32.0f);
        const bool isActive = i == active, hovered = i == hoveredTab;
        float outlineAlpha = 0.06f;

        if (isActive)
        {
            g.setGradientFill (juce::ColourGradient::vertical (Theme::bgTabActive.brighter (0.08f), 3.0f,
                                                               Theme::bgTabActive.darker (0.08f), 35.0f));
            g.fillRoundedRectangle (body, 4.0f);
            g.setGradientFill (juce::ColourGradient::horizontal (Theme::accentWarm, x + 1.0f, Theme::accentWarmBright, x + 111.0f));
            g.fillRoundedRectangle ({ x + 1.0f, 33.0f, 110.0f, 2.0f }, 1.0f);
            outlineAlpha = 0.12f;
        }
        else
        {
            g.setColour (hovered ? Theme::bgTab.brighter (0.1f) : Theme::bgTab);
            g.fillRoundedRectangle (body, 4.0f);
            if (hovered)
            {
                g.setColour (Theme::accentLight.withAlpha (0.14f));
                g.drawRoundedRectangle ({ x - 0.5f, 2.5f, 113.0f, 33.0f }, 5.0f, 1.0f);
                g.setColour (juce::Colours::white.withAlpha (0.055f));
                g.fillRoundedRectangle ({ x + 1.0f, 4.0f, 110.0f, 30.0f }, 3.0f);
                outlineAlpha = 0.12f;
            }
        }
        g.setColour (juce::Colours::white.withAlpha (outlineAlpha));
        g.drawRoundedRectangle ({ x + 0.5f, 3.5f, 111.0f, 31.0f }, 4.0f, 1.0f);

        g.setColour (isActive ? Theme::textBright : hovered ? Theme::textPrimary : Theme::textSecondary);
        g.setFont (Theme::fontOptions (14.0f, isActive ? 1 : 0));
        g.drawText (song.tabs[(size_t) i].name, juce::Rectangle<int> (tabX (i) + 10, 3, 76, 32), juce::Justification::centredLeft, true);

        if (count >= 2)
        {
            const bool closeHovered = i == hoveredCloseButton;
            if (closeHovered)
            {
                g.setColour (Theme::rose500.withAlpha (0.22f));
                g.fillRoundedRectangle ({ x + 92.0f, 7.0f, 18.0f, 18.0f }, 3.0f);
            }
            g.setColour (closeHovered ? Theme::textBright : Theme::textTertiary);
            g.setFont (Theme::fontOptions (12.0f));
            g.drawText ("x", juce::Rectangle<int> (tabX (i) + 94, 9, 14, 14), juce::Justification::centred, false);
        }
    }
}
