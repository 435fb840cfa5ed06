/*
 * Sends a chat request to OpenRouter or a configured proxy and turns the answer into an
 * AITextResult. requestTextCompletion hands local models to their own routes; otherwise it builds
 * the JSON body, posts it and feeds the arriving bytes to a StreamedReplyReader, which reports
 * text through the callbacks while collecting it. After the transfer the outcome is judged in a
 * fixed order: failed transfer, error event, missing end mark or, when no events came, the body
 * read as one JSON document. An error can stand beside partial content, so content alone does not
 * mean success.
 */
#include "ai/AISuggestionEngine.h"

#include "ai/transport/ProviderReplies.h"
#include "app/foundation/ReplyJson.h"
#include "ai/transport/StreamLineReader.h"
#include "ai/transport/TransportTexts.h"
#include "app/foundation/L10n.h"

#include <stdexcept>

namespace
{
    constexpr const char* kOpenRouterUrlVariable = "BRINDLESTAVE_OPENROUTER_URL";
    constexpr const char* kDefaultOpenRouterUrl = "https://openrouter.ai";
    constexpr const char* kProxyPath = "/api/ai-proxy/chat";
    constexpr const char* kOpenRouterPath = "/api/v1/chat/completions";
    // Bounds for a positive token limit in buildChatRequestBody; zero or less sends no limit at
    // all.
    constexpr int kMinMaxTokens = 256;
    constexpr int kMaxMaxTokens = 32768;
    // A reply beyond this is no chat reply; reading on would only exhaust memory.
    constexpr size_t kMaxReplyBytes = 32 * 1024 * 1024;

    // "base//" becomes "base", so a path that starts with a slash can be appended without doubling
    // it. A text of slashes alone ends up empty, which also ends the loop.
    juce::String withoutTrailingSlashes (juce::String url)
    {
        while (url.endsWithChar ('/'))
            url = url.dropLastCharacters (1);
        return url;
    }

    // Gives a void var when `choices` is missing, is no array or is empty. Reading a property of a
    // void var yields the default, so callers can chain getProperty down to the text without
    // checking each level.
    juce::var firstChoice (const juce::DynamicObject& reply)
    {
        const auto* choices = reply.getProperty ("choices").getArray();
        return choices != nullptr && ! choices->isEmpty() ? choices->getReference (0) : juce::var();
    }

    // Reads the server-sent events of a streamed reply into a text result as they arrive.
    class StreamedReplyReader
    {
    public:
        StreamedReplyReader (AITextResult& r, const AISuggestionEngine::StreamCallbacks& c) : result (r), callbacks (c) {}

        void feed (const char* data, size_t size)
        {
            // Tested before anything is written, so raw stays within the limit: with 33,554,430
            // bytes held, 2 more are accepted and 3 throw.
            if (raw.getDataSize() + size > kMaxReplyBytes)
                throw std::length_error ("the reply is larger than 32 MiB");
            raw.write (data, size);
            lines.feed (data, size, [this] (const juce::String& line) { handleLine (line); });
        }

        // To be called after the last feed and before the flags and the content are read, because
        // the line reader may still deliver a last line here.
        void finish() { lines.finish ([this] (const juce::String& line) { handleLine (line); }); }

        bool sawEvents() const { return sawStreamData; }
        /** The first event that reported an error, or void. */
        const juce::var& errorEvent() const { return failure; }
        /** Whether the stream said that the reply is whole: "[DONE]" or a choice's finish reason. */
        bool sawEnd() const { return sawEndMarker; }
        juce::String rawText() const { return raw.toUTF8(); }
        const juce::String& accumulatedContent() const { return content; }

    private:
        void handleLine (const juce::String& line)
        {
            // Other lines of the event stream, such as event names, comments and blank separators,
            // are skipped. "data: [DONE]" passes on " [DONE]", whose space handleEvent trims; a
            // bare "data:" carries nothing.
            if (line.startsWith ("data:") && line.length() > 5)
                handleEvent (line.substring (5));
        }

