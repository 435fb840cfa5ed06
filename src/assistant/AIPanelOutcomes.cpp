// AIPanelComponent: what happens on the message thread when a request's worker has finished: the
// compose result staged and recorded, the tool chat reply shown and its tools run, a crashed worker
// reported, and the completion chime.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "assistant/ConversationJob.h"
#include "assistant/ConversationRules.h"
#include "main/MainComponent.h"

#include <exception>

namespace
{
    // Decides whether a failed request still has figures worth showing. One known figure is
    // enough: a positive token total, a cost of zero or more, or a positive limit. A negative cost
    // counts as unknown, so totalTokens 0 with costUnits 0.0 gives true, while totalTokens 0 with
    // costUnits -1.0 and both limits at 0 gives false.
    bool usageKnown (int totalTokens, const AIUsageInfo& usage)
    {
        return totalTokens > 0 || usage.costUnits >= 0.0 || usage.fiveHoursLimit > 0 || usage.weekLimit > 0;
    }

    juce::String errorMessage (const juce::String& error)
    {
        return L10n::withSuffix ("Error: ", "エラー: ", error);
    }
}

void AIPanelComponent::handleComposeOutcome (const ConversationComposeOutcome& outcome)
{
    // The flag must fall before updateSendStopButton, which reads it to choose the send or the
    // stop look. While it stays set, sendPromptText turns new prompts away as already running.
    requestBusy.exchange (false);
    updateSendStopButton();
    updateModeUiState();
    finishStreamingAssistantMessage();

    const auto& result = outcome.result;
    // With usedOfflineFallback set there is still a result to stage, so its error becomes a
    // warning in the other branch instead of ending the outcome here.
    if (! result.usedOfflineFallback && result.error.isNotEmpty())
    {
        addChatMessage ("error", errorMessage (result.error));
        if (usageKnown (result.totalTokens, result.usage))
            appendTokenUsageSummary (result.promptTokens, result.completionTokens, result.totalTokens, result.usage);
    }
    else
    {
        if (result.usedOfflineFallback)
        {
            if (result.error.isNotEmpty())
                addChatMessage ("warning", result.error);
            // Adds nothing when sendPromptText has already warned for this generation. It covers
            // the case where a model was asked first and offline generation stepped in afterwards.
            warnOfOfflineContinuation (outcome.tabHadTracks, outcome.promptText);
        }

        // An exception from staging or recording turns into a chat error here and does not reach
        // the caller. Staging comes first, so if it throws, neither a history entry nor a usage
        // line is written.
        try
        {
            juce::var summary;
            const auto modeId = getModeId();
            const bool editInPlace = ConversationRules::composeEditsInPlace (modeId, std::nullopt, result.declaredIntent, outcome.promptText);
            const bool newSongFork = computeNewSongFork (modeId, editInPlace, result.declaredIntent, outcome.promptText);
            stageComposeCandidate (result, summary, outcome.tabId, editInPlace, newSongFork);
            appendHistoryEntry (outcome.promptText, outcome.modelId, outcome.format, result, summary);
            if (outcome.incompleteProblem.isNotEmpty())
                addChatMessage ("warning", L10n::withSuffix ("The result may still be incomplete: ", "生成結果が不完全な可能性があります: ",
                                                             outcome.incompleteProblem));
            appendTokenUsageSummary (result.promptTokens, result.completionTokens, result.totalTokens, result.usage);
        }
        catch (const std::exception& e)
        {
            addChatMessage ("error", L10n::AiChat::applyFailed (e.what()));
        }
        catch (...)
        {
            addChatMessage ("error", L10n::text ("AI apply failed due to an unexpected internal error.",
                                                 "予期しない内部エラーのためAI適用に失敗しました。"));
        }
    }

    // Failed and successful compose requests both reach this chime; the tool chat handler returns
    // before its own chime on an error.
    mainComponent.getAudioEngine().triggerTestTone (88, 0.12f, 0.05f);
}

void AIPanelComponent::handleToolChatOutcome (const ConversationToolChatOutcome& outcome)
{
    requestBusy.exchange (false);
    updateSendStopButton();
    updateModeUiState();

    const auto& reply = outcome.reply;
    // Text already streamed wins over the reply's content; the content is used when the stream
    // held nothing but whitespace. A stream of "\n " with content "Done." therefore shows "Done."
    auto text = streamAssistantText.trim().isEmpty() ? reply.content : streamAssistantText;
    if (! reply.toolCalls.empty())
        text = ConversationRules::removeToolCallJson (text);
    // The cleaned text goes back into the shared field before the message is finished, so the tool
    // call JSON is out of it by then.
    streamAssistantText = text.trim();
    finishStreamingAssistantMessage();

    // The offline stand-in's reply says what it will do; the compose call it makes says that offline
    // generation was used when it has, and echoing the call would only repeat the user's request.
    const bool offline = reply.rawResponse == "offline_fallback";
    // An offline reply that carries an error still goes on to its tool calls and history entry.
    // Another reply with an error stops here, before tools, history and chime.
    if (! offline && reply.error.isNotEmpty())
    {
        addChatMessage ("error", errorMessage (reply.error));
        if (usageKnown (reply.totalTokens, reply.usage))
            appendTokenUsageSummary (reply.promptTokens, reply.completionTokens, reply.totalTokens, reply.usage);
        return;
    }

    if (! reply.toolCalls.empty())
        executeToolCalls (reply.toolCalls, outcome.promptText, ! offline);
    appendTokenUsageSummary (reply.promptTokens, reply.completionTokens, reply.totalTokens, reply.usage);

    // A chat reply has no compose result, so its figures and texts are copied into one to share
    // appendHistoryEntry. The summary stays empty, and the request id goes along, which the
    // compose handler does not pass.
    AISuggestionResult record;
    record.rawResponse = reply.rawResponse;
    record.content = reply.content;
    record.promptTokens = reply.promptTokens;
    record.completionTokens = reply.completionTokens;
    record.totalTokens = reply.totalTokens;
    record.usage = reply.usage;
    appendHistoryEntry (outcome.promptText, outcome.modelId, outcome.format, record, {}, outcome.requestId);

    mainComponent.getAudioEngine().triggerTestTone (88, 0.12f, 0.05f);
}

void AIPanelComponent::handleRequestCrash (bool hasMessage, const juce::String& message)
{
    // The same release as after a normal outcome, so that the panel accepts prompts again after a
    // crash. No history entry, usage line or chime follows.
    requestBusy.exchange (false);
    updateSendStopButton();
    updateModeUiState();
    finishStreamingAssistantMessage();

    if (hasMessage)
        addChatMessage ("error", L10n::withSuffix ("AI generation crashed: ", "AI生成がクラッシュ: ", message));
    else
        addChatMessage ("error", L10n::text ("AI generation crashed due to an unexpected internal error.",
                                             "予期しない内部エラーのためAI生成がクラッシュしました。"));
}
