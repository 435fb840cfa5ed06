#include "AssistantPanelFixture.h"
#include "ai/TransportTestSupport.h"
#include "assistant/ConversationJob.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

using namespace TransportTestSupport;

namespace
{
    const juce::String kNoNotes = "No track received any notes. Every generated track must contain playable events.";

    /** A compose reply with a new track and no notes: judged incomplete. */
    juce::String incompleteReply() { return wholeReply (twoActionReply(), R"("usage":{"prompt_tokens":10,"completion_tokens":5,"total_tokens":15})"); }

    /** A compose reply whose new track has notes: complete for a song without any. */
    juce::String completeReply()
    {
        return wholeReply (R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}},)"
                           R"({"action":"ADD_NOTES","details":{"notes":[{"pitch":40,"startTick":0,"lengthTick":480,"velocity":90}]}}]})",
                           R"("usage":{"prompt_tokens":20,"completion_tokens":7,"total_tokens":27})");
    }

    juce::String warningLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9a\xa0 ") + text; }
    juce::String errorLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9c\x95 ") + text; }

    /** The user message of the last request sent to OpenRouter. */
    juce::String lastUserMessage (const TestSupport::LocalHttpServer& server)
    {
        const auto requests = server.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        {
            if (it->path != kOpenRouterPath)
                continue;
            const auto messages = juce::JSON::parse (juce::String (it->body)).getProperty ("messages", {});
            return messages.isArray() && messages.size() > 0 ? messages[messages.size() - 1].getProperty ("content", {}).toString() : juce::String();
        }
        return {};
    }
}

// Requests that run on real worker threads against OpenRouter on 127.0.0.1, with a personal key.
class ConversationJobTest : public AssistantPanelTest
{
protected:
    AIPanelComponent& startComposing (juce::StringPairArray settings = {})
    {
        auto& panel = start (settings);
        UiTestSupport::openSong (main(), SongBuilders::emptySong());
        storeApiKey ("sk-personal");
        setSetting ("ai.composeFormat", "json");
        panel.setSelectedModel ("vendor/open");
        panel.setComposeMode();
        AIPanelTestAccess::runJobs (panel);
        return panel;
    }

    /** Answers OpenRouter's requests with `responses` in turn (the last one again after the end). */
    void answerInTurn (std::vector<TestSupport::LocalHttpServer::Response> responses)
    {
        auto next = std::make_shared<std::atomic<size_t>> (0);
        server.setHandler (kOpenRouterPath, [responses, next] (const TestSupport::LocalHttpServer::Request&)
        {
            return responses[juce::jmin ((size_t) next->fetch_add (1), responses.size() - 1)];
        });
    }

    bool finishes (AIPanelComponent& panel, int timeoutMs = 15000)
    {
        return TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy(); }, timeoutMs);
    }

    TestSupport::ScopedEnvironmentVariable openRouterUrl { "BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/" };
};

TEST_F (ConversationJobTest, AnIncompleteCompositionIsAskedForAgainWithFeedback)
{
    ScopedLanguage english (false);
    auto& panel = startComposing();
    auto secondReply = TestSupport::LocalHttpServer::Response::json (completeReply());
    secondReply.delayMs = 400;   // time to see the retry's status line
    answerInTurn ({ TestSupport::LocalHttpServer::Response::json (incompleteReply()), secondReply });

    panel.sendPromptText ("a bass line", false);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return AIPanelTestAccess::streamStatus (panel).contains ("retrying (2/3)"); }, 10000))
        << AIPanelTestAccess::streamStatus (panel);
    EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), "Result incomplete - retrying (2/3): " + kNoNotes);
    ASSERT_TRUE (finishes (panel));

    ASSERT_EQ (server.requestCount (kOpenRouterPath), 2);
    const auto retry = lastUserMessage (server);
    EXPECT_TRUE (retry.contains ("a bass line"));
    EXPECT_TRUE (retry.contains ("\n\nAGENT FEEDBACK (attempt 2): your previous output was INCOMPLETE.\nProblem: " + kNoNotes + "\n"));
    EXPECT_TRUE (retry.contains ("ADD_TRACK")) << "the first output is quoted back";
    EXPECT_FALSE (panel.getTranscriptText().contains ("may still be incomplete"));
    EXPECT_FALSE (panel.isStreamingReply());
}

TEST_F (ConversationJobTest, TheLoopStopsAfterThreeRequestsOrAFailedRetry)
{
    ScopedLanguage english (false);
    struct Case { const char* label; std::vector<TestSupport::LocalHttpServer::Response> responses; int requests; };
    const Case cases[] = {
        { "three incomplete", { TestSupport::LocalHttpServer::Response::json (incompleteReply()) }, 3 },
        { "failed retry", { TestSupport::LocalHttpServer::Response::json (incompleteReply()),
                            TestSupport::LocalHttpServer::Response::json (R"({"error":{"message":"boom"}})", 500) }, 2 },
    };

    auto& panel = startComposing();
    int runs = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        ++runs;
        const auto before = server.requestCount (kOpenRouterPath);
        answerInTurn (c.responses);
        panel.sendPromptText ("a bass line", false);
        ASSERT_TRUE (finishes (panel));
        EXPECT_EQ (server.requestCount (kOpenRouterPath) - before, c.requests);
        EXPECT_EQ (TestSupport::countOf (panel.getTranscriptText(), warningLine ("The result may still be incomplete: " + kNoNotes)), runs)
            << panel.getTranscriptText();
        EXPECT_FALSE (panel.getTranscriptText().contains (errorLine ("Error:"))) << "the earlier result stays";
    }
}

