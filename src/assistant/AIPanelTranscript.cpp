// AIPanelComponent: the transcript, the user-message bubbles behind it, the processing box, the
// panel's request tick and the usage line.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/Theme.h"
#include "assistant/AIPanelLayoutRules.h"
#include "assistant/ChatTranscriptRules.h"
#include "main/MainComponent.h"

#include <algorithm>
#include <cmath>

void AIPanelComponent::addChatMessage (const juce::String& role, const juce::String& text)
{
    // While a reply streams, the display is rebuilt from the stream's base at every render: a
    // message that only reached the display would vanish, so it joins the base.
    auto transcript = streamingActive ? streamBaseText : chatDisplay.getText();
    const auto range = ChatTranscriptRules::appendMessage (transcript, role, text);
    if (role == "user")
        (streamingActive ? streamBaseRanges : userMessageRanges).push_back (range);

    if (streamingActive)
    {
        streamBaseText = transcript;
        renderStreamingTranscript();
    }
    else
    {
        setChatDisplayTextLimited (transcript, true);
        chatDisplay.moveCaretToEnd();
    }

    const bool meaningful = text.trim().isNotEmpty();
    if ((role == "user" || role == "assistant") && meaningful)
        sessionStore.appendTurn (sessionStore.activeSessionId, role, text);

    if (collectingToolResults && meaningful && (role == "system" || role == "error" || role == "warning"))
        agentToolResults.add (role == "system" ? text : "[" + role + "] " + text);
}

void AIPanelComponent::setChatDisplayTextLimited (const juce::String& text, bool limit)
{
    auto shown = ChatTranscriptRules::displayedText (text);
    if (limit)
    {
        auto limited = ChatTranscriptRules::limitForDisplay (shown);
        ChatTranscriptRules::shiftRanges (userMessageRanges, limited.shift);
        shown = std::move (limited.text);
    }

    // What lies before the first change keeps its place in the laid-out text: the editor lays out
    // only the rest, and the bubbles and the cards' anchors there need no new measuring. A reply
    // streaming after a long conversation changes only the end.
    const auto unchanged = ChatTranscriptRules::commonPrefixLength (shownTranscript, shown);
    replaceTranscriptTail (shown, unchanged);
    const auto previousRevision = transcriptRevision++;
    for (auto& candidate : pendingCandidates)
        if (candidate.anchorRevision == previousRevision && candidate.anchorCharIndex >= 0 && candidate.anchorCharIndex < unchanged)
            candidate.anchorRevision = transcriptRevision;
    transcriptUnderlay.textReplaced (unchanged);
    transcriptUnderlay.repaint();
    if (! userMessageRanges.empty() && transcriptUnderlay.isVisible() && ! transcriptUnderlay.isTimerRunning())
        transcriptUnderlay.startTimer (66);
    updateWelcomeVisibility();
}

void AIPanelComponent::replaceTranscriptTail (const juce::String& shown, int unchanged)
{
    const auto shownBefore = chatDisplay.getTotalNumChars();
    const auto tail = shown.substring (unchanged);
    shownTranscript = shown;
    // Setting the whole text measures every word of it again; a tail rewritten in place measures
    // only its own.
    if (unchanged < shownBefore / 2)
    {
        chatDisplay.setText (shown, false);
        return;
    }
    if (unchanged == shownBefore && tail.isEmpty())
        return;
    // Text goes in place of the selection (an empty one at the caret); placing the selection walks
    // the layout, so it is placed only when it is not where the new text goes already.
    if (chatDisplay.getHighlightedRegion() != juce::Range<int> (unchanged, shownBefore))
        chatDisplay.setHighlightedRegion ({ unchanged, shownBefore });
    chatDisplay.insertTextAtCaret (tail);
}

void AIPanelComponent::startRequestActivityIndicator()
{
    requestStartMs = juce::Time::currentTimeMillis();
    spinnerTick = 0;
    startTimer (100);
    renderStreamingTranscript();
    resized();
    repaint();
}

void AIPanelComponent::timerCallback()
{
    if (! requestBusy.load())
    {
        // The request ended: the layout drops the processing box.
        stopTimer();
        resized();
        repaint();
        return;
    }

    ++spinnerTick;
    processingIndicator.repaint();
    // Streamed text reaches the screen at most once a tick, however many pieces arrived.
    if (streamDirty)
    {
        streamDirty = false;
        renderStreamingTranscript();
    }
}

void AIPanelComponent::appendTokenUsageSummary (int, int, int, const AIUsageInfo& usage)
{
    if (usage.fiveHoursLimit > 0 || usage.weekLimit > 0)
        mainComponent.getAuthManager().updateUsageWindows (usage.fiveHoursRemaining, usage.fiveHoursLimit,
                                                           usage.weekRemaining, usage.weekLimit);

    const auto summary = ChatTranscriptRules::usageSummary (usage);
    if (summary.isEmpty())
        return;

    addChatMessage ("system", summary);
    juce::Logger::writeToLog ("[TestRunner] " + summary.replace ("\n", " "));
}

//==============================================================================
AIPanelComponent::TranscriptUnderlay::TranscriptUnderlay (AIPanelComponent& owner) : panel (owner)
{
    setInterceptsMouseClicks (false, false);
}

void AIPanelComponent::TranscriptUnderlay::textReplaced (int unchangedChars)
{
    // The character after a message's end decides how its last word wraps, so it must stay too.
    const auto& ranges = panel.userMessageRanges;
    if (spansValid && (ranges.empty() || unchangedChars <= ranges.back().getEnd()))
        spansValid = false;
}

