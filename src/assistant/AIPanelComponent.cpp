#include "assistant/AIPanelComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

AIPanelComponent::AIPanelComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void AIPanelComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "AIPanelComponent", Theme::bgPanel);
}