        void handleEvent (const juce::String& text)
        {
            const auto payload = text.trim();
            if (payload.isEmpty())
                return;
            // Set before parsing, so even an unreadable event marks the reply as a stream and
            // requestTextCompletion does not try the whole body as one JSON document.
            sawStreamData = true;
            if (payload == "[DONE]")
            {
                sawEndMarker = true;
                return;
            }

            const auto event = ReplyJson::parse (payload);
            const auto* object = event.getDynamicObject();
            if (object == nullptr)
                return;

            // Counts are read ahead of the checks below, so an event that reports an error can
            // still supply them.
            ProviderReplies::readTokenCounts (*object, result);
            // An event with `_usage` is taken as accounting only: its choices and its error are
            // not looked at.
            if (object->hasProperty ("_usage"))
            {
                ProviderReplies::parseUsagePayload (*object, result.usage);
                return;
            }
            if (object->hasProperty ("error") && failure.isVoid())
                failure = event;
            // After an error event the reply's text is no longer trusted.
            if (! failure.isVoid())
                return;

            const auto choice = firstChoice (*object);
            const auto delta = choice.getProperty ("delta", {});
            // A void or empty finish reason does not count as the end. There is no return here,
            // because the same event can still hold text.
            if (const auto finish = choice.getProperty ("finish_reason", {}); ! finish.isVoid() && finish.toString().isNotEmpty())
                sawEndMarker = true;

            // Reasoning is looked for in three places and the first that gives text wins, so an
            // event that repeats it under two names is reported once. It goes to the callback only
            // and is not added to content.
            juce::String reasoning;
            if (const auto* details = delta.getProperty ("reasoning_details", {}).getArray())
                for (const auto& detail : *details)
                    reasoning += detail.getProperty ("text", {}).toString();
            if (reasoning.isEmpty())
                reasoning = delta.getProperty ("reasoning", {}).toString();
            if (reasoning.isEmpty())
                reasoning = delta.getProperty ("reasoning_content", {}).toString();
            if (reasoning.isNotEmpty() && callbacks.onReasoningDelta)
                callbacks.onReasoningDelta (reasoning);

            // The message and text fields are tried only while the piece is still empty. Appending
            // just one of the three keeps a piece from being doubled.
            auto piece = delta.getProperty ("content", {}).toString();
            if (piece.isEmpty())
                piece = choice.getProperty ("message", {}).getProperty ("content", {}).toString();
            if (piece.isEmpty())
                piece = choice.getProperty ("text", {}).toString();
            if (piece.isNotEmpty())
            {
                content += piece;
                if (callbacks.onContentDelta)
                    callbacks.onContentDelta (piece);
            }
        }

        // Both refer to the caller's objects, so the reader must not outlive them.
        AITextResult& result;
        const AISuggestionEngine::StreamCallbacks& callbacks;
        // Keeps the bytes as they arrived, besides the collected text: a reply without events is
        // parsed from here, and rawResponse is made from it.
        juce::MemoryOutputStream raw;
        StreamLineReader lines;
        juce::String content;
        juce::var failure;
        bool sawStreamData = false, sawEndMarker = false;
    };

    /** The start of a reply body, for the log. */
    juce::String bodyStart (const juce::String& body)
    {
        // Line feeds become spaces so that they do not split the log entry.
        return body.substring (0, 300).replace ("\n", " ");
    }

    // For a reply that came as one JSON document. Content is taken even when an error is set. A
    // reply that is no object changes nothing, which leaves requestTextCompletion to pick the
    // error from the status or from the empty content.
    void readWholeReply (const juce::var& reply, int httpStatus, AITextResult& result)
    {
        const auto* object = reply.getDynamicObject();
        if (object == nullptr)
            return;
        ProviderReplies::readTokenCounts (*object, result);
        ProviderReplies::parseUsagePayload (*object, result.usage);
        if (object->hasProperty ("error"))
            result.error = ProviderReplies::errorText (*object, httpStatus);
        result.content = firstChoice (*object).getProperty ("message", {}).getProperty ("content", {}).toString();
    }
}

juce::String AISuggestionEngine::openRouterBaseUrl()
{
    // Trimmed first, so a variable holding only blanks counts as unset. Trailing slashes go
    // because kOpenRouterPath begins with one.
    const auto overridden = juce::SystemStats::getEnvironmentVariable (kOpenRouterUrlVariable, {}).trim();
    return withoutTrailingSlashes (overridden.isNotEmpty() ? overridden : juce::String (kDefaultOpenRouterUrl));
}

