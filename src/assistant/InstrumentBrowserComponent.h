#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The Sounds section: the catalogue of instrument plug-ins and built-in sounds, applied to the
    selected track or dragged onto the arrangement. Not built yet: it draws its name. */
class InstrumentBrowserComponent : public juce::Component
{
public:
    explicit InstrumentBrowserComponent (MainComponent& owner);

    /** Reads the catalogue again. */
    void refreshEntries();

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& mainComponent;

    JUCE_DECLARE_NON_COPYABLE (InstrumentBrowserComponent)
};
