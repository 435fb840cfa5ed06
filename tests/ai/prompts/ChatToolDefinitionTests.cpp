#include "ai/AISuggestionEngine.h"

#include <gtest/gtest.h>

namespace
{
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* dynamicObject = object.getDynamicObject())
            for (const auto& property : dynamicObject->getProperties())
                keys.add (property.name.toString());
        return keys;
    }

    juce::StringArray namesIn (const juce::var& array)
    {
        juce::StringArray names;
        for (int i = 0; i < array.size(); ++i)
            names.add (array[i].toString());
        return names;
    }
}

TEST (ChatToolDefinitions, FifteenToolsWithTheirRequiredParameters)
{
    struct Case
    {
        const char* name;
        juce::StringArray required;
        juce::StringArray parameters;
    };

    const Case cases[] = {
        { "compose", { "prompt" }, { "prompt", "edit_existing" } },
        { "set_volume", { "trackId" }, { "trackId", "volume", "pan", "mute", "solo" } },
        { "set_instrument", { "trackId" }, { "trackId", "templateName", "instrumentPreset" } },
        { "recommend_vst", {}, { "category", "useCase" } },
        { "compose_with_templates", { "prompt" }, { "prompt", "templateNames" } },
        { "set_track_eq", { "trackId" }, { "trackId", "preset", "enabled", "lowGainDb", "midGainDb", "highGainDb", "lowFreq",
                                          "midFreq", "highFreq" } },
        { "set_track_compressor", { "trackId" }, { "trackId", "preset", "enabled", "thresholdDb", "ratio", "attackMs",
                                                  "releaseMs", "makeupGainDb" } },
        { "change_vst", { "trackId", "pluginName" }, { "trackId", "pluginName", "program" } },
        { "delete_track", { "trackId" }, { "trackId" } },
        { "set_tempo", { "bpm" }, { "bpm" } },
        { "set_time_signature", { "numerator", "denominator" }, { "numerator", "denominator" } },
        { "quantize_notes", { "scope" }, { "scope", "trackId", "clipId", "startTick", "endTick", "grid", "gridTicks", "amount",
                                          "quantizeLengths", "meterNumerator", "meterDenominator" } },
        { "move_notes", { "scope", "deltaTick" }, { "scope", "trackId", "clipId", "startTick", "endTick", "deltaTick" } },
        { "export_midi", {}, { "scope" } },
        { "export_audio", {}, { "scope", "quick" } },
    };

    const auto tools = AISuggestionEngine::buildChatToolDefinitions();
    ASSERT_TRUE (tools.isArray());
    ASSERT_EQ (tools.size(), (int) std::size (cases));

    for (int i = 0; i < tools.size(); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        const auto& tool = tools[i];
        EXPECT_EQ (keysOf (tool), juce::StringArray ("type", "function"));
        EXPECT_EQ (tool["type"].toString(), "function");

        const auto function = tool["function"];
        EXPECT_EQ (keysOf (function), juce::StringArray ("name", "description", "parameters"));
        EXPECT_EQ (function["name"].toString(), c.name);
        EXPECT_TRUE (function["description"].toString().isNotEmpty());

        const auto parameters = function["parameters"];
        juce::StringArray expectedKeys ("type", "properties");
        if (! c.required.isEmpty())
            expectedKeys.add ("required");
        expectedKeys.add ("additionalProperties");
        EXPECT_EQ (keysOf (parameters), expectedKeys);
        EXPECT_EQ (parameters["type"].toString(), "object");
        EXPECT_EQ (parameters["additionalProperties"], juce::var (false));
        EXPECT_EQ (namesIn (parameters["required"]), c.required);
        EXPECT_EQ (keysOf (parameters["properties"]), c.parameters);

        for (const auto& name : c.parameters)
        {
            const auto parameter = parameters["properties"][juce::Identifier (name)];
            EXPECT_EQ (keysOf (parameter), juce::StringArray ("type", "description")) << name;
            EXPECT_TRUE (juce::StringArray ("string", "number", "boolean").contains (parameter["type"].toString())) << name;
            EXPECT_TRUE (parameter["description"].toString().isNotEmpty()) << name;
        }
    }
}

TEST (ChatToolDefinitions, SerialisedFormAndTypes)
{
    const auto tools = AISuggestionEngine::buildChatToolDefinitions();
    const auto json = juce::JSON::toString (tools[0], true);
    EXPECT_TRUE (json.startsWith ("{\"type\": \"function\", \"function\": {\"name\": \"compose\""));
    EXPECT_LT (json.indexOf ("\"prompt\""), json.indexOf ("\"edit_existing\""));

    const auto compose = tools[0]["function"]["parameters"]["properties"];
    EXPECT_EQ (compose["edit_existing"]["type"].toString(), "boolean");
    EXPECT_TRUE (compose["prompt"]["description"].toString().startsWith ("The user's request VERBATIM"));

    const auto move = tools[12]["function"]["parameters"]["properties"];
    EXPECT_EQ (move["deltaTick"]["type"].toString(), "number");
    EXPECT_EQ (move["trackId"]["description"], tools[11]["function"]["parameters"]["properties"]["trackId"]["description"]);

    // A new array on every call: a caller's changes never reach the next request.
    tools[0].getDynamicObject()->setProperty ("type", "changed");
    EXPECT_EQ (AISuggestionEngine::buildChatToolDefinitions()[0]["type"].toString(), "function");
}
