/*
 * Draws the song's tabs as a strip, hit-tests them and sends the user's choices to the edit
 * context. Nearly all geometry is computed afresh from the width and the number of tabs, so
 * painting and mouse handling agree without a layout step. When the narrowest tabs no longer fit,
 * the strip scrolls and an all-tabs button appears beside the add button. What is kept between
 * calls is the scroll offset, the last tab brought into view, the hover state and whether the last
 * press made a tab. Menus and the rename dialog answer later, so their callbacks check that the
 * bar still exists.
 */
#include "editors/TimelineTabBarComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "editors/EditContext.h"
#include "main/TextPrompt.h"

namespace
{
    constexpr int kLeft = 8, kTabGap = 2, kWidestTab = 112, kNarrowestTab = 84;
    constexpr int kAddWidth = 32, kMenuWidth = 24, kEndGap = 4;
    constexpr int kAllTabsBase = 1000;   // the all-tabs menu's item ids: this plus the tab index
}

TimelineTabBarComponent::TimelineTabBarComponent (EditContext& editContext) : context (editContext) {}

int TimelineTabBarComponent::getNumTabs() const
{
    return (int) context.getProject().tabs.size();
}

int TimelineTabBarComponent::tabWidth() const
{
    const auto count = juce::jmax (1, getNumTabs());
    const auto room = getWidth() - kLeft - (kEndGap + kAddWidth + kEndGap);
    // The tabs share the room left beside the add button. At a width of 600, five tabs get 552 / 5
    // - 2 = 108 pixels each; eight would get 67 and are held at 84, which makes the strip
    // overflow. A count of 0 is treated as 1 to avoid dividing by it.
    return juce::jlimit (kNarrowestTab, kWidestTab, room / count - kTabGap);
}

bool TimelineTabBarComponent::isOverflowing() const
{
    return kLeft + getNumTabs() * (tabWidth() + kTabGap) + kEndGap + kAddWidth + kEndGap > getWidth();
}

int TimelineTabBarComponent::stripRight() const
{
    // On overflow the two buttons sit at the right and the tabs end before them: 600 - 68 = 532.
    // Otherwise the tabs may use the whole width.
    return isOverflowing() ? getWidth() - (kEndGap + kMenuWidth + kEndGap + kAddWidth + kEndGap) : getWidth();
}

void TimelineTabBarComponent::setScroll (int pixels) const
{
    const auto rowWidth = kLeft + getNumTabs() * (tabWidth() + kTabGap);
    // The furthest scroll puts the last tab's end at the strip's right edge: eight tabs of 84 make
    // a row of 696, so at a strip end of 532 the limit is 164.
    scrollX = isOverflowing() ? juce::jlimit (0, juce::jmax (0, rowWidth - stripRight()), pixels) : 0;
}

void TimelineTabBarComponent::revealActiveTab() const
{
    const auto active = context.getProject().activeTabIndex;
    // A tab is brought into view only once after it becomes active. Without this test each call of
    // tabX would undo the user's wheel scrolling whenever the active tab was out of sight.
    if (active == revealedTab)
        return;
    revealedTab = active;
    const auto pitch = tabWidth() + kTabGap;
    const auto left = kLeft + pitch * active;
    // The strip moves just far enough: a tab cut off at the left goes to the left margin, one cut
    // off at the right ends at the strip's edge. A tab in full view moves nothing.
    if (left - scrollX < kLeft)
        setScroll (left - kLeft);
    else if (left + pitch - scrollX > stripRight())
        setScroll (left + pitch - stripRight());
}

int TimelineTabBarComponent::tabX (int index) const
{
    // This may change scrollX, so it has to run before the offset is read below.
    revealActiveTab();
    return kLeft + (tabWidth() + kTabGap) * index - (isOverflowing() ? scrollX : 0);
}

juce::Rectangle<int> TimelineTabBarComponent::getTabBounds (int index) const
{
    return { tabX (index), 3, tabWidth(), 32 };
}

juce::Rectangle<int> TimelineTabBarComponent::getCloseButtonBounds (int index) const
{
    return { tabX (index) + tabWidth() - 18, 9, 14, 14 };
}

juce::Rectangle<int> TimelineTabBarComponent::getAddButtonBounds() const
{
    // While the tabs fit, the button follows the last one; on overflow it stays put beside the
    // all-tabs button.
    const auto x = isOverflowing() ? stripRight() + kEndGap : tabX (getNumTabs()) + kEndGap;
    return { x, 4, kAddWidth, 30 };
}

juce::Rectangle<int> TimelineTabBarComponent::getAllTabsButtonBounds() const
{
    // The empty rectangle contains no point, so mouseDown needs no overflow test of its own.
    if (! isOverflowing())
        return {};
    return { getWidth() - kEndGap - kMenuWidth, 4, kMenuWidth, 30 };
}

bool TimelineTabBarComponent::isInCloseButton (int index, juce::Point<int> position) const
{
    return getCloseButtonBounds (index).contains (position);
}

