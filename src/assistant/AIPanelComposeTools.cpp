// AIPanelComponent: the compose tools, which run the compose pipeline on a worker of their own and
// stage the result as a card, and the agent steps, which send a tool batch's results back to the
// model as the next request of the user's.
#include "assistant/AIPanelComponent.h"

#include "ai/prompts/ComposeLengthTarget.h"
#include "app/foundation/L10nAiChat.h"
#include "app/foundation/SettingsFile.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/AssistantRequestTexts.h"
#include "assistant/AssistantSettingsRules.h"
#include "assistant/AssistantToolArgs.h"
#include "assistant/ConversationJob.h"
#include "assistant/ConversationRules.h"
#include "main/MainComponent.h"

#include <exception>

/** What a compose tool job hands back to the panel. */
struct ComposeToolOutcome
{
    // On a plain failure the panel shows only result.error and drops the rest. When
    // usedOfflineFallback is set, the error becomes a warning and the suggestions are still
    // staged.
    AISuggestionResult result;
    // The full prompt with its context blocks. It serves as the reference text for the edit
    // decisions only when requestText is empty.
    juce::String composePrompt;
    juce::String requestText;
    juce::String warning;          // the completeness problem as the user reads it; empty when judged complete or not judged
    juce::String tabId;            // the scoped song's only tab: the tab that was active
    juce::String modelId;
    SuggestionFormat format = SuggestionFormat::laneScore;
    bool editExisting = false;
    // Taken from the scoped copy made at launch, so edits the user makes while the job runs do not
    // change it.
    bool tabHadTracks = false;
};

/** One compose tool call, run once on a worker thread of its own. It holds copies of all it reads
    and shares only the cancel flag of the request whose reply carried the call, so that Stop ends
    its transfer or agent. Its result and any failure reach the panel only while the request's
    generation is still current. */
struct ComposeToolJob
{
    // Becomes null when the panel is deleted. The job touches it only inside the posted work, so a
    // closed panel simply loses the result.
    juce::Component::SafePointer<AIPanelComponent> panel;
    juce::String composePrompt;
    juce::String userWords;        // the tool's prompt before the panel's context blocks
    juce::String requestText;
    MusicProject project;
    juce::String modelId;
    int maxTokens = 0;
    SuggestionFormat format = SuggestionFormat::laneScore;
    juce::String token;
    // The value of requestGeneration at launch. If the panel has moved on from it, say from 7 to
    // 8, the job's result is dropped.
    int generation = 0;
    std::shared_ptr<std::atomic<bool>> cancelFlag;
    AssistantEngineSetup setup;
    bool editExisting = false;

    // Each way out of the run posts exactly one handler, and both handlers call endComposeToolJob.
    // An exception that escaped instead would leave the thread function unhandled, with nothing to
    // count the job down.
    void operator()()
    {
        const ConversationJobs::Registration registration (cancelFlag);
        try
        {
            auto settings = setup.toEngineSettings();
            settings.editLock = editExisting;
            settings.userWords = userWords;
            const AISuggestionEngine engine (std::move (settings));

            AISuggestionEngine::StreamCallbacks callbacks;
            // The callback copies the shared pointer, so the flag stays alive even if the panel
            // replaces its own with a new one.
            callbacks.shouldCancel = [flag = cancelFlag] { return flag->load(); };

            // Held by shared pointer because the posted work reads it after this function, and
            // possibly the whole job, has gone.
            auto outcome = std::make_shared<ComposeToolOutcome>();
            outcome->result = runComposeWithCompletionLoop (engine, token, modelId, composePrompt, project, maxTokens, format, callbacks);
            // Only an error-free result that came from the model is judged. Otherwise the warning
            // stays empty, which the panel reads as nothing to report. forModel has to be supplied
            // but is not used here.
            if (outcome->result.error.isEmpty() && ! outcome->result.usedOfflineFallback)
            {
                juce::String forModel;
                AISuggestionEngine::evaluateComposeCompleteness (outcome->result.suggestions, project, composePrompt, forModel,
                                                                 &outcome->warning);
            }
            outcome->composePrompt = composePrompt;
            outcome->requestText = requestText;
            outcome->tabId = project.tabs.empty() ? juce::String() : project.tabs.front().id;
            outcome->modelId = modelId;
            outcome->format = format;
            outcome->editExisting = editExisting;
            outcome->tabHadTracks = ! project.tracks.empty();
            post ([outcome] (AIPanelComponent& p) { p.handleComposeToolResult (*outcome); });
        }
        catch (const std::exception& e)
        {
            // Copied out of the exception, which no longer exists by the time the posted work
            // runs.
            const juce::String message (e.what());
            post ([message] (AIPanelComponent& p) { p.handleComposeToolCrash (message); });
        }
        catch (...)
        {
            post ([] (AIPanelComponent& p) { p.handleComposeToolCrash ("unknown error"); });
        }
    }

private:
    // Wraps the work in two checks: the panel still exists, and its generation still matches. They
    // are made when the work runs, not when it is posted, so a request superseded in between is
    // also dropped.
    void post (std::function<void (AIPanelComponent&)> work) const
    {
        // The captures are copies of the members rather than this, because the job may be
        // destroyed before the work runs.
        ConversationJobs::post ([target = panel, stamp = generation, work = std::move (work)]
        {
            if (auto* p = target.getComponent(); p != nullptr && p->getRequestGeneration() == stamp)
                work (*p);
        });
    }
};

