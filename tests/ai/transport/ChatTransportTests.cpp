/*
 * Sends chat requests through AISuggestionEngine over real HTTP to a LocalHttpServer and checks
 * what comes back. A test first stores a canned reply for a path, then points the engine at the
 * server, through OpenRouterAt for the streaming route or serverBaseUrl for the proxy, and calls
 * complete(). The outcome is read from three places: the returned AITextResult, the CallbackLog
 * that gathers status, content and reasoning as they are reported, and the requests the server
 * recorded. Error and status texts are compared word for word, so several tests choose the
 * interface language before they send.
 */
#include "ai/TransportTestSupport.h"
#include "ai/EngineSettings.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

using namespace TransportTestSupport;
using TestSupport::LocalHttpServer;

namespace
{
    // Fixes the model and both prompts, so that expected request bodies can be written out in
    // full. With the default maxTokens of 0 the request carries no max_tokens field, and a blank
    // token is the way to reach the missing-key path.
    AITextResult complete (const AISuggestionEngine& engine, CallbackLog& log, int maxTokens = 0,
                           const juce::String& token = "sk-test")
    {
        return engine.requestTextCompletion (token, "vendor/model-x", "SYSTEM TEXT", "USER TEXT", maxTokens, log.callbacks());
    }
}

TEST (ChatTransport, OpenRouterRequestStreamsContentAsItArrives)
{
    LocalHttpServer server;
    // Starts with a line that opens with a colon, which event streams treat as a comment: it must
    // add no content. The usage event has an empty choices array, so it has token counts to give
    // but no text.
    server.setResponse (kOpenRouterPath, streamOf ({ ": OPENROUTER PROCESSING\n\n",
                                                     contentEvent ("Hello"),
                                                     contentEvent (", world"),
                                                     event (R"({"choices":[],"usage":{"prompt_tokens":11,"completion_tokens":4,"total_tokens":15}})"),
                                                     "data: [DONE]\n\n" }, 20));
    OpenRouterAt openRouter (server);
    openRouter.engine = reconfigured (openRouter.engine, [&] (auto& s) { s.reasoningEffort = "high"; });
    CallbackLog log;
    const auto result = complete (openRouter.engine, log, 1200);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.content, "Hello, world");
    // The pieces are reported one by one in arrival order, while result.content above holds them
    // joined. A client that gathered the whole reply before reporting would pass the check on
    // content and fail here.
    EXPECT_EQ (log.content, juce::StringArray ({ "Hello", ", world" }));
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to model...", "Waiting for the AI service to answer...", "Streaming response..." }));
    EXPECT_EQ (result.promptTokens, 11);
    EXPECT_EQ (result.completionTokens, 4);
    EXPECT_EQ (result.totalTokens, 15);
    // The raw response keeps the body as it was received, including the comment line that the
    // parser passes over.
    EXPECT_TRUE (result.rawResponse.startsWith (": OPENROUTER PROCESSING\n\ndata: {"));

    const auto requests = server.requests();
    // Stops the test here if the count is wrong, because the lines below index requests[0].
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].header ("authorization"), "Bearer sk-test");
    EXPECT_EQ (requests[0].header ("content-type"), "application/json");
    // Compared as text, not as parsed JSON, so the order of the fields and the spacing count too.
    // The budget of 1200 lies between the limits of 256 and 32768 and therefore goes out
    // unchanged.
    EXPECT_EQ (juce::String (requests[0].body),
               R"({"model": "vendor/model-x", "messages": [{"role": "system", "content": "SYSTEM TEXT"}, )"
               R"({"role": "user", "content": "USER TEXT"}], "temperature": 0.7, "stream": true, )"
               R"("reasoning_effort": "high", "max_tokens": 1200})");
}

