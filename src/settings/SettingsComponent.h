#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The settings dialog's content (1180 x 780): the audio and MIDI, plug-in, general and shortcut
    pages, opened at `page` (clamped to the four). */
class SettingsComponent : public juce::Component
{
public:
    SettingsComponent (MainComponent& owner, int page);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;
    const int page;

    JUCE_DECLARE_NON_COPYABLE (SettingsComponent)
};
