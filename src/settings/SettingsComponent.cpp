/*
 * Builds the settings dialog's frame: a header that moves the window, and a column of tabs made
 * from the kPages table. Each entry creates its page, which a ScrollableSettingsPage owns and
 * scrolls; the tab component owns the wrappers in turn, so clearing the tabs deletes the pages.
 * The pages hold a reference to the main component, so releaseOwner must run before that component
 * goes if the dialog stays open. Closing only ends the modal state of the enclosing dialog window.
 */
#include "settings/SettingsComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "settings/AudioMidiSettingsPage.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/PluginSettingsPage.h"
#include "settings/ShortcutsSettingsPage.h"

namespace
{
    // Used both for the bar and for the width kept free beside the page; the two must agree or the
    // bar would cover the page's edge.
    constexpr int kSettingsScrollBarThickness = 8;

    // One tab: its name in both languages, the height below which the page scrolls, and the
    // function that builds the page.
    struct PageEntry
    {
        const char* english;
        const char* japanese;
        int minContentHeight;
        std::unique_ptr<juce::Component> (*make) (MainComponent&);
    };

    template <typename PageType>
    std::unique_ptr<juce::Component> makePage (MainComponent& owner)
    {
        return std::make_unique<PageType> (owner);
    }

    // The order sets the tab indices that startTab and getPageWrapper use: 0 is audio and MIDI, 3
    // is shortcuts. Moving an entry changes what callers open.
    const PageEntry kPages[] = {
        { "Audio / MIDI", "オーディオ / MIDI", 1110, &makePage<AudioMidiSettingsPage> },
        { "Plugins", "プラグイン", 820, &makePage<PluginSettingsPage> },
        { "General", "一般", 1930, &makePage<GeneralSettingsPage> },
        { "Shortcuts", "ショートカット", 860, &makePage<ShortcutsSettingsPage> },
    };
}

//==============================================================================
ScrollableSettingsPage::ScrollableSettingsPage (std::unique_ptr<juce::Component> pageToShow, int minHeight)
    : page (std::move (pageToShow)), minContentHeight (minHeight)
{
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (kSettingsScrollBarThickness);
    // False leaves ownership with `page`; the viewport must not delete it as well.
    viewport.setViewedComponent (page.get(), false);
    addAndMakeVisible (viewport);
}

ScrollableSettingsPage::~ScrollableSettingsPage()
{
    // Members are destroyed in reverse order, which would delete the page while the viewport still
    // showed it, so it is detached first.
    viewport.setViewedComponent (nullptr, false);
    page.reset();
}

void ScrollableSettingsPage::paint (juce::Graphics& g)
{
    // Fills the corners that the rounded panel leaves uncovered.
    g.fillAll (Theme::bgDarkest);
    const auto r = getLocalBounds().toFloat().reduced (2.0f);
    g.setColour (Theme::bgDarker);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (Theme::outlineSoft);
    g.drawRoundedRectangle (r.reduced (0.5f), 8.0f, 1.0f);
}

void ScrollableSettingsPage::resized()
{
    // The viewport is sized first because the page's width is taken from it. In a wrapper of 964 x
    // 706 the plug-in page, with a minimum of 820, becomes 956 x 820 and scrolls; in one 900 high
    // it fills the 900.
    viewport.setBounds (getLocalBounds());
    page->setBounds (0, 0, juce::jmax (1, viewport.getWidth() - kSettingsScrollBarThickness),
                     juce::jmax (getHeight(), minContentHeight + extraContentHeight));
}

void ScrollableSettingsPage::setExtraContentHeight (int extra)
{
    // Negative values count as 0. An unchanged value returns early, and the new value is stored
    // before resized runs, so a page that calls this from its own resized does not loop once its
    // value settles.
    extra = juce::jmax (0, extra);
    if (extra == extraContentHeight)
        return;
    extraContentHeight = extra;
    resized();
}

