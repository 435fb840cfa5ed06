/*
 * Drives whole assistant requests from a prompt to the transcript, the result cards and the
 * finishing chime. A prompt starts a job on a worker thread, which talks to a local HTTP server or
 * to a fake agent script and posts its outcome back to the message thread. The tests therefore
 * pump messages until the panel is no longer busy before they look at results. A reply must be set
 * on the server before the prompt is sent. Language, settings and the permission to post are
 * shared state, and destroying the hub gives a test a fresh panel.
 */
#include "AssistantPanelFixture.h"
#include "ai/TransportTestSupport.h"
#include "app/foundation/Theme.h"
#include "assistant/ComposeResultRules.h"
#include "assistant/ConversationJob.h"
#include "audio/FakeAudioDevice.h"
#include "main/MainComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

using namespace TransportTestSupport;

namespace
{
    // The completeness check's own wording. It is compared literally in the feedback sent to the
    // model, in the retry status lines and in the closing warning, so rewording it in the program
    // affects several tests.
    const juce::String kNoNotes = "No track received any notes. Every generated track must contain playable events.";

    /** A compose reply with a new track and no notes: judged incomplete. */
    juce::String incompleteReply() { return wholeReply (twoActionReply(), R"("usage":{"prompt_tokens":10,"completion_tokens":5,"total_tokens":15})"); }

    /** A compose reply whose new track has notes: complete for a song without any. */
    juce::String completeReply()
    {
        // The token total of 27 differs from the 15 of the incomplete reply, so a sum shows which
        // replies were counted.
        return wholeReply (R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}},)"
                           R"({"action":"ADD_NOTES","details":{"notes":[{"pitch":40,"startTick":0,"lengthTick":480,"velocity":90}]}}]})",
                           R"("usage":{"prompt_tokens":20,"completion_tokens":7,"total_tokens":27})");
    }

    // The prefix is a warning sign followed by a no-break space, written as UTF-8 bytes. A plain
    // space in its place would not match the transcript.
    juce::String warningLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9a\xa0\xc2\xa0") + text; }
    juce::String jobErrorLine (const juce::String& text) { return juce::String::fromUTF8 ("\xe2\x9c\x95\xc2\xa0") + text; }

    /** The content of the last user message sent to OpenRouter, as JSON text (a plain string, or
        the parts of a message with media). */
    juce::String lastUserContent (const TestSupport::LocalHttpServer& server)
    {
        // Searches from the newest request backwards and skips other paths on the same server. A
        // request without usable messages is passed over in favour of an older one.
        const auto requests = server.requests();
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->path == kOpenRouterPath)
            {
                const auto messages = juce::JSON::parse (juce::String (it->body)).getProperty ("messages", {});
                // The result is JSON source, with line breaks and quotes inside it still escaped.
                // It suits a search for a file name or a part type; text spanning several lines
                // has to be looked for with lastUserMessage.
                if (messages.isArray() && messages.size() > 0)
                    return juce::JSON::toString (messages[messages.size() - 1].getProperty ("content", {}), true);
            }
        return {};
    }

    /** The main component's audio engine rendered through a device of the test's own, so that the
        completion chime can be heard. */
    class ChimeListener
    {
    public:
        // The listener drives the engine through its device but does not own it, so it must be
        // destroyed before the engine. Build it before sending a prompt, because sound made
        // earlier is rendered away here.
        explicit ChimeListener (AudioEngine& engine)
        {
            device.start (&engine);
            device.render (64);   // whatever sounded before
        }
        ~ChimeListener() { device.stop(); }

        // Each call renders the next 16 samples and so moves the engine on: asking twice looks at
        // two different blocks. Only the first channel is measured, and the small threshold keeps
        // near-silence from counting as sound.
        bool heard()
        {
            const auto output = device.render (16);
            return output.getMagnitude (0, 0, output.getNumSamples()) > 0.001f;
        }

    private:
        FakeAudioDevice device { FakeDeviceSpec { "Chime Output" } };
    };

    /** The user message of the last request sent to OpenRouter. */
    juce::String lastUserMessage (const TestSupport::LocalHttpServer& server)
    {
        // Unlike lastUserContent, this gives the decoded text with real line breaks, and it stops
        // at the newest OpenRouter request even when that one has no messages.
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
    // Prepares an empty song, a key, the JSON reply format, a model and Compose mode. A test that
    // needs another song or format changes it after this call, as these values would overwrite an
    // earlier choice. The returned reference is good only until the hub is reset.
    AIPanelComponent& startComposing (juce::StringPairArray settings = {})
    {
        auto& panel = start (settings);
        UiTestSupport::openSong (main(), SongBuilders::emptySong());
        storeApiKey ("sk-personal");
        setSetting ("ai.composeFormat", "json");
        panel.setSelectedModel ("vendor/open");
        panel.setComposeMode();
        // Lets jobs really run. Without this call a prompt is only captured and the panel stays
        // busy, which the crash test relies on.
        AIPanelTestAccess::runJobs (panel);
        return panel;
    }

    /** A panel that chats with tools through OpenRouter with a personal key. */
    AIPanelComponent& startChatting()
    {
        // Opens no song and sets no compose format, since a chat reply is read as plain text or
        // tool calls.
        auto& panel = start();
        storeApiKey ("sk-personal");
        panel.setSelectedModel ("vendor/open");
        panel.setChatMode();
        AIPanelTestAccess::runJobs (panel);
        return panel;
    }

    /** Answers OpenRouter's requests with `responses` in turn (the last one again after the end). */
    void answerInTurn (std::vector<TestSupport::LocalHttpServer::Response> responses)
    {
        // The counter is shared because the handler outlives this function, and atomic because
        // requests are served away from the test's thread.
        auto next = std::make_shared<std::atomic<size_t>> (0);
        server.setHandler (kOpenRouterPath, [responses, next] (const TestSupport::LocalHttpServer::Request&)
        {
            // The index is clamped to the last entry, so with two responses three requests receive
            // numbers 0, 1 and 1. The list must not be empty: size() - 1 would wrap round and the
            // index would run past the end.
            return responses[juce::jmin ((size_t) next->fetch_add (1), responses.size() - 1)];
        });
    }

    // Worker results arrive as posted messages, so the wait has to pump the message loop; merely
    // sleeping here would keep them from being delivered. It returns false on timeout, and callers
    // assert on it before reading the transcript.
    bool finishes (AIPanelComponent& panel, int timeoutMs = 15000)
    {
        return TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy(); }, timeoutMs);
    }

    // Points OpenRouter requests at the local server. Base class members are built first, so the
    // server already has its address when this one is initialised.
    TestSupport::ScopedEnvironmentVariable openRouterUrl { "BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/" };
};

