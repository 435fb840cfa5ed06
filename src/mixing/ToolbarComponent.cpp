#include "mixing/ToolbarComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

ToolbarComponent::ToolbarComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void ToolbarComponent::updateTransportDisplay()
{
    repaint();
}

void ToolbarComponent::setUpdateAvailable (const juce::String&) {}

void ToolbarComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "ToolbarComponent", Theme::bgToolbar);
}
