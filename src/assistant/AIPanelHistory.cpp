// AIPanelComponent: the generation history: its file, its list and preview and the actions on the
// selected entry. Not built yet: the history is empty.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::loadHistory()
{
}

void AIPanelComponent::refreshHistoryUi()
{
}

void AIPanelComponent::updateHistoryPreview()
{
}

void AIPanelComponent::useSelectedHistoryPrompt()
{
}

void AIPanelComponent::reapplySelectedHistoryEntry()
{
}

void AIPanelComponent::revertSelectedHistoryEntry()
{
}

void AIPanelComponent::appendHistoryEntry (const juce::String&, const juce::String&, SuggestionFormat, const AISuggestionResult&, const juce::var&)
{
}
