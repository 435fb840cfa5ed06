#pragma once

#include "ai/AISuggestionEngine.h"
#include "model/InstrumentTemplateManager.h"
#include "model/MusicProject.h"
#include "model/RecentInstrumentsManager.h"
#include "model/VstCollectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class AIPanelComponent;

/** One assistant request, run once on a worker thread of its own. It holds copies of all it reads
    (the song, the libraries, the texts) and shares only the cancel flag and the progress counters
    with the panel, so nothing it touches changes under it. */
struct ConversationJob
{
    enum class Kind { compose = 1, toolChat = 3 };

    juce::Component::SafePointer<AIPanelComponent> panel;
    juce::String promptText;        // the prompt as the user sent it
    juce::String userMessage;       // the prompt with its context blocks, as the engine gets it
    MusicProject project;           // compose: scoped to the active tab
    juce::String modelId;           // the provider's id of the chosen model
    int maxTokens = 0;              // 0: no limit
    SuggestionFormat format = SuggestionFormat::markdownKv;
    juce::String systemPrompt;      // tool chats: with the user's instructions appended
    Kind kind = Kind::toolChat;
    juce::String token;             // account token or API key; empty without credentials
    int generation = 0;             // the panel's request generation at launch
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<int>> chunkCount, receivedChars, reasoningChars;
    InstrumentTemplateManager templates;
    VstCollectionManager collections;
    juce::StringArray instrumentNames;
    std::vector<RecentInstrumentEntry> recentInstruments;
    juce::String serverBaseUrl;     // the account route's service address, else empty
    juce::String instructions;
    juce::String reasoningEffort;
    bool offlineFallbackEnabled = false;
    std::vector<AISuggestionEngine::ChatTurn> history;
    std::vector<AISuggestionEngine::PromptAttachment> attachments;

    /** The request's body. The worker that talks to the engine is not built yet, so the request
        ends here; the panel stays busy until the user stops it. */
    void operator()();
};
