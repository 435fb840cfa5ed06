#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The 24-pixel strip along the bottom of the main window: the main component's status message
    and the program's version. The audio device, MIDI monitor and track and clip counts are kept up
    to date in labels that stay hidden. Each label's component ID names it: "audio", "midi",
    "message", "counts", "version". */
class StatusBarComponent : public juce::Component
{
public:
    explicit StatusBarComponent (MainComponent& owner);

    /** Refreshes every label from the main component (20 times a second and after every change). */
    void update();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    MainComponent& owner;
    juce::Label audioLabel, midiLabel, messageLabel, countsLabel, versionLabel;

    JUCE_DECLARE_NON_COPYABLE (StatusBarComponent)
};
