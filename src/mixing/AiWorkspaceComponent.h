#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The assistant overview page: cards of ready-made requests that fill the assistant's prompt; it
    draws the song afresh whenever it is repainted. */
class AiWorkspaceComponent : public juce::Component
{
public:
    AiWorkspaceComponent (MainComponent& owner, int selectedCard);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;
    int selectedCard;

    JUCE_DECLARE_NON_COPYABLE (AiWorkspaceComponent)
};
