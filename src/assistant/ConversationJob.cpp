/*
 * Runs one assistant request on a worker thread and carries its progress, outcome or failure back
 * to the panel. The job registers its cancel flag, builds an engine from its setup, wires the
 * streaming callbacks, then runs either the compose completion loop or one tool chat. Each panel
 * update passes two gates: `post` drops it once posting has stopped, and the queued lambda drops
 * it if the panel has gone or moved to another generation. The lock-guarded list of cancel flags
 * links workers to shutdown, which sets the flags and then waits for the registrations to
 * disappear.
 */
#include "assistant/ConversationJob.h"

#include "assistant/AIPanelComponent.h"
#include "assistant/ConversationRules.h"

#include <algorithm>
#include <exception>
#include <functional>

namespace
{
    /** The cancel flags of the running workers. Its lock is held only to register, to unregister
        and to post, never while a request waits. */
    struct LiveJobs
    {
        juce::CriticalSection lock;
        std::vector<std::shared_ptr<std::atomic<bool>>> flags;
        // Read and written under `lock`, so a change to it can't fall between a worker's check and
        // its post.
        bool postingAllowed = true;

        static LiveJobs& get()
        {
            static LiveJobs instance;
            return instance;
        }
    };

    /** Posts `work` to the message thread, where it runs only while the panel exists and is still
        at `generation`: a stopped or superseded request changes nothing on screen. */
    struct PanelPoster
    {
        juce::Component::SafePointer<AIPanelComponent> panel;
        int generation = 0;

        void operator() (std::function<void (AIPanelComponent&)> work) const
        {
            // The SafePointer is only copied here; it is read on the message thread, where
            // components are deleted, so the panel can't vanish between the check and the work.
            // Comparing generations when the lambda runs, not when it is queued, also drops
            // updates already waiting when a request is stopped.
            ConversationJobs::post ([target = panel, stamp = generation, work = std::move (work)]
            {
                if (auto* p = target.getComponent(); p != nullptr && p->getRequestGeneration() == stamp)
                    work (*p);
            });
        }
    };
}

namespace ConversationJobs
{
    Registration::Registration (std::shared_ptr<std::atomic<bool>> cancelFlag) : flag (std::move (cancelFlag))
    {
        auto& live = LiveJobs::get();
        const juce::ScopedLock sl (live.lock);
        live.flags.push_back (flag);
    }

    Registration::~Registration()
    {
        auto& live = LiveJobs::get();
        const juce::ScopedLock sl (live.lock);
        // The search compares pointers, not the flags' values. The constructor pushed this same
        // pointer, so an entry is found, which matters because erasing `end()` is undefined.
        live.flags.erase (std::find (live.flags.begin(), live.flags.end(), flag));
    }

    void post (std::function<void()> work)
    {
        auto& live = LiveJobs::get();
        const juce::ScopedLock sl (live.lock);
        // The lock stays held across callAsync, which only queues the message. Once
        // setPostingAllowed (false) has returned, no worker can still slip a message in.
        if (live.postingAllowed)
            juce::MessageManager::callAsync (std::move (work));
    }

    int liveCount()
    {
        auto& live = LiveJobs::get();
        const juce::ScopedLock sl (live.lock);
        return (int) live.flags.size();
    }

    bool cancelAllAndWait (int timeoutMs)
    {
        {
            // This block ends before the wait begins: a finishing worker needs the same lock to
            // unregister, so holding it while waiting would keep the count from reaching zero.
            auto& live = LiveJobs::get();
            const juce::ScopedLock sl (live.lock);
            for (auto& flag : live.flags)
                flag->store (true);
        }
        // A negative timeout counts as 0. The count is read before the deadline, so even then the
        // result is true when no worker is running.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        while (liveCount() > 0)
        {
            if (juce::Time::getMillisecondCounter() >= deadline)
                return false;
            juce::Thread::sleep (10);
        }
        return true;
    }

