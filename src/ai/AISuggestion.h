#pragma once

#include <juce_core/juce_core.h>

/** One edit action from a model reply. */
struct AISuggestion
{
    juce::String action;    // upper-case action name, e.g. "ADD_TRACK"
    juce::var details;      // object holding the action's properties; note lists under "notes"
    juce::String trackId;   // target track as the model wrote it (id, name or position)
    juce::String clipId;    // target clip, same rules
};

/** The reply format asked of the model. Values outside the list are possible (stored settings)
    and are handled like `json` by the parser. */
enum class SuggestionFormat : int
{
    json = 0,
    markdownKv = 1,
    markdownBlueprint = 2,
    laneScore = 3,
    compactPitch = 4
};
