// AIPanelComponent: applying edit actions to the active tab. Not built yet: nothing is applied.
#include "assistant/AIPanelComponent.h"

bool AIPanelComponent::applySuggestionsToProject (const std::vector<AISuggestion>&, const juce::String&, juce::var*, juce::String*, bool, bool)
{
    return false;
}