// Gathers everything the worker needs into a ComposeToolJob, marks the panel busy and launches the
// thread. It returns before any music exists; the outcome arrives later in handleComposeToolResult
// or handleComposeToolCrash.
void AIPanelComponent::executeComposeTool (const juce::var& args, const juce::String& requestText)
{
    auto prompt = AssistantToolArgs::text (AssistantToolArgs::find (args, "prompt"));
    const auto editFlag = AssistantToolArgs::find (args, "edit_existing", "editExisting");
    bool editExisting = editFlag.present && (bool) editFlag.value;

    const auto modeId = getModeId();
    auto& song = mainComponent.getProject();
    // Arrange mode always edits. Elsewhere an explicit flag wins, and without one a song that has
    // tracks is judged by the user's own request text rather than the model's prompt. A song with
    // no tracks therefore stays a new composition unless the flag is set.
    if (modeId == arrangeMode)
        editExisting = true;
    else if (! editExisting && ! song.tracks.empty())
        editExisting = AISuggestionEngine::promptLooksLikeArrangeEditRequest (requestText);

    if (prompt.isEmpty())
    {
        addChatMessage ("error", L10n::text ("compose tool: no prompt provided.", "compose tool: プロンプトが指定されていません。"));
        return;
    }

    ComposeToolJob job;
    // Saved before the length target and instrument context are appended below, so that the engine
    // can tell the words from the additions.
    job.userWords = prompt;
    if (const auto target = ComposeLengthTarget::buildInstruction (prompt, song).trim(); target.isNotEmpty())
        prompt << "\n\n" << target;
    if (const auto context = buildAutoInstrumentContextPrompt().trim(); context.isNotEmpty())
        prompt << "\n\n" << context;

    addChatMessage ("system", L10n::text ("Starting composition pipeline...", "作曲を始めます..."));
    // Reads userWords, since prompt already carries the appended blocks by now.
    if (const auto notice = ComposeLengthTarget::cappedLengthNotice (job.userWords, song); notice.isNotEmpty())
        addChatMessage ("system", notice);

    job.panel = this;
    job.composePrompt = prompt;
    job.requestText = requestText;
    job.modelId = mainComponent.getAuthManager().getApiModelIdForSelection (selectedModelId);
    job.maxTokens = maxTokens;
    bool offlineFallback = false;
    // If the settings file is not valid, the format stays laneScore, the offline fallback stays
    // off, and customPrompt and responseLanguage keep the values the panel already had.
    if (const auto settings = createSettingsFile(); settings->isValidFile())
    {
        job.format = AssistantSettingsRules::settingsValueToComposeFormat (settings->getValue ("ai.composeFormat"));
        customPrompt = settings->getValue ("ai.customPrompt").trim();
        responseLanguage = settings->getValue ("ai.responseLanguage", "Auto").trim();
        offlineFallback = settings->getBoolValue ("ai.offlineFallbackEnabled", false);
    }
    juce::String serverBaseUrl;
    {
        const auto settings = createSettingsFile();
        const auto credential = AssistantSettingsRules::resolveAiCredentialRoute (mainComponent.getAuthManager(),
                                                                                  settings->isValidFile() ? settings.get() : nullptr, {});
        job.token = credential.token;
        serverBaseUrl = credential.serverBaseUrl;
    }

    // The job belongs to the request being answered: its generation, and its cancel flag so that
    // Stop reaches the job too.
    job.generation = requestGeneration.load();
    // A flag that is already set would cancel the new job at once, so a fresh one takes its place.
    // A flag still clear is shared, so one Stop reaches every job that holds it.
    if (requestCancelFlag == nullptr || requestCancelFlag->load())
        requestCancelFlag = std::make_shared<std::atomic<bool>> (false);
    job.cancelFlag = requestCancelFlag;

    // The worker gets its own copy, cut down to the active tab. The job later takes the id of the
    // first tab in this copy as the place where the result belongs.
    job.project = ActiveTabScope::makeActiveTabScopedProject (song, song.getActiveTabTrackIndices());
    addChatMessage ("system", AssistantRequestTexts::buildComposeScopeMessage (job.project));
    // Told up front only when the fallback is on, there is no token, and the model is not a local
    // agent.
    if (offlineFallback && job.token.trim().isEmpty() && ! AISuggestionEngine::isLocalAgentModel (job.modelId))
        warnOfOfflineContinuation (! job.project.tracks.empty(), requestText);

    // While this is set, the send button cancels instead of sending and submitting the prompt does
    // nothing.
    requestBusy.exchange (true);
    updateSendStopButton();
    startRequestActivityIndicator();

    job.setup = readEngineSetup (serverBaseUrl, offlineFallback);
    job.editExisting = editExisting;

    // Makes maybeContinueAgentSteps return early, since this job's result is not among the tool
    // results it would send.
    agentComposeStarted = true;
    // Jobs of an older generation never count down, because their results are dropped. If two were
    // running at generation 7, the first job of generation 8 resets the count from 2 to 0 and then
    // raises it to 1.
    if (composeToolJobsGeneration != job.generation)
    {
        composeToolJobsGeneration = job.generation;
        composeToolJobsRunning = 0;
    }
    ++composeToolJobsRunning;
    // The job is moved away here, so nothing may read it afterwards.
    juce::Thread::launch (std::move (job));
}

