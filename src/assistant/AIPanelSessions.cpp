// AIPanelComponent: the chat sessions: the session menu, the session and attach buttons' texts and
// the transcript rebuilt from the active session. The session store is not built yet: the
// buttons show the state of a panel without sessions.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "assistant/AIPanelLookAndFeel.h"

void AIPanelComponent::rebuildTranscriptFromActiveSession()
{
}

void AIPanelComponent::refreshSessionAndAttachButtons()
{
    sessionButton.setButtonText (juce::String::fromUTF8 ("\xe2\x98\xb0"));
    sessionButton.setTooltip (L10n::text ("Chat sessions", "チャットセッション") + ": " + L10n::text ("Chat", "チャット"));

    const auto paperclip = juce::String::charToString (AIPanelLookAndFeel::paperclipCharacter());
    attachButton.setButtonText (pendingAttachments.empty() ? paperclip : paperclip + juce::String ((int) pendingAttachments.size()));
}

void AIPanelComponent::showSessionMenu()
{
}
