// AIPanelComponent: sending a prompt (its checks, its context and the job that runs it), stopping
// a running request, the send/stop button and the confirmation of destructive assistant actions.
#include "assistant/AIPanelComponent.h"

#include "ai/prompts/ComposeLengthTarget.h"
#include "ai/transport/TransportTexts.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelTexts.h"
#include "assistant/ActiveTabScope.h"
#include "assistant/AssistantRequestTexts.h"
#include "assistant/AssistantSettingsRules.h"
#include "assistant/ConversationJob.h"
#include "main/MainComponent.h"

namespace
{
    using Credential = AICredentialSelection::ResolvedCredential;

    /** The first status line of a reply: which route the request takes. */
    juce::String firstStatusLine (const juce::String& apiModelId, const Credential& credential, bool offlineFallback)
    {
        // Local agents are tested first, because they run whether or not there is a credential.
        // Then a token means a connection and, failing that, the offline setting decides. With no
        // token and the setting off, the text is the one for connecting through the server.
        if (AISuggestionEngine::isLocalCursorCliModel (apiModelId))
            return "Running Cursor Agent CLI...";
        if (AISuggestionEngine::isLocalClaudeCliModel (apiModelId))
            return "Running Claude Code CLI...";
        if (AISuggestionEngine::isLocalCodexAppServerModel (apiModelId))
            return "Running local Codex composer...";
        if (credential.token.isNotEmpty())
            return TransportTexts::connectingStatus (credential.usesServerProxy(), false);
        if (offlineFallback)
            return L10n::text ("Using offline generation...", "オフライン生成を使用中...");
        return TransportTexts::connectingStatus (true, false);
    }

    // An empty block adds no blank lines: "A" with "" stays "A", while "A" with "B" becomes the
    // two parts with an empty line between them.
    juce::String joinBlock (const juce::String& text, const juce::String& block)
    {
        return block.isEmpty() ? text : text + "\n\n" + block;
    }
}

void AIPanelComponent::sendPrompt()
{
    sendPromptText (promptEditor.getText().trim(), false);
}

