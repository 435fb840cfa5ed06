/*
 * Checks chats that offer the model tools, through the engine's public calls: over HTTP with a
 * direct key, over HTTP through the proxy path, and with local command line agents replaced by
 * shell scripts. Each route has to end in the same result, made up of text, a list of tool calls,
 * an error and the raw reply, while the callbacks log the status lines shown on the way. Engine
 * settings have to point at the local server before the chat starts, and the request the server
 * recorded shows what was sent.
 */
#include "ai/FakeAgents.h"
#include "ai/EngineSettings.h"
#include "ai/TransportTestSupport.h"
#include "support/ScopedLanguage.h"

#include <gtest/gtest.h>

using namespace TransportTestSupport;
using TestSupport::LocalHttpServer;

namespace
{
    // Serves both as the tools offered and as the expected value of the request's "tools" field,
    // so it has to be the complete array as sent.
    juce::var tempoTool()
    {
        return juce::JSON::parse (R"([{"type":"function","function":{"name":"set_tempo","parameters":{"type":"object"}}}])");
    }

    // Puts the calls into one comparable string in their order, such as set_tempo:{"bpm": 90}; for
    // a single call. Arguments that stayed plain text appear in quotes, which tells them apart
    // from a parsed object.
    juce::String describeCalls (const std::vector<ToolCall>& calls)
    {
        juce::String text;
        for (const auto& call : calls)
            text << call.name << ":" << juce::JSON::toString (call.arguments, true) << ";";
        return text;
    }
}

TEST (ToolCallingChat, HttpReplyGivesTextAndCallsInOrder)
{
    LocalHttpServer server;
    // Of the four entries only two may come back. "a" has arguments that parse to an object, and
    // "b" has text that is not JSON and is kept as a string. "c" has an empty name and "d" has no
    // function, so both are dropped without making the reply an error.
    server.setResponse (kOpenRouterPath, LocalHttpServer::Response::json (
        R"({"choices":[{"message":{"content":"Setting it up.","tool_calls":[)"
        R"({"id":"a","type":"function","function":{"name":"set_tempo","arguments":"{\"bpm\":90}"}},)"
        R"({"id":"b","type":"function","function":{"name":"set_volume","arguments":"louder please"}},)"
        R"({"id":"c","type":"function","function":{"name":"","arguments":"{}"}},)"
        R"({"id":"d","type":"other"}]}}],"usage":{"prompt_tokens":50,"completion_tokens":9,"total_tokens":59}})"));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    const auto result = openRouter.engine.chatWithTools ("sk", "vendor/model", "SYS", "set tempo 90", tempoTool(), 500, log.callbacks());

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.content, "Setting it up.");
    EXPECT_EQ (describeCalls (result.toolCalls), R"(set_tempo:{"bpm": 90};set_volume:"louder please";)");
    EXPECT_TRUE (result.toolCalls[1].arguments.isString());
    EXPECT_EQ (result.totalTokens, 59);
    // One entry holding the whole text: as the reply is not streamed, the content callback runs
    // once.
    EXPECT_EQ (log.content, juce::StringArray ({ "Setting it up." }));
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to model (tools)...", "Waiting for the AI service to answer..." }));

    // Tool chats are never streamed, even to OpenRouter.
    const auto body = requestBody (server);
    EXPECT_EQ (body.getProperty ("stream", {}), juce::var (false));
    EXPECT_EQ (juce::JSON::toString (body.getProperty ("tools", {}), true), juce::JSON::toString (tempoTool(), true));
    EXPECT_EQ (body.getProperty ("max_tokens", {}), juce::var (500));
}

