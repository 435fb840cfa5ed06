/*
 * Drives the assistant panel through whole tool chats: a prompt goes to a local HTTP server
 * standing in for OpenRouter, its scripted reply calls tools, and the panel runs them and sends
 * the results back or starts compositions. The fixture opens the song and readies the panel, then
 * each test installs its replies with answer() before sending a prompt, as the handler decides
 * what the panel receives. Requests run in the background, so tests pump messages until the panel
 * is idle and only then read the song, the transcript, the history and the requests the server
 * recorded.
 */
#include "AssistantPanelFixture.h"
#include "ai/TransportTestSupport.h"
#include "assistant/ConversationJob.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <atomic>

using namespace TransportTestSupport;
using Response = TestSupport::LocalHttpServer::Response;
using Request = TestSupport::LocalHttpServer::Request;
using AIPanelTestSupport::panelChild;

namespace
{
    // Both are plain text; arguments holds a JSON object already written out, such as {"bpm":96},
    // which toolReply() encodes once more.
    struct Call { const char* name; const char* arguments; };

    /** A chat reply that calls the tools, as OpenRouter writes it. */
    Response toolReply (std::initializer_list<Call> calls)
    {
        // The arguments travel as a JSON string inside the JSON reply, so each text is wrapped in
        // a var and written out again: {"bpm":96} becomes "{\"bpm\":96}". The ids count up from
        // c1, which keeps two calls of one reply apart even when they name the same tool.
        juce::StringArray items;
        int id = 0;
        for (const auto& call : calls)
            items.add (R"({"id":"c)" + juce::String (++id) + R"(","type":"function","function":{"name":")" + call.name
                       + R"(","arguments":)" + juce::JSON::toString (juce::var (call.arguments)) + "}}");
        return Response::json (R"({"choices":[{"message":{"role":"assistant","content":"On it.","tool_calls":[)"
                               + items.joinIntoString (",") + "]}}]}");
    }

    /** A compose reply whose new track has notes. */
    Response composeReply()
    {
        // The clip and the notes refer to the new track by its name, since it has no id yet when
        // the reply is written. The one note lasts 2880 ticks, the whole length of the clip.
        return Response::json (wholeReply (R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Strings","role":"pad"}},)"
                                           R"({"action":"ADD_CLIP","trackId":"Strings","details":{"lengthTick":2880}},)"
                                           R"({"action":"ADD_NOTES","trackId":"Strings","details":{"notes":[{"pitch":60,"startTick":0,"durationTick":2880,"velocity":90}]}}]})"));
    }

    // Looks for the key with its quotes in the raw body. The same word quoted inside a prompt does
    // not match, because JSON puts a backslash before its closing quote. Whatever lacks the key is
    // counted as a compose request.
    bool isToolChat (const Request& request) { return juce::String (request.body).contains ("\"tools\""); }

    /** The last user message of a request. */
    juce::String lastUserMessage (const Request& request)
    {
        // A body that does not parse, or has no messages, gives an empty string here, so a test
        // then fails on the text it expected.
        const auto messages = juce::JSON::parse (juce::String (request.body)).getProperty ("messages", {});
        // The last message is taken by its place, without looking at its role; a follow-up request
        // carries its TOOL RESULTS text there.
        return messages.size() > 0 ? messages[messages.size() - 1].getProperty ("content", {}).toString() : juce::String();
    }
}

// Tool chats against OpenRouter on 127.0.0.1, with a personal key and the two-tab song (tab "B"
// active: Bass and Pad), run on real worker threads.
class AgentStepsTest : public AssistantPanelTest
{
protected:
    // Leaves the panel ready for sendPromptText(). Values in `settings` are handed to start(), so
    // they are in place from the panel's start, while the key, the compose format and the model
    // are set on the running program. Call answer() afterwards and before the first prompt.
    AIPanelComponent& startAgent (const juce::StringPairArray& settings = {})
    {
        // In a window: the steps' history is used through real clicks.
        auto& panel = start (settings, true);
        UiTestSupport::openSong (main(), SongBuilders::twoTabSong());
        storeApiKey ("sk-personal");
        // The compose replies of these tests are JSON suggestions, so the request asks for that
        // format.
        setSetting ("ai.composeFormat", "json");
        panel.setSelectedModel ("vendor/open");
        AIPanelTestAccess::runJobs (panel);
        return panel;
    }

