#include "mixing/InspectorComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

InspectorComponent::InspectorComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void InspectorComponent::updateContent()
{
    repaint();
}

void InspectorComponent::setRailMode (bool)
{
    repaint();
}

void InspectorComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "InspectorComponent", Theme::bgPanel);
}
