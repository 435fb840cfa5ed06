#include "ai/AISuggestionEngine.h"

#include "ai/transport/LocalAgentToolCalls.h"
#include "ai/transport/ProviderReplies.h"
#include "app/foundation/ReplyJson.h"

#include <stdexcept>

namespace
{
    constexpr size_t kMaxToolReplyBytes = 32 * 1024 * 1024;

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

    // The reply's text and calls; the result's error names the first thing missing.
    void readToolReply (const juce::DynamicObject& reply, ChatToolResult& result,
                        const AISuggestionEngine::StreamCallbacks& callbacks)
    {
        ProviderReplies::readTokenCounts (reply, result);
        ProviderReplies::parseUsagePayload (reply, result.usage);
        if (reply.hasProperty ("error"))
        {
            result.error = ProviderReplies::errorTextOf (reply);
            return;
        }

        const auto* choices = reply.getProperty ("choices").getArray();
        if (choices == nullptr || choices->isEmpty())
        {
            result.error = "No choices in API response";
            return;
        }
        const auto* choice = choices->getReference (0).getDynamicObject();
        if (choice == nullptr)
        {
            result.error = "Invalid choice object in API response";
            return;
        }
        const auto* message = choice->getProperty ("message").getDynamicObject();
        if (message == nullptr)
        {
            result.error = "No message in API response choice";
            return;
        }

        result.content = message->getProperty ("content").toString();
        if (result.content.isNotEmpty() && callbacks.onContentDelta)
            callbacks.onContentDelta (result.content);

        if (const auto* calls = message->getProperty ("tool_calls").getArray())
        {
            for (const auto& call : *calls)
            {
                const auto* function = call.getProperty ("function", {}).getDynamicObject();
                if (function == nullptr)
                    continue;
                const auto name = function->getProperty ("name").toString();
                if (name.isEmpty())
                    continue;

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
    if (codex || isLocalClaudeCliModel (modelId) || isLocalCursorCliModel (modelId))
    {
        const auto toolPrompt = LocalAgentToolCalls::buildLocalCodexToolCallSystemPrompt (systemPrompt, tools);
        const auto reply = codex ? requestLocalCodexAppServerCompletion (modelId, toolPrompt, userPrompt, maxTokens, callbacks, "tool_call")
                         : isLocalClaudeCliModel (modelId) ? requestLocalClaudeCliCompletion (modelId, toolPrompt, userPrompt, callbacks)
                                                           : requestLocalCursorCliCompletion (modelId, toolPrompt, userPrompt, callbacks);
        auto result = toToolResult (reply);
        if (result.error.isEmpty())
            LocalAgentToolCalls::parseLocalCodexToolCalls (result.content, result.toolCalls);
        return result;
    }

    ChatToolResult result;
    auto status = [&] (const char* text) { if (callbacks.onStatus) callbacks.onStatus (text); };

    if (apiToken.trim().isEmpty())
    {
        result.error = "No login session or API key is configured.";
        if (! settings.offlineFallbackEnabled)
            return result;
        status ("Using offline generation...");
        return buildOfflineFallbackToolResult (userPrompt, result.error);
    }

    const bool proxy = settings.serverBaseUrl.isNotEmpty();
    const auto body = buildChatRequestBody (modelId, systemPrompt, userPrompt, maxTokens, false, tools);
    status (proxy ? "Connecting to server (tools)..." : "Connecting to model (tools)...");

    juce::MemoryOutputStream raw;
    StreamingHttpClient::Result transfer;
    try
    {
        transfer = postChatRequest (body, apiToken, callbacks, [&] { status ("Waiting for model response"); },
                                    [&] (const char* data, size_t size)
                                    {
                                        if (raw.getDataSize() + size > kMaxToolReplyBytes)
                                            throw std::length_error ("the reply is larger than 32 MiB");
                                        raw.write (data, size);
                                    });
    }
    catch (const std::exception& e)
    {
        result.error = "Stream read error: " + juce::String (e.what());
        return result;
    }
    catch (...)
    {
        result.error = "Stream read error: unknown exception";
        return result;
    }

    if (transfer.outcome == StreamingHttpClient::Outcome::noConnection)
    {
        result.error = proxy ? "Failed to connect to server." : "Failed to connect to API.";
        if (settings.offlineFallbackEnabled)
            return buildOfflineFallbackToolResult (userPrompt, result.error);
        return result;
    }

    result.rawResponse = raw.toUTF8();
    if (const auto failure = transferFailureText (transfer); failure.isNotEmpty())
    {
        result.error = failure;
        return result;
    }

    const auto reply = ReplyJson::parse (result.rawResponse);
    if (reply.isVoid())
        result.error = "Failed to parse API response";
    else if (const auto* object = reply.getDynamicObject())
        readToolReply (*object, result, callbacks);
    else
        result.error = "API response is not a JSON object";
    return result;
}
