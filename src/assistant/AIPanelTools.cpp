// AIPanelComponent: the tool calls of a tool chat reply, run on the open song. Not built yet: the
// calls are dropped.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::executeToolCalls (const std::vector<ToolCall>&, const juce::String&)
{
}