int TimelineTabBarComponent::getTabIndexAt (juce::Point<int> position) const
{
    // Tabs scrolled past the strip's end still have bounds there, under the buttons, and must not
    // be hit.
    if (position.x >= stripRight())
        return -1;
    for (int i = 0; i < getNumTabs(); ++i)
        if (getTabBounds (i).contains (position))
            return i;
    return -1;
}

void TimelineTabBarComponent::updateHover (juce::Point<int> position)
{
    const auto tab = getTabIndexAt (position);
    // The last remaining tab has no close button, the same rule as in paint and mouseDown.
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
    // A double-click on "+" is one new tab: the second press lands on "+" or on the tab it made.
    if (e.getNumberOfClicks() > 1 && pressMadeTab)
        return;
    // Cleared by each press that gets here, so the flag speaks only of the current run of clicks;
    // mouseDoubleClick reads it too.
    pressMadeTab = false;
    if (getAddButtonBounds().contains (position))
    {
        pressMadeTab = true;
        context.createNewTab ({});
        return;
    }
    if (getAllTabsButtonBounds().contains (position))
    {
        const auto options = juce::PopupMenu::Options().withTargetComponent (this)
                                                       .withTargetScreenArea (localAreaToGlobal (getAllTabsButtonBounds()));
        // The menu answers after this method has returned. By then the bar may be gone, hence the
        // safe pointer, and tabs may have been closed, hence the range test. A dismissed menu
        // gives 0, which lies below the base; 1002 means tab 2.
        buildAllTabsMenu().showMenuAsync (options, [safeThis = juce::Component::SafePointer<TimelineTabBarComponent> (this)] (int result)
        {
            if (safeThis != nullptr && result >= kAllTabsBase && result - kAllTabsBase < safeThis->getNumTabs())
                safeThis->context.switchToTab (result - kAllTabsBase);
        });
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
            context.deleteTab (tab, true, true);
    }
    else
        context.switchToTab (tab);
}

void TimelineTabBarComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The double-click that made a tab must not open the rename dialog for it.
    if (pressMadeTab)
        return;
    const auto position = e.getPosition();
    if (const auto tab = getTabIndexAt (position); tab >= 0 && ! isInCloseButton (tab, position))
        showRenameDialog (tab);
}

void TimelineTabBarComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // While every tab shows, the wheel goes on to the view below.
    if (! isOverflowing())
        return juce::Component::mouseWheelMove (e, wheel);
    // The stronger axis wins, so both a plain wheel and a sideways swipe scroll the strip. A delta
    // of 0.25 moves it 60 pixels towards the first tab.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
    revealActiveTab();   // the wheel starts from what shows
    setScroll (scrollX - juce::roundToInt (delta * 240.0f));
    // The tabs have moved under a pointer that stands still, so the hover is worked out again.
    // That repaints only if the hover changed, so the scroll needs its own repaint.
    updateHover (e.getPosition());
    repaint();
}

//==============================================================================
juce::PopupMenu TimelineTabBarComponent::buildAllTabsMenu() const
{
    juce::PopupMenu menu;
    const auto& song = context.getProject();
    for (int i = 0; i < getNumTabs(); ++i)
        menu.addItem (kAllTabsBase + i, song.tabs[(size_t) i].name, true, i == song.activeTabIndex);
    return menu;
}

juce::PopupMenu TimelineTabBarComponent::buildTabMenu (int) const
{
    juce::PopupMenu menu;
    menu.addItem (renameItem, L10n::text ("Rename...", "名前を変更..."));
    // The entries depend on the number of tabs and not on which tab was clicked; closing needs a
    // second tab to remain.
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
            context.closeOtherTabs (index);
            break;
        case closeTabItem:
            // The index dates from when the menu opened, so it is checked against the tabs as they
            // are now, along with the rule that one tab must remain.
            if (index >= 0 && index < getNumTabs() && getNumTabs() >= 2)
                context.deleteTab (index, true, true);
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
    const auto& tabs = context.getProject().tabs;
    if (! juce::isPositiveAndBelow (index, (int) tabs.size()))
        return;
    const auto& tab = tabs[(size_t) index];
    // The callback below gets a copy of the tab's id, not its index or a reference, because the
    // tabs can change while the dialog is open.
    auto* dialog = new juce::AlertWindow (L10n::text ("Rename Tab", "タブ名を変更"),
                                          L10n::text ("Enter new tab name:", "新しいタブ名を入力:"),
                                          juce::MessageBoxIconType::QuestionIcon);
    dialog->addTextEditor ("name", tab.name, L10n::text ("Name:", "名前:"));
    TextPrompt::addConfirmButtons (*dialog);

    // The dialog deletes itself after the callback has run.
    TextPrompt::show (*dialog, juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<TimelineTabBarComponent> (this),
         safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog), tabId = tab.id] (int result)
        {
            // A result of 0 means cancelled. The text is read from the dialog itself, so the
            // dialog must still exist here.
            if (safeThis != nullptr && safeDialog != nullptr && result != 0)
                safeThis->applyRename (tabId, safeDialog->getTextEditorContents ("name"));
        }));
}