    /** Answers tool chats with `chat` (given how many came before) and compose requests with `compose`. */
    void answer (std::function<Response (int)> chat, std::function<Response (int)> compose = {})
    {
        // The handler outlives this call and may be copied, so its counters are shared by pointer,
        // and atomic because requests can arrive on other threads. Each call of answer() makes new
        // ones: a test that calls it twice sees its second handler start again at 0.
        auto chats = std::make_shared<std::atomic<int>> (0);
        auto composes = std::make_shared<std::atomic<int>> (0);
        server.setHandler (kOpenRouterPath, [=] (const Request& request)
        {
            // fetch_add returns the count before adding, so the first chat gets 0, its first
            // follow-up 1.
            if (isToolChat (request))
                return chat (chats->fetch_add (1));
            // Without a compose function every composition gets the same complete string part.
            return compose ? compose (composes->fetch_add (1)) : composeReply();
        });
    }

    // The list covers everything the server has recorded, in its order; answer() does not empty
    // it. A test with several parts must therefore note the size before a part, or read the last
    // element, to tell new requests from old ones.
    std::vector<Request> openRouterRequests (bool toolChats) const
    {
        std::vector<Request> found;
        for (auto& request : server.requests())
            if (request.path == kOpenRouterPath && isToolChat (request) == toolChats)
                found.push_back (request);
        return found;
    }

    // Both conditions must hold in the same check: the text alone could show while the request
    // still runs, and an idle panel alone could be one whose answer is not written yet. False
    // means the time ran out.
    bool idleWith (AIPanelComponent& panel, const juce::String& text, int timeoutMs = 20000)
    {
        return TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy() && panel.getTranscriptText().contains (text); }, timeoutMs);
    }

    // Initialised after the base class, whose server supplies the address, and before a test body
    // starts the panel. It is destroyed before the base's members, so the variable does not
    // outlast the server.
    TestSupport::ScopedEnvironmentVariable openRouterUrl { "BRINDLESTAVE_OPENROUTER_URL", server.baseUrl() + "/" };
};

