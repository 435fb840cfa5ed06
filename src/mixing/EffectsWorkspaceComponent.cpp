#include "mixing/EffectsWorkspaceComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

EffectsWorkspaceComponent::EffectsWorkspaceComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void EffectsWorkspaceComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "EffectsWorkspaceComponent", Theme::bgEditor);
}
