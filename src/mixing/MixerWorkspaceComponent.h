#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The mixer page: a strip per track of the active tab and the master; it draws the
    song afresh whenever it is repainted. */
class MixerWorkspaceComponent : public juce::Component
{
public:
    explicit MixerWorkspaceComponent (MainComponent& owner);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (MixerWorkspaceComponent)
};
