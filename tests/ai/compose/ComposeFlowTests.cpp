/*
 * Runs whole compose requests against a local HTTP server and checks what the engine makes of the
 * replies. A test first loads the server with a stream, a list of replies or a stall, then points
 * an engine at its address and calls suggest. The result is checked together with the callbacks
 * and the requests the server recorded, which show whether a second request was sent. The cases
 * follow a request from a good reply through the single retry to the error or the offline
 * composer.
 */
#include "ai/TransportTestSupport.h"
#include "ai/EngineSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace TransportTestSupport;
using TestSupport::LocalHttpServer;
using Format = AISuggestionEngine::SuggestionFormat;

namespace
{
    // Answers the proxy path with the given whole replies in turn (the last one repeats).
    void answerInTurn (LocalHttpServer& server, std::vector<juce::String> replies)
    {
        // The counter is shared because the handler is stored as a copyable function that outlives
        // this call, and atomic because requests may be answered on a server thread.
        auto next = std::make_shared<std::atomic<size_t>> (0);
        server.setHandler (kProxyPath, [replies, next] (const LocalHttpServer::Request&)
        {
            // The list must hold at least one reply, since size() - 1 is unsigned and would wrap.
            // With two replies, the third request draws 2 and is held at index 1, so it gets the
            // last reply again.
            const auto index = juce::jmin ((size_t) next->fetch_add (1), replies.size() - 1);
            return LocalHttpServer::Response::json (replies[index]);
        });
    }

    juce::String userMessageOf (const LocalHttpServer& server, size_t request)
    {
        // The pointer taken next leads into this parsed body, so the body has to stay in a
        // variable until the text has been read.
        const auto body = requestBody (server, request);
        const auto* messages = body.getProperty ("messages", {}).getArray();
        // The user's message is the last in the list. If there is no list or it is empty, the
        // result is an empty string, so a check with contains fails instead of crashing.
        return messages != nullptr && ! messages->isEmpty() ? messages->getLast().getProperty ("content", {}).toString()
                                                            : juce::String();
    }

    struct ProxyEngine
    {
        // The member is already built with its defaults when this body runs, so only the server
        // address differs from a default engine.
        explicit ProxyEngine (const LocalHttpServer& server) { engine = reconfigured (engine, [&] (auto& s) { s.serverBaseUrl = server.baseUrl(); }); }
        AISuggestionEngine engine;
    };

    // Collects what the engine logs while the object lives. JUCE keeps a bare pointer to the
    // current logger, so the destructor must take it back before the lines are gone. It sets no
    // logger instead of restoring an earlier one, so two of these must not overlap.
    class CapturingLogger : public juce::Logger
    {
    public:
        CapturingLogger() { juce::Logger::setCurrentLogger (this); }
        ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        juce::String text() const { const std::lock_guard<std::mutex> g (lock); return lines.joinIntoString ("\n"); }

    private:
        // Messages can come from whichever thread logs them, hence the lock here and in text().
        void logMessage (const juce::String& message) override { const std::lock_guard<std::mutex> g (lock); lines.add (message); }
        mutable std::mutex lock;
        juce::StringArray lines;
    };
}

