#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** What the assistant panel shows over an empty transcript: a small logo, a heading, a question
    and up to four suggestion cards. Clicking a card hands its suggestion to onSuggestionClicked
    (which fills the prompt and picks the mode; nothing is sent). Cards that do not fit the height
    are left out. Message thread only. */
class AssistantWelcomePane : public juce::Component
{
public:
    struct Suggestion
    {
        juce::String icon, title, subtitle, prompt;
        int mode = 0;
        juce::Colour accentColour;
    };

    /** The four cards, in the interface language of the moment. */
    static std::vector<Suggestion> defaultSuggestions();

    /** The card rectangles of a pane of that size holding `count` suggestions: 56 high, 10 apart,
        under the heading; a card that would be under 54 pixels high is left out with all after it. */
    static std::vector<juce::Rectangle<int>> layoutCards (int width, int height, int count);

    AssistantWelcomePane();
    ~AssistantWelcomePane() override;

    std::function<void (const Suggestion&)> onSuggestionClicked;
    std::vector<Suggestion> suggestions;

    const std::vector<juce::Rectangle<int>>& getCardBounds() const noexcept { return cardBounds; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int cardAt (juce::Point<int> position) const;
    void paintLogo (juce::Graphics& g, int centreX, int centreY) const;
    void paintCard (juce::Graphics& g, juce::Rectangle<int> card, const Suggestion& suggestion, bool hovered) const;

    std::vector<juce::Rectangle<int>> cardBounds;
    int hoveredIndex = -1;

    JUCE_DECLARE_NON_COPYABLE (AssistantWelcomePane)
};