    void setPostingAllowed (bool allowed)
    {
        auto& live = LiveJobs::get();
        const juce::ScopedLock sl (live.lock);
        live.postingAllowed = allowed;
    }
}

AISuggestionEngine::Settings AssistantEngineSetup::toEngineSettings() const
{
    AISuggestionEngine::Settings settings;
    settings.serverBaseUrl = serverBaseUrl;
    settings.userInstructions = instructions.trim();
    settings.installedVstInstruments = instrumentNames;
    settings.reasoningEffort = reasoningEffort.trim();
    settings.offlineFallbackEnabled = offlineFallbackEnabled;
    // The job keeps this setup as a member and its engine as a local of operator(), which gives
    // these two pointers the lifetime they need.
    settings.templateManager = &templates;
    settings.trackPresetManager = &collections;
    return settings;
}

AISuggestionResult runComposeWithCompletionLoop (const AISuggestionEngine& engine, const juce::String& token,
                                                 const juce::String& modelId, const juce::String& userRequest,
                                                 const MusicProject& project, int maxTokens, SuggestionFormat format,
                                                 const AISuggestionEngine::StreamCallbacks& callbacks)
{
    auto result = engine.suggest (token, modelId, userRequest, project, maxTokens, format, callbacks);

    // Counting starts at 2 because the call above was attempt 1; the number also appears in the
    // feedback and the status line.
    for (int attempt = 2; attempt <= ConversationRules::kMaxComposeAttempts; ++attempt)
    {
        if (result.error.isNotEmpty() || result.usedOfflineFallback || (callbacks.shouldCancel && callbacks.shouldCancel()))
            break;

        // Two wordings of one problem: the first goes into the retry prompt, the second into the
        // status line.
        juce::String problem, problemForUser;
        if (AISuggestionEngine::evaluateComposeCompleteness (result.suggestions, project, userRequest, problem, &problemForUser))
            break;

        if (callbacks.onStatus)
            callbacks.onStatus (ConversationRules::retryStatusLine (attempt, problemForUser));

        // Built from the original request, not the last retry, so feedback from earlier attempts
        // doesn't pile up; only the latest kept reply is quoted.
        const auto retryRequest = ConversationRules::buildRetryRequest (userRequest, attempt, problem, result.rawResponse);
        auto next = engine.suggest (token, modelId, retryRequest, project, maxTokens, format, callbacks);
        // `result` already holds the sum of the attempts before it, so attempts using 1000, 1200
        // and 900 tokens end at 3100.
        next.promptTokens += result.promptTokens;
        next.completionTokens += result.completionTokens;
        next.totalTokens += result.totalTokens;
        if (next.error.isNotEmpty())
            break;
        result = std::move (next);
    }
    return result;
}