// One reply with two calls makes two separate edits, each with its own undo step and backup, but
// only one follow-up request that reports both results.
TEST_F (AgentStepsTest, AToolChatEditsTheSongAndReportsBackUntilTheModelAnswersWithoutTools)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    answer ([] (int n)
    {
        // The first chat gets the tool calls; the follow-up gets plain text, which ends the chain.
        return n == 0 ? toolReply ({ { "set_tempo", R"({"bpm":96})" }, { "set_volume", R"({"trackId":"2","volume":0.5})" } })
                      : Response::json (wholeReply ("Slower and quieter now."));
    });

    panel.sendPromptText ("slower and a quieter pad", false);
    ASSERT_TRUE (idleWith (panel, "Slower and quieter now.")) << panel.getTranscriptText();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    auto& song = main().getProject();
    EXPECT_FLOAT_EQ (song.tempoBpm, 96.0f);
    // The call's trackId "2" counts from one within the active tab (Bass 1, Pad 2). Pad is also
    // index 2 of the whole song, counted from zero, which the result text below calls Track 3.
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 0.5f) << "track 2 of the tab is Pad";
    const auto transcript = panel.getTranscriptText();
    EXPECT_TRUE (transcript.contains (juce::String::fromUTF8 ("\xe2\x97\x8f set_tempo(bpm: 96)")));
    EXPECT_TRUE (transcript.contains (juce::String::fromUTF8 ("\xe2\x97\x8f set_volume(trackId: 2, volume: 0.5)")));

    // The newest edit comes first: the volume was changed after the tempo, so it is at index 0.
    const auto undo = song.getUndoManager()->getHistory().getUndoDescriptions();
    ASSERT_GE (undo.size(), 2);
    EXPECT_EQ (undo[0], "chat-set-volume");
    EXPECT_EQ (undo[1], "chat-set-tempo");
    // Only the part of each file name from "-ai-tool-" on is kept, so the comparison does not
    // depend on what precedes it. A backup without that marker adds an empty string.
    juce::StringArray backups;
    for (const auto& entry : main().getBackupManager().listBackupsForCurrentProject())
        backups.add (entry.file.getFileName().fromFirstOccurrenceOf ("-ai-tool-", true, false));
    EXPECT_TRUE (backups.contains ("-ai-tool-set-tempo.tesk")) << backups.joinIntoString (" ");
    EXPECT_TRUE (backups.contains ("-ai-tool-set-volume.tesk")) << backups.joinIntoString (" ");

    const auto chats = openRouterRequests (true);
    ASSERT_EQ (chats.size(), 2u) << "a reply without tool calls ends the chain";
    EXPECT_TRUE (lastUserMessage (chats[1]).startsWith ("TOOL RESULTS (step 1):\n- Tempo changed to 96.0 BPM.\n- Track 3 (Pad): volume=0.50"
                                                        "\n\nOriginal request: slower and a quieter pad\n\nIf more steps are needed"))
        << lastUserMessage (chats[1]);
    // The first and last positions agree only if the line is not repeated: one follow-up may not
    // announce itself twice.
    EXPECT_EQ (transcript.indexOf ("Checking whether more steps are needed..."), transcript.lastIndexOf ("Checking whether more steps are needed..."));

    // The request and its follow-up step are one row of the history, under the user's own prompt:
    // it holds both steps, its reply is the last step's, and Revert goes back to before the first edit.
    const auto& entries = panel.getHistoryEntries();
    ASSERT_EQ (entries.size(), 1);
    EXPECT_EQ (entries[0]["prompt"].toString(), "slower and a quieter pad");
    EXPECT_EQ ((int) entries[0]["steps"], 2);
    EXPECT_EQ (entries[0]["assistantContent"].toString(), "Slower and quieter now.");
    EXPECT_TRUE (juce::File (entries[0]["backupFile"].toString()).getFileName().endsWith ("-ai-tool-set-tempo.tesk"))
        << entries[0]["backupFile"].toString();
    ASSERT_TRUE (hub->settle()) << "the edits' rebuild ends before the next click";
    // The history's buttons and preview work on the selected row, so the tab is opened and row 0
    // selected before they are read or clicked.
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    AIPanelTestAccess::historyList (panel).selectRow (0);
    EXPECT_TRUE (panelChild<juce::TextButton> (panel, "revertHistoryButton").isEnabled());
    EXPECT_TRUE (AIPanelTestAccess::historyPreviewText (panel).contains ("Steps: 2\n")) << AIPanelTestAccess::historyPreviewText (panel);
    auto& usePrompt = panelChild<juce::TextButton> (panel, "useHistoryPromptButton");
    UiInput::click (usePrompt, usePrompt.getLocalBounds().getCentre());
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&panel] { return AIPanelTestAccess::promptText (panel) == "slower and a quieter pad"; }, 10000))
        << AIPanelTestAccess::promptText (panel);
}

// The model asks for the same tempo each time. The first call changes it and later ones change
// nothing, yet they count as steps too: one request and three follow-ups make four chats, and the
// calls in the fourth reply bring no fifth.
TEST_F (AgentStepsTest, AModelThatKeepsCallingToolsStopsAfterTheThirdFollowUp)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    answer ([] (int) { return toolReply ({ { "set_tempo", R"({"bpm":96})" } }); });

    const juce::String limit = juce::String::fromUTF8 ("Agent step limit reached \xe2\x80\x94 stopping here.");
    panel.sendPromptText ("tempo 96", false);
    ASSERT_TRUE (idleWith (panel, limit)) << panel.getTranscriptText();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // nothing the last reply posted asks again
    const auto chats = openRouterRequests (true);
    ASSERT_EQ (chats.size(), 4u) << "the request and three follow-ups";
    // Step numbers run one behind the requests: chats[0] is the prompt itself, so chats[3] reports
    // step 3.
    EXPECT_TRUE (lastUserMessage (chats[3]).startsWith ("TOOL RESULTS (step 3):\n- Tempo is already 96.0 BPM.\n\nOriginal request: tempo 96"));
    EXPECT_EQ (AIPanelTestAccess::agentStepCount (panel), 3);

    panel.sendPromptText ("once more", false);
    // Read straight after sending, before messages are pumped: the handler still answers with a
    // tool call, so the count would soon rise again. The request is then cancelled for the same
    // reason.
    EXPECT_EQ (AIPanelTestAccess::agentStepCount (panel), 0) << "a new request starts again at step one";
    panel.cancelAIRequest();
}