// Two replies are queued, one without notes and one with them. A single prompt must lead to two
// requests, the second carrying the reason for the refusal.
TEST_F (ConversationJobTest, AnIncompleteCompositionIsAskedForAgainWithFeedback)
{
    ScopedLanguage english (false);
    auto& panel = startComposing();
    answerInTurn ({ TestSupport::LocalHttpServer::Response::json (incompleteReply()),
                    TestSupport::LocalHttpServer::Response::json (completeReply()) });

    ChimeListener chime (main().getAudioEngine());
    panel.sendPromptText ("a bass line", false);
    ASSERT_TRUE (finishes (panel));

    ASSERT_EQ (server.requestCount (kOpenRouterPath), 2);
    const auto retry = lastUserMessage (server);
    EXPECT_TRUE (retry.startsWith ("a bass line"));
    // The attempt number counts requests, not retries, so the first repetition is already attempt
    // 2. The user's own prompt stays in front of the feedback.
    EXPECT_TRUE (retry.contains ("\n\nAGENT FEEDBACK (attempt 2): your previous output was INCOMPLETE.\nProblem: " + kNoNotes + "\n"));
    EXPECT_TRUE (retry.contains ("ADD_TRACK")) << "the first output is quoted back";
    // The second reply is complete, so the warning about the first must not remain in the chat.
    EXPECT_FALSE (panel.getTranscriptText().contains ("may still be incomplete"));
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_TRUE (chime.heard());
}

// The loop itself, on an engine of the test's own: its retry status lines, its count of requests
// and the token counts it adds up.
TEST_F (ConversationJobTest, TheCompletionLoopReportsEachRetryAndAddsUpTheTokens)
{
    const auto incomplete = TestSupport::LocalHttpServer::Response::json (incompleteReply());
    const auto complete = TestSupport::LocalHttpServer::Response::json (completeReply());
    const auto failed = TestSupport::LocalHttpServer::Response::json (R"({"error":{"message":"boom"}})", 500);
    // A copy, so that the delay affects only the second answer of the cancelled case and leaves
    // the other rows fast.
    auto slowIncomplete = incomplete;
    slowIncomplete.delayMs = 5000;   // still waiting when the cancel comes
    // The number shown is the request about to be made, out of three. A run of three incomplete
    // answers therefore reports 2 and 3 and never 1.
    const auto retrying = [] (int attempt) { return "Result incomplete - retrying (" + juce::String (attempt) + "/3): " + kNoNotes; };

    struct Case
    {
        const char* label;
        std::vector<TestSupport::LocalHttpServer::Response> responses;
        bool cancelAfterFirst;
        int requests;
        juce::StringArray retries;
        int totalTokens;
        bool endsWithNotes;
    };
    // Token totals add up over the replies that carry usage: 15 + 27 = 42 for a successful retry
    // and 3 x 15 = 45 for three incomplete answers. A failed or cancelled second request brings
    // none, so 15 remains.
    const Case cases[] = {
        { "incomplete, then complete", { incomplete, complete }, false, 2, { retrying (2) }, 15 + 27, true },
        { "three incomplete", { incomplete }, false, 3, { retrying (2), retrying (3) }, 45, false },
        { "failed retry", { incomplete, failed }, false, 2, { retrying (2) }, 15, false },
        { "cancelled during the second", { incomplete, slowIncomplete }, true, 2, { retrying (2) }, 15, false },
    };

    const auto song = SongBuilders::emptySong();
    const AISuggestionEngine engine;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The server counts requests across all rows, so each row measures its own share as a
        // difference from this value.
        const auto before = server.requestCount (kOpenRouterPath);
        answerInTurn (c.responses);
        CallbackLog log;
        // Cancels only once the second request has reached the server. Cancelling earlier would
        // end the loop before the retry and the row would see one request instead of two.
        if (c.cancelAfterFirst)
            log.cancelWhen = [this, before] { return server.requestCount (kOpenRouterPath) - before >= 2; };

        // Called directly on the test's thread, with no panel or job in between, so the result and
        // the log are complete when it returns.
        const auto result = runComposeWithCompletionLoop (engine, "sk-personal", "vendor/open", "a bass line", song, 0,
                                                          SuggestionFormat::json, log.callbacks());
        EXPECT_EQ (server.requestCount (kOpenRouterPath) - before, c.requests);
        juce::StringArray retries;
        for (const auto& line : log.status)
            if (line.startsWith ("Result incomplete"))
                retries.add (line);
        EXPECT_EQ (retries, c.retries);
        EXPECT_EQ (result.totalTokens, c.totalTokens);
        // A retry that fails or is cancelled is not reported as an error: the loop hands back the
        // earlier incomplete result.
        EXPECT_TRUE (result.error.isEmpty()) << result.error;
        juce::String problem;
        // Judges the returned suggestions with the program's own completeness check, which tells
        // whether the loop ended on the reply with notes or on one without.
        EXPECT_EQ (AISuggestionEngine::evaluateComposeCompleteness (result.suggestions, song, "a bass line", problem), c.endsWithNotes);
    }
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
    // Both cases use one panel, so its transcript keeps the warning of the first run. The expected
    // number of warnings is thus the number of runs so far: 1, then 2.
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
        // The failed retry's HTTP 500 must not surface as an error, because an earlier result
        // exists that can still be offered.
        EXPECT_FALSE (panel.getTranscriptText().contains (jobErrorLine ("Error:"))) << "the earlier result stays";
    }
}

// No key is stored here, and the offline fallback is switched on. The answer is then made locally,
// so neither the request nor the completeness loop may reach the server.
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
    // Looks only for the warning prefix, whatever text follows it, to see that the user is told of
    // the fallback.
    EXPECT_TRUE (panel.getTranscriptText().contains (juce::String::fromUTF8 ("\xe2\x9a\xa0\xc2\xa0"))) << panel.getTranscriptText();
    EXPECT_FALSE (panel.getTranscriptText().contains ("may still be incomplete"));
}

