#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The effects page: the selected track's effect rack; it draws the
    song afresh whenever it is repainted. */
class EffectsWorkspaceComponent : public juce::Component
{
public:
    explicit EffectsWorkspaceComponent (MainComponent& owner);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (EffectsWorkspaceComponent)
};
