// AIPanelComponent: files attached to the next prompt, chosen or pasted. Not built yet: a request
// carries no files and the pending ones stay waiting.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::showAttachMenu()
{
}

bool AIPanelComponent::pasteClipboardAttachments (const juce::KeyPress&)
{
    return false;
}

std::vector<AISuggestionEngine::PromptAttachment> AIPanelComponent::collectAttachmentsForRequest()
{
    return {};
}
