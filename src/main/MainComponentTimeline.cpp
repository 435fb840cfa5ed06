// MainComponent: what the ruler and the lanes hand on to the timeline view that holds them.
#include "main/MainComponent.h"

#include "editors/TimelineComponent.h"

void MainComponent::timelineScrollBy (int dx, int dy)
{
    if (timeline != nullptr)
        timeline->scrollByPixels (dx, dy);
}

void MainComponent::timelineHandleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (timeline != nullptr)
        timeline->handleWheelInput (event, wheel);
}
