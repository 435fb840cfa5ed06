// AIPanelComponent: sending a prompt and stopping a running request. Not built yet: nothing is sent.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::sendPrompt()
{
}

void AIPanelComponent::cancelAIRequest()
{
}