AITextResult AISuggestionEngine::requestTextCompletion (const juce::String& apiToken, const juce::String& modelId,
                                                        const juce::String& systemPrompt, const juce::String& userPrompt,
                                                        int maxTokens, StreamCallbacks callbacks) const
{
    // Local models are sorted out before the token is looked at, so they are not turned away for
    // lacking one.
    if (isLocalCodexAppServerModel (modelId))
        return requestLocalCodexAppServerCompletion (modelId, systemPrompt, userPrompt, maxTokens, callbacks, {});
    if (isLocalClaudeCliModel (modelId))
        return requestLocalClaudeCliCompletion (modelId, systemPrompt, userPrompt, callbacks);
    if (isLocalCursorCliModel (modelId))
        return requestLocalCursorCliCompletion (modelId, systemPrompt, userPrompt, callbacks);

    AITextResult result;

    if (apiToken.trim().isEmpty())
    {
        // Without credentials nothing is sent. The offline notice is only true when the offline
        // composer will stand in; otherwise the caller must learn that credentials are missing.
        if (! settings.offlineFallbackEnabled)
        {
            result.error = TransportTexts::noCredentials();
            return result;
        }
        if (callbacks.onStatus)
            callbacks.onStatus (L10n::text ("Using offline generation...", "オフライン生成を使用中..."));
        // The notice travels as ordinary content with the error left empty, so by the error alone
        // this looks like a finished reply.
        result.content = result.rawResponse = TransportTexts::offlineNotice();
        return result;
    }

    // A configured server address selects the proxy. Streaming is requested only on the direct
    // route, yet both kinds of reply pass through the same reader, which tells them apart by what
    // arrives.
    const bool proxy = settings.serverBaseUrl.isNotEmpty();
    const auto body = buildChatRequestBody (modelId, systemPrompt, userPrompt, maxTokens, ! proxy, {});
    if (callbacks.onStatus)
        callbacks.onStatus (TransportTexts::connectingStatus (proxy, false));

    // The reader writes token counts and usage straight into result while data arrives; the
    // content is copied over only after the transfer.
    StreamedReplyReader reader (result, callbacks);
    // Turns true at the first chunk, so the receiving status is reported once and not for each
    // chunk.
    bool receiving = false;
    try
    {
        // Connected is not answered: until the first byte, the service is only being waited for.
        const auto transfer = postChatRequest (body, apiToken, callbacks,
                                               [&] { if (callbacks.onStatus) callbacks.onStatus (TransportTexts::waitingStatus()); },
                                               [&] (const char* data, size_t size)
                                               {
                                                   if (! receiving && callbacks.onStatus)
                                                       callbacks.onStatus (TransportTexts::receivingStatus());
                                                   receiving = true;
                                                   reader.feed (data, size);
                                               });
        // Needs its own test because transferFailureText returns an empty text for this outcome;
        // without the return, the code would go on to parse a reply that was never received.
        if (transfer.outcome == StreamingHttpClient::Outcome::noConnection)
        {
            result.error = TransportTexts::noConnection (proxy, false);
            return result;
        }
        reader.finish();
        result.rawResponse = reader.rawText();

        // A failed transfer outranks whatever the stream said. The text received so far is kept
        // beside the error.
        if (const auto failure = transferFailureText (transfer); failure.isNotEmpty())
        {
            result.content = reader.accumulatedContent();
            result.error = failure;
            return result;
        }

        if (reader.sawEvents())
        {
            result.content = reader.accumulatedContent();
            // Checked before the missing end mark: a stream that broke off with an error may lack
            // one, and the service's own message says more than a general text.
            if (const auto* failed = reader.errorEvent().getDynamicObject())
            {
                result.error = ProviderReplies::errorText (*failed, transfer.status);
                return result;
            }
            // A stream that stops without saying it is whole lost its end: the reply is partial,
            // however cleanly the connection closed.
            if (! reader.sawEnd())
            {
                TransportTexts::logDetail ("Stream ended without [DONE] or a finish reason",
                                           juce::String (result.content.length()) + " characters of content received");
                result.error = TransportTexts::replyCutShort();
                return result;
            }
        }
        else
        {
            const auto reply = ReplyJson::parse (result.rawResponse);
            if (reply.isVoid())
            {
                TransportTexts::logDetail ("Unreadable reply, HTTP " + juce::String (transfer.status), bodyStart (result.rawResponse));
                // An unreadable body with status 502 is reported as a service error, one with
                // status 200 as an unreadable reply.
                result.error = transfer.status >= 400 ? TransportTexts::serviceError (transfer.status) : TransportTexts::unreadableReply();
                return result;
            }
            readWholeReply (reply, transfer.status, result);
            // A message found in the body wins over the bare status: a 429 with an error text
            // keeps that text, a 429 without one gets the general text for its status.
            if (result.error.isEmpty() && transfer.status >= 400)
            {
                TransportTexts::logDetail ("Error reply without a message, HTTP " + juce::String (transfer.status), bodyStart (result.rawResponse));
                result.error = TransportTexts::serviceError (transfer.status);
                return result;
            }
        }
    }
    catch (const std::exception& e)
    {
        // The partial text is dropped here, unlike after a failed transfer. Token counts and usage
        // already read stay in result.
        TransportTexts::logDetail ("Stream read error", e.what());
        result.rawResponse = result.content = {};
        result.error = TransportTexts::unreadableReply();
        return result;
    }
    catch (...)
    {
        TransportTexts::logDetail ("Stream read error", "unknown exception");
        result.rawResponse = result.content = {};
        result.error = TransportTexts::unreadableReply();
        return result;
    }

    // Whitespace alone counts as empty. A stream holding just "data: [DONE]" has its end mark but
    // no text, and gets its error here.
    if (result.content.trim().isEmpty() && result.error.isEmpty())
        result.error = TransportTexts::emptyReply();
    return result;
}