void ConversationJob::operator()()
{
    // Must come before the registration: cancelAllAndWait dereferences each registered flag, so a
    // null one would crash it.
    if (cancelFlag == nullptr)
        cancelFlag = std::make_shared<std::atomic<bool>> (false);
    // Declared outside the try, so the job counts as live until the engine is destroyed and the
    // outcome or the crash report has been posted.
    const ConversationJobs::Registration registration (cancelFlag);
    const PanelPoster post { panel, generation };

    try
    {
        auto settings = setup.toEngineSettings();
        settings.recentInstruments = recentInstruments;
        settings.conversationHistory = history;
        settings.attachments = attachments;
        // The engine gets the plain prompt here and the version with context blocks as the request
        // itself.
        settings.userWords = promptText;
        const AISuggestionEngine engine (std::move (settings));

        AISuggestionEngine::StreamCallbacks callbacks;
        callbacks.shouldCancel = [flag = cancelFlag] { return flag != nullptr && flag->load(); };
        callbacks.onStatus = [post] (const juce::String& text)
        {
            post ([text] (AIPanelComponent& p) { p.updateStreamingStatus (text); });
        };

        // The counters and the start belong to the job, so the progress keeps growing across the
        // attempts of the completion loop.
        const auto startMs = juce::Time::getMillisecondCounterHiRes();
        if (kind == Kind::compose)
        {
            // Compose output is counted, not shown. The lambda holds its own shared references to
            // the counters, which must be set before the job runs.
            callbacks.onContentDelta = [post, chunks = chunkCount, received = receivedChars, startMs] (const juce::String& delta)
            {
                // Added before the throttle below, so characters in deltas that post nothing still
                // reach the next progress line.
                received->fetch_add (delta.length());
                if (! ConversationRules::postsComposeProgress (chunks->fetch_add (1) + 1))
                    return;
                const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - startMs;
                const auto chars = received->load();
                post ([elapsedMs, chars] (AIPanelComponent& p)
                {
                    p.updateStreamingStatus (ConversationRules::composeProgressLine (elapsedMs, chars));
                });
            };
        }
        else
        {
            callbacks.onContentDelta = [post] (const juce::String& delta)
            {
                if (delta.isNotEmpty())
                    post ([delta] (AIPanelComponent& p) { p.appendStreamingAssistantText (delta); });
            };
        }
        // Used by both kinds of job. Reasoning also adds to `received`, so the size in the compose
        // progress line covers reasoning and content together.
        callbacks.onReasoningDelta = [post, received = receivedChars, reasoning = reasoningChars] (const juce::String& delta)
        {
            if (delta.isEmpty())
                return;
            const auto length = delta.length();
            received->fetch_add (length);
            // fetch_add returns the total before this delta, which is the `before` value the rule
            // expects.
            if (ConversationRules::showsReasoningDelta (reasoning->fetch_add (length), length))
                post ([delta] (AIPanelComponent& p) { p.appendStreamingReasoningText (delta); });
        };

        if (kind == Kind::compose)
        {
            // Held by shared_ptr because std::function copies its callable; copies of the lambda
            // then share one outcome.
            auto outcome = std::make_shared<ConversationComposeOutcome>();
            outcome->result = runComposeWithCompletionLoop (engine, token, modelId, userMessage, project, maxTokens, format, callbacks);
            // The loop doesn't return its verdict and never judges the result of its last attempt,
            // so the kept result is judged here. Only the text for the user is used; the returned
            // bool and `forModel` are ignored.
            if (outcome->result.error.isEmpty() && ! outcome->result.usedOfflineFallback)
            {
                juce::String forModel;
                AISuggestionEngine::evaluateComposeCompleteness (outcome->result.suggestions, project, userMessage, forModel,
                                                                 &outcome->incompleteProblem);
            }
            outcome->promptText = promptText;
            outcome->modelId = modelId;
            outcome->format = format;
            outcome->tabId = project.tabs.empty() ? juce::String() : project.tabs.front().id;
            outcome->tabHadTracks = ! project.tracks.empty();
            post ([outcome] (AIPanelComponent& p) { p.handleComposeOutcome (*outcome); });
        }
        else
        {
            auto outcome = std::make_shared<ConversationToolChatOutcome>();
            // Called once, without a completion loop; follow-up steps are jobs of their own with
            // the same requestId.
            outcome->reply = engine.chatWithTools (token, modelId, systemPrompt, userMessage,
                                                   AISuggestionEngine::buildChatToolDefinitions(), maxTokens, callbacks);
            outcome->promptText = promptText;
            outcome->requestId = requestId;
            outcome->modelId = modelId;
            outcome->format = format;
            post ([outcome] (AIPanelComponent& p) { p.handleToolChatOutcome (*outcome); });
        }
    }
    catch (const std::exception& e)
    {
        // Copied now because the exception object ends with this handler, before the message
        // thread runs the lambda.
        const juce::String message (e.what());
        post ([message] (AIPanelComponent& p) { p.handleRequestCrash (true, message); });
    }
    catch (...)
    {
        post ([] (AIPanelComponent& p) { p.handleRequestCrash (false, {}); });
    }
}
