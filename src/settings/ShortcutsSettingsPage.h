#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The settings dialog's "Shortcuts" page; empty so far. */
class ShortcutsSettingsPage : public juce::Component
{
public:
    explicit ShortcutsSettingsPage (MainComponent&) {}

private:
    JUCE_DECLARE_NON_COPYABLE (ShortcutsSettingsPage)
};