TEST (ChatTransport, ReplyBudgetIsClampedOrLeftOut)
{
    struct Case { int maxTokens; juce::var expected; };
    // A budget of 100 is raised to 256, 50000 is lowered to 32768, and 256 itself stays. Zero and
    // negative budgets leave the field out: the expected void var then equals the default that
    // getProperty returns for a missing name.
    const Case cases[] = { { 100, 256 }, { 50000, 32768 }, { 256, 256 }, { 0, {} }, { -5, {} } };

    LocalHttpServer server;
    // This stream has neither [DONE] nor a finish reason, so the reply counts as cut off. That
    // does not matter here, as the test looks at the request and ignores the result.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent ("ok") }));
    OpenRouterAt openRouter (server);
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        CallbackLog log;
        complete (openRouter.engine, log, cases[i].maxTokens);
        // One server serves all the cases, so request i belongs to case i only while each call
        // sends exactly one request. A second attempt within a call would shift every later index.
        const auto body = requestBody (server, i);
        EXPECT_EQ (body.getProperty ("max_tokens", {}), cases[i].expected) << cases[i].maxTokens;
        EXPECT_EQ (body.getDynamicObject()->hasProperty ("reasoning_effort"), false);
    }
}

TEST (ChatTransport, ProxyReadsAWholeJsonReplyWithUsage)
{
    LocalHttpServer server;
    // The reply carries two separate usage blocks: "usage" fills the token counts, while "_usage"
    // fills the cost and the window figures. The window is found by its label, so the remaining 3
    // of "fiveHours" ends up in fiveHoursRemaining.
    server.setResponse (kProxyPath, LocalHttpServer::Response::json (wholeReply ("Composed.",
        R"("usage":{"prompt_tokens":7,"completion_tokens":2,"total_tokens":9},)"
        R"("_usage":{"costUnits":0.25,"windows":[{"label":"fiveHours","remaining":3,"limit":10}]})")));

    AISuggestionEngine engine;
    // The extra slashes must be dropped before the path is appended. The request count for
    // kProxyPath further down shows that the request still arrived at the exact path.
    engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = server.baseUrl() + "//"; });
    CallbackLog log;
    const auto result = complete (engine, log);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.content, "Composed.");
    EXPECT_EQ (result.totalTokens, 9);
    EXPECT_DOUBLE_EQ (result.usage.costUnits, 0.25);
    EXPECT_EQ (result.usage.fiveHoursRemaining, 3);
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to server...", "Waiting for the AI service to answer...", "Streaming response..." }));
    EXPECT_EQ (server.requestCount (kProxyPath), 1);
    // The proxy is asked for a whole reply, whereas the OpenRouter body sets "stream" to true. The
    // status texts still end with "Streaming response..." on this route.
    EXPECT_EQ (requestBody (server).getProperty ("stream", {}), juce::var (false));
}

TEST (ChatTransport, EventsAreReadLineByLineWhereverTheChunksBreak)
{
    // "あ" and "🎵" are cut between chunks; the last event, which ends the reply, has no newline at all.
    const std::string first = contentEvent (juce::String::fromUTF8 ("\xe3\x81\x82\xf0\x9f\x8e\xb5"));
    // The find gives the offset of a character's first byte. Adding 1 leaves one byte of the
    // three-byte character in the first chunk, and adding 2 leaves two bytes of the four-byte
    // emoji in the second. This needs contentEvent to write raw UTF-8: with escaped characters
    // find would return npos, the sums would wrap round to 0 and 1, and no character would be cut.
    const auto cutInChar = first.find ("\xe3") + 1;
    const auto cutInEmoji = first.find ("\xf0") + 2;
    // The finish reason makes the stream complete without [DONE]. As no newline follows, the
    // reader has to handle what is left in its buffer when the connection ends, or the "!" would
    // be lost.
    const std::string last = R"(data: {"choices":[{"delta":{"content":"!"},"finish_reason":"stop"}]})";

    LocalHttpServer server;
    // Besides the two cuts inside characters, one falls inside the key "content", after "con", and
    // that event ends its lines with CRLF. Turning chunks into text one at a time would damage the
    // characters, so bytes have to be gathered up to a line end first.
    server.setResponse (kOpenRouterPath, streamOf ({ first.substr (0, cutInChar), first.substr (cutInChar, cutInEmoji - cutInChar),
                                                     first.substr (cutInEmoji), "data: {\"choices\":[{\"delta\":{\"con",
                                                     "tent\":\"-\"}}]}\r\n\r\n", last }, 10));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    const auto result = complete (openRouter.engine, log);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.content, juce::String::fromUTF8 ("\xe3\x81\x82\xf0\x9f\x8e\xb5-!"));
}

