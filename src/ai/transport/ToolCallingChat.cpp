/*
 * Answers a prompt with text and tool calls, whichever kind of model is asked.
 * requestTextCompletionWithTools picks one of three routes: a local agent, which gets the tools
 * described in its prompt and whose calls are read back out of its text; an HTTP service, whose
 * whole reply is collected and then parsed by readToolReply; or the offline fallback, when there
 * is no token or no connection and the settings allow it. Failures come back in the result's error
 * as text for the user, while technical details go to the log.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/transport/LocalAgentToolCalls.h"
#include "ai/transport/ProviderReplies.h"
#include "ai/transport/TransportTexts.h"
#include "app/foundation/L10n.h"
#include "app/foundation/ReplyJson.h"

#include <stdexcept>

namespace
{
    // Checked before each piece is stored, so the buffer cannot grow past it. The exception text
    // in the receiver names the same size and has to change with it.
    constexpr size_t kMaxToolReplyBytes = 32 * 1024 * 1024;

    // Leaves toolCalls empty, as a text result has none; the local agent route fills them from the
    // content afterwards.
    ChatToolResult toToolResult (const AITextResult& text)
    {
        ChatToolResult result;
        result.rawResponse = text.rawResponse;
        result.content = text.content;
        result.error = text.error;
        result.promptTokens = text.promptTokens;
        result.completionTokens = text.completionTokens;
        result.totalTokens = text.totalTokens;
        result.usage = text.usage;
        return result;
    }

    /** A reply that is no chat reply: the user reads that it could not be read (or the HTTP error
        it came with), the log reads what was missing. */
    void refuseReply (ChatToolResult& result, int httpStatus, const juce::String& what)
    {
        // The excerpt comes from result.rawResponse, which must therefore be set before the call.
        // It is cut to 300 characters and put on one line to keep the log readable.
        TransportTexts::logDetail (what + ", HTTP " + juce::String (httpStatus), result.rawResponse.substring (0, 300).replace ("\n", " "));
        // A 502 with an HTML page is reported as a service error with its code, a 200 with the
        // same page as an unreadable reply.
        result.error = httpStatus >= 400 ? TransportTexts::serviceError (httpStatus) : TransportTexts::unreadableReply();
    }

    // The reply's text and calls; a reply without them is refused with what was missing logged.
    void readToolReply (const juce::DynamicObject& reply, ChatToolResult& result, int httpStatus,
                        const AISuggestionEngine::StreamCallbacks& callbacks)
    {
        // Read before the error check, so that a reply carrying an error still reports the tokens
        // and quota it states.
        ProviderReplies::readTokenCounts (reply, result);
        ProviderReplies::parseUsagePayload (reply, result.usage);
        if (reply.hasProperty ("error"))
        {
            result.error = ProviderReplies::errorText (reply, httpStatus);
            return;
        }

        const auto* choices = reply.getProperty ("choices").getArray();
        if (choices == nullptr || choices->isEmpty())
        {
            refuseReply (result, httpStatus, "No choices in API response");
            return;
        }
        const auto* choice = choices->getReference (0).getDynamicObject();
        if (choice == nullptr)
        {
            refuseReply (result, httpStatus, "Invalid choice object in API response");
            return;
        }
        const auto* message = choice->getProperty ("message").getDynamicObject();
        if (message == nullptr)
        {
            refuseReply (result, httpStatus, "No message in API response choice");
            return;
        }

        // A missing or null content gives an empty string, which is normal for a reply made up of
        // tool calls only.
        result.content = message->getProperty ("content").toString();
        // The text is already complete here, so the callback gets it as a single delta.
        if (result.content.isNotEmpty() && callbacks.onContentDelta)
            callbacks.onContentDelta (result.content);

        if (const auto* calls = message->getProperty ("tool_calls").getArray())
        {
            for (const auto& call : *calls)
            {
                // A call that is no object, or has no function or no name, is skipped without
                // failing the others.
                const auto* function = call.getProperty ("function", {}).getDynamicObject();
                if (function == nullptr)
                    continue;
                const auto name = function->getProperty ("name").toString();
                if (name.isEmpty())
                    continue;

                // Arguments may arrive as an object or as a string holding JSON. The string
                // "{\"bars\":4}" becomes an object with bars = 4; a string that does not parse is
                // passed on unchanged, so the receiver of toolCalls must be ready for both.
                auto arguments = function->getProperty ("arguments");
                if (arguments.isString() && arguments.toString().isNotEmpty())
                    if (auto parsed = ReplyJson::parse (arguments.toString()); ! parsed.isVoid())
                        arguments = parsed;
                result.toolCalls.push_back ({ name, arguments });
            }
        }
    }
}

AITextResult AISuggestionEngine::chat (const juce::String& apiToken, const juce::String& modelId,
                                       const juce::String& systemPrompt, const juce::String& userPrompt,
                                       int maxTokens, StreamCallbacks callbacks) const
{
    return requestTextCompletion (apiToken, modelId, systemPrompt, userPrompt, maxTokens, callbacks);
}