TEST_F (ConversationJobTest, ToolChatRepliesLoseTheirToolCallJsonAndErrorsRunNothing)
{
    ScopedLanguage english (false);
    auto& panel = start();
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    // Analyze refuses the reply's set_tempo, so no follow-up step asks the server again.
    panel.handleModeMenuResult (AIPanelComponent::analyzeMode);
    AIPanelTestAccess::runJobs (panel);

    // The reply text repeats the tool call as a fenced JSON block, as some models do beside the
    // structured call. The same text is used again further down without a structured call.
    const juce::String text = "Setting the tempo.\n```json\n{\"name\": \"set_tempo\", \"arguments\": {\"bpm\": 120}}\n```\nDone.";
    // The text has to be quoted as a JSON string before it is spliced in, since it contains line
    // breaks and quotes of its own.
    const auto withCall = R"({"choices":[{"message":{"role":"assistant","content":)" + juce::String::fromUTF8 (quoted (text).c_str())
                        + R"(,"tool_calls":[{"id":"c1","type":"function","function":{"name":"set_tempo","arguments":"{\"bpm\":120}"}}]}}]})";
    ChimeListener chime (main().getAudioEngine());
    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (withCall));
    panel.sendPromptText ("faster please", false);
    ASSERT_TRUE (finishes (panel));
    // The fenced block disappears and a single blank line is left between the two sentences.
    EXPECT_TRUE (panel.getTranscriptText().contains ("Setting the tempo.\n\nDone.")) << panel.getTranscriptText();
    EXPECT_FALSE (panel.getTranscriptText().contains ("\"arguments\""));
    EXPECT_TRUE (panel.getTranscriptText().endsWith ("'set_tempo' is disabled in Analyze/Chat mode. Switch to Auto or Arrange to change the project."));
    EXPECT_TRUE (chime.heard());

    // With no structured call in the reply, the JSON block may be something the user asked to see,
    // so it must stay in the text.
    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (wholeReply (text)));
    panel.sendPromptText ("and again", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith (text)) << "without tool calls the reply stays whole";

    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (R"({"error":{"message":"quota"}})", 429));
    // Renders a block and ignores the answer, so that sound belonging to the previous reply is not
    // taken for a chime of the failing request.
    chime.heard();
    panel.sendPromptText ("once more", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().contains (jobErrorLine ("Error: "))) << panel.getTranscriptText();
    EXPECT_FALSE (chime.heard()) << "a failed tool chat ends without the chime";
}

// The server holds the reply half way, which lets the test look at the panel in the middle of a
// stream and again after its end.
TEST_F (ConversationJobTest, AComposeReplyStreamsItsReasoningAndProgressIntoTheTranscript)
{
    ScopedLanguage english (false);
    auto& panel = startComposing();

    // The reply pauses after its reasoning and first piece until the test has seen them on screen.
    const juce::String content = R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}},)"
                                 R"({"action":"ADD_NOTES","details":{"notes":[{"pitch":40,"startTick":0,"lengthTick":480,"velocity":90}]}}]})";
    // Shared with the server's handler, which waits on it from another thread and may still hold
    // it after the test body has gone.
    auto seen = std::make_shared<juce::WaitableEvent>();
    TestSupport::LocalHttpServer::Response streamed;
    streamed.contentType = "text/event-stream";
    streamed.stream = [seen, content] (TestSupport::LocalHttpServer::Stream& out)
    {
        const auto reasoning = event (R"({"choices":[{"delta":{"reasoning":"Walking bass in quarter notes."}}]})");
        // The JSON is cut after 40 characters, so the first piece cannot be parsed by itself. If
        // the client has gone, the write fails and the wait is skipped; the wait is also limited,
        // so a failing test does not block the server for good.
        if (out.write (reasoning + contentEvent (content.substring (0, 40))) && seen->wait (10000))
            out.write (contentEvent (content.substring (40)) + "data: [DONE]\n\n");
    };
    server.setResponse (kOpenRouterPath, streamed);

    ChimeListener chime (main().getAudioEngine());
    panel.sendPromptText ("a bass line", false);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getTranscriptText().contains ("Walking bass in quarter notes."); }, 10000))
        << panel.getTranscriptText();
    // Progress appears in the status box, separate from the transcript, which receives the
    // reasoning.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return AIPanelTestAccess::streamStatus (panel).startsWith ("Analyzing [#"); }, 5000))
        << AIPanelTestAccess::streamStatus (panel);
    EXPECT_TRUE (AIPanelTestAccess::streamStatus (panel).endsWith ("Received: 0.1KB"));
    EXPECT_TRUE (panel.isRequestBusy());
    EXPECT_FALSE (panel.getTranscriptText().contains ("suggestions")) << "composed text is not shown as it arrives";
    // Releases the rest of the reply. It must come after the checks above, which need the request
    // to be still running.
    seen->signal();

    ASSERT_TRUE (finishes (panel));
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 1) << "a complete result is not asked for again";
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_FALSE (panel.getTranscriptText().contains ("may still be incomplete"));
    EXPECT_TRUE (chime.heard());
}

// The header counts the characters of the reasoning: "Walking bass in quarter notes." has 30,
// including spaces and the full stop.
TEST_F (ConversationJobTest, TheReasoningHeaderIsInTheInterfacesLanguage)
{
    const juce::String content = R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Bass","role":"bass"}},)"
                                 R"({"action":"ADD_NOTES","details":{"notes":[{"pitch":40,"startTick":0,"lengthTick":480,"velocity":90}]}}]})";
    const auto reasoning = event (R"({"choices":[{"delta":{"reasoning":"Walking bass in quarter notes."}}]})");
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        // A new panel for each language; otherwise the English header of the first round would
        // still be in the transcript when the second one looks for its absence.
        hub.reset();
        auto& panel = startComposing();
        server.setResponse (kOpenRouterPath, streamOf ({ reasoning, contentEvent (content), "data: [DONE]\n\n" }));
        panel.sendPromptText ("a bass line", false);
        ASSERT_TRUE (finishes (panel));

        const auto transcript = panel.getTranscriptText();
        const auto header = japanese ? juce::String::fromUTF8 ("--- 思考 (30文字) ---\n") : juce::String ("--- Thinking (30 chars) ---\n");
        EXPECT_TRUE (transcript.contains (header + "Walking bass in quarter notes.\n---\n\n")) << transcript;
        // One comparison for both rounds: the English word must be present in English and absent
        // from the whole transcript in Japanese.
        EXPECT_EQ (transcript.contains ("Thinking"), ! japanese) << transcript;
    }
}

