#pragma once

#include "ai/AIResults.h"

#include <juce_core/juce_core.h>

#include <vector>

// Tool calls through the local command-line agents, which have no "tools" field: the tools are
// described in the system prompt and the calls are read back from the JSON text the agent prints.
namespace LocalAgentToolCalls
{
    /** The system prompt followed by the instructions of the JSON tool-call mode and the tool
        definitions as JSON text. */
    juce::String buildLocalCodexToolCallSystemPrompt (const juce::String& systemPrompt, const juce::var& tools);

    /** Appends the calls of an agent's reply: a JSON object or array, possibly in a code fence or
        surrounded by prose. */
    void parseLocalCodexToolCalls (const juce::String& text, std::vector<ToolCall>& calls);

    /** Appends the calls one object names ({"tool", "args"}, {"name", "arguments"},
        {"function": {...}} or a "tool_calls" list of those); true when at least one was appended. */
    bool appendToolCallFromCodexObject (const juce::DynamicObject& object, std::vector<ToolCall>& calls);
}