TEST (ChatTransport, EventContentsAndTheirFailures)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> events;
        const char* content;
        const char* error;
        // The reasoning callbacks joined with "|", so the bars show where one callback ended and
        // the next began.
        const char* reasoning;
    };
    // An error event ends the reading but keeps the text that came before it. Its own message is
    // not shown to the user; a numeric code, if there is one, goes into the text as the HTTP
    // status. An event with "_usage" gives no content even when it also has choices. For
    // reasoning, the two texts within one reasoning_details array make a single callback, "ab",
    // and the entry without text adds nothing, which gives "ab|c|d".
    const Case cases[] = {
        { "only [DONE]", { "data: [DONE]\n\n" }, "",
          "Model returned an empty response. Try again or rephrase your prompt.", "" },
        { "error event stops later content",
          { contentEvent ("kept"), event (R"({"error":{"message":"upstream overloaded"}})"), contentEvent ("dropped") },
          "kept", "The AI service failed while answering. Try again later.", "" },
        { "an error event's own code is its status",
          { contentEvent ("kept"), event (R"({"error":{"message":"upstream overloaded","code":503}})") },
          "kept", "The AI service answered with an error (HTTP 503). Try again later.", "" },
        { "usage event contributes no content",
          { event (R"({"_usage":{"costUnits":1},"choices":[{"delta":{"content":"ignored"}}]})"), contentEvent ("real") },
          "real", "", "" },
        { "reasoning from details, then the other fields",
          { event (R"({"choices":[{"delta":{"reasoning_details":[{"text":"a"},{"type":"x"},{"text":"b"}]}}]})"),
            event (R"({"choices":[{"delta":{"reasoning":"c"}}]})"),
            event (R"({"choices":[{"delta":{"reasoning_content":"d","content":"text"}}]})") },
          "text", "", "ab|c|d" },
        { "message and text forms", { event (R"({"choices":[{"message":{"content":"m"}}]})"),
                                      event (R"({"choices":[{"text":"t"}]})") }, "mt", "", "" },
        { "unparsable events are skipped", { "data: {oops\n\n", "event: ping\n", "data:\n\n", contentEvent ("x") }, "x", "", "" },
    };

    for (const auto& c : cases)
    {
        // Each stream ends as a service ends it.
        auto events = c.events;
        // Without this ending, the cases that expect no error would report a closed connection
        // instead. The first case thereby gets [DONE] twice, and the second one changes nothing.
        events.push_back ("data: [DONE]\n\n");
        LocalHttpServer server;
        server.setResponse (kOpenRouterPath, streamOf (events));
        OpenRouterAt openRouter (server);
        CallbackLog log;
        const auto result = complete (openRouter.engine, log);
        EXPECT_EQ (result.content, c.content) << c.name;
        EXPECT_EQ (result.error, c.error) << c.name;
        EXPECT_EQ (log.reasoning.joinIntoString ("|"), c.reasoning) << c.name;
    }
}