TEST (ComposeFlow, StreamedReplyBecomesEditActions)
{
    // The reply's JSON arrives in three events, cut in the middle of its words.
    const auto reply = twoActionReply();
    LocalHttpServer server;
    // The usage event has an empty choices list and the last event only ends the stream, so
    // neither may add to the three content callbacks counted below.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent (reply.substring (0, 20)),
                                                     contentEvent (reply.substring (20, 70)),
                                                     contentEvent (reply.substring (70)),
                                                     event (R"({"choices":[],"usage":{"prompt_tokens":900,"completion_tokens":60,"total_tokens":960}})"),
                                                     "data: [DONE]\n\n" }, 10));
    OpenRouterAt openRouter (server);
    CallbackLog log;
    CapturingLogger logger;
    const auto result = openRouter.engine.suggest ("sk-or-key", "vendor/model", "a bass line\nin D", MusicProject(),
                                                   2000, Format::json, log.callbacks());

    EXPECT_EQ (result.error, "");
    ASSERT_EQ (result.suggestions.size(), 2u);
    EXPECT_EQ (result.suggestions[0].action, "SET_TEMPO");
    EXPECT_EQ (result.suggestions[1].action, "ADD_TRACK");
    EXPECT_EQ (result.content, reply);
    EXPECT_EQ (log.content.size(), 3);
    EXPECT_EQ (result.totalTokens, 960);
    EXPECT_FALSE (result.usedOfflineFallback);

    EXPECT_TRUE (userMessageOf (server, 0).contains ("a bass line"));
    EXPECT_TRUE (logger.text().contains ("[AI PROMPT] model=vendor/model format=unknown route=direct systemChars="));
    // The line break in the request is logged as " / ", which keeps the logged request on one
    // line.
    EXPECT_TRUE (logger.text().contains (" maxTokens=2000\n[AI PROMPT] request=a bass line / in D"));
    EXPECT_TRUE (logger.text().contains ("[AI] Parsed 2 suggestions"));
}

TEST (ComposeFlow, AReplyWithoutActionsIsAskedForOnceMore)
{
    LocalHttpServer server;
    // The first reply is a valid answer with text but no actions, which is what sets off the
    // second request.
    answerInTurn (server, { wholeReply ("I'd love to help!", R"("usage":{"prompt_tokens":10,"completion_tokens":5,"total_tokens":15},"_usage":{"costUnits":1})"),
                            wholeReply (twoActionReply(), R"("usage":{"prompt_tokens":12,"completion_tokens":40,"total_tokens":52},"_usage":{"costUnits":3})") });
    ProxyEngine proxy (server);
    CallbackLog log;
    const auto result = proxy.engine.suggest ("jwt", "vendor/model", "compose", MusicProject(), 0, Format::laneScore, log.callbacks());

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.suggestions.size(), 2u);
    // Tokens are added up over both requests: 10 + 12, 5 + 40 and 15 + 52. The cost units are not,
    // since 3 is what the second reply reported.
    EXPECT_EQ (result.promptTokens, 22);
    EXPECT_EQ (result.completionTokens, 45);
    EXPECT_EQ (result.totalTokens, 67);
    EXPECT_DOUBLE_EQ (result.usage.costUnits, 3.0);
    EXPECT_TRUE (log.status.contains ("Response was incomplete, retrying..."));

    // Stops the test if the retry is missing, because the second request is read below.
    ASSERT_EQ (server.requestCount (kProxyPath), 2);
    EXPECT_FALSE (userMessageOf (server, 0).contains ("RETRY:"));
    EXPECT_TRUE (userMessageOf (server, 1).endsWith (
        "\n\nRETRY: your previous reply stopped after 17 characters and contained no usable score lines. Output the complete "
        "score in one reply now, in the required format only " + juce::String::fromUTF8 ("\xe2\x80\x94")
        + " no prose, no explanation, no tool use."));
}

TEST (ComposeFlow, TwoRepliesWithoutActionsGiveUp)
{
    LocalHttpServer server;
    answerInTurn (server, { wholeReply ("First try, no score."), wholeReply ("Still no score.") });
    ProxyEngine proxy (server);
    CallbackLog log;
    const auto result = proxy.engine.suggest ("jwt", "vendor/model", "compose", MusicProject(), 0, Format::compactPitch, log.callbacks());

    // The count belongs to the second reply, "Still no score.", with 15 characters, and the first
    // reply had 20. The content kept in the result is the second one as well.
    EXPECT_EQ (result.error, "The model returned no usable suggestions (reply was 15 characters, retried once). Try again, or switch model.");
    EXPECT_EQ (result.content, "Still no score.");
    EXPECT_TRUE (result.suggestions.empty());
    EXPECT_EQ (server.requestCount (kProxyPath), 2);
}