void TimelineTabBarComponent::applyRename (const juce::String& tabId, const juce::String& newName)
{
    // A name of nothing but spaces becomes empty, and the tab then keeps its old name.
    const auto name = newName.trim();
    const auto& tabs = context.getProject().tabs;
    if (name.isEmpty() || tabId.isEmpty())
        return;

    for (int i = 0; i < (int) tabs.size(); ++i)
    {
        if (tabs[(size_t) i].id == tabId)
        {
            // Leaving right after the call matters, since the rename may change the list this loop
            // runs over. If no tab has the id any more, nothing happens.
            context.renameTab (i, name);
            return;
        }
    }
}

//==============================================================================
void TimelineTabBarComponent::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = getHeight();
    const auto& song = context.getProject();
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

    // The all-tabs button: a small downward triangle.
    if (const auto menuButton = getAllTabsButtonBounds(); ! menuButton.isEmpty())
    {
        g.setColour (Theme::bgTabActive);
        g.fillRoundedRectangle (menuButton.toFloat(), 4.0f);
        const auto c = menuButton.getCentre().toFloat();
        juce::Path triangle;
        triangle.addTriangle (c.x - 5.0f, c.y - 2.5f, c.x + 5.0f, c.y - 2.5f, c.x, c.y + 3.5f);
        g.setColour (Theme::textPrimary);
        g.fillPath (triangle);
    }

    // Everything drawn from here on is cut at the strip's end; otherwise tabs scrolled past it
    // would cover the two buttons painted above.
    const juce::Graphics::ScopedSaveState clipToStrip (g);
    g.reduceClipRegion (0, 0, stripRight(), height);
    const auto w = (float) tabWidth();
    for (int i = 0; i < count; ++i)
    {
        const auto x = (float) tabX (i);
        const auto body = juce::Rectangle<float> (x, 3.0f, w, 32.0f);
        const bool isActive = i == active, hovered = i == hoveredTab;
        float outlineAlpha = 0.06f;

        if (isActive)
        {
            g.setGradientFill (juce::ColourGradient::vertical (Theme::bgTabActive.brighter (0.08f), 3.0f,
                                                               Theme::bgTabActive.darker (0.08f), 35.0f));
            g.fillRoundedRectangle (body, 4.0f);
            g.setGradientFill (juce::ColourGradient::horizontal (Theme::accentWarm, x + 1.0f, Theme::accentWarmBright, x + w - 1.0f));
            g.fillRoundedRectangle ({ x + 1.0f, 33.0f, w - 2.0f, 2.0f }, 1.0f);
            outlineAlpha = 0.12f;
        }
        else
        {
            g.setColour (hovered ? Theme::bgTab.brighter (0.1f) : Theme::bgTab);
            g.fillRoundedRectangle (body, 4.0f);
            if (hovered)
            {
                g.setColour (Theme::accentLight.withAlpha (0.14f));
                g.drawRoundedRectangle ({ x - 0.5f, 2.5f, w + 1.0f, 33.0f }, 5.0f, 1.0f);
                g.setColour (juce::Colours::white.withAlpha (0.055f));
                g.fillRoundedRectangle ({ x + 1.0f, 4.0f, w - 2.0f, 30.0f }, 3.0f);
                outlineAlpha = 0.12f;
            }
        }
        g.setColour (juce::Colours::white.withAlpha (outlineAlpha));
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps it
        // sharp.
        g.drawRoundedRectangle ({ x + 0.5f, 3.5f, w - 1.0f, 31.0f }, 4.0f, 1.0f);

        g.setColour (isActive ? Theme::textBright : hovered ? Theme::textPrimary : Theme::textSecondary);
        g.setFont (Theme::fontOptions (14.0f, isActive ? 1 : 0));
        // The name starts 10 pixels in and ends 20 before the tab's right edge, clear of the close
        // box, which begins 18 before it. Longer names end in an ellipsis.
        g.drawText (song.tabs[(size_t) i].name, juce::Rectangle<int> (tabX (i) + 10, 3, tabWidth() - 30, 32), juce::Justification::centredLeft, true);

        if (count >= 2)
        {
            const bool closeHovered = i == hoveredCloseButton;
            const auto closeBox = getCloseButtonBounds (i);
            if (closeHovered)
            {
                g.setColour (Theme::rose500.withAlpha (0.22f));
                // The highlight reaches 2 pixels beyond the 14-pixel box on each side, while the
                // area that takes the click stays the box itself.
                g.fillRoundedRectangle (closeBox.expanded (2).toFloat(), 3.0f);
            }
            g.setColour (closeHovered ? Theme::textBright : Theme::textTertiary);
            g.setFont (Theme::fontOptions (12.0f));
            g.drawText ("x", closeBox, juce::Justification::centred, false);
        }
    }
}