// Runs in three stages: checks that may refuse, assembly of the request's texts, and the start of
// the job. Every refusal returns before the prompt box is cleared, so the user's text survives. A
// continuation is a follow-up step of the same request: it keeps the step count, the original text
// and the request id, and leaves the prompt box alone.
void AIPanelComponent::sendPromptText (const juce::String& prompt, bool isAgentContinuation)
{
    if (requestBusy.load())
    {
        selectAssistantTab (AssistantTab::Chat);
        addChatMessage ("system", "AI generation is already running.");
        return;
    }
    if (prompt.isEmpty())
        return;

    // Only a prompt of the user's own starts a new request. Continuations keep these values, so
    // that their steps stay tied to one id.
    if (! isAgentContinuation)
    {
        agentStepCount = 0;
        agentOriginalRequest = prompt;
        agentRequestId = juce::Uuid().toString();
    }

    auto& auth = mainComponent.getAuthManager();
    Credential credential;
    bool offlineFallback = false, keyBeingRead = false;
    {
        // This first reading serves the readiness check. The settings are read again further down
        // for the values that the job carries.
        const auto settings = createSettingsFile();
        const bool valid = settings->isValidFile();
        credential = AssistantSettingsRules::resolveAiCredentialRoute (auth, valid ? settings.get() : nullptr, refreshWhenKeyKnown());
        // No value means that the stored key is not known yet, as opposed to known and empty. It
        // selects which message a refused user sees.
        keyBeingRead = valid && ! AssistantSettingsRules::storedApiKeyWithoutWaiting (*settings, {}).has_value();
        offlineFallback = valid && settings->getBoolValue ("ai.offlineFallbackEnabled", false);
    }

    // Any one of three is enough: a local agent model, which needs no credential, the offline
    // setting, or a resolved route with a token that is not blank.
    const bool ready = AISuggestionEngine::isLocalAgentModel (selectedModelId) || offlineFallback
                    || (credential.route != Credential::none && credential.token.trim().isNotEmpty());
    if (! ready)
    {
        selectAssistantTab (AssistantTab::Chat);
        if (keyBeingRead)
        {
            addChatMessage ("system", L10n::text ("The API key is still being read from the keyring; send again once it answers. Your prompt was kept.",
                                                  "APIキーをキーリングから読み込み中です。応答があってからもう一度送信してください。入力内容は残っています。"));
            return;
        }
        addChatMessage ("system", L10n::text ("AI is not ready: sign in or add an API key in Settings. Your prompt was kept.",
                                              "AIが使えない状態です。ログインするか、設定でAPIキーを追加してください。入力内容は残っています。"));
        return;
    }

    selectAssistantTab (AssistantTab::Chat);
    // The selection is translated first, because the check for a missing agent works on the id
    // that will actually be used.
    auto apiModelId = auth.getApiModelIdForSelection (selectedModelId);
    if (const auto missing = AssistantSettingsRules::missingLocalAgent (apiModelId, true); missing.isMissing())
    {
        if (! offlineFallback)
        {
            addChatMessage ("error", AssistantSettingsRules::missingAgentText (missing, AssistantSettingsRules::MissingAgentText::refusal));
            refreshPromptPlaceholder();
            return;
        }
        // Without its agent, and asked without a credential, the engine's offline composer answers.
        addChatMessage ("system", AssistantSettingsRules::missingAgentText (missing, AssistantSettingsRules::MissingAgentText::offlineInstead));
        // Clearing both makes the later checks see neither a local agent nor a token. With the
        // offline setting still on, the status line then says that offline generation is used, and
        // a compose request can get the continuation notice.
        apiModelId.clear();
        credential = {};
    }

    // The settings dialog may have changed these since the last request; an unreadable settings
    // file leaves them as they are.
    auto composeFormat = SuggestionFormat::laneScore;
    // Unlike the members below, this local value does not survive an unreadable settings file: it
    // stays false.
    offlineFallback = false;
    if (const auto settings = createSettingsFile(); settings->isValidFile())
    {
        applySafetyMode = AssistantSettingsRules::normalizeApplySafetyMode (settings->getValue ("ai.applySafetyMode", "confirm_destructive"));
        // A missing or blank setting gives an empty text, which converts to 0.
        maxTokens = settings->getValue ("ai.maxTokens").trim().getIntValue();
        customPrompt = settings->getValue ("ai.customPrompt").trim();
        responseLanguage = settings->getValue ("ai.responseLanguage", "Auto").trim();
        composeFormat = AssistantSettingsRules::settingsValueToComposeFormat (settings->getValue ("ai.composeFormat"));
        offlineFallback = settings->getBoolValue ("ai.offlineFallbackEnabled", false);
    }

    saveSettings();
    const bool compose = getModeId() == composeMode;

    // The settings were refreshed above, so the texts built from here on use the current values.
    const auto instrumentContext = buildAutoInstrumentContextPrompt().trim();
    const auto projectSnapshot = buildProjectAnalysisContext().trim();

    // Context is added to this copy only. The chat shows the bare prompt, and the job carries the
    // two texts separately.
    auto userMessage = prompt;
    std::vector<AISuggestionEngine::ChatTurn> history;
    if (compose)
    {
        // The length instruction is worked out from the bare prompt, and an empty one leaves no
        // gap because joinBlock skips it.
        userMessage = joinBlock (userMessage, ComposeLengthTarget::buildInstruction (prompt, mainComponent.getProject()).trim());
        userMessage = joinBlock (userMessage, instrumentContext);
    }
    else
    {
        userMessage = joinBlock (joinBlock (userMessage, projectSnapshot), instrumentContext);
        // Compose requests go out without earlier turns; history stays empty for them.
        history = collectHistoryForRequest (prompt);
    }

    std::vector<AISuggestionEngine::PromptAttachment> attachments;
    // Attachments go with the user's own prompt, so a follow-up step sends none.
    if (! isAgentContinuation)
        attachments = collectAttachmentsForRequest();
    if (compose)
    {
        // Attachments with a MIME type are the images and audio, and they are dropped; those
        // without one remain. Comparing the sizes limits the notice to requests that really lost
        // something: two images and one text file go from 3 to 1.
        const auto before = attachments.size();
        attachments.erase (std::remove_if (attachments.begin(), attachments.end(),
                                           [] (const auto& attachment) { return attachment.mimeType.isNotEmpty(); }),
                           attachments.end());
        if (attachments.size() != before)
            addChatMessage ("system", L10n::text ("Image/audio attachments are not used in Compose mode (text/MIDI references are).",
                                                  "Composeモードでは画像・音声の添付は使用されません（テキスト・MIDI参照は使われます）。"));
    }

    // All checks that can refuse are behind us, so the prompt may now leave the box.
    if (! isAgentContinuation)
    {
        addChatMessage ("user", prompt);
        promptEditor.clear();
        refreshPromptLayout();
    }

    // A copy, so narrowing it to the active tab below leaves the open song untouched and the
    // worker gets its own snapshot.
    auto project = mainComponent.getProject();
    if (compose)
    {
        // Compose sees only the active tab's tracks, and the scope message describes this narrowed
        // copy. The length notice beneath still looks at the whole song.
        project = ActiveTabScope::makeActiveTabScopedProject (project, project.getActiveTabTrackIndices());
        addChatMessage ("system", AssistantRequestTexts::buildComposeScopeMessage (project));
        if (const auto notice = ComposeLengthTarget::cappedLengthNotice (prompt, mainComponent.getProject()); notice.isNotEmpty())
            addChatMessage ("system", notice);
    }

    beginStreamingAssistantMessage();
    updateStreamingStatus (firstStatusLine (apiModelId, credential, offlineFallback));

    auto systemPrompt = buildChatSystemPrompt (prompt);
    // Identifies this request. cancelAIRequest raises the counter again, so a stopped job's number
    // no longer equals the current one.
    const auto generation = ++requestGeneration;
    // A fresh flag for each request: the flag of a stopped job stays set for its own worker and
    // cannot cancel the new one.
    requestCancelFlag = std::make_shared<std::atomic<bool>> (false);
    // The steps of one request share its history row, which restores the state before its first edit.
    if (! isAgentContinuation)
        requestBackupFile = juce::File();

    // Set before the job is launched. Set afterwards, it could overwrite the release made by a job
    // that finished at once and leave the panel busy.
    requestBusy.exchange (true);
    updateSendStopButton();
    startRequestActivityIndicator();

    // Without a model to ask, the offline composer answers, and on a tab with music all it can do
    // is continue the song: the user learns that before it runs.
    if (compose && offlineFallback && credential.token.trim().isEmpty() && ! AISuggestionEngine::isLocalAgentModel (apiModelId))
        warnOfOfflineContinuation (! project.tracks.empty(), prompt);

    const auto instructions = buildEffectiveAiInstructions();
    // Appended after the generated prompt under a heading of its own, and left out entirely when
    // there are none.
    if (instructions.isNotEmpty())
        systemPrompt << "\n\n# User Instructions\n" << instructions << "\n";

    // Gathers what the worker needs, so that it does not have to read the panel's changing members
    // for these values while the user goes on working.
    ConversationJob job;
    job.panel = this;
    // A follow-up step's text is the panel's own: the history and the tools see the user's request.
    job.promptText = isAgentContinuation ? agentOriginalRequest : prompt;
    job.userMessage = userMessage;
    // The project is moved away here, so the offline notice above, which looks at its tracks, has
    // to come first.
    job.project = std::move (project);
    job.modelId = apiModelId;
    job.maxTokens = maxTokens;
    // The format setting applies to compose alone; tool chat uses a fixed format.
    job.format = compose ? composeFormat : SuggestionFormat::markdownKv;
    job.systemPrompt = systemPrompt;
    job.kind = compose ? ConversationJob::Kind::compose : ConversationJob::Kind::toolChat;
    job.requestId = agentRequestId;
    job.token = credential.token;
    job.generation = generation;
    job.cancelFlag = requestCancelFlag;
    // The three counters are shared atomics starting at zero, so copies of the job go on counting
    // into the same place.
    job.chunkCount = std::make_shared<std::atomic<int>> (0);
    job.receivedChars = std::make_shared<std::atomic<int>> (0);
    job.reasoningChars = std::make_shared<std::atomic<int>> (0);
    job.setup = readEngineSetup (credential.serverBaseUrl, offlineFallback);
    job.recentInstruments = mainComponent.getRecentInstruments().getEntries();
    job.history = std::move (history);
    job.attachments = std::move (attachments);

    // A launcher, when set, takes over the job completely; otherwise a new thread runs it.
    if (jobLauncher)
        jobLauncher (std::move (job));
    else
        juce::Thread::launch (std::move (job));
}

