#include "editors/RulerComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

RulerComponent::RulerComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void RulerComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "RulerComponent", Theme::bgDarker);
}
