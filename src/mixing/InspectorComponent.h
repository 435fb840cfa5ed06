#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainComponent;

/** The track inspector: the selected track's instrument, mix and effects, or a narrow rail. */
class InspectorComponent : public juce::Component
{
public:
    explicit InspectorComponent (MainComponent& owner);

    /** Reloads every control from the selected track. */
    void updateContent();
    /** Switches between the full column and the narrow rail. */
    void setRailMode (bool rail);

    /** Asks the main component to collapse (true) or expand (false) the inspector. */
    std::function<void (bool rail)> onRailModeChanged;

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (InspectorComponent)
};