TEST (ChatTransport, WholeBodyRepliesAndTheirFailures)
{
    {
        // The settings object lives in its own block, so it is written and destroyed before the
        // language cache is refreshed. The English texts expected below depend on that order.
        SettingsFile settings (0);
        settings.setValue ("ui.language", "English");
    }
    L10n::refreshLanguageCache();

    struct Case { LocalHttpServer::Response response; const char* content; const char* error; };
    // The wait of 90 seconds, one and a half minutes, is told as "2min". A body that is not JSON
    // is reported by its status when that is an error, as with 502, and as an unreadable reply
    // when the status is 200. Content of three spaces counts as empty for the error, yet is handed
    // back untrimmed.
    const Case cases[] = {
        { LocalHttpServer::Response::json (R"({"error":"ERROR_RATE_LIMITED","retryAfterSeconds":90})", 429), "",
          "Usage limit reached. Try again in about 2min." },
        { LocalHttpServer::Response::json (R"({"error":{"message":"Invalid API key"}})", 401), "",
          "The AI service refused the API key or sign-in (HTTP 401). Check the key in Settings, or sign in again." },
        { LocalHttpServer::Response::json ("<html>Bad gateway</html>", 502), "", "The AI service answered with an error (HTTP 502). Try again later." },
        { LocalHttpServer::Response::json ("<html>Maintenance</html>", 200), "", "The AI service sent a reply that could not be read. Try again." },
        { LocalHttpServer::Response::json (R"({"detail":"upstream"})", 500), "", "The AI service answered with an error (HTTP 500). Try again later." },
        { LocalHttpServer::Response::json (wholeReply ("   "), 200), "   ",
          "Model returned an empty response. Try again or rephrase your prompt." },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setResponse (kProxyPath, c.response);
        AISuggestionEngine engine;
        engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = server.baseUrl(); });
        CallbackLog log;
        const auto result = complete (engine, log);
        EXPECT_EQ (result.content, c.content) << c.error;
        EXPECT_EQ (result.error, c.error);
        // The body is kept on each of these failures, even when it could not be parsed, so the
        // caller can still get at what the service sent.
        EXPECT_EQ (result.rawResponse, juce::String (c.response.body));
    }
}

TEST (ChatTransport, RequestsThatNeverFinishAreEnded)
{
    struct Case { const char* name; LocalHttpServer::Response response; bool cancel; const char* error; };
    LocalHttpServer::Response silent;
    // Here the headers arrive and then nothing more does, while the "server never answers" case
    // uses a reply that stalls from the start. Both have to run into the same idle limit.
    silent.stream = LocalHttpServer::stallAfterHeaders();
    LocalHttpServer::Response cutOff;
    cutOff.stream = [] (LocalHttpServer::Stream& stream) { stream.write (contentEvent ("par")); stream.hangUp(); };

    const Case cases[] = {
        { "stalled and cancelled", silent, true, "Request was cancelled." },
        { "stalled past the idle limit", silent, false, "The model service stopped responding (no data for 1 s)." },
        { "server never answers", LocalHttpServer::Response::stalled(), false,
          "The model service stopped responding (no data for 1 s)." },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setResponse (kOpenRouterPath, c.response);
        OpenRouterAt openRouter (server);
        // The limit of 400 ms appears in the message as "1 s", so a limit below one second is not
        // told as 0. The cancelled case runs under the same limit, and its cancel has to be
        // noticed before the limit expires.
        openRouter.engine = reconfigured (openRouter.engine, [&] (auto& s) { s.transportLimits.httpIdleTimeoutMs = 400; });
        CallbackLog log;
        // Cancelling waits until the server has counted the request, so it hits a transfer under
        // way and not one that has yet to start.
        if (c.cancel)
            log.cancelWhen = [&server] { return server.requestCount (kOpenRouterPath) > 0; };
        const auto result = complete (openRouter.engine, log);
        EXPECT_EQ (result.error, c.error) << c.name;
    }

    LocalHttpServer server;
    server.setResponse (kOpenRouterPath, cutOff);
    OpenRouterAt openRouter (server);
    CallbackLog log;
    // Has to exist before the request is made, since it is the request that writes the log line
    // checked below.
    TestSupport::ScopedLogCapture logged;
    const auto result = complete (openRouter.engine, log);
    EXPECT_EQ (result.error, "The connection closed before the reply ended. Try again.");
    EXPECT_TRUE (logged.contains ("[AI] Transfer interrupted")) << "the transport's own words go to the log";
    // A cut connection gives an error and the text received so far, so callers must look at the
    // error before they treat the content as complete.
    EXPECT_EQ (result.content, "par");
}

