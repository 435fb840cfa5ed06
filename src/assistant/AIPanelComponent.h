#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The assistant panel: chat transcript, candidate cards, request controls and the instrument
    browser; docked at the right of the main window or in a window of its own. */
class AIPanelComponent : public juce::Component
{
public:
    explicit AIPanelComponent (MainComponent& owner);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (AIPanelComponent)
};