TEST_F (ConversationJobTest, AToolChatReplyOfALocalAgentStreamsIntoTheTranscript)
{
    ScopedLanguage english (false);
    // The script polls for this file, which serves as the signal from the test to the agent
    // process.
    const auto go = bin->path().getChildFile ("go");
    // The fake agent first drains its input, then prints half a sentence and waits until the file
    // exists. That gives a moment at which only the first half can have arrived.
    bin->add ("claude", "cat > /dev/null\nprintf 'The verse '\nwhile [ ! -f '" + go.getFullPathName() + "' ]; do sleep 0.05; done\n"
                        "printf 'moves to D minor.'");
    // Agents are looked up again after the script has been added, so that the local model can be
    // chosen below.
    refreshAgents();

    auto& panel = start();
    panel.setSelectedModel ("local/claude-cli");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);

    ChimeListener chime (main().getAudioEngine());
    panel.sendPromptText ("where does the verse go?", false);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getTranscriptText().contains ("The verse"); }, 10000))
        << panel.getTranscriptText();
    EXPECT_TRUE (panel.isRequestBusy());
    // Shows that the text was seen while it was still partial and not after the agent had
    // finished.
    EXPECT_FALSE (panel.getTranscriptText().contains ("D minor"));
    // Creates the empty file. The script tests only that it exists, so its content does not
    // matter.
    go.replaceWithText ("");

    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith ("The verse moves to D minor.")) << panel.getTranscriptText();
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_TRUE (chime.heard());
}

TEST_F (ConversationJobTest, ComposeRequestsSendOnlyTextAndMidiAttachments)
{
    ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("compose-attachments");
    juce::MidiMessageSequence notes;
    // One note from tick 0 to 240, which at 480 ticks per quarter is an eighth. It makes the file
    // a real MIDI reference.
    notes.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0.0);
    notes.addEvent (juce::MidiMessage::noteOff (1, 64), 240.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (notes);
    const auto riff = folder.getChildFile ("riff.mid");
    {
        // The inner block closes the stream, so the file is complete on disk before it is
        // attached.
        juce::FileOutputStream out (riff);
        midi.writeTo (out);
    }
    const auto shot = folder.getChildFile ("shot.png");
    shot.replaceWithData ("\x89PNG-bytes", 10);
    const auto note = juce::String ("Image/audio attachments are not used in Compose mode (text/MIDI references are).");

    struct Case { bool compose; bool imageSent; };
    // The same two files are sent in both modes. MIDI must arrive in each, while the image goes
    // out only in the chat, and the note about unused media belongs only to Compose.
    for (const auto c : { Case { true, false }, Case { false, true } })
    {
        SCOPED_TRACE (c.compose ? "Compose" : "Chat");
        hub.reset();
        auto& panel = c.compose ? startComposing() : startChatting();
        server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (c.compose ? completeReply() : wholeReply ("ok")));
        panel.addPendingAttachments ({ shot, riff });
        panel.sendPromptText ("use these", false);
        ASSERT_TRUE (finishes (panel));

        // Read as JSON text because a chat message with an image has a list of parts as its
        // content, not a plain string.
        const auto content = lastUserContent (server);
        EXPECT_TRUE (content.contains ("riff.mid")) << content;
        EXPECT_TRUE (content.contains ("image_url") == c.imageSent) << content;
        EXPECT_EQ (panel.getTranscriptText().contains (note), c.compose);
    }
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
    // Waits until the server has the request, so that the cancel meets a transfer in progress and
    // not a job that has yet to connect.
    ASSERT_TRUE (server.waitForRequests (kOpenRouterPath, 1, 5000));
    panel.cancelAIRequest();
    // Checked without pumping messages: the panel must be free at once and not only when the
    // worker has wound down.
    EXPECT_FALSE (panel.isRequestBusy());

    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json (wholeReply ("second answer")));
    panel.sendPromptText ("second", false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_TRUE (panel.getTranscriptText().endsWith ("second answer")) << panel.getTranscriptText();
    // Taken after the second answer and compared again at the end, so any late text from the first
    // request would show up as a difference.
    const auto transcript = panel.getTranscriptText();
    // Once the stopped request's job has ended and what it posted was delivered, nothing more comes.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return ConversationJobs::liveCount() == 0; }, 10000));
    // A job may end with its calls still in the queue. Delivering them here makes the comparison
    // below cover them.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (panel.getTranscriptText(), transcript) << "nothing of the stopped request arrives";
}

TEST_F (ConversationJobTest, ACrashedWorkerEndsTheRequestWithItsMessage)
{
    ScopedLanguage english (false);
    auto& panel = start();
    panel.sendPromptText ("anything", false);   // captured, not run: the panel is busy and streaming
    ASSERT_TRUE (panel.isRequestBusy());

    // The flag selects between a crash with a known message, which is quoted, and one without,
    // which gets a general sentence. Both must clear the busy and streaming states, or no further
    // prompt could be sent.
    panel.handleRequestCrash (true, "out of memory");
    EXPECT_FALSE (panel.isRequestBusy());
    EXPECT_FALSE (panel.isStreamingReply());
    EXPECT_TRUE (panel.getTranscriptText().endsWith (jobErrorLine ("AI generation crashed: out of memory")));

    // The first crash has released the panel, so a second prompt can make it busy again for the
    // other form of the message.
    panel.sendPromptText ("anything", false);
    panel.handleRequestCrash (false, {});
    EXPECT_TRUE (panel.getTranscriptText().endsWith (jobErrorLine ("AI generation crashed due to an unexpected internal error.")));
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
    // Exactly one job is registered while the stalled request runs. This is the one the shutdown
    // call has to find.
    EXPECT_EQ (ConversationJobs::liveCount(), 1);

    // As at quit: the registry stops the request it knows, and what the worker posts afterwards
    // never runs.
    ConversationJobs::setPostingAllowed (false);
    EXPECT_TRUE (ConversationJobs::cancelAllAndWait (5000));
    EXPECT_EQ (ConversationJobs::liveCount(), 0);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    // The switch is global and not tied to this panel, so it is turned on again for the tests that
    // follow.
    ConversationJobs::setPostingAllowed (true);
    // The panel leaves its busy state only through a delivered outcome. Still being busy therefore
    // proves that the outcome was dropped.
    EXPECT_TRUE (panel.isRequestBusy()) << "the outcome was not delivered";
}