// The compose request is built from three sources: the tool's prompt, its template names and the
// panel's Arrange mode, which the model's call does not mention.
TEST_F (AgentStepsTest, ComposeToolsCarryTheEditLockAndTheTemplatesToTheModel)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    panel.handleModeMenuResult (AIPanelComponent::arrangeMode);
    // Every tool chat would get this call again, so the single chat counted below shows that the
    // chain ended because a composition started, not because the replies ran out.
    answer ([] (int) { return toolReply ({ { "compose_with_templates", R"({"prompt":"a slow string part","templateNames":"Violin,Celli"})" } }); });

    panel.sendPromptText ("add strings under the melody", false);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! openRouterRequests (false).empty() && ! panel.isRequestBusy(); }, 20000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    const auto compose = openRouterRequests (false);
    ASSERT_FALSE (compose.empty());
    const auto texts = TransportTestSupport::messageTexts (compose[0]);
    EXPECT_TRUE (texts.contains ("The user LOCKED edit mode for this request")) << "Arrange locks the edit";
    const auto request = lastUserMessage (compose[0]);
    EXPECT_TRUE (request.startsWith ("a slow string part\n\nIMPORTANT: Use these specific instrument templates for the composition: "
                                     "Violin,Celli\nUse the templateName field in ADD_TRACK to reference each template by name.\n\n"))
        << request;
    const auto transcript = panel.getTranscriptText();
    EXPECT_TRUE (transcript.contains ("Starting template-based composition..."));
    EXPECT_TRUE (transcript.contains ("Starting composition pipeline..."));
    EXPECT_TRUE (transcript.contains ("Scope: tab \"B\""));
    EXPECT_EQ (openRouterRequests (true).size(), 1u) << "a batch that started a composition does not continue";

    // Without a prompt the tool refuses, and the refusal goes back to the model.
    answer ([] (int n) { return n == 0 ? toolReply ({ { "compose", R"({"edit_existing":true})" } }) : Response::json (wholeReply ("Sorry.")); });
    // The server still holds the chat of the first half, so the follow-up with the refusal is read
    // as the newest one, with back().
    panel.sendPromptText ("compose something", false);
    ASSERT_TRUE (idleWith (panel, "Sorry."));
    EXPECT_TRUE (lastUserMessage (openRouterRequests (true).back()).startsWith ("TOOL RESULTS (step 1):\n- [error] compose tool: no prompt provided."));
}

// The stored settings must arrive by both routes to a composition: asked for directly in compose
// mode, and started by a tool call.
TEST_F (AgentStepsTest, TheStoredEffortAndInstructionsReachTheModelFromComposeRequestsAndComposeTools)
{
    ScopedLanguage english (false);
    juce::StringPairArray settings;
    settings.set ("ai.model", "vendor/open");
    settings.set ("ai.reasoningEffort", "high");
    settings.set ("ai.customPrompt", "Prefer warm sounds.");
    auto& panel = startAgent (settings);
    ASSERT_EQ (panel.getReasoningEffort(), "high");

    // Returns nothing because ASSERT_FALSE needs a void function; a failure there leaves only this
    // lambda, and the test goes on.
    const auto expectSettingsIn = [] (const std::vector<Request>& composes)
    {
        ASSERT_FALSE (composes.empty());
        for (const auto& request : composes)
        {
            EXPECT_EQ (juce::JSON::parse (juce::String (request.body)).getProperty ("reasoning_effort", {}).toString(), "high");
            EXPECT_TRUE (TransportTestSupport::messageTexts (request).contains ("# User Instructions\n")) << TransportTestSupport::messageTexts (request);
            EXPECT_TRUE (TransportTestSupport::messageTexts (request).contains ("Prefer warm sounds.")) << TransportTestSupport::messageTexts (request);
        }
    };

    {
        SCOPED_TRACE ("compose mode");
        panel.setComposeMode();
        answer ([] (int) { return Response::json (wholeReply ("No tools here.")); });
        panel.sendPromptText ("a slow waltz", false);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! openRouterRequests (false).empty() && ! panel.isRequestBusy(); }, 20000));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_TRUE (openRouterRequests (true).empty()) << "compose mode asks for a composition directly";
        expectSettingsIn (openRouterRequests (false));
    }

    {
        SCOPED_TRACE ("compose tool of a tool chat");
        // The compose mode part already left requests on the server. If it made one, this is 1 and
        // the slice below starts at index 1, so the old request cannot pass for the new one.
        const auto composesBefore = openRouterRequests (false).size();
        // Leaves compose mode, in which the prompt would go straight to a composition and no tool
        // chat would be sent.
        panel.handleModeMenuResult (AIPanelComponent::autoMode);
        answer ([] (int) { return toolReply ({ { "compose", R"({"prompt":"a bass line"})" } }); });
        panel.sendPromptText ("add a bass line", false);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return openRouterRequests (false).size() > composesBefore && ! panel.isRequestBusy(); }, 20000));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        ASSERT_EQ (openRouterRequests (true).size(), 1u);
        const auto composes = openRouterRequests (false);
        expectSettingsIn ({ composes.begin() + (std::ptrdiff_t) composesBefore, composes.end() });
    }
}

