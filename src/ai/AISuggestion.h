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