TEST_F (ConversationJobTest, TheOfflineFallbackIsNeitherRetriedNorSent)
{
    ScopedLanguage english (false);
    auto& panel = start();
    UiTestSupport::openSong (main(), SongBuilders::emptySong());
    setSetting ("ai.offlineFallbackEnabled", "1");
    panel.setSelectedModel ("vendor/open");
    panel.setComposeMode();
    AIPanelTestAccess::runJobs (panel);

    panel.sendPromptText ("a bass line", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 0);
    EXPECT_TRUE (panel.getTranscriptText().contains (juce::String::fromUTF8 ("\xe2\x9a\xa0 "))) << panel.getTranscriptText();
    EXPECT_FALSE (panel.getTranscriptText().contains ("may still be incomplete"));
}

TEST_F (ConversationJobTest, ToolChatRepliesLoseTheirToolCallJsonAndErrorsRunNothing)
{
    ScopedLanguage english (false);
    auto& panel = start();
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);

    const juce::String text = "Setting the tempo.\n```json\n{\"name\": \"set_tempo\", \"arguments\": {\"bpm\": 120}}\n```\nDone.";
    const auto withCall = R"({"choices":[{"message":{"role":"assistant","content":)" + juce::String::fromUTF8 (quoted (text).c_str())
                        + R"(,"tool_calls":[{"id":"c1","type":"function","function":{"name":"set_tempo","arguments":"{\"bpm\":120}"}}]}}]})";
    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (withCall));
    panel.sendPromptText ("faster please", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith ("Setting the tempo.\n\nDone.")) << panel.getTranscriptText();

    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (wholeReply (text)));
    panel.sendPromptText ("and again", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith (text)) << "without tool calls the reply stays whole";

    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (R"({"error":{"message":"quota"}})", 429));
    panel.sendPromptText ("once more", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().contains (errorLine ("Error: "))) << panel.getTranscriptText();
}

TEST_F (ConversationJobTest, StopDuringAStalledStreamLeavesNothingBehindAndANewPromptWorks)
{
    ScopedLanguage english (false);
    auto& panel = start();
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);

    TestSupport::LocalHttpServer::Response stalled;
    stalled.stream = TestSupport::LocalHttpServer::stallAfterHeaders();
    server.setResponse (kOpenRouterPath, stalled);
    panel.sendPromptText ("first", false);
    ASSERT_TRUE (server.waitForRequests (kOpenRouterPath, 1, 5000));
    panel.cancelAIRequest();
    EXPECT_FALSE (panel.isRequestBusy());

    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (wholeReply ("second answer")));
    panel.sendPromptText ("second", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith ("second answer")) << panel.getTranscriptText();
    const auto transcript = panel.getTranscriptText();
    TestSupport::pumpMessages (300);
    EXPECT_EQ (panel.getTranscriptText(), transcript) << "nothing of the stopped request arrives";
}

TEST_F (ConversationJobTest, ACrashedWorkerEndsTheRequestWithItsMessage)
{
    ScopedLanguage english (false);
    auto& panel = start();
    panel.sendPromptText ("anything", false);   // captured, not run: the panel is busy and streaming
    ASSERT_TRUE (panel.isRequestBusy());

    panel.handleRequestCrash (true, "out of memory");
    EXPECT_FALSE (panel.isRequestBusy());
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_TRUE (panel.getTranscriptText().endsWith (errorLine ("AI generation crashed: out of memory")));

    panel.sendPromptText ("anything", false);
    panel.handleRequestCrash (false, {});
    EXPECT_TRUE (panel.getTranscriptText().endsWith (errorLine ("AI generation crashed due to an unexpected internal error.")));
}

TEST_F (ConversationJobTest, LiveJobsAreCancelledAndAwaitedAtShutdown)
{
    ScopedLanguage english (false);
    auto& panel = start();
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);

    TestSupport::LocalHttpServer::Response stalled;
    stalled.stream = TestSupport::LocalHttpServer::stallAfterHeaders();
    server.setResponse (kOpenRouterPath, stalled);
    panel.sendPromptText ("first", false);
    ASSERT_TRUE (server.waitForRequests (kOpenRouterPath, 1, 5000));
    EXPECT_EQ (ConversationJobs::liveCount(), 1);

    hub.reset();   // the panel goes: its request is told to stop
    EXPECT_TRUE (ConversationJobs::cancelAllAndWait (5000));
    EXPECT_EQ (ConversationJobs::liveCount(), 0);
    TestSupport::pumpMessages (100);   // what the job posted finds no panel
}