//==============================================================================
SettingsComponent::SettingsComponent (MainComponent& mainComponent, int startTab)
    : owner (mainComponent)
{
    lookAndFeel = std::make_unique<SettingsUi::SettingsLookAndFeel>();
    // Set on this component so that its children inherit it; the destructor must take it off
    // again.
    setLookAndFeel (lookAndFeel.get());

    titleLabel.setText (L10n::text ("Settings", "設定"), juce::dontSendNotification);
    titleLabel.setFont (Theme::fontOptions (21.0f, 1));
    titleLabel.setColour (juce::Label::textColourId, Theme::textBright);
    // Presses on the title reach this component, which drags the window.
    titleLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (titleLabel);

    closeButton.setButtonText (juce::CharPointer_UTF8 ("\xe2\x9c\x95"));
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOffId, Theme::textPrimary);
    closeButton.setTooltip (L10n::text ("Close (Esc)", "閉じる (Esc)"));
    closeButton.onClick = [this] { requestClose(); };
    addAndMakeVisible (closeButton);

    tabs.setColour (juce::TabbedComponent::backgroundColourId, Theme::bgDarkest);
    tabs.setColour (juce::TabbedComponent::outlineColourId, juce::Colours::transparentBlack);
    tabs.setColour (juce::TabbedButtonBar::tabOutlineColourId, juce::Colours::transparentBlack);
    tabs.setColour (juce::TabbedButtonBar::frontOutlineColourId, juce::Colours::transparentBlack);
    tabs.setColour (juce::TabbedButtonBar::tabTextColourId, Theme::textPrimary);
    tabs.setColour (juce::TabbedButtonBar::frontTextColourId, Theme::textBright);
    tabs.setTabBarDepth (tabBarDepth);
    tabs.setOutline (0);

    // The final true hands each wrapper to the tab component, which deletes it when the tab goes.
    for (const auto& entry : kPages)
        tabs.addTab (L10n::text (entry.english, entry.japanese), Theme::bgDarker,
                     new ScrollableSettingsPage (entry.make (owner), entry.minContentHeight), true);

    // With four tabs, 9 opens tab 3 and -1 opens tab 0.
    tabs.getTabbedButtonBar().setCurrentTabIndex (juce::jlimit (0, tabs.getNumTabs() - 1, startTab), false);
    addAndMakeVisible (tabs);
    // Last, so that the resized call it triggers lays out children that are already in place.
    setSize (1180, 780);
}

SettingsComponent::~SettingsComponent()
{
    // lookAndFeel is destroyed before `tabs`, which is declared earlier, so it must be let go
    // while it still exists.
    setLookAndFeel (nullptr);
}

// Null for an index without a tab, which after releaseOwner is every index.
ScrollableSettingsPage* SettingsComponent::getPageWrapper (int tabIndex) const
{
    return dynamic_cast<ScrollableSettingsPage*> (tabs.getTabContentComponent (tabIndex));
}

void SettingsComponent::requestClose()
{
    // The dialog window is some way up the parent chain, so each parent is tried until the first
    // one that is a DialogWindow.
    for (auto* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
    {
        if (auto* window = dynamic_cast<juce::DialogWindow*> (c))
        {
            window->exitModalState (0);
            return;
        }
    }
}

void SettingsComponent::releaseOwner()
{
    // Deletes the wrappers and their pages; the header and close button stay usable.
    tabs.clearTabs();
}

void SettingsComponent::releaseOwnerOfOpenDialogs (MainComponent& mainComponent)
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            if (auto* settings = dynamic_cast<SettingsComponent*> (window->getContentComponent()))
                if (&settings->owner == &mainComponent)
                    settings->releaseOwner();
}

void SettingsComponent::mouseDown (const juce::MouseEvent& event)
{
    // Cleared at each press, so a drag that begins below the header cannot continue an earlier
    // window move.
    draggingWindow = false;
    if (event.getPosition().y > headerHeight - 1)
        return;
    // Outside a window this component is its own top level, and there is nothing to move.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
    {
        draggingWindow = true;
        // The dragger works in the coordinates of the component it moves, so the event is
        // converted to the window's.
        dragger.startDraggingComponent (window, event.getEventRelativeTo (window));
    }
}

void SettingsComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (! draggingWindow)
        return;
    // The null constrainer sets no limits on where the window goes.
    if (auto* window = getTopLevelComponent(); window != nullptr && window != this)
        dragger.dragComponent (window, event.getEventRelativeTo (window), nullptr);
}

void SettingsComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    g.fillAll (Theme::bgDarkest);

    // The tab bar's 196 pixels plus the 10-pixel left margin from resized put the dividing line at
    // x = 206.
    const auto column = juce::jmin (w, tabs.getTabBarDepth() + 10);
    g.setColour (Theme::bgDarker);
    g.fillRect (0, headerHeight, column, juce::jmax (h - headerHeight, 0));

    g.setColour (Theme::outlineSoft);
    g.drawVerticalLine (column, (float) headerHeight, (float) h);
    // Row 55, the last of the header and the last one where mouseDown starts a drag.
    g.drawHorizontalLine (headerHeight - 1, 0.0f, (float) w);
    g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (0.5f), 8.0f, 1.0f);
}

void SettingsComponent::resized()
{
    auto bounds = getLocalBounds();
    auto header = bounds.removeFromTop (juce::jmin (getHeight(), headerHeight));
    // A square at the header's right end: 56 pixels less 8 on each side leaves a 40 x 40 button.
    closeButton.setBounds (header.removeFromRight (juce::jmin (getWidth(), headerHeight)).reduced (8));
    titleLabel.setBounds (header.withTrimmedLeft (juce::jmin (22, header.getWidth())));

    // At 1180 x 780 the tabs end up at (10, 66) with a size of 1160 x 706. The 10 here is also
    // part of the column width in paint, so change both together.
    bounds = bounds.reduced (10, 8);
    bounds.removeFromTop (2);
    tabs.setBounds (bounds);
}