TEST (ChatTransport, AStreamIsWholeOnlyWhenItSaysSo)
{
    const ScopedLanguage english (false);
    // Carries content and the finish reason in one event. The "c" must still be added before the
    // stream is taken as finished, hence "abc" below.
    const auto finished = event (R"({"choices":[{"delta":{"content":"c"},"finish_reason":"stop"}]})");
    struct Case { const char* name; std::vector<std::string> events; const char* content; bool whole; };
    // A closed connection alone does not prove that the reply was whole, however cleanly it
    // closed. Either [DONE] or a finish reason that is not null has to have come; otherwise the
    // pieces are kept and the error is set.
    const Case cases[] = {
        { "[DONE] after the pieces", { contentEvent ("a"), contentEvent ("b"), "data: [DONE]\n\n" }, "ab", true },
        { "a finish reason, no [DONE]", { contentEvent ("a"), contentEvent ("b"), finished }, "abc", true },
        { "closed cleanly after two of five pieces", { contentEvent ("a"), contentEvent ("b") }, "ab", false },
        { "a null finish reason ends nothing",
          { contentEvent ("a"), event (R"({"choices":[{"delta":{"content":"b"},"finish_reason":null}]})") }, "ab", false },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setResponse (kOpenRouterPath, streamOf (c.events));
        OpenRouterAt openRouter (server);
        CallbackLog log;
        const auto result = complete (openRouter.engine, log);
        EXPECT_EQ (result.content, c.content) << c.name;
        EXPECT_EQ (result.error, c.whole ? "" : "The connection closed before the reply ended. Try again.") << c.name;
    }

    // A composition from such a stream is no composition: the request fails instead of giving the
    // pieces that came as a whole result.
    LocalHttpServer server;
    // The text breaks off after a complete suggestion, with the array and the outer object still
    // open. A forgiving parser could still take SET_TEMPO out of it, so the empty list below shows
    // that the cut was noticed first.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent (R"({"suggestions":[{"action":"SET_TEMPO","details":{"bpm":96}})") }));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    const auto result = openRouter.engine.suggest ("sk-test", "vendor/model-x", "a bass line", MusicProject(), 0, SuggestionFormat::json,
                                                   log.callbacks());
    EXPECT_TRUE (result.suggestions.empty());
    EXPECT_EQ (result.error, "The connection closed before the reply ended. Try again.");
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 1) << "a cut reply is a failure, not an empty parse to ask again for";
}

TEST (ChatTransport, FailuresAreToldInTheInterfaceLanguage)
{
    const ScopedLanguage japanese (true);
    LocalHttpServer server;
    server.setResponse (kOpenRouterPath, LocalHttpServer::Response::json ("<html>Internal Server Error</html>", 500));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    TestSupport::ScopedLogCapture logged;
    EXPECT_EQ (complete (openRouter.engine, log).error, juce::String::fromUTF8 ("AIサービスがエラーを返しました (HTTP 500)。しばらくしてからもう一度お試しください。"));
    EXPECT_TRUE (logged.contains ("<html>Internal Server Error</html>")) << "the page itself goes to the log";
    EXPECT_TRUE (log.status.contains (juce::String::fromUTF8 ("AIサービスの応答を待っています..."))) << log.status.joinIntoString ("|");

    // Replaces the reply for the same path, so the next call meets a different failure: one piece
    // of content and then a stream that ends without saying so.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent ("a") }));
    EXPECT_EQ (complete (openRouter.engine, log).error, juce::String::fromUTF8 ("応答の途中で接続が切れました。もう一度お試しください。"));

    juce::String closed;
    {
        // Starting a server and letting it go out of scope leaves an address on which nothing
        // listens any more, so connecting to it fails.
        LocalHttpServer gone;
        closed = gone.baseUrl();
    }
    TestSupport::ScopedEnvironmentVariable openRouterUrl ("BRINDLESTAVE_OPENROUTER_URL", closed);
    AISuggestionEngine engine;
    EXPECT_EQ (complete (engine, log).error, juce::String::fromUTF8 ("AIサービスに接続できませんでした。"));
    // The address is still the closed one, yet the message is about the key. The token is
    // therefore checked before a connection is tried.
    EXPECT_EQ (complete (engine, log, 0, "").error, juce::String::fromUTF8 ("APIキーが設定されていません。ログインするか、設定でAPIキーを追加してください。"));
}