// The request stays busy until the last of its compositions ends, so the test makes them end at
// different times.
TEST_F (AgentStepsTest, TwoComposeCallsKeepTheRequestBusyUntilBothHaveEnded)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    answer ([] (int) { return toolReply ({ { "compose", R"({"prompt":"a bass line"})" }, { "compose", R"({"prompt":"a drum groove"})" } }); },
            [] (int n)
            {
                auto reply = composeReply();
                // n counts arrivals, not the order of the calls: whichever composition asks first
                // is answered at once and later requests wait 1.5 seconds. That delay gives the
                // wait below time to see exactly one job running.
                reply.delayMs = n == 0 ? 0 : 1500;
                return reply;
            });

    panel.sendPromptText ("bass and drums", false);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return AIPanelTestAccess::composeToolJobsRunning (panel) == 1; }, 20000));
    EXPECT_TRUE (panel.isRequestBusy()) << "the second composition is still running";
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! panel.isRequestBusy(); }, 20000));
    EXPECT_EQ (AIPanelTestAccess::composeToolJobsRunning (panel), 0);
    // At least two, not exactly two, because a composition may ask the model again when its result
    // falls short.
    EXPECT_GE (openRouterRequests (false).size(), 2u);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return ConversationJobs::liveCount() == 0; }, 5000));
}

TEST_F (AgentStepsTest, TwoComposeCallsStageTwoCards)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    answer ([] (int) { return toolReply ({ { "compose", R"({"prompt":"a bass line"})" }, { "compose", R"({"prompt":"a drum groove"})" } }); });
    panel.sendPromptText ("bass and drums", false);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return openRouterRequests (false).size() >= 2 && ! panel.isRequestBusy(); }, 20000));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getPendingCandidates().size() >= 2; }, 20000))
        << panel.getTranscriptText();
    // The wait above accepts two or more cards; this check rejects a third.
    ASSERT_EQ (panel.getPendingCandidates().size(), 2u) << panel.getTranscriptText();

    // Each card has a history entry of its own, under the user's prompt, that its apply can revert.
    juce::StringArray cardEntries;
    // The tool chat's own entry is not staged, so it is passed over here.
    for (const auto& entry : panel.getHistoryEntries())
        if ((bool) entry["applySummary"]["staged"])
        {
            cardEntries.add (entry["applySummary"]["candidateId"].toString());
            EXPECT_EQ (entry["prompt"].toString(), "bass and drums");
        }
    ASSERT_EQ (cardEntries.size(), 2) << "the tool chat's entry and one per card";
    // A copy, so its id can still be compared after the apply has changed the panel's candidates.
    const auto firstCard = panel.getPendingCandidates()[0];
    EXPECT_TRUE (cardEntries.contains (firstCard.id));
    panel.applyCandidateToProject (0);
    // Only the applied card's entry gets a backup file. The other card's entry and the tool chat's
    // must keep an empty one, since neither changed the song.
    for (const auto& entry : panel.getHistoryEntries())
        if (entry["applySummary"]["candidateId"].toString() == firstCard.id)
            EXPECT_TRUE (juce::File (entry["backupFile"].toString()).existsAsFile());
        else
            EXPECT_EQ (entry["backupFile"].toString(), "");
}

