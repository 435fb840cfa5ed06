// AIPanelComponent: the transcript, the streamed reply, the user-message bubbles and the
// processing box. Not built yet beyond the children the layout places.
#include "assistant/AIPanelComponent.h"

AIPanelComponent::TranscriptUnderlay::TranscriptUnderlay (AIPanelComponent& owner) : panel (owner)
{
    setInterceptsMouseClicks (false, false);
}

void AIPanelComponent::TranscriptUnderlay::timerCallback()
{
    // The bubbles follow the transcript only while there are user messages to mark.
    if (panel.userMessageRanges.empty() || ! isVisible())
        stopTimer();
}

AIPanelComponent::ProcessingIndicator::ProcessingIndicator (AIPanelComponent& owner) : panel (owner)
{
    setInterceptsMouseClicks (false, false);
}

void AIPanelComponent::timerCallback()
{
}