// Folds the template names into the prompt and hands over to executeComposeTool, which does the
// launching.
void AIPanelComponent::executeComposeWithTemplatesTool (const juce::var& args, const juce::String& requestText)
{
    auto prompt = AssistantToolArgs::text (AssistantToolArgs::find (args, "prompt"));
    const auto names = AssistantToolArgs::text (AssistantToolArgs::find (args, "templateNames"));
    // Has to come before the template text is appended, or an empty prompt would no longer look
    // empty to the check in executeComposeTool.
    if (prompt.isEmpty())
    {
        addChatMessage ("error", L10n::text ("compose_with_templates: no prompt provided.",
                                             "compose_with_templates: プロンプトが指定されていません。"));
        return;
    }

    if (names.isNotEmpty())
        prompt << "\n\nIMPORTANT: Use these specific instrument templates for the composition: " << names
               << "\nUse the templateName field in ADD_TRACK to reference each template by name.";
    if (const auto context = buildAutoInstrumentContextPrompt().trim(); context.isNotEmpty())
        prompt << "\n\n" << context;

    addChatMessage ("system", L10n::text ("Starting template-based composition...", "テンプレートを使って作曲を始めます..."));
    // The juce::var made below takes a counted reference to this object, so it needs no delete.
    auto* object = new juce::DynamicObject();
    object->setProperty ("prompt", prompt);
    executeComposeTool (juce::var (object), requestText);
}

// Frees the panel only when the last job ends. With two jobs, the first takes the count from 2 to
// 1 and returns; the second reaches 0 and clears the busy state. The count never goes below 0.
void AIPanelComponent::endComposeToolJob()
{
    composeToolJobsRunning = juce::jmax (0, composeToolJobsRunning - 1);
    if (composeToolJobsRunning > 0)
        return;
    requestBusy.exchange (false);
    updateSendStopButton();
    updateModeUiState();
}