TEST_F (ConversationJobTest, ClosingThePanelStopsALocalAgentRequest)
{
    ScopedLanguage english (false);
    const auto pidFile = bin->path().getChildFile ("claude.pid");
    // The script records its own process number and then loops for ever, so it can end only by
    // being stopped from outside.
    bin->add ("claude", "echo $$ > '" + pidFile.getFullPathName() + "'\nwhile :; do sleep 1; done");
    refreshAgents();

    auto& panel = start();
    panel.setSelectedModel ("local/claude-cli");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);
    panel.sendPromptText ("anything", false);
    // A number above 0 also shows that the script has started, so the request is under way when
    // the panel is closed.
    const auto pid = FakeAgents::readPidFile (pidFile);
    ASSERT_GT (pid, 0);
    ASSERT_TRUE (TestSupport::isProcessAlive (pid));

    hub.reset();
    // Waits for the process itself to disappear, as the end of the worker alone would not prove
    // that the agent was stopped.
    EXPECT_TRUE (TestSupport::waitUntil ([pid] { return ! TestSupport::isProcessAlive (pid); }, 1000)) << "the agent outlived the panel";
    // The job may outlast the panel for a moment. Waiting for it keeps its thread from running on
    // into the next test.
    EXPECT_TRUE (ConversationJobs::cancelAllAndWait (5000));
    EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the outcome it posted finds no panel
}

//==============================================================================
namespace
{
    /** A six-bar song of one piano track with notes, in 4/4 at 480 per quarter. */
    MusicProject sixBarSong()
    {
        // A 4/4 bar at 480 per quarter is 4 x 480 = 1920 ticks, so the clip is 11520 ticks long.
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Piano", "chords", 0, 6 * 1920, 6));
        return song;
    }

    /** A compose reply adding a bass and a melody of `bars` bars each. */
    juce::String twoPartReply (int bars)
    {
        // Four bars become 7680 ticks. The clip and its single note both take this length, so each
        // part fills exactly the bars asked for.
        const auto length = juce::String (bars * 1920);
        juce::String actions;
        // The part's name doubles as the track id in its three actions, which ties the clip and
        // the notes to the track added just before.
        for (auto* part : { "Bass", "Melody" })
            actions << R"({"action":"ADD_TRACK","trackId":")" << part << R"(","details":{"name":")" << part << R"(","role":"bass"}},)"
                    << R"({"action":"ADD_CLIP","trackId":")" << part << R"(","details":{"startTick":0,"lengthTick":)" << length << "}},"
                    << R"({"action":"ADD_NOTES","trackId":")" << part << R"(","details":{"notes":[{"pitch":40,"startTick":0,"durationTick":)"
                    << length << R"(,"velocity":90}]}},)";
        // Each part ends with a comma so that the next can follow. The last comma is cut off
        // because JSON does not allow one before the closing bracket.
        return wholeReply (R"({"suggestions":[)" + actions.dropLastCharacters (1) + "]}");
    }
}

TEST_F (ConversationJobTest, AJapaneseLengthIsTheRequestsLengthAndItsWarningIsJapanese)
{
    const ScopedLanguage japanese (true);
    auto& panel = startComposing();
    // Replaces the empty song opened by the helper. With six bars in place, a four-bar answer is
    // shorter than the song and passes only if the requested length is what counts.
    UiTestSupport::openSong (main(), sixBarSong());

    // "4小節" asks for four bars: four bars of new parts in a six-bar song are the whole answer.
    answerInTurn ({ TestSupport::LocalHttpServer::Response::json (twoPartReply (4)) });
    panel.sendPromptText (juce::String::fromUTF8 ("4小節のベースとメロディを作曲して"), false);
    ASSERT_TRUE (finishes (panel));
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 1) << "a four-bar answer to a four-bar request is not paid for again";
    EXPECT_TRUE (lastUserMessage (server).contains ("targetBars=4\n")) << lastUserMessage (server);
    EXPECT_EQ (panel.getPendingCandidates().size(), 1u);
    EXPECT_FALSE (panel.getTranscriptText().contains (juce::String::fromUTF8 ("生成結果が不完全な可能性があります"))) << panel.getTranscriptText();

    // "８小節" in full-width digits, answered with two bars three times: the warning is Japanese
    // throughout, and names the tracks as the user knows them.
    answerInTurn ({ TestSupport::LocalHttpServer::Response::json (twoPartReply (2)) });
    // Two bars against eight is incomplete on each of the three attempts, and the single queued
    // reply serves them all.
    panel.sendPromptText (juce::String::fromUTF8 ("８小節のベースとメロディを作曲して"), false);
    ASSERT_TRUE (finishes (panel));
    // The count runs on from the first prompt: 1 request there and 3 attempts here.
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 4);
    EXPECT_TRUE (panel.getTranscriptText().contains (warningLine (juce::String::fromUTF8 (
        "生成結果が不完全な可能性があります: リクエストは8小節ですが、新しいパートは2小節目までしかありません。"
        "新しいトラックはすべて1小節目から8小節目まで埋める必要があります。")))) << panel.getTranscriptText();
    // The same problem is worded twice: in the interface language for the transcript and in
    // English for the model.
    EXPECT_TRUE (lastUserMessage (server).contains ("Problem: The request asks for 8 bars")) << "the model still reads English";

    // 十分 is "enough", not ten minutes: no length is asked for, so parts as long as the song are
    // the whole answer, paid for once and not warned about.
    for (auto* enough : { "メロディは今ので十分、ベースを作曲して", "今のままで十分。続きを作って", "もう十分、ベースだけ作曲して" })
    {
        SCOPED_TRACE (juce::String::fromUTF8 (enough));
        const auto requests = server.requestCount (kOpenRouterPath);
        // Remembers the newest card before the prompt. A different id afterwards shows that this
        // answer brought a card of its own.
        const auto lastCard = panel.getPendingCandidates().back().id;
        answerInTurn ({ TestSupport::LocalHttpServer::Response::json (twoPartReply (6)) });
        // The transcript already holds the eight-bar warning from above, so only the text added
        // from here on may be searched for another.
        const auto start = panel.getTranscriptText().length();
        panel.sendPromptText (juce::String::fromUTF8 (enough), false);
        ASSERT_TRUE (finishes (panel));
        EXPECT_EQ (server.requestCount (kOpenRouterPath), requests + 1);
        EXPECT_FALSE (lastUserMessage (server).contains ("COMPOSE_TARGET")) << lastUserMessage (server);
        EXPECT_NE (panel.getPendingCandidates().back().id, lastCard) << "a card for the answer";
        EXPECT_FALSE (panel.getTranscriptText().substring (start).contains (juce::String::fromUTF8 ("生成結果が不完全な可能性があります")))
            << panel.getTranscriptText().substring (start);
    }
}

