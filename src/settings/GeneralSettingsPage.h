#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The settings dialog's "General" page; empty so far. */
class GeneralSettingsPage : public juce::Component
{
public:
    explicit GeneralSettingsPage (MainComponent&) {}

private:
    JUCE_DECLARE_NON_COPYABLE (GeneralSettingsPage)
};