// Shows the notice at most once per request. sendPromptText calls it when it can tell beforehand
// that no model will be asked, and handleComposeOutcome calls it after a fallback. The generation
// last warned about links the two calls.
void AIPanelComponent::warnOfOfflineContinuation (bool tabHasTracks, const juce::String& prompt)
{
    const auto generation = requestGeneration.load();
    if (offlineNoticeGeneration == generation)
        return;
    // An empty notice does not mark the generation, so a later call for the same request may still
    // warn.
    if (const auto notice = AssistantRequestTexts::offlineContinuationNotice (tabHasTracks, prompt); notice.isNotEmpty())
    {
        offlineNoticeGeneration = generation;
        addChatMessage ("warning", notice);
    }
}

// Stops the request from the user's side without waiting for the worker. The panel is free for a
// new prompt at once, while the old worker may still be winding down.
void AIPanelComponent::cancelAIRequest()
{
    if (! requestBusy.load())
        return;

    // Outdates the running job's number before the panel is released, so the next request cannot
    // share it.
    ++requestGeneration;
    if (requestCancelFlag != nullptr)
        requestCancelFlag->exchange (true);
    requestBusy.exchange (false);
    finishStreamingAssistantMessage();
    addChatMessage ("system", "Generation stopped by user.");
    updateSendStopButton();
    updateModeUiState();
}

