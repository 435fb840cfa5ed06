// AIPanelComponent: files attached to the next prompt, chosen or pasted. Not built yet.
#include "assistant/AIPanelComponent.h"

void AIPanelComponent::showAttachMenu()
{
}

bool AIPanelComponent::pasteClipboardAttachments (const juce::KeyPress&)
{
    return false;
}
