#include "editors/TimelineComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

TimelineComponent::TimelineComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void TimelineComponent::refresh()
{
    repaint();
}

void TimelineComponent::updateEditToolCursor() {}
void TimelineComponent::scrollByPixels (int, int) {}
void TimelineComponent::handleWheelInput (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void TimelineComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "TimelineComponent", Theme::bgEditor);
}