// Runs on the panel once the generation check has passed. The job is counted off first, so the
// early return and a staging failure both leave the busy state correct.
void AIPanelComponent::handleComposeToolResult (const ComposeToolOutcome& outcome)
{
    endComposeToolJob();

    const auto& result = outcome.result;
    if (result.usedOfflineFallback)
    {
        if (result.error.isNotEmpty())
            addChatMessage ("warning", result.error);
        warnOfOfflineContinuation (outcome.tabHadTracks, outcome.requestText);
    }
    else if (result.error.isNotEmpty())
    {
        addChatMessage ("error", L10n::withSuffix ("Compose tool error: ", "Composeツールエラー: ", result.error));
        return;
    }

    try
    {
        // The user's own request is preferred for judging intent, with the tool's prompt as the
        // substitute when there is none.
        const auto& reference = outcome.requestText.isNotEmpty() ? outcome.requestText : outcome.composePrompt;
        const auto modeId = getModeId();
        const auto& intent = result.declaredIntent;
        const bool editInPlace = ConversationRules::composeEditsInPlace (modeId, outcome.editExisting, intent, reference);
        // A call that asked to edit never forks a new song.
        const bool newSongFork = ! outcome.editExisting && computeNewSongFork (modeId, editInPlace, intent, reference);
        juce::var summary;
        // Its own history entry, so that an apply of its card can be reverted from the history.
        if (stageComposeCandidate (result, summary, outcome.tabId, editInPlace, newSongFork))
            appendHistoryEntry (reference, outcome.modelId, outcome.format, result, summary);
        if (outcome.warning.isNotEmpty())
            addChatMessage ("warning", L10n::withSuffix ("The result may still be incomplete: ", "生成結果が不完全な可能性があります: ",
                                                         outcome.warning));
    }
    catch (const std::exception& e)
    {
        addChatMessage ("error", L10n::AiChat::composeStagingFailed (e.what()));
    }
    catch (...)
    {
        addChatMessage ("error", L10n::AiChat::composeStagingFailed ("unknown error"));
    }
}

void AIPanelComponent::handleComposeToolCrash (const juce::String& message)
{
    endComposeToolJob();
    addChatMessage ("error", L10n::withSuffix ("Compose tool crashed: ", "Composeツールがクラッシュ: ", message));
}

// Sends the tool results back as a new prompt so the model can carry on. Nothing happens in
// analyze or chat mode, after a compose job has started, or when no tool left a result.
void AIPanelComponent::maybeContinueAgentSteps()
{
    const auto modeId = getModeId();
    if (modeId == analyzeMode || modeId == chatMode || agentComposeStarted || agentToolResults.isEmpty())
        return;

    // Counts of 0, 1 and 2 pass and become steps 1, 2 and 3; a fourth attempt only prints the
    // notice.
    if (agentStepCount >= 3)
    {
        addChatMessage ("system", L10n::text ("Agent step limit reached \xe2\x80\x94 stopping here.",
                                              "自動ステップの上限に達したため、ここで停止します。"));
        return;
    }

    ++agentStepCount;
    // The first dash is in the literal and the separator supplies the others, so results a and b
    // read "- a" and "- b" on lines of their own. The original request is repeated so the model
    // can judge whether it is finished.
    const auto continuation = "TOOL RESULTS (step " + juce::String (agentStepCount) + "):\n- " + agentToolResults.joinIntoString ("\n- ")
                            + "\n\nOriginal request: " + agentOriginalRequest
                            + "\n\nIf more steps are needed to finish the original request, call the next tools now. If the request is "
                              "complete (or a result above shows it cannot proceed), reply with a short final summary in the user's "
                              "language and call no tools.";
    addChatMessage ("system", L10n::text ("Checking whether more steps are needed...", "次のステップが必要か確認中..."));

    // Deferred so that the current reply's handling finishes before the next request starts. The
    // panel may be deleted or the generation may change in the meantime, so both are checked
    // before sending.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this), continuation,
                                      generation = requestGeneration.load()]
    {
        if (safeThis != nullptr && safeThis->getRequestGeneration() == generation)
            safeThis->sendPromptText (continuation, true);
    });
}
