#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MainComponent;

/** The assistant's overview page: tabs of chat actions, prompt templates, history and settings, a
    genre list, four cards per tab and, on wide pages, a preview picture. A chat-action card fills
    the assistant's prompt and mode, a template card runs the hub's genre preset, the settings tab
    opens the settings dialog; nothing is sent from here. Geometry follows the current size. */
class AiWorkspaceComponent : public juce::Component
{
public:
    /** `initialTab`: 0 chat actions, 1 templates, 2 history, 3 settings. */
    AiWorkspaceComponent (MainComponent& owner, int initialTab);

    struct Layout
    {
        juce::Rectangle<int> topBar;
        std::array<juce::Rectangle<int>, 4> tabs;
        juce::Rectangle<int> settingsCard, settingsButton;
        juce::Rectangle<int> genreList;
        std::array<juce::Rectangle<int>, 7> genreRows;
        juce::Rectangle<int> heading, cardsArea, preview;
        bool hasPreview = false;
        /** The boxes of the four cards. */
        std::array<juce::Rectangle<int>, 4> cards;
    };

    Layout getLayout() const;
    int getSelectedTab() const noexcept   { return selectedTab; }
    int getSelectedGenre() const noexcept { return selectedGenre; }
    void setSelectedTab (int tab);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    MainComponent& owner;
    int selectedTab = 0;
    int selectedGenre = 0;

    void pressCard (int card);
    void drawSettingsTab (juce::Graphics&, const Layout&);
    void drawCards (juce::Graphics&, const Layout&, const juce::String (&titles)[4], const juce::String (&descriptions)[4], int colourBase);
    void drawPreviewPanel (juce::Graphics&, juce::Rectangle<int> area, const juce::String& title, juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE (AiWorkspaceComponent)
};