TEST_F (AgentStepsTest, StopEndsAStalledCompositionAndStagesNothing)
{
    ScopedLanguage english (false);
    auto& panel = startAgent();
    // Shared with the stream function, which can still be running on the server's side when the
    // test body has moved on.
    auto closed = std::make_shared<std::atomic<bool>> (false);
    answer ([] (int) { return toolReply ({ { "compose", R"({"prompt":"a long symphony"})" } }); },
            [closed] (int)
            {
                Response stalled;
                stalled.contentType = "text/event-stream";
                stalled.stream = [closed] (TestSupport::LocalHttpServer::Stream& stream)
                {
                    // Sends nothing and loops until pause() returns false; `closed` is set only
                    // then, so it tells the test that the transfer ended rather than that the
                    // panel merely stopped waiting.
                    while (stream.pause (50)) {}
                    closed->store (true);
                };
                return stalled;
            });

    panel.sendPromptText ("write a symphony", false);
    // Cancelling before the compose request has reached the server would not test a stalled
    // transfer, so its arrival is awaited first.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return openRouterRequests (false).size() == 1; }, 20000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    ASSERT_TRUE (panel.isRequestBusy());

    panel.cancelAIRequest();
    // The panel is free at once, without pumping; the transfer and the job behind it end a little
    // later and are awaited separately.
    EXPECT_FALSE (panel.isRequestBusy());
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return closed->load(); }, 5000)) << "the transfer was not ended";
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return ConversationJobs::liveCount() == 0; }, 5000));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return panel.getTranscriptText().endsWith (juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0Generation stopped by user.")); }, 10000))
        << panel.getTranscriptText();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // nothing the ended jobs posted writes after it
    const auto transcript = panel.getTranscriptText();
    EXPECT_TRUE (transcript.endsWith (juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0Generation stopped by user."))) << transcript;
    EXPECT_FALSE (transcript.contains ("Compose tool"));
    // The stopped composition sends no result back to the model: the first chat stays the only
    // one.
    EXPECT_EQ (openRouterRequests (true).size(), 1u);
}

// The length in the prompt decides whether a result is complete, not the song's. Three lengths
// differ here so that they cannot be confused: four bars asked, six in the song, and four or two
// in the reply.
TEST_F (AgentStepsTest, AComposeRequestIsJudgedByTheLengthItAsksFor)
{
    ScopedLanguage english (false);
    const struct { int replyBars; size_t requests; bool warned; } cases[] = {
        { 4, 1, false },   // four bars asked, four given: complete, although the song has six
        { 2, 3, true },    // two of four: asked again, then the warning names the request's length
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.replyBars);
        // Each case needs a new panel: the transcript of the case before already holds "Music
        // ready" and would end the wait too early.
        hub.reset();
        auto& panel = startAgent();
        // Replaces the two-tab song that startAgent() opened with one of six bars, 11520 ticks at
        // 1920 a bar.
        UiTestSupport::openSong (main(), SongBuilders::songEndingAt (6 * 1920));
        panel.setComposeMode();
        // The server keeps its requests across hub.reset(), so each case counts from here.
        const auto requestsBefore = openRouterRequests (false).size();
        // Used for both the clip and its single note, so the part is filled to its end and only
        // its length can make it incomplete: 7680 ticks for four bars, 3840 for two.
        const auto length = juce::String (c.replyBars * 1920);
        answer ([] (int) { return Response::json (wholeReply ("No tools.")); },
                [length] (int)
                {
                    return Response::json (wholeReply (R"({"suggestions":[{"action":"ADD_TRACK","details":{"name":"Strings","role":"pad"}},)"
                                                       R"({"action":"ADD_CLIP","trackId":"Strings","details":{"lengthTick":)" + length + "}},"
                                                       R"({"action":"ADD_NOTES","trackId":"Strings","details":{"notes":[{"pitch":60,"startTick":0,"durationTick":)"
                                                       + length + R"(,"velocity":90}]}}]})"));
                });

        panel.sendPromptText ("4 bars of strings", false);
        ASSERT_TRUE (idleWith (panel, "Music ready")) << panel.getTranscriptText();
        EXPECT_EQ (openRouterRequests (false).size() - requestsBefore, c.requests);
        const auto transcript = panel.getTranscriptText();
        EXPECT_EQ (transcript.contains ("The result may still be incomplete"), c.warned) << transcript;
        if (c.warned)
        {
            // 4 × 1920 = 7680: the warning measures against the request, not against the song's
            // 11520 ticks.
            EXPECT_TRUE (transcript.contains ("The request asks for 4 bars (7680 ticks)")) << transcript;
        }
    }
}