juce::var AISuggestionEngine::buildChatRequestBody (const juce::String& modelId, const juce::String& systemPrompt,
                                                    const juce::String& userPrompt, int maxTokens, bool stream,
                                                    const juce::var& tools) const
{
    // The order matters to the model: system prompt, earlier conversation, then the new user
    // message. Each DynamicObject is reference counted and belongs to the var that wraps it, so
    // nothing is deleted by hand.
    juce::Array<juce::var> messages;
    auto* system = new juce::DynamicObject();
    system->setProperty ("role", "system");
    system->setProperty ("content", systemPrompt);
    messages.add (juce::var (system));
    appendConversationHistoryToMessages (messages);
    auto* user = new juce::DynamicObject();
    user->setProperty ("role", "user");
    user->setProperty ("content", buildUserMessageContentVar (userPrompt));
    messages.add (juce::var (user));

    auto* body = new juce::DynamicObject();
    body->setProperty ("model", modelId);
    body->setProperty ("messages", messages);
    body->setProperty ("temperature", 0.7);
    body->setProperty ("stream", stream);
    if (settings.reasoningEffort.isNotEmpty())
        body->setProperty ("reasoning_effort", settings.reasoningEffort);
    // 100 is raised to 256, 50000 is lowered to 32768 and 4000 stays; 0 leaves the field out.
    if (maxTokens > 0)
        body->setProperty ("max_tokens", juce::jlimit (kMinMaxTokens, kMaxMaxTokens, maxTokens));
    // A void var, as requestTextCompletion passes, or an empty list adds no field.
    if (const auto* list = tools.getArray(); list != nullptr && ! list->isEmpty())
        body->setProperty ("tools", tools);
    return juce::var (body);
}

StreamingHttpClient::Result AISuggestionEngine::postChatRequest (const juce::var& body, const juce::String& apiToken,
                                                                 const StreamCallbacks& callbacks,
                                                                 std::function<void()> onConnected,
                                                                 const std::function<void (const char*, size_t)>& onData) const
{
    StreamingHttpClient::Request request;
    // This must stay the same test as the `proxy` flag in requestTextCompletion, or the streaming
    // choice and the status texts would not fit the service being called.
    request.url = settings.serverBaseUrl.isNotEmpty() ? settings.serverBaseUrl + kProxyPath : openRouterBaseUrl() + kOpenRouterPath;
    request.body = juce::JSON::toString (body, true).toStdString();
    request.headers = { "Content-Type: application/json", "Authorization: Bearer " + apiToken };
    request.connectTimeoutMs = settings.transportLimits.httpConnectTimeoutMs;
    request.idleTimeoutMs = settings.transportLimits.httpIdleTimeoutMs;
    request.shouldCancel = callbacks.shouldCancel;
    request.onConnected = std::move (onConnected);
    return StreamingHttpClient::post (request, onData);
}

juce::String AISuggestionEngine::transferFailureText (const StreamingHttpClient::Result& transfer) const
{
    switch (transfer.outcome)
    {
        case StreamingHttpClient::Outcome::cancelled:
            return TransportTexts::cancelled();
        case StreamingHttpClient::Outcome::timedOut:
            // Rounded up to whole seconds: 1500 ms gives 2499 / 1000 = 2 and 45000 ms gives 45, so
            // a positive limit under a second is not shown as 0.
            return TransportTexts::stoppedResponding ((settings.transportLimits.httpIdleTimeoutMs + 999) / 1000);
        case StreamingHttpClient::Outcome::interrupted:
            TransportTexts::logDetail ("Transfer interrupted, HTTP " + juce::String (transfer.status), transfer.errorText);
            return TransportTexts::replyCutShort();
        // Both yield the empty text that means no failure; requestTextCompletion words
        // noConnection itself, since it knows whether the proxy was used.
        case StreamingHttpClient::Outcome::complete:
        case StreamingHttpClient::Outcome::noConnection:
            break;
    }
    return {};
}
