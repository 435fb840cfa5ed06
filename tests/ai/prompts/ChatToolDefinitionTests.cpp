/*
 * Checks the JSON schema of the chat tools that AISuggestionEngine::buildChatToolDefinitions hands
 * to the model. The first test walks the array in step with a fixed list of names and compares the
 * keys of each level in order, so a missing, extra or moved key fails. The second pins the start
 * of the serialised text, a few fields reached by their position in that same list, and that
 * changing a returned array does not affect a later call.
 */
#include "ai/AISuggestionEngine.h"

#include <gtest/gtest.h>

namespace
{
    // Gives the property names in insertion order, which the comparison of two StringArrays
    // respects. A var that holds no object gives an empty list, so an absent schema level shows up
    // as a failed key comparison.
    juce::StringArray keysOf (const juce::var& object)
    {
        juce::StringArray keys;
        if (auto* dynamicObject = object.getDynamicObject())
            for (const auto& property : dynamicObject->getProperties())
                keys.add (property.name.toString());
        return keys;
    }

    // size() is 0 for a var that is no array, so an absent "required" comes back as an empty list.
    juce::StringArray namesIn (const juce::var& array)
    {
        juce::StringArray names;
        for (int i = 0; i < array.size(); ++i)
            names.add (array[i].toString());
        return names;
    }
}

TEST (ChatToolDefinitions, FifteenFunctionToolsWhoseRequiredFieldsAreAmongTheirParameters)
{
    // The names are what the model calls and the panel's dispatcher answers.
    const juce::StringArray names { "compose", "set_volume", "set_instrument", "recommend_vst", "compose_with_templates",
                                    "set_track_eq", "set_track_compressor", "change_vst", "delete_track", "set_tempo",
                                    "set_time_signature", "quantize_notes", "move_notes", "export_midi", "export_audio" };

    const auto tools = AISuggestionEngine::buildChatToolDefinitions();
    ASSERT_TRUE (tools.isArray());
    // Fatal, because the loop below pairs tools[i] with names[i] by position.
    ASSERT_EQ (tools.size(), names.size());

    for (int i = 0; i < tools.size(); ++i)
    {
        const auto& tool = tools[i];
        const auto function = tool["function"];
        SCOPED_TRACE (function["name"].toString());
        EXPECT_EQ (keysOf (tool), juce::StringArray ("type", "function"));
        EXPECT_EQ (tool["type"].toString(), "function");
        EXPECT_EQ (keysOf (function), juce::StringArray ("name", "description", "parameters"));
        EXPECT_EQ (function["name"].toString(), names[i]);
        EXPECT_TRUE (function["description"].toString().isNotEmpty());

        const auto parameters = function["parameters"];
        const auto required = namesIn (parameters["required"]);
        // A tool without required fields has to leave the key out: an empty "required" array would
        // appear among the actual keys but not in this list.
        juce::StringArray expectedKeys ("type", "properties");
        if (! required.isEmpty())
            expectedKeys.add ("required");
        expectedKeys.add ("additionalProperties");
        EXPECT_EQ (keysOf (parameters), expectedKeys);
        EXPECT_EQ (parameters["type"].toString(), "object");
        EXPECT_EQ (parameters["additionalProperties"], juce::var (false));

        const auto properties = keysOf (parameters["properties"]);
        for (const auto& field : required)
            EXPECT_TRUE (properties.contains (field)) << "required field " << field << " is not a parameter";

        for (const auto& name : properties)
        {
            const auto parameter = parameters["properties"][juce::Identifier (name)];
            // The keys are exact here too: a parameter with an enum, a default or nested
            // properties would fail.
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

    // Positions follow the name list of the first test: 12 is move_notes and 11 is quantize_notes.
    const auto move = tools[12]["function"]["parameters"]["properties"];
    EXPECT_EQ (move["deltaTick"]["type"].toString(), "number");
    EXPECT_EQ (move["trackId"]["description"], tools[11]["function"]["parameters"]["properties"]["trackId"]["description"]);

    // A new array on every call: a caller's changes never reach the next request.
    tools[0].getDynamicObject()->setProperty ("type", "changed");
    // Objects inside a var are shared by reference, so an array kept between calls would show
    // "changed" here.
    EXPECT_EQ (AISuggestionEngine::buildChatToolDefinitions()[0]["type"].toString(), "function");
}