TEST_F (ConversationJobTest, AReplyCutShortOfItsEndIsAnErrorNotACard)
{
    const ScopedLanguage japanese (true);
    auto& panel = startComposing();
    // Overrides the JSON format set by the helper, and has to follow it for that reason.
    setSetting ("ai.composeFormat", "lane_score");

    // Two of five pieces of a lane score, then the service closes the connection cleanly: no
    // "[DONE]", no finish reason.
    const char* pieces[] = { "TESK_LANES\n@ bpm96 ts4/4 ppq480 bars4\n", "T B role=bass inst=gm:33\nP A len4\np 40 43 45 47\nU A\n",
                             "T M role=melody\nP M len4\np 72 74 76\nU M\n", "T D role=drums\nP K len4\np k s k s\nU K\n", "END\n" };
    // Sends complete lines, so the fragment is readable as a score with one lane. Only the missing
    // end of the stream reveals that something is lacking.
    server.setResponse (kOpenRouterPath, streamOf ({ contentEvent (pieces[0]), contentEvent (pieces[1]) }));
    TestSupport::ScopedLogCapture logged;
    panel.sendPromptText (juce::String::fromUTF8 ("ベースとメロディとドラムを作曲して"), false);
    ASSERT_TRUE (finishes (panel));

    EXPECT_TRUE (panel.getPendingCandidates().empty()) << "the bass lane alone is no composition";
    // A broken stream is reported at once and not taken for an incomplete composition, which would
    // have been asked for again.
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 1);
    EXPECT_TRUE (panel.getTranscriptText().contains (jobErrorLine (juce::String::fromUTF8 ("エラー: 応答の途中で接続が切れました。もう一度お試しください。"))))
        << panel.getTranscriptText();
    EXPECT_TRUE (logged.contains ("Stream ended without [DONE]"));

    // The same reply whole is a card.
    std::vector<std::string> whole;
    // Sends the five pieces with the closing marker after them, so the only difference from the
    // failing case is that nothing is cut off.
    for (auto* piece : pieces)
        whole.push_back (contentEvent (piece));
    whole.push_back ("data: [DONE]\n\n");
    server.setResponse (kOpenRouterPath, streamOf (whole));
    panel.sendPromptText (juce::String::fromUTF8 ("ベースとメロディとドラムを作曲して"), false);
    ASSERT_TRUE (finishes (panel));
    // The count of 1 covers both prompts: the broken reply left no card, and the whole one added a
    // single card.
    EXPECT_EQ (panel.getPendingCandidates().size(), 1u) << panel.getTranscriptText();
}

TEST_F (ConversationJobTest, FailuresSpeakToTheUserInTheirLanguageAndASilentServiceIsWaitedFor)
{
    const ScopedLanguage japanese (true);
    auto& panel = start();
    storeApiKey ("sk-personal");
    panel.setSelectedModel ("vendor/open");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);

    // A service that took the request and sends nothing: the processing box says it is waiting.
    auto release = std::make_shared<juce::WaitableEvent>();
    TestSupport::LocalHttpServer::Response silent;
    // Takes the request and writes nothing until it is released, then drops the connection. The
    // time limit lets the handler end even if the test fails before the signal.
    silent.stream = [release] (TestSupport::LocalHttpServer::Stream& out)
    {
        release->wait (15000);
        out.hangUp();
    };
    server.setResponse (kOpenRouterPath, silent);
    panel.sendPromptText (juce::String::fromUTF8 ("テンポを上げて"), false);
    // Compares the complete status, so a progress line with a stage or a received size would not
    // pass as waiting.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return AIPanelTestAccess::streamStatus (panel)
                                                                  == juce::String::fromUTF8 ("AIサービスの応答を待っています..."); }, 10000))
        << AIPanelTestAccess::streamStatus (panel);
    // Ends the silence only after the waiting text has been seen. The request must then finish so
    // that the next prompt can be sent.
    release->signal();
    ASSERT_TRUE (finishes (panel));

    // An error page: what happened and its status, in Japanese, the page itself in the log only.
    TestSupport::ScopedLogCapture logged;
    // The body is an HTML page although the service normally answers in JSON. A parser's complaint
    // about it must not reach the user.
    server.setResponse (kOpenRouterPath, TestSupport::LocalHttpServer::Response::json ("<html><body>Internal Server Error</body></html>", 500));
    panel.sendPromptText (juce::String::fromUTF8 ("もう一度"), false);
    ASSERT_TRUE (finishes (panel));
    const auto transcript = panel.getTranscriptText();
    EXPECT_TRUE (transcript.endsWith (jobErrorLine (juce::String::fromUTF8 ("エラー: AIサービスがエラーを返しました (HTTP 500)。しばらくしてからもう一度お試しください。"))))
        << transcript;
    // Neither the page nor the internal messages about reading it may appear; the user gets only
    // the status and some advice.
    EXPECT_FALSE (transcript.contains ("Failed to parse") || transcript.contains ("<html>") || transcript.contains ("Stream read error"));
    EXPECT_TRUE (logged.contains ("Internal Server Error"));
}

