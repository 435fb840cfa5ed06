// AIPanelComponent: the streamed reply. Its reasoning, content and status are kept apart from the
// transcript and drawn after the transcript's text as it was when the reply began (the base),
// until the reply is finished and recorded. While it streams, the transcript stays at its end, so
// only its last few screens are shown: every tick then lays out that much text, however long the
// conversation before it and the reply itself.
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
    takeStreamBaseFromDisplay();
    chatDisplay.moveCaretToEnd();
}

void AIPanelComponent::takeStreamBaseFromDisplay()
{
    streamBaseText = chatDisplay.getText();
    streamBaseRanges = userMessageRanges;
    streamCut = ChatTranscriptRules::streamingCut (streamBaseText, streamingKeep());
}

int AIPanelComponent::streamingKeep() const
{
    return ChatTranscriptRules::streamingKeep (chatDisplay.getWidth(), chatDisplay.getHeight(), chatDisplay.getFont().getHeight());
}

void AIPanelComponent::appendStreamingAssistantText (const juce::String& delta)
{
    if (! streamingActive)
        beginStreamingAssistantMessage();

    streamAssistantText << delta;
    if (ChatTranscriptRules::statusGivesWayToContent (streamStatusText))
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

    // The display's start stays the same from tick to tick, so each tick lays out only what the
    // reply added. A long reply moves the start on once the display holds half as much again as
    // it keeps, so no tick lays out more than that however long the reply grows.
    const auto full = streamedText (streamBaseText, streamReasoningText, streamAssistantText, false);
    const auto keep = streamingKeep();
    if (full.length() - streamCut > keep + keep / 2)
        streamCut = ChatTranscriptRules::streamingCut (full, keep);
    userMessageRanges = ChatTranscriptRules::rangesAfterCut (streamBaseRanges, streamCut);
    setChatDisplayTextLimited (streamCut > 0 ? ChatTranscriptRules::kTrimMarker + full.substring (streamCut) : full, false);
    chatDisplay.moveCaretToEnd();
}

void AIPanelComponent::finishStreamingAssistantMessage()
{
    if (! streamingActive)
        return;

    userMessageRanges = streamBaseRanges;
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
    streamBaseRanges.clear();
    streamCut = 0;
    streamAssistantText.clear();
    streamReasoningText.clear();
    streamStatusText.clear();
    chatDisplay.moveCaretToEnd();
}