TEST (ChatTransport, AServiceThatAcceptsButSendsNothingIsWaitedFor)
{
    const ScopedLanguage english (false);
    LocalHttpServer server;
    LocalHttpServer::Response silent;
    silent.stream = LocalHttpServer::stallAfterHeaders();
    server.setResponse (kOpenRouterPath, silent);
    OpenRouterAt openRouter (server);
    CallbackLog log;
    // Cancels once the second status is in, which ties the cancel to the waiting message itself.
    // If that message never came, the request would run on to the idle limit and end with another
    // error.
    log.cancelWhen = [&log] { return log.status.size() >= 2; };
    const auto result = complete (openRouter.engine, log);
    EXPECT_EQ (result.error, "Request was cancelled.");
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to model...", "Waiting for the AI service to answer..." }))
        << "nothing is said to stream before a byte of the reply came";
}

TEST (ChatTransport, NoServerMeansNoConnection)
{
    juce::String closed;
    {
        LocalHttpServer server;
        // The address is copied out while the server lives, because it is needed after the server
        // has closed.
        closed = server.baseUrl();
    }

    AISuggestionEngine proxyEngine;
    proxyEngine = reconfigured (proxyEngine, [&] (auto& s) { s.serverBaseUrl = closed; });
    CallbackLog proxyLog;
    EXPECT_EQ (complete (proxyEngine, proxyLog).error, "Failed to connect to server");

    TestSupport::ScopedEnvironmentVariable openRouterUrl ("BRINDLESTAVE_OPENROUTER_URL", closed);
    AISuggestionEngine engine;
    CallbackLog log;
    EXPECT_EQ (complete (engine, log).error, "Failed to connect to API");
    // The waiting status is missing from the list: it is reported only once a connection has been
    // made.
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to model..." }));
}

TEST (ChatTransport, WithoutCredentialsNothingIsSent)
{
    LocalHttpServer server;
    // A reply is ready on purpose. If a request did go out, its text would show up in the result
    // and the request count at the end would not be zero.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent ("never") }));

    for (const bool offline : { false, true })
    {
        OpenRouterAt openRouter (server);
        openRouter.engine = reconfigured (openRouter.engine, [&] (auto& s) { s.offlineFallbackEnabled = offline; });
        CallbackLog log;
        // Two spaces, not an empty string: a token of blanks has to count as no key at all.
        const auto result = complete (openRouter.engine, log, 0, "  ");

        if (offline)
        {
            // With the offline fallback on, the missing key is no error; text made locally takes
            // the place of the reply. With it off, the same call returns an error and no content.
            EXPECT_EQ (result.error, "");
            EXPECT_TRUE (result.content.startsWith ("Offline generation is enabled."));
            EXPECT_EQ (log.status, juce::StringArray ({ "Using offline generation..." }));
        }
        else
        {
            EXPECT_EQ (result.error, "No API key configured. Sign in or add an API key in Settings.");
            EXPECT_EQ (result.content, "");
        }
    }
    EXPECT_EQ (server.requests().size(), 0u);
}

TEST (ChatTransport, OpenRouterAddressComesFromTheEnvironment)
{
    {
        // The last argument asks for the variable to be removed rather than set to an empty value.
        // The inner block ends this state before the next value is set.
        TestSupport::ScopedEnvironmentVariable unset ("BRINDLESTAVE_OPENROUTER_URL", {}, true);
        EXPECT_EQ (AISuggestionEngine::openRouterBaseUrl(), "https://openrouter.ai");
    }
    // Both the blanks and all three closing slashes have to go. The blanks must be removed first,
    // because the last slash is followed by one and would not be at the end otherwise.
    TestSupport::ScopedEnvironmentVariable set ("BRINDLESTAVE_OPENROUTER_URL", " http://127.0.0.1:5000/// ");
    EXPECT_EQ (AISuggestionEngine::openRouterBaseUrl(), "http://127.0.0.1:5000");
}
