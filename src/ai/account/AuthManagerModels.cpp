/*
 * Refreshes the model catalogue and answers questions about a chosen model. A fetch queues its
 * callback, and one worker asks the service, replaces the cache and posts the result to the queued
 * callbacks. modelsLock guards the cache and the queue, and fetchInFlight changes only while it is
 * held. Lookups read the cache first and the built-in list second.
 */
#include "ai/account/AuthManager.h"

#include "app/foundation/SafeJson.h"

void AuthManager::fetchModelsAsync (FetchCallback callback)
{
    {
        const juce::ScopedLock sl (modelsLock);
        if (callback)
            waitingFetches.push_back (std::move (callback));
        // The callback was queued under this same lock, so the running fetch will collect it when
        // it ends.
        if (fetchInFlight)
            return;
        fetchInFlight = true;
    }

    if (! launchAsync ([this] { runModelFetch(); }))
    {
        // Taking the queue also clears fetchInFlight; otherwise later calls would join a fetch
        // that never started.
        auto waiting = takeWaitingFetches();
        if (! shuttingDown)
            postFetchCallbacks (std::move (waiting), false);
    }
}

void AuthManager::runModelFetch()
{
    // The catalogue is asked for with the stored sign-in, once it has been read.
    storedAccountRead.wait (-1.0);
    try
    {
        juce::String base, token;
        {
            const juce::ScopedLock sl (accountLock);
            base = serverBaseUrl;
            token = sessionToken;
        }

        // Only the content decides: any status with a usable "models" list counts.
        const auto reply = get (base + "/api/ai-proxy/models", token, kModelsTimeoutMs);
        std::vector<ModelInfo> offered;
        if (reply.outcome == ReadOutcome::complete)
            offered = ModelCatalogue::parseServerReply (SafeJson::parse (reply.body.toString()));

        const bool success = ! offered.empty();
        auto canonical = ModelCatalogue::canonicalModelList();
        // Without a usable reply the canonical list alone becomes the cache, while the callbacks
        // still hear false.
        auto result = success ? ModelCatalogue::mergeWithServer (canonical, offered) : std::move (canonical);

        std::vector<FetchCallback> waiting;
        {
            const juce::ScopedLock sl (modelsLock);
            cachedModels = std::move (result);
            // Queue and flag change in one hold of the lock: a callback added earlier gets this
            // result, a later one starts a new fetch.
            waiting.swap (waitingFetches);
            fetchInFlight = false;
        }
        // Set after a failed fetch too, so hasModelCache() does not tell whether the service
        // answered.
        cacheFilled = true;

        if (! shuttingDown)
        {
            postFetchCallbacks (std::move (waiting), success);
            notifyListeners();
        }
    }
    catch (...)
    {
        // The cache stays as it was; whoever waits still hears back.
        auto waiting = takeWaitingFetches();
        if (! shuttingDown)
            postFetchCallbacks (std::move (waiting), false);
        // Passed on to the handler in launchAsync(), which logs it and still lowers the worker
        // count.
        throw;
    }
}

std::vector<AuthManager::FetchCallback> AuthManager::takeWaitingFetches()
{
    std::vector<FetchCallback> waiting;
    const juce::ScopedLock sl (modelsLock);
    waiting.swap (waitingFetches);
    fetchInFlight = false;
    return waiting;
}

void AuthManager::postFetchCallbacks (std::vector<FetchCallback> callbacks, bool success)
{
    if (callbacks.empty())
        return;
    // Captures no pointer to this object, so a queued call does not depend on its lifetime.
    juce::MessageManager::callAsync ([callbacks = std::move (callbacks), success]
    {
        for (const auto& callback : callbacks)
            callback (success);
    });
}

std::vector<ModelInfo> AuthManager::getCachedModels() const
{
    const juce::ScopedLock sl (modelsLock);
    return cachedModels;
}

std::optional<ModelInfo> AuthManager::findModelForSelection (const juce::String& modelId) const
{
    {
        const juce::ScopedLock sl (modelsLock);
        for (const auto& model : cachedModels)
            if (model.id == modelId)
                return model;
    }
    for (auto& model : ModelCatalogue::defaultModelList())
        if (model.id == modelId)
            return model;
    return std::nullopt;
}

juce::String AuthManager::getApiModelIdForSelection (const juce::String& modelId) const
{
    const auto model = findModelForSelection (modelId);
    // An unknown id goes out unchanged.
    if (! model.has_value())
        return modelId;
    return model->apiModelId.isNotEmpty() ? model->apiModelId : model->id;
}

juce::String AuthManager::getDefaultReasoningEffortForSelection (const juce::String& modelId) const
{
    const auto model = findModelForSelection (modelId);
    return model.has_value() ? model->defaultReasoningEffort : juce::String();
}

bool AuthManager::isReasoningEffortLockedForSelection (const juce::String& modelId) const
{
    const auto model = findModelForSelection (modelId);
    return model.has_value() && model->reasoningEffortLocked;
}