const std::vector<AIPanelComponent::TranscriptUnderlay::Span>& AIPanelComponent::TranscriptUnderlay::measuredSpans()
{
    const auto& editor = panel.chatDisplay;
    const auto& ranges = panel.userMessageRanges;
    const std::array<int, 4> key { editor.getWidth(), juce::roundToInt (editor.getFont().getHeight() * 100.0f), (int) ranges.size(),
                                   ranges.empty() ? 0 : ranges.back().getEnd() };
    if (spansValid && key == spansKey)
        return spans;

    spansKey = key;
    spansValid = true;
    spans.clear();
    const auto characters = editor.getTotalNumChars();
    const auto origin = editor.getCaretRectangleForCharIndex (0).getY();
    for (const auto& range : ranges)
        if (range.getStart() >= 0 && range.getEnd() <= characters && ! range.isEmpty())
            spans.push_back ({ editor.getCaretRectangleForCharIndex (range.getStart()).getY() - origin,
                               editor.getCaretRectangleForCharIndex (range.getEnd()).getBottom() - origin });
    return spans;
}

void AIPanelComponent::TranscriptUnderlay::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarker);

    const auto& bubbles = measuredSpans();
    const auto scrolled = panel.chatDisplay.getCaretRectangleForCharIndex (0).getY();
    const auto width = (float) (juce::jmax (getWidth(), 74) - 14);
    // Bubbles run down the text in order: skip to the first that reaches the view.
    auto span = std::lower_bound (bubbles.begin(), bubbles.end(), -20 - scrolled,
                                  [] (const Span& s, int top) { return s.bottom < top; });
    for (; span != bubbles.end() && span->top + scrolled <= getHeight() + 20; ++span)
    {
        const auto textTop = span->top + scrolled;
        const juce::Rectangle<float> bubble (6.0f, (float) textTop - 6.0f, width, (float) (span->bottom - span->top + 12));
        g.setColour (juce::Colour (0xff232327));
        g.fillRoundedRectangle (bubble, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (bubble.reduced (0.5f), 7.0f, 1.0f);
    }
}

void AIPanelComponent::TranscriptUnderlay::timerCallback()
{
    // The bubbles follow the transcript only while there are user messages to mark.
    if (panel.userMessageRanges.empty() || ! isVisible())
    {
        stopTimer();
        return;
    }

    // The first bubble's anchor moves when the transcript scrolls.
    const auto& first = panel.userMessageRanges.front();
    const auto anchor = panel.chatDisplay.getTotalNumChars() < first.getEnd()
                          ? juce::Rectangle<int>()
                          : panel.chatDisplay.getCaretRectangleForCharIndex (first.getStart());
    if (anchor != lastAnchorBounds)
    {
        lastAnchorBounds = anchor;
        repaint();
    }
}

//==============================================================================
AIPanelComponent::ProcessingIndicator::ProcessingIndicator (AIPanelComponent& owner) : panel (owner)
{
    setInterceptsMouseClicks (false, false);
}

void AIPanelComponent::ProcessingIndicator::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colour (0xff1a1a1d));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    // Eight dots clockwise from the top; the bright one advances one place a tick, a fading tail behind it.
    const auto centreY = (float) (AIPanelLayout::kProcessingTopPadding + AIPanelLayout::kProcessingRowHeight / 2);
    for (int i = 0; i < 8; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 8.0f;
        const auto x = 24.0f + 7.5f * std::sin (angle);
        const auto y = centreY - 7.5f * std::cos (angle);
        const auto step = ((i - panel.spinnerTick) % 8 + 8) % 8;
        g.setColour (juce::Colours::white.withAlpha (0.15f + 0.8f * (float) step / 7.0f));
        g.fillEllipse (x - 1.7f, y - 1.7f, 3.4f, 3.4f);
    }

    // A one-line status shares the title's row; the lines of a longer one (a compose request's
    // stage, detail and size received) run below the title, one row each.
    const auto title = ChatTranscriptRules::processingTitle();
    const auto titleFont = Theme::fontOptions (14.0f, 1);
    const auto titleWidth = (int) std::ceil (titleFont.getStringWidthFloat (title));
    constexpr int rowHeight = AIPanelLayout::kProcessingRowHeight;
    constexpr int top = AIPanelLayout::kProcessingTopPadding;
    g.setFont (titleFont);
    g.setColour (Theme::textBright);
    g.drawText (title, 42, top, titleWidth + 4, rowHeight, juce::Justification::centredLeft, true);

    const auto lines = juce::StringArray::fromLines (
        ChatTranscriptRules::processingStage (panel.streamStatusText, juce::Time::currentTimeMillis(), panel.requestStartMs));
    g.setFont (Theme::fontOptions (12.5f, 0));
    g.setColour (Theme::textSecondary);
    const auto firstRow = lines.size() > 1 ? 1 : 0;
    for (int i = 0; i < lines.size() && firstRow + i < rowCount(); ++i)
    {
        const auto x = firstRow + i == 0 ? titleWidth + 56 : 42;
        g.drawText (lines[i].trim(), x, top + (firstRow + i) * rowHeight, getWidth() - x - 10, rowHeight,
                    juce::Justification::centredLeft, true);
    }
}

int AIPanelComponent::ProcessingIndicator::rowCount() const
{
    const auto lines = juce::StringArray::fromLines (panel.streamStatusText.trimEnd()).size();
    return lines > 1 ? juce::jmin (lines + 1, 5) : 1;
}
