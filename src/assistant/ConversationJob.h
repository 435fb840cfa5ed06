#pragma once

#include "ai/AIResults.h"
#include "ai/AISuggestionEngine.h"
#include "model/InstrumentTemplateManager.h"
#include "model/MusicProject.h"
#include "model/RecentInstrumentsManager.h"
#include "model/VstCollectionManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class AIPanelComponent;

/** What a finished compose request hands back to the panel. */
struct ConversationComposeOutcome
{
    AISuggestionResult result;
    juce::String promptText;
    juce::String modelId;
    SuggestionFormat format = SuggestionFormat::markdownKv;
    juce::String incompleteProblem;   // as the user reads it; empty when judged complete or not judged
    juce::String tabId;               // the scoped song's only tab: the tab that was active
    bool tabHadTracks = false;        // the scoped song held tracks
};

/** What a finished tool chat request hands back to the panel. */
struct ConversationToolChatOutcome
{
    ChatToolResult reply;
    juce::String promptText;
    juce::String requestId;   // shared by the user's request and its follow-up steps
    juce::String modelId;
    SuggestionFormat format = SuggestionFormat::markdownKv;
};

/** What the engine takes from the user's settings and libraries, read by the panel as a request
    starts. A conversation and a compose tool call hold one each and build their engine from it. */
struct AssistantEngineSetup
{
    InstrumentTemplateManager templates;
    VstCollectionManager collections;
    juce::StringArray instrumentNames;
    juce::String serverBaseUrl;     // the account route's service address, else empty
    juce::String instructions;
    juce::String reasoningEffort;
    bool offlineFallbackEnabled = false;

    /** The engine's settings from these; the templates and collections are referenced, so the
        setup must outlive the engine. The caller adds what belongs to its request alone. */
    AISuggestionEngine::Settings toEngineSettings() const;
};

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
    juce::String requestId;         // the user's request this job is a step of
    juce::String token;             // account token or API key; empty without credentials
    int generation = 0;             // the panel's request generation at launch
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    std::shared_ptr<std::atomic<int>> chunkCount, receivedChars, reasoningChars;
    AssistantEngineSetup setup;
    std::vector<RecentInstrumentEntry> recentInstruments;
    std::vector<AISuggestionEngine::ChatTurn> history;
    std::vector<AISuggestionEngine::PromptAttachment> attachments;

    /** The request's body: runs the engine on the calling (worker) thread and posts its progress
        and outcome to the message thread, each stamped with `generation` so that the panel drops
        what belongs to a stopped or older request. Catches every exception. */
    void operator()();
};

/** Asks `engine` for a composition and, while the result is judged incomplete, asks again with
    feedback on the problem: at most three requests. A failed retry keeps the earlier result; a
    fallback result or a cancel ends the loop. Blocks the calling thread. */
AISuggestionResult runComposeWithCompletionLoop (const AISuggestionEngine& engine, const juce::String& token,
                                                 const juce::String& modelId, const juce::String& userRequest,
                                                 const MusicProject& project, int maxTokens, SuggestionFormat format,
                                                 const AISuggestionEngine::StreamCallbacks& callbacks);

/** The assistant's running workers (requests and clipboard reads), so that quitting can stop them
    instead of leaving them (and a local agent's processes) behind the program. */
namespace ConversationJobs
{
    /** Registers a running worker, by its cancel flag, for the object's lifetime. */
    class Registration
    {
    public:
        explicit Registration (std::shared_ptr<std::atomic<bool>> cancelFlag);
        ~Registration();

    private:
        std::shared_ptr<std::atomic<bool>> flag;
        JUCE_DECLARE_NON_COPYABLE (Registration)
    };

    /** Posts `work` to the message thread, unless posting has stopped (at shutdown). */
    void post (std::function<void()> work);

    /** How many workers are running now. */
    int liveCount();

    /** Sets the cancel flag of every running worker and waits up to `timeoutMs` for them to end;
        true when none is left. */
    bool cancelAllAndWait (int timeoutMs);

    /** While false, workers post nothing to the message thread (set before the message loop goes;
        a worker that outlived the wait then ends silently). */
    void setPostingAllowed (bool allowed);
}
