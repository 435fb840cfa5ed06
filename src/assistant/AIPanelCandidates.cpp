// AIPanelComponent: the candidate cards staged from compose results. Not built yet: no card is
// ever staged, so the overlay stays hidden.
#include "assistant/AIPanelComponent.h"

AIPanelComponent::CandidateOverlay::CandidateOverlay (AIPanelComponent& owner) : panel (owner)
{
    setInterceptsMouseClicks (true, false);
}

void AIPanelComponent::CandidateOverlay::timerCallback()
{
    if (panel.pendingCandidates.empty())
        stopTimer();
}

void AIPanelComponent::mouseDown (const juce::MouseEvent&)
{
}

bool AIPanelComponent::computeNewSongFork (int, bool, const juce::String&, const juce::String&)
{
    return false;
}

void AIPanelComponent::stageComposeCandidate (const AISuggestionResult&, juce::var&, const juce::String&, bool, bool)
{
}
