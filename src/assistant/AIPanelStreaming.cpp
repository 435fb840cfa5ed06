// AIPanelComponent: the streamed reply. Its reasoning, content and status are kept apart from the
// transcript and drawn after the transcript's text as it was when the reply began (the base),
// until the reply is finished and recorded.
#include "assistant/AIPanelComponent.h"

#include "assistant/ChatTranscriptRules.h"

namespace
{
    juce::String streamedText (const juce::String& base, const juce::String& reasoning, const juce::String& content, bool finished)
    {
        auto text = base;
        if (text.isNotEmpty())
            text << ChatTranscriptRules::kSeparator;
        return text + ChatTranscriptRules::reasoningBlock (reasoning, finished) + content;
    }
}

void AIPanelComponent::beginStreamingAssistantMessage()
{
    if (streamingActive)
        finishStreamingAssistantMessage();

    streamingActive = true;
    streamDirty = false;
    // The reply belongs to the conversation it answers, whatever the user shows meanwhile.
    streamSessionId = sessionStore.activeSessionId;
    streamAssistantText.clear();
    streamReasoningText.clear();
    streamStatusText.clear();

    setChatDisplayTextLimited (chatDisplay.getText(), true);
    streamBaseText = chatDisplay.getText();
    chatDisplay.moveCaretToEnd();
}

void AIPanelComponent::appendStreamingAssistantText (const juce::String& delta)
{
    if (! streamingActive)
        beginStreamingAssistantMessage();

    streamAssistantText << delta;
    if (streamStatusText.isEmpty() || streamStatusText.containsIgnoreCase ("connecting") || streamStatusText.containsIgnoreCase ("thinking"))
        streamStatusText = "Generating response...";
    streamDirty = true;
}

void AIPanelComponent::appendStreamingReasoningText (const juce::String& delta)
{
    if (! streamingActive)
        beginStreamingAssistantMessage();

    streamReasoningText << delta;
    streamStatusText = "Thinking...";
    streamDirty = true;
}

void AIPanelComponent::updateStreamingStatus (const juce::String& status)
{
    if (! streamingActive)
        return;

    const auto rows = processingIndicator.rowCount();
    streamStatusText = status;
    if (processingIndicator.rowCount() != rows)
        resized();
    renderStreamingTranscript();
    processingIndicator.repaint();
}

void AIPanelComponent::renderStreamingTranscript()
{
    if (! streamingActive)
        return;

    // Not trimmed while streaming: the base was trimmed when the reply began.
    setChatDisplayTextLimited (streamedText (streamBaseText, streamReasoningText, streamAssistantText, false), false);
    chatDisplay.moveCaretToEnd();
}

void AIPanelComponent::finishStreamingAssistantMessage()
{
    if (! streamingActive)
        return;

    if (streamAssistantText.isEmpty() && streamReasoningText.isEmpty())
        setChatDisplayTextLimited (streamBaseText, true);
    else
        setChatDisplayTextLimited (streamedText (streamBaseText, streamReasoningText, streamAssistantText, true), true);

    // A reply whose conversation was deleted meanwhile is dropped: appendTurn finds no session.
    if (streamAssistantText.trim().isNotEmpty())
        sessionStore.appendTurn (streamSessionId, "assistant", streamAssistantText);

    streamingActive = false;
    streamDirty = false;
    streamSessionId.clear();
    streamBaseText.clear();
    streamAssistantText.clear();
    streamReasoningText.clear();
    streamStatusText.clear();
    chatDisplay.moveCaretToEnd();
}