// Derives the whole look from requestBusy, so it has to be called after each change of that flag.
void AIPanelComponent::updateSendStopButton()
{
    const bool busy = requestBusy.load();
    sendButton.setButtonText (busy ? juce::String::fromUTF8 ("\xe2\x96\xa0") : AIPanelTexts::sendGlyph());
    sendButton.setColour (juce::TextButton::buttonColourId, busy ? juce::Colour (0xff8a3238) : juce::Colour (0xff2e2820));
    sendButton.setColour (juce::TextButton::textColourOffId, busy ? Theme::textBright : Theme::accentWarmBright);
    sendButton.setTooltip (busy ? L10n::text ("Stop generation", "生成を停止") : AIPanelTexts::kSendTooltip.get());
    // Stays enabled while busy, because the same button then stops the request.
    sendButton.setEnabled (true);
}

// Runs the action at once in "direct" mode, otherwise after the user agrees. In the second case
// this returns before the answer, so callers must not rely on the action having happened.
void AIPanelComponent::confirmDestructiveAiAction (const juce::String& title, const juce::String& message, std::function<void()> onConfirm)
{
    // Calling an empty function would throw, and there would be nothing to confirm.
    if (! onConfirm)
        return;
    if (AssistantSettingsRules::normalizeApplySafetyMode (applySafetyMode) == "direct")
    {
        onConfirm();
        return;
    }

    // Centred on the panel's window: the panel itself may sit at the window's edge.
    auto holder = std::make_shared<std::function<void()>> (std::move (onConfirm));
    // With a callback the box does not block. The shared holder keeps the action alive until the
    // user answers.
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, title, message,
                                        L10n::text ("Apply", "適用"), L10n::text ("Cancel", "キャンセル"), getTopLevelComponent(),
                                        juce::ModalCallbackFunction::create ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this), holder] (int result)
    {
        // The panel was closed while the box was open: neither the action nor the message may
        // touch it any more.
        if (safeThis == nullptr)
            return;
        // The box reports 1 for the Apply button; cancelling gives 0 and leads to the message.
        if (result == 1 && *holder)
            (*holder)();
        else
            safeThis->addChatMessage ("system", L10n::text ("AI destructive action was cancelled.", "AIの破壊的操作はキャンセルされました。"));
    }));
}
