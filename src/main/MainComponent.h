#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the main window: it will own the open song, the engines and every panel. */
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
