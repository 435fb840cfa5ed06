#include "ai/transport/LocalAgentToolCalls.h"

#include "ai/transport/ProviderReplies.h"
#include "app/foundation/ReplyJson.h"

namespace LocalAgentToolCalls
{
    namespace
    {
        // Argument keys an agent may put beside the tool name instead of inside "args".
        constexpr const char* kFlatArgumentKeys[] = {
            "scope", "trackId", "clipId", "startTick", "endTick", "grid", "gridTicks", "amount",
            "quantizeLengths", "meterNumerator", "meterDenominator", "quick", "prompt", "track",
            "trackName", "volume", "pan", "tempo", "bpm"
        };

        juce::String withoutCodeFence (const juce::String& text)
        {
            const auto fence = juce::String ("```");
            if (! text.startsWith (fence))
                return text;
            const int firstBreak = text.indexOfChar ('\n');
            const int lastFence = text.lastIndexOf (fence);
            if (firstBreak < 0 || firstBreak >= lastFence)
                return text;
            return text.substring (firstBreak + 1, lastFence).trim();
        }
    }

    juce::String buildLocalCodexToolCallSystemPrompt (const juce::String& systemPrompt, const juce::var& tools)
    {
        return systemPrompt.trim()
             + "\n\nLOCAL CODEX APP TOOL CALL MODE\n"
               "Return ONLY compact JSON, no markdown and no explanation.\n"
               "Preferred single-call format: {\"tool\":\"tool_name\",\"args\":{...}}.\n"
               "Put all tool arguments inside args. Do not put argument fields at the top level.\n"
               "For quantize_notes, amount must be an integer from 0 to 100; use amount=100 for normal full quantize.\n"
               "For 'starts only' quantize, use quantizeLengths=false.\n"
               "Available OpenAI-compatible tool definitions:\n"
             + juce::JSON::toString (tools, true);
    }

    void parseLocalCodexToolCalls (const juce::String& text, std::vector<ToolCall>& calls)
    {
        const auto body = withoutCodeFence (text.trim());

        auto parsed = ReplyJson::parse (body);
        if (parsed.isVoid())
        {
            // In prose, an object such as {"tool": ..., "args": {...}} must not give way to its
            // own "args" object, which names no tool.
            parsed = ProviderReplies::parseLastJsonObject (body, [] (const juce::var& candidate)
            {
                std::vector<ToolCall> probe;
                return appendToolCallFromCodexObject (*candidate.getDynamicObject(), probe);
            });
        }

        if (const auto* elements = parsed.getArray())
        {
            for (const auto& element : *elements)
                if (const auto* object = element.getDynamicObject())
                    appendToolCallFromCodexObject (*object, calls);
        }
        else if (const auto* object = parsed.getDynamicObject())
        {
            appendToolCallFromCodexObject (*object, calls);
        }
    }

    bool appendToolCallFromCodexObject (const juce::DynamicObject& object, std::vector<ToolCall>& calls)
    {
        if (const auto* list = object.getProperty ("tool_calls").getArray())
        {
            bool appended = false;
            for (const auto& element : *list)
                if (const auto* entry = element.getDynamicObject())
                    appended = appendToolCallFromCodexObject (*entry, calls) || appended;
            return appended;
        }

        auto name = object.getProperty ("tool").toString().trim();
        auto arguments = object.getProperty ("args");
        if (name.isEmpty())
        {
            name = object.getProperty ("name").toString().trim();
            if (arguments.isVoid())
                arguments = object.getProperty ("arguments");
        }
        if (const auto* function = object.getProperty ("function").getDynamicObject())
        {
            name = function->getProperty ("name").toString().trim();
            arguments = function->getProperty ("arguments");
        }

        if (name.isEmpty())
            return false;

        if (arguments.isString())
            if (auto parsed = ReplyJson::parse (arguments.toString()); parsed.getDynamicObject() != nullptr)
                arguments = parsed;

        if (arguments.getDynamicObject() == nullptr)
        {
            auto* flat = new juce::DynamicObject();
            for (const auto* key : kFlatArgumentKeys)
                if (object.hasProperty (key))
                    flat->setProperty (key, object.getProperty (key));
            arguments = juce::var (flat);
        }

        calls.push_back ({ name, arguments });
        return true;
    }
}