TEST (ToolCallingChat, EmptyToolListSendsNoToolsField)
{
    LocalHttpServer server;
    server.setResponse (kProxyPath, LocalHttpServer::Response::json (wholeReply ("Plain answer.")));
    AISuggestionEngine engine;
    engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = server.baseUrl(); });
    CallbackLog log;
    // An empty list must leave the field out altogether, not send an empty array. The status line
    // below also differs from the direct route, naming the server and not the model.
    const auto result = engine.chatWithTools ("jwt", "vendor/model", "SYS", "hi", juce::Array<juce::var>(), 0, log.callbacks());

    EXPECT_EQ (result.content, "Plain answer.");
    EXPECT_TRUE (result.toolCalls.empty());
    EXPECT_FALSE (requestBody (server).getDynamicObject()->hasProperty ("tools"));
    EXPECT_EQ (log.status, juce::StringArray ({ "Connecting to server (tools)...", "Waiting for the AI service to answer..." }));
}

TEST (ToolCallingChat, MalformedRepliesAreRefusedInTheUsersWordsAndNamedInTheLog)
{
    // The expected errors are the English texts, so the language is fixed for the length of the
    // test.
    const ScopedLanguage english (false);
    const juce::String unreadable ("The AI service sent a reply that could not be read. Try again.");
    // `error` is the sentence the user gets, and `logged` the technical cause, which goes only to
    // the log.
    struct Case { const char* body; int status; juce::String error; const char* logged; };
    // With status 200 each malformed shape gives the same sentence, and only the log tells them
    // apart. With an error status the sentence names the status instead, even if the body cannot
    // be parsed. The 401 body holds a usable choice as well, and is still refused. The last case
    // shows that a message without content or calls is not an error.
    const Case cases[] = {
        { "not json", 200, unreadable, "Failed to parse API response" },
        { "[1,2]", 200, unreadable, "API response is not a JSON object" },
        { R"({"choices":[]})", 200, unreadable, "No choices in API response" },
        { R"({"choices":["text"]})", 200, unreadable, "Invalid choice object in API response" },
        { R"({"choices":[{"text":"x"}]})", 200, unreadable, "No message in API response choice" },
        { "<html>Bad gateway</html>", 502, "The AI service answered with an error (HTTP 502). Try again later.", "Failed to parse API response, HTTP 502" },
        { R"({"detail":"no route"})", 404, "The AI service answered with an error (HTTP 404). Try again later.", "No choices in API response, HTTP 404" },
        { R"({"error":{"message":"bad key"},"choices":[{"message":{"content":"x"}}]})", 401,
          "The AI service refused the API key or sign-in (HTTP 401). Check the key in Settings, or sign in again.", "HTTP 401: bad key" },
        { R"({"choices":[{"message":{}}]})", 200, "", "" },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setResponse (kOpenRouterPath, LocalHttpServer::Response::json (c.body, c.status));
        OpenRouterAt openRouter (server);
        CallbackLog log;
        // Opened anew for each case and before the chat, so a line logged by an earlier case
        // cannot satisfy this one.
        TestSupport::ScopedLogCapture logged;
        const auto result = openRouter.engine.chatWithTools ("sk", "m", "S", "U", tempoTool(), 0, log.callbacks());
        EXPECT_EQ (result.error, c.error) << c.body;
        EXPECT_TRUE (logged.contains (c.logged)) << c.body << "\n" << logged.text();
        // The body is kept word for word, also when the reply was refused.
        EXPECT_EQ (result.rawResponse, c.body);
        EXPECT_TRUE (result.toolCalls.empty());
    }
}

TEST (ToolCallingChat, OfflineToolResultOnlyWhenNothingReachedAModel)
{
    // Outlives the server it came from, so chats sent to this address find nobody there.
    juce::String closed;
    {
        LocalHttpServer server;
        closed = server.baseUrl();
    }

    struct Case { const char* token; bool offline; const char* error; const char* status; };
    // A null status means the offline notice must not appear. The two offline cases both end in
    // the fallback, but only the one without a token announces it; with a token the connection is
    // tried first and fails.
    const Case cases[] = {
        { "", false, "No login session or API key is configured.", nullptr },
        { "", true, "", "Using offline generation..." },
        { "jwt", false, "Failed to connect to server.", nullptr },
        { "jwt", true, "", nullptr },
    };

    for (const auto& c : cases)
    {
        AISuggestionEngine engine;
        engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = closed; });
        engine = reconfigured (engine, [&] (auto& s) { s.offlineFallbackEnabled = c.offline; });
        CallbackLog log;
        const auto result = engine.chatWithTools (c.token, "m", "S", "make a happy song", tempoTool(), 0, log.callbacks());

        if (c.offline)
            EXPECT_EQ (result.rawResponse, "offline_fallback");
        else
            EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (log.status.contains ("Using offline generation..."), c.status != nullptr);
    }
}

