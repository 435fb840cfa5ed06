#pragma once

#include <juce_core/juce_core.h>

// The fixed texts of the system prompts. Each ends with a line break; the prompt builders add the
// song's grid, the user's libraries and the policy sections around them.
namespace SystemPromptTexts
{
    /** The "TESK_SUGGESTIONS" Markdown format with its action catalogue and rules. */
    juce::String catalogueBase();

    /** The catalogue format's tick formula and role, channel and instrument contract. */
    juce::String roleInstrumentContract();

    /** The blueprint format: planning sections before the executable suggestions. */
    juce::String blueprintBase();

    /** The "TESK_LANES" lane-score format. */
    juce::String laneBase();

    /** The compact pitch-line format. */
    juce::String compactBase();

    /** The compact format's arrangement contract. */
    juce::String compactContract();

    /** The section that makes the model declare the intent of a request on an existing song. */
    juce::String intentProtocol();
}
