#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The dimming layer under the export dialog and the backup browser: it covers the window and
    swallows clicks on itself (not on its children). The main component's timer shows it. */
class ModalScrimComponent : public juce::Component
{
public:
    ModalScrimComponent();

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (ModalScrimComponent)
};