TEST_F (ConversationJobTest, AServicesOwnErrorIsSaidInTheUsersLanguageWithItsStatusAndItsWordsGoToTheLog)
{
    struct Case
    {
        const char* label;
        bool compose;
        Response response;
        const char* english;
        const char* japanese;
        const char* logged;
    };
    // The status shown comes from the HTTP answer or, inside a stream, from a numeric "code", so
    // 502 is named there. A textual code such as "server_error" gives no number, and neither does
    // an error inside an answer with status 200; both lead to the sentence without a status.
    // Status 401 has advice of its own about the key.
    const Case cases[] = {
        { "a tool chat refused with a JSON body", false, Response::json (R"({"error":{"message":"quota exceeded for model"}})", 429),
          "Error: The AI service answered with an error (HTTP 429). Try again later.",
          "エラー: AIサービスがエラーを返しました (HTTP 429)。しばらくしてからもう一度お試しください。", "quota exceeded for model" },
        { "a key the service refuses", false, Response::json (R"({"error":"Invalid API key"})", 401),
          "Error: The AI service refused the API key or sign-in (HTTP 401). Check the key in Settings, or sign in again.",
          "エラー: AIサービスがAPIキーまたはログインを受け付けませんでした (HTTP 401)。設定のAPIキーを確認するか、ログインし直してください。",
          "Invalid API key" },
        { "a composition refused with a JSON body", true, Response::json (R"({"error":{"message":"model is overloaded"}})", 503),
          "Error: The AI service answered with an error (HTTP 503). Try again later.",
          "エラー: AIサービスがエラーを返しました (HTTP 503)。しばらくしてからもう一度お試しください。", "model is overloaded" },
        { "an error event inside a streamed composition", true,
          streamOf ({ contentEvent ("TESK_LANES\n"), event (R"({"error":{"message":"Provider disconnected","code":502}})"),
                      "data: [DONE]\n\n" }),
          "Error: The AI service answered with an error (HTTP 502). Try again later.",
          "エラー: AIサービスがエラーを返しました (HTTP 502)。しばらくしてからもう一度お試しください。", "Provider disconnected" },
        { "an error event without a code inside a streamed composition", true,
          streamOf ({ contentEvent ("TESK_LANES\n"), event (R"({"error":{"message":"Provider hiccup","code":"server_error"}})"),
                      "data: [DONE]\n\n" }),
          "Error: The AI service failed while answering. Try again later.",
          "エラー: AIサービスが応答の途中で失敗しました。しばらくしてからもう一度お試しください。", "Provider hiccup" },
        { "a tool chat answered well with an error inside", false, Response::json (R"({"error":{"message":"backend dropped"}})", 200),
          "Error: The AI service failed while answering. Try again later.",
          "エラー: AIサービスが応答の途中で失敗しました。しばらくしてからもう一度お試しください。", "backend dropped" },
    };

    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (japanese ? " (Japanese)" : " (English)"));
            // Six cases in two languages make twelve runs, each with a new panel, so endsWith and
            // the check for cards see only the run at hand.
            hub.reset();
            auto& panel = c.compose ? startComposing() : startChatting();
            server.setResponse (kOpenRouterPath, c.response);
            // Capturing starts before the prompt is sent, because the service's words are logged
            // while the request is handled.
            TestSupport::ScopedLogCapture logged;
            panel.sendPromptText ("a bass line", false);
            ASSERT_TRUE (finishes (panel));

            const auto transcript = panel.getTranscriptText();
            EXPECT_TRUE (transcript.endsWith (jobErrorLine (juce::String::fromUTF8 (japanese ? c.japanese : c.english)))) << transcript;
            // The two checks belong together: the original message must be kept for diagnosis, but
            // in the log and not in the chat.
            EXPECT_FALSE (transcript.contains (c.logged)) << "the service's own words stay out of the chat";
            EXPECT_TRUE (logged.contains (c.logged)) << logged.text();
            EXPECT_TRUE (panel.getPendingCandidates().empty());
        }
    }
}

TEST_F (ConversationJobTest, OfflineGenerationSaysWhatItCanDoAndItsCardCountsWhatItHolds)
{
    const ScopedLanguage japanese (true);
    auto& panel = start();
    auto band = SongBuilders::emptySong();
    // Four tracks of one bar each. The number matters, as the card's summary is expected to count
    // them at the end of each case.
    for (auto* name : { "Drums", "Bass", "Keys", "Lead" })
        band.tracks.push_back (SongBuilders::trackWithClip (name, "melody", 0, 1920, 4));
    UiTestSupport::openSong (main(), band);
    setSetting ("ai.offlineFallbackEnabled", "1");
    panel.setSelectedModel ("vendor/open");
    panel.setChatMode();
    AIPanelTestAccess::runJobs (panel);
    const auto offlineOnly = juce::String::fromUTF8 ("オフライン生成でできるのは、このタブの曲の続きを作ることだけです。");
    const auto ready = juce::String::fromUTF8 ("曲ができました: Offline Pattern ");
    const auto offlineUsed = juce::String::fromUTF8 ("AIサービスが利用できないため、オフラインパターン生成を使用しました。");

    // The last field says whether the user must be told that offline generation can only continue
    // the song. A request to continue needs no such notice.
    struct Case { const char* label; int modeId; const char* prompt; bool warned; };
    const Case cases[] = {
        { "a tool chat that asks for an edit", AIPanelComponent::autoMode, "ジャズっぽいコード進行に変えて", true },
        { "a composition that asks for a new part", AIPanelComponent::composeMode, "ドラムを足して", true },
        { "a request to continue the song", AIPanelComponent::composeMode, "続きを作って", false },
    };
    // The panel is shared by the three cases and keeps its cards, so this holds how many were
    // there before the current prompt.
    size_t cards = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Replaces the chat mode set during preparation, since each case names the mode that it
        // runs in.
        AIPanelTestAccess::selectMode (panel, c.modeId);
        const auto start = panel.getTranscriptText().length();
        const auto prompt = juce::String::fromUTF8 (c.prompt);
        panel.sendPromptText (prompt, false);
        // Waits for both an idle panel and one card more than before, so a request that ended
        // without a result fails here and not in the checks below.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy() && panel.getPendingCandidates().size() > cards; }, 20000))
            << panel.getTranscriptText();
        ++cards;

        // The user learns before the offline composer runs what it will do instead of the request.
        const auto said = panel.getTranscriptText().substring (start);
        // indexOf gives -1 when the text is absent. At least 0 therefore means that the notice was
        // shown, and below 0 that it was not.
        const auto notice = said.indexOf (offlineOnly);
        if (c.warned)
        {
            EXPECT_GE (notice, 0) << said;
            // A position before the line announcing the song shows that the notice came first and
            // not as an afterthought.
            EXPECT_LT (notice, said.indexOf (ready)) << said;
        }
        else
        {
            EXPECT_LT (notice, 0) << said;
        }

        // No prompt internals and no English in the chat; the card counts the four tracks it continues.
        EXPECT_FALSE (said.contains ("###") || said.contains ("Snapshot") || said.contains ("Offline generation")
                      || said.contains ("Starting composition")) << said;
        // One notice of offline generation per request, and no call line that only echoes the request.
        EXPECT_EQ (TestSupport::countOf (said, offlineUsed), 1) << said;
        EXPECT_FALSE (said.contains (juce::String::fromUTF8 ("\xe2\x97\x8f "))) << said;
        // The card must give the four tracks being continued, although the prompt may have spoken
        // of drums or chords alone.
        EXPECT_TRUE (panel.getPendingCandidates().back().summary.contains (juce::String::fromUTF8 ("| 4 トラック / ")))
            << panel.getPendingCandidates().back().summary;
    }
    EXPECT_EQ (server.requestCount (kOpenRouterPath), 0);
}

