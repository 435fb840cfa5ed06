#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One model of the catalogue the assistant offers, as its JSON entry carries it. */
struct ModelInfo
{
    juce::String id;                    // used everywhere in the program, e.g. "local/claude-cli"
    juce::String displayName;
    juce::String tier;                  // "local", or the service's tier ("free", "light", "pro")
    double inputCostPerMillion = 0.0;   // price per million tokens
    double outputCostPerMillion = 0.0;
    bool supportsReasoning = false;
    juce::String reasoningMode;
    int contextWindow = 0;              // tokens
    juce::String apiModelId;            // sent to the provider when not empty
    juce::String defaultReasoningEffort;
    bool reasoningEffortLocked = false;

    /** Reads a catalogue entry; missing keys give empty texts, 0 or false. */
    static ModelInfo fromVar (const juce::var& entry);
};

// The canonical model list ("models.json" or the built-in list) and its merge with the list the
// vendor's service returns. Pure functions apart from reading "models.json"; any thread.
namespace ModelCatalogue
{
    /** The built-in list, built anew on every call. */
    std::vector<ModelInfo> defaultModelList();

    /** "models.json" from the data folder, else from the folder holding the application, else the
        built-in list. The files are read again on every call. */
    std::vector<ModelInfo> canonicalModelList();

    /** The same from the given "models.json" candidates, tried in order. */
    std::vector<ModelInfo> canonicalModelList (const std::vector<juce::File>& candidates);

    /** The folder holding the application: the executable's folder, or the folder around it when
        that is an installed "Brindlestave.app" folder. */
    juce::File applicationFolder();

    /** The entries of a catalogue reply ({"models": [...]}) that have an id; empty otherwise. */
    std::vector<ModelInfo> parseServerReply (const juce::var& reply);

    /** The canonical list with each model the service also lists taking the service's fields (all
        but the provider id and the reasoning-effort settings), followed by the service's other
        models in its order; a missing display name becomes the id after its first "/". */
    std::vector<ModelInfo> mergeWithServer (const std::vector<ModelInfo>& canonical,
                                            const std::vector<ModelInfo>& server);
}