ChatToolResult AISuggestionEngine::chatWithTools (const juce::String& apiToken, const juce::String& modelId,
                                                  const juce::String& systemPrompt, const juce::String& userPrompt,
                                                  const juce::var& tools, int maxTokens, StreamCallbacks callbacks) const
{
    return requestTextCompletionWithTools (apiToken, modelId, systemPrompt, userPrompt, tools, maxTokens, callbacks);
}

ChatToolResult AISuggestionEngine::requestTextCompletionWithTools (const juce::String& apiToken, const juce::String& modelId,
                                                                   const juce::String& systemPrompt,
                                                                   const juce::String& userPrompt, const juce::var& tools,
                                                                   int maxTokens, StreamCallbacks callbacks) const
{
    const bool codex = isLocalCodexAppServerModel (modelId);
    // Decided before the token is looked at, so local agents work without one.
    if (codex || isLocalClaudeCliModel (modelId) || isLocalCursorCliModel (modelId))
    {
        // The same prompt format serves all three agents, and so does the one parser below that
        // reads the calls back.
        const auto toolPrompt = LocalAgentToolCalls::buildLocalCodexToolCallSystemPrompt (systemPrompt, tools);
        const auto reply = codex ? requestLocalCodexAppServerCompletion (modelId, toolPrompt, userPrompt, maxTokens, callbacks, "tool_call")
                         : isLocalClaudeCliModel (modelId) ? requestLocalClaudeCliCompletion (modelId, toolPrompt, userPrompt, callbacks)
                                                           : requestLocalCursorCliCompletion (modelId, toolPrompt, userPrompt, callbacks);
        auto result = toToolResult (reply);
        // After an error the content is not searched for calls, so a failed run cannot trigger
        // tools.
        if (result.error.isEmpty())
            LocalAgentToolCalls::parseLocalCodexToolCalls (result.content, result.toolCalls);
        return result;
    }

    ChatToolResult result;
    auto status = [&] (const juce::String& text) { if (callbacks.onStatus) callbacks.onStatus (text); };

    // A token of blanks alone counts as missing, and no request is sent.
    if (apiToken.trim().isEmpty())
    {
        result.error = TransportTexts::noLoginOrKey();
        if (! settings.offlineFallbackEnabled)
            return result;
        status (L10n::text ("Using offline generation...", "オフライン生成を使用中..."));
        // The reason for the fallback goes along, as it does after a failed connection.
        return buildOfflineFallbackToolResult (offlineRequest (userPrompt), result.error);
    }

    // Only the choice of user texts depends on this here: whether they speak of a configured
    // server or not.
    const bool proxy = settings.serverBaseUrl.isNotEmpty();
    const auto body = buildChatRequestBody (modelId, systemPrompt, userPrompt, maxTokens, false, tools);
    status (TransportTexts::connectingStatus (proxy, true));

    // Collected whole, because the JSON can be parsed only once its last byte is there.
    juce::MemoryOutputStream raw;
    StreamingHttpClient::Result transfer;
    try
    {
        transfer = postChatRequest (body, apiToken, callbacks, [&] { status (TransportTexts::waitingStatus()); },
                                    [&] (const char* data, size_t size)
                                    {
                                        // Throwing is the receiver's only way to stop a post;
                                        // StreamingHttpClient keeps the exception until libcurl
                                        // has returned and then rethrows it, which leads to the
                                        // catch below.
                                        if (raw.getDataSize() + size > kMaxToolReplyBytes)
                                            throw std::length_error ("the reply is larger than 32 MiB");
                                        raw.write (data, size);
                                    });
    }
    catch (const std::exception& e)
    {
        TransportTexts::logDetail ("Stream read error", e.what());
        result.error = TransportTexts::unreadableReply();
        return result;
    }
    catch (...)
    {
        TransportTexts::logDetail ("Stream read error", "unknown exception");
        result.error = TransportTexts::unreadableReply();
        return result;
    }

    // Only this outcome leads to the offline fallback. Once any reply has begun, an interruption
    // or time-out is reported as such by the check further down.
    if (transfer.outcome == StreamingHttpClient::Outcome::noConnection)
    {
        result.error = TransportTexts::noConnection (proxy, true);
        if (settings.offlineFallbackEnabled)
            return buildOfflineFallbackToolResult (offlineRequest (userPrompt), result.error);
        return result;
    }

    // Stored before the failure check, so the result of a broken transfer still holds what had
    // arrived, and refuseReply finds its excerpt.
    result.rawResponse = raw.toUTF8();
    if (const auto failure = transferFailureText (transfer); failure.isNotEmpty())
    {
        result.error = failure;
        return result;
    }

    const auto reply = ReplyJson::parse (result.rawResponse);
    // Void means that the text did not parse. A value that parsed but is no object, such as an
    // array, is refused separately so that the log tells the two apart.
    if (reply.isVoid())
        refuseReply (result, transfer.status, "Failed to parse API response");
    else if (const auto* object = reply.getDynamicObject())
        readToolReply (*object, result, transfer.status, callbacks);
    else
        refuseReply (result, transfer.status, "API response is not a JSON object");
    return result;
}
