#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The read-only reference of the keyboard shortcuts (520 x 560). */
class ShortcutListComponent : public juce::Component
{
public:
    ShortcutListComponent();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ShortcutListComponent)
};
