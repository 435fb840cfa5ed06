#pragma once

#include "settings/SettingsUi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MainComponent;

/** Wraps one settings page in a vertical scroller: the page is always 8 pixels narrower than the
    wrapper (room for the scroll bar, shown or not) and at least minContentHeight tall. */
class ScrollableSettingsPage : public juce::Component
{
public:
    ScrollableSettingsPage (std::unique_ptr<juce::Component> page, int minContentHeight);
    ~ScrollableSettingsPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Component& getPage() const noexcept { return *page; }
    juce::Viewport& getViewport() noexcept    { return viewport; }
    int getMinContentHeight() const noexcept  { return minContentHeight; }

    /** Height the page needs beyond the minimum (a page whose content grows sets it); kept at
        every later size of the dialog. */
    void setExtraContentHeight (int extra);

private:
    juce::Viewport viewport;
    std::unique_ptr<juce::Component> page;
    const int minContentHeight;
    int extraContentHeight = 0;

    JUCE_DECLARE_NON_COPYABLE (ScrollableSettingsPage)
};

/** The settings dialog's content (1180 x 780): a 56-pixel header (title, close button, drag
    handle for the dialog window) above a tab column with the audio and MIDI, plug-in, general and
    shortcut pages. It draws itself and everything below it with its own look-and-feel. The frame
    writes nothing; the pages write their settings as they are edited. */
class SettingsComponent : public juce::Component
{
public:
    static constexpr int headerHeight = 56;
    static constexpr int tabBarDepth = 196;

    /** Opens at `startTab`, held to the existing tabs. */
    SettingsComponent (MainComponent& owner, int startTab);
    ~SettingsComponent() override;

    /** Ends the modal state of the dialog window holding this component (result 0); nothing
        outside a dialog window. */
    void requestClose();
    /** The main component is going while the dialog stays (closed at quit): the pages, which
        reach into it, go first, and the dialog stays empty until it is closed. */
    void releaseOwner();
    /** releaseOwner for every open settings dialog of `owner`. */
    static void releaseOwnerOfOpenDialogs (MainComponent& owner);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    juce::TabbedComponent& getTabs() noexcept        { return tabs; }
    juce::TextButton& getCloseButton() noexcept      { return closeButton; }
    juce::Label& getTitleLabel() noexcept            { return titleLabel; }
    /** The wrapper of a tab's page, or null. */
    ScrollableSettingsPage* getPageWrapper (int tabIndex) const;
    /** A tab's page as the type it was built with, or null. */
    template <typename PageType>
    PageType* getPage (int tabIndex) const
    {
        auto* wrapper = getPageWrapper (tabIndex);
        return wrapper != nullptr ? dynamic_cast<PageType*> (&wrapper->getPage()) : nullptr;
    }

private:
    MainComponent& owner;
    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtLeft };
    std::unique_ptr<SettingsUi::SettingsLookAndFeel> lookAndFeel;
    juce::Label titleLabel;
    juce::TextButton closeButton;
    juce::ComponentDragger dragger;
    juce::TooltipWindow tooltipWindow { this, 450 };
    bool draggingWindow = false;

    JUCE_DECLARE_NON_COPYABLE (SettingsComponent)
};
