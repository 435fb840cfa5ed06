#pragma once

#include "ai/AISuggestion.h"

#include <vector>

// Edit actions as one line of text each, so that tests compare whole action lists exactly:
// "ACTION track=<trackId> clip=<clipId> <details as JSON>", the references only when given.
namespace SuggestionText
{
    inline juce::String describe (const AISuggestion& suggestion)
    {
        auto text = suggestion.action;
        if (suggestion.trackId.isNotEmpty())
            text << " track=" << suggestion.trackId;
        if (suggestion.clipId.isNotEmpty())
            text << " clip=" << suggestion.clipId;
        return text << " " << juce::JSON::toString (suggestion.details, true);
    }

    inline juce::StringArray describe (const std::vector<AISuggestion>& suggestions)
    {
        juce::StringArray lines;
        for (const auto& suggestion : suggestions)
            lines.add (describe (suggestion));
        return lines;
    }

    /** The action names only. */
    inline juce::StringArray actions (const std::vector<AISuggestion>& suggestions)
    {
        juce::StringArray names;
        for (const auto& suggestion : suggestions)
            names.add (suggestion.action);
        return names;
    }

    /** The n-th action with this name, or null. */
    inline const AISuggestion* findAction (const std::vector<AISuggestion>& suggestions, const char* action, int occurrence = 0)
    {
        for (const auto& suggestion : suggestions)
            if (suggestion.action == action && occurrence-- == 0)
                return &suggestion;
        return nullptr;
    }

    /** The notes of the n-th ADD_NOTES as "pitch@start/duration vVelocity". */
    inline juce::StringArray notesOf (const std::vector<AISuggestion>& suggestions, int occurrence = 0)
    {
        juce::StringArray notes;
        if (const auto* addNotes = findAction (suggestions, "ADD_NOTES", occurrence))
            if (const auto* list = addNotes->details["notes"].getArray())
                for (const auto& note : *list)
                    notes.add (note["pitch"].toString() + "@" + note["startTick"].toString() + "/"
                               + note["durationTick"].toString() + " v" + note["velocity"].toString());
        return notes;
    }

    /** The start ticks of every ADD_CLIP, in order. */
    inline juce::StringArray clipStarts (const std::vector<AISuggestion>& suggestions)
    {
        juce::StringArray starts;
        for (const auto& suggestion : suggestions)
            if (suggestion.action == "ADD_CLIP")
                starts.add (suggestion.details["startTick"].toString());
        return starts;
    }
}