// The whole road as a user takes it with offline generation on: a request typed into the prompt,
// its card, and a click on Apply. A continuation keeps the song's tempo and key unless the request
// names them, and the card says what will change before Apply.
TEST_F (ConversationJobTest, AnOfflineContinuationKeepsTheTempoAndKeyUnlessAskedAndItsCardSaysWhatChanges)
{
    // The test focuses an editor, presses a key, paints a component and clicks on it, so it is
    // skipped where windows cannot be opened.
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "no display";

    // Apart from the prompt, the fields are the song's state after Apply and the exact line
    // expected on the card. An empty line means that nothing changes.
    struct Step
    {
        const char* prompt;
        float tempo;
        int root;
        const char* scale;
        const char* changes;
    };
    struct Case
    {
        bool japanese;
        int modeId;
        std::vector<Step> steps;
    };
    // The steps of a case build on one another, as each is applied to the same song. After "90 BPM
    // in D minor", asking for D minor again changes nothing and the line is empty. In "120→100"
    // the second number is the wish, and the card starts from the song's real tempo of 90. Key
    // roots are semitones above C: 2 is D and 4 is E. Words of mood such as "sad ballad" change
    // neither tempo nor key.
    const Case cases[] = {
        { false, AIPanelComponent::autoMode,
          { { "Add a drum part with a funky groove", 120.0f, 0, "major", "" },
            { "Add a sad ballad melody", 120.0f, 0, "major", "" },
            { "Continue at 90 BPM in D minor", 90.0f, 2, "minor", "Apply changes: 120 \xe2\x86\x92 90 BPM, C major \xe2\x86\x92 D minor" } } },
        { true, AIPanelComponent::composeMode,
          { { "ファンキーなドラムを足して", 120.0f, 0, "major", "" },
            { "テンポ90、Dマイナーで続けて", 90.0f, 2, "minor",
              "適用で変わります: 120 \xe2\x86\x92 90 BPM、Cメジャー \xe2\x86\x92 Dマイナー" } } },
        // Auto mode, the default: every way of asking to go on reaches the offline composer.
        { true, AIPanelComponent::autoMode,
          { { "テンポ90、Dマイナーで続けて", 90.0f, 2, "minor",
              "適用で変わります: 120 \xe2\x86\x92 90 BPM、Cメジャー \xe2\x86\x92 Dマイナー" },
            { "ニ短調で続けよう", 90.0f, 2, "minor", "" },
            { "続きを作って", 90.0f, 2, "minor", "" },
            { "テンポ120→100で続けて", 100.0f, 2, "minor", "適用で変わります: 90 \xe2\x86\x92 100 BPM" } } },
        { false, AIPanelComponent::composeMode,
          { { "keep going", 120.0f, 0, "major", "" },
            { "Extend it at 100 BPM", 100.0f, 0, "major", "Apply changes: 120 \xe2\x86\x92 100 BPM" } } },
        { false, AIPanelComponent::autoMode,
          { { "continue", 120.0f, 0, "major", "" },
            { "Keep going in E minor", 120.0f, 4, "minor", "Apply changes: C major \xe2\x86\x92 E minor" },
            { "extend it", 120.0f, 4, "minor", "" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        const ScopedLanguage language (c.japanese);
        // A new panel and a newly opened song for each case, so changes applied in one case do not
        // reach the next.
        hub.reset();
        auto& panel = start ({}, true);
        UiTestSupport::openSong (main(), sixBarSong());   // 120 BPM, C major
        setSetting ("ai.offlineFallbackEnabled", "1");
        panel.setSelectedModel ("vendor/open");
        AIPanelTestAccess::selectMode (panel, c.modeId);
        AIPanelTestAccess::runJobs (panel);
        auto& prompt = AIPanelTestSupport::panelChild<juce::TextEditor> (panel, "promptEditor");
        auto& overlay = AIPanelTestSupport::panelChild<juce::Component> (panel, "candidateOverlay");

        for (const auto& step : c.steps)
        {
            const auto text = juce::String::fromUTF8 (step.prompt);
            SCOPED_TRACE (text);
            // A reference, so the same name shows the song before and after Apply. The values
            // needed for comparison are copied in the lines that follow.
            auto& song = main().getProject();
            const auto tempoBefore = song.tempoBpm;
            const auto rootBefore = song.keyRootNote;
            const auto notesBefore = ComposeResultRules::countMidiNotes (song);
            const auto cards = panel.getPendingCandidates().size();

            prompt.setText (text);
            prompt.grabKeyboardFocus();
            // Return in the focused editor sends the prompt, which takes in the panel's own key
            // handling where the other tests call sendPromptText directly.
            ASSERT_TRUE (UiInput::pressKey (prompt, juce::KeyPress (juce::KeyPress::returnKey)));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy() && panel.getPendingCandidates().size() > cards; }, 20000))
                << panel.getTranscriptText();

            // Before Apply the song is as it was, and the card says what Apply will change.
            const auto& card = panel.getPendingCandidates().back();
            EXPECT_EQ (card.changes, juce::String::fromUTF8 (step.changes));
            EXPECT_EQ (song.tempoBpm, tempoBefore);
            EXPECT_EQ (song.keyRootNote, rootBefore);
            // Calls still queued by the finished request are delivered before the card's areas are
            // read and the overlay is painted.
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            const auto areas = panel.buildCandidateHitAreas().back();
            // The strip starts 58 pixels in and ends 14 short of the card's right edge, since 58 +
            // (width - 72) = width - 14. These offsets mirror the position of the change line on
            // the card and have to move with it.
            const juce::Rectangle<int> changeLine (areas.card.getX() + 58, areas.card.getY() + 76, areas.card.getWidth() - 72, 16);
            // Text is bright on a dark card, so the brightest pixel in the strip tells whether a
            // line was drawn there without reading it.
            const auto drawn = UiInput::brightestIn (UiInput::paintEntire (overlay), changeLine);
            if (card.changes.isEmpty())
                EXPECT_LT (drawn, 0.2f) << "no change line on a card that changes nothing";
            else
            {
                EXPECT_GT (drawn, 0.5f) << "the change line is drawn on the card";
                // Narrowed to at most 80 % before it would be cut, it fits the card whole.
                EXPECT_LE (Theme::fontOptions (12.5f, 0).getStringWidthFloat (card.changes) * 0.8f, (float) changeLine.getWidth());
            }

            // Clicks at the centre of the drawn button, so the hit area reported for it is tested
            // together with the action.
            UiInput::click (overlay, areas.apply.getCentre());
            ASSERT_TRUE (panel.getPendingCandidates().back().applied) << panel.getTranscriptText();
            EXPECT_EQ (song.tempoBpm, step.tempo);
            EXPECT_EQ (song.keyRootNote, step.root);
            EXPECT_EQ (song.scale, step.scale);
            // A continuation extends the existing track. The greater note count below shows that
            // something was really added to it.
            EXPECT_EQ (song.tracks.size(), 1u) << "the song's one track is continued";
            EXPECT_GT (ComposeResultRules::countMidiNotes (song), notesBefore);
        }
        // Checked once after the last step, which covers all the prompts of the case: none of them
        // may reach the service.
        EXPECT_EQ (server.requestCount (kOpenRouterPath), 0);
    }
}
