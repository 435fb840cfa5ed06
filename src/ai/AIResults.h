#pragma once

#include "ai/AISuggestion.h"

#include <vector>

/** Usage and quota reported by the vendor web service; -1 means not reported. */
struct AIUsageInfo
{
    double costUnits = -1.0;
    int fiveHoursRemaining = -1;
    int fiveHoursLimit = -1;
    int weekRemaining = -1;
    int weekLimit = -1;
};

/** Result of a compose request. */
struct AISuggestionResult
{
    std::vector<AISuggestion> suggestions;
    juce::String declaredIntent;      // the reply's "INTENT:" line
    juce::String rawResponse;         // "offline_fallback" when the offline composer made the result
    juce::String content;             // assistant text of the last attempt (the text that was parsed)
    juce::String error;               // empty when the provider's reply was used
    bool usedOfflineFallback = false;
    juce::String fallbackReason;      // the error that led to the offline composer
    int promptTokens = 0;             // token counts are summed over all attempts
    int completionTokens = 0;
    int totalTokens = 0;
    AIUsageInfo usage;                // usage reported with the last reply
};

/** Result of one text completion. */
struct AITextResult
{
    juce::String rawResponse;   // whole reply body, whole agent output, or a marker text
    juce::String content;       // the assistant's text
    juce::String error;         // empty on success
    int promptTokens = 0;
    int completionTokens = 0;
    int totalTokens = 0;
    AIUsageInfo usage;
};

/** One tool call of a tool-calling chat. */
struct ToolCall
{
    juce::String name;
    juce::var arguments;   // parsed JSON arguments, or the argument text when it is not JSON
};

/** Result of a tool-calling chat: the text result's fields, then the calls. */
struct ChatToolResult
{
    juce::String rawResponse;
    juce::String content;
    juce::String error;
    int promptTokens = 0;
    int completionTokens = 0;
    int totalTokens = 0;
    AIUsageInfo usage;
    std::vector<ToolCall> toolCalls;
};