TEST (ToolCallingChat, LocalAgentsAnswerWithToolCallJson)
{
    FakeAgents::ScopedBin bin;
    // The scripts read the prompt from standard input and exit with an error if the tool
    // instructions are not in it, so a missing instruction shows up as a failed chat. This one
    // answers inside a Markdown code fence, which has to be stripped.
    bin.add ("claude", "grep -q 'LOCAL CODEX APP TOOL CALL MODE' || { echo 'no tool mode' >&2; exit 5; }\n"
                       "printf '```json\\n{\"tool\":\"set_tempo\",\"args\":{\"bpm\":100}}\\n```\\n'");
    // Answers with a bare array whose two calls use different keys, tool/args and name/arguments;
    // both forms must be understood.
    bin.add ("cursor-agent", "cat > /dev/null\necho '[{\"tool\":\"set_tempo\",\"args\":{\"bpm\":80}},{\"name\":\"delete_track\",\"arguments\":{\"track\":2}}]'");
    // This script writes its answer to the file named after --output-last-message, not to standard
    // output. The call follows ordinary text there and has to be found within it.
    bin.add ("codex", "grep -q 'This is a DAW tool selection request.' || exit 7\n"
                      "while [ $# -gt 0 ]; do [ \"$1\" = --output-last-message ] && last=\"$2\"; shift; done\n"
                      "printf 'Setting tempo. {\"tool\":\"set_tempo\",\"args\":{\"bpm\":72}}' > \"$last\"");

    struct Case { const char* modelId; const char* calls; };
    const Case cases[] = {
        { "local/claude-cli", R"(set_tempo:{"bpm": 100};)" },
        { "local/cursor-cli", R"(set_tempo:{"bpm": 80};delete_track:{"track": 2};)" },
        { "local/codex-app-server", R"(set_tempo:{"bpm": 72};)" },
    };

    AISuggestionEngine engine;
    for (const auto& c : cases)
    {
        CallbackLog log;
        const auto result = engine.chatWithTools ("", c.modelId, "SYS", "tempo please", tempoTool(), 0, log.callbacks());
        EXPECT_EQ (result.error, "") << c.modelId;
        EXPECT_EQ (describeCalls (result.toolCalls), c.calls) << c.modelId;
    }

    // A failed agent gives its error and no calls, even when its output held a call.
    bin.add ("claude", "echo '{\"tool\":\"set_tempo\",\"args\":{\"bpm\":1}}'\nexit 9");
    CallbackLog log;
    // The script under this name has just been replaced, so the same engine now meets exit code 9.
    // The exit code decides before the output is looked at for calls.
    const auto failed = engine.chatWithTools ("", "local/claude-cli", "SYS", "x", tempoTool(), 0, log.callbacks());
    EXPECT_TRUE (failed.error.startsWith ("Claude Code CLI failed (exit code 9)"));
    EXPECT_TRUE (failed.toolCalls.empty());
}

TEST (ToolCallingChat, PlainChatIsTheTextCompletion)
{
    LocalHttpServer server;
    // Two events that must be joined into "Hi!". Unlike a chat with tools, the same route streams
    // here, as the request's "stream" field shows.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent ("Hi"), contentEvent ("!") }));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    const auto result = openRouter.engine.chat ("sk", "m", "S", "hello", 0, log.callbacks());

    EXPECT_EQ (result.content, "Hi!");
    EXPECT_EQ (requestBody (server).getProperty ("stream", {}), juce::var (true));
}
