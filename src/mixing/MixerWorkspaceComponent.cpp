#include "mixing/MixerWorkspaceComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

MixerWorkspaceComponent::MixerWorkspaceComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void MixerWorkspaceComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "MixerWorkspaceComponent", Theme::bgEditor);
}
