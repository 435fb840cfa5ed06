#pragma once

// Assistant actions as a model's compose reply gives them, for the apply and card tests.
#include "ai/AISuggestion.h"

#include <vector>

namespace SuggestionBuilders
{
    inline AISuggestion act (const char* name, const juce::String& detailsJson = "{}", const juce::String& trackId = {})
    {
        return { name, juce::JSON::parse (detailsJson), trackId, {} };
    }

    /** The details of `count` quarter notes from tick 0. */
    inline juce::String notesJson (int count, int pitch = 60)
    {
        juce::StringArray entries;
        for (int i = 0; i < count; ++i)
            entries.add (R"({"pitch":)" + juce::String (pitch) + R"(,"startTick":)" + juce::String (480 * i)
                         + R"(,"durationTick":480,"velocity":90})");
        return R"({"notes":[)" + entries.joinIntoString (",") + "]}";
    }

    /** A new track named `name` with a clip of `count` notes. */
    inline std::vector<AISuggestion> newTrack (const juce::String& name, const juce::String& role, int count)
    {
        return { act ("ADD_TRACK", R"({"name":")" + name + R"(","role":")" + role + R"("})"),
                 act ("ADD_CLIP", "{}", name), act ("ADD_NOTES", notesJson (count), name) };
    }
}