TEST (ComposeFlow, ATransportErrorIsNotRetried)
{
    LocalHttpServer server;
    answerInTurn (server, { R"({"error":{"message":"model is overloaded"}})" });
    ProxyEngine proxy (server);
    CallbackLog log;
    const auto result = proxy.engine.suggest ("jwt", "vendor/model", "compose", MusicProject(), 0, Format::json, log.callbacks());

    // The service's own wording is replaced by a general message, and one request shows that the
    // retry is kept for replies without actions.
    EXPECT_EQ (result.error, "The AI service failed while answering. Try again later.");
    EXPECT_EQ (server.requestCount (kProxyPath), 1);
}

TEST (ComposeFlow, WithoutCredentialsNothingIsSent)
{
    LocalHttpServer server;
    OpenRouterAt openRouter (server);
    CallbackLog log;
    // A token of nothing but a space counts as missing, and this is found before any connection is
    // made.
    const auto result = openRouter.engine.suggest (" ", "vendor/model", "compose", MusicProject(), 0, Format::json, log.callbacks());

    EXPECT_EQ (result.error, "No API key configured. Sign in or add an API key in Settings.");
    EXPECT_TRUE (result.suggestions.empty());
    EXPECT_EQ (result.totalTokens, 0);
    EXPECT_TRUE (server.requests().empty());
}

TEST (ComposeFlow, OfflineComposerStandsInOnlyWhenTheModelFailed)
{
    struct Case
    {
        const char* name;
        std::vector<juce::String> replies;   // empty: the server stalls until the request is cancelled
        const char* token;
        bool cancel;
        // The text also decides which half of the checks runs, so an empty one stands for a plain
        // cancellation error.
        const char* expectedReason;          // empty: no offline result expected
        // Tells whether the user was shown the switch to offline; after two replies without
        // actions the offline result comes without that line.
        bool statusLine;
    };
    const Case cases[] = {
        { "no credentials", { wholeReply (twoActionReply()) }, "", false,
          "No API key configured. Sign in or add an API key in Settings.", true },
        { "error reply", { R"({"error":"upstream failure"})" }, "jwt", false, "The AI service failed while answering. Try again later.", true },
        { "two empty parses", { wholeReply ("no score") }, "jwt", false,
          "The model returned no usable suggestions (reply was 8 characters, retried once). Try again, or switch model.", false },
        { "cancelled by the user", {}, "jwt", true, "", false },
    };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        if (c.replies.empty())
            server.setResponse (kProxyPath, LocalHttpServer::Response::stalled());
        else
            answerInTurn (server, c.replies);
        ProxyEngine proxy (server);
        // Starts from the engine already set up, so the server address is kept and only the
        // fallback is switched on.
        proxy.engine = reconfigured (proxy.engine, [&] (auto& s) { s.offlineFallbackEnabled = true; });
        CallbackLog log;
        if (c.cancel)
            log.cancelWhen = [&server] { return server.requestCount (kProxyPath) > 0; };

        const auto result = proxy.engine.suggest (c.token, "vendor/model", "happy song", MusicProject(), 0, Format::json, log.callbacks());

        const bool offline = juce::String (c.expectedReason).isNotEmpty();
        EXPECT_EQ (result.usedOfflineFallback, offline) << c.name;
        EXPECT_EQ (log.status.contains ("Model unavailable, using offline generation..."), c.statusLine) << c.name;
        if (offline)
        {
            EXPECT_EQ (result.fallbackReason, c.expectedReason) << c.name;
            EXPECT_EQ (result.rawResponse, "offline_fallback") << c.name;
            EXPECT_FALSE (result.suggestions.empty()) << c.name;
            // Token counts stay at zero even after two answered requests, since the result is the
            // offline one.
            EXPECT_EQ (result.totalTokens, 0) << c.name;
        }
        else
        {
            EXPECT_EQ (result.error, "Request was cancelled.") << c.name;
            EXPECT_EQ (server.requestCount (kProxyPath), 1) << c.name;
        }
    }
}
