#include "mixing/AiWorkspaceComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

AiWorkspaceComponent::AiWorkspaceComponent (MainComponent& mainComponent, int card)
    : owner (mainComponent), selectedCard (card)
{
}

void AiWorkspaceComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "AiWorkspaceComponent (card " + juce::String (selectedCard) + ")",
                            Theme::bgEditor);
}
