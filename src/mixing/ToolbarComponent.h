#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The main toolbar: menus, transport controls, time readout, tempo, master volume, loop and snap. */
class ToolbarComponent : public juce::Component
{
public:
    explicit ToolbarComponent (MainComponent& owner);

    /** Brings the transport controls, time readout, tempo, master volume, loop and snap controls in
        line with the transport and the song. */
    void updateTransportDisplay();
    /** Shows the update badge for a non-empty version and hides it for an empty one. */
    void setUpdateAvailable (const juce::String& version);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (ToolbarComponent)
};
