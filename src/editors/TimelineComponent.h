#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The arrangement view: tab bar, tool strip, ruler and the clip lanes of the active tab. */
class TimelineComponent : public juce::Component
{
public:
    explicit TimelineComponent (MainComponent& owner);

    /** Re-clamps the scrolling, pushes it into the ruler, header and lanes and repaints them. */
    void refresh();
    /** Takes the mouse cursor of the main component's edit tool. */
    void updateEditToolCursor();
    void scrollByPixels (int dx, int dy);
    void handleWheelInput (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel);

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (TimelineComponent)
};
