/*
 * Checks what the assistant panel's transcript shows, what its session stores and what a tool
 * batch collects: three records fed by the same messages under different rules. Messages arrive
 * whole through addChatMessage, or as a reply that is begun, fed with pieces of text and
 * reasoning, rendered and finished. Streamed pieces wait for a render or a tick, so a test must
 * trigger one before it reads them. Many checks compare exact strings and character ranges, so a
 * change to a separator, a mark or the trim length has to be repeated here.
 */
#include "assistant/AIPanelComponent.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // This is 24 characters long, which is why a trimmed display of 60000 characters holds only
    // the last 59976 of the conversation.
    const juce::String kTrimMarker ("\n\n[older chat trimmed]\n\n");

    /** The turns the panel's active session holds, as "role:text" lines. */
    juce::StringArray activeTurns (const AIPanelComponent& panel)
    {
        juce::StringArray lines;
        const auto& store = panel.getSessionStore();
        // Without an active session the list stays empty, so a comparison fails instead of
        // crashing.
        if (const auto* session = store.findSession (store.activeSessionId))
            for (const auto& turn : session->turns)
                lines.add (turn.role + ":" + turn.content);
        return lines;
    }

    /** Shows a fresh, empty session. */
    void newChat (AIPanelComponent& panel) { panel.handleSessionMenuResult (1); }
}

TEST (AIPanelTranscript, EachRoleGetsItsPrefixAndSeparatorAndOnlyUserAndAssistantAreRecorded)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    ASSERT_TRUE (panel.getTranscriptText().isEmpty());

    struct Case { const char* role; const char* text; const char* shown; };
    // Some literals are split after the mark because a hex escape takes in every hex digit that
    // follows: the F of "Failed" and the C of "Careful" would become part of it. The S of "Saved"
    // is no hex digit, so that one needs no split.
    const Case cases[] = {
        { "user",      "Write a waltz",  "Write a waltz" },       // the first message has no separator
        { "assistant", "Here it is",     "Here it is" },
        { "tool",      "set_tempo: 90",  "set_tempo: 90" },
        { "error",     "Failed",         "\xe2\x9c\x95\xc2\xa0" "Failed" },
        { "warning",   "Careful",        "\xe2\x9a\xa0\xc2\xa0" "Careful" },
        { "system",    "Saved",          "\xc2\xb7\xc2\xa0Saved" },
        { "note",      "aside",          "[note]\naside" },
        { "User",      "case matters",   "[User]\ncase matters" },
        { "user",      "   ",            "   " },                 // shown, never recorded
        { "user",      " padded ",       " padded " },            // recorded unchanged
    };

    juce::String expected;
    auto revision = panel.getTranscriptRevision();
    for (const auto& c : cases)
    {
        panel.addChatMessage (c.role, c.text);
        // Three line breaks part two messages, whatever their roles. The expected text grows with
        // the loop, so each case also checks that the earlier messages stayed as they were.
        expected << (expected.isEmpty() ? "" : "\n\n\n") << juce::String::fromUTF8 (c.shown);
        EXPECT_EQ (panel.getTranscriptText(), expected) << c.role;
        // The revision must grow with every message, also with the blank one that is shown but not
        // stored.
        EXPECT_GT (panel.getTranscriptRevision(), revision);
        revision = panel.getTranscriptRevision();
    }

    const auto& ranges = panel.getUserMessageRanges();
    // One range for each row whose role is exactly "user", the blank one included; "User" gets
    // none. A range covers the message without its separators: "Write a waltz" has 13 characters,
    // hence 0 to 13.
    ASSERT_EQ (ranges.size(), 3u);
    EXPECT_EQ (ranges[0], juce::Range<int> (0, 13));
    EXPECT_EQ (panel.getTranscriptText().substring (ranges[2].getStart(), ranges[2].getEnd()), " padded ");

    // The blank user message has a range above but no turn here, so ranges and turns cannot be
    // matched by position.
    EXPECT_EQ (activeTurns (panel), juce::StringArray ({ "user:Write a waltz", "assistant:Here it is", "user: padded " }));
    EXPECT_TRUE (AIPanelTestAccess::toolResults (panel).isEmpty()) << "collected only during a tool batch";
}

TEST (AIPanelTranscript, DuringAToolBatchSystemErrorAndWarningTextsAreCollected)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    AIPanelTestAccess::setCollectingToolResults (panel, true);

    panel.addChatMessage ("system", "Tempo set to 90");
    panel.addChatMessage ("error", "No such track");
    panel.addChatMessage ("warning", "Clipped notes");
    panel.addChatMessage ("system", "  ");
    panel.addChatMessage ("assistant", "done");
    panel.addChatMessage ("tool", "raw");

    // The error and warning texts get a tag, the system text none. The blank system text is left
    // out, and so are the assistant and tool roles.
    EXPECT_EQ (AIPanelTestAccess::toolResults (panel),
               juce::StringArray ({ "Tempo set to 90", "[error] No such track", "[warning] Clipped notes" }));
    // The two records differ in form: the transcript puts a mark before the system text, while the
    // results take it bare.
    EXPECT_TRUE (panel.getTranscriptText().startsWith (juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0Tempo set to 90")));
}

TEST (AIPanelTranscript, TheDisplayKeepsTheLast60000CharactersAndMovesTheBubblesWithIt)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    // 60001 characters: the one-character user message is cut off entirely.
    panel.addChatMessage ("user", "q");
    // 9 characters times 6700 give 60300, cut to 59997 so that 1 + 3 + 59997 is one character over
    // the limit.
    const auto filler = juce::String::repeatedString ("a bar of ", 6700).substring (0, 59997);
    panel.addChatMessage ("assistant", filler);
    const auto full = "q\n\n\n" + filler;
    ASSERT_EQ (full.length(), 60001);
    // One character too many costs 25, because the marker needs room too. The cut takes the "q",
    // its separator and the first 21 characters of the filler.
    EXPECT_EQ (panel.getTranscriptText(), kTrimMarker + full.substring (60001 - 59976));
    EXPECT_EQ (panel.getTranscriptText().length(), 60000);
    EXPECT_TRUE (panel.getUserMessageRanges().empty());

    // A user message that began in the cut part keeps its bubble from character 0.
    newChat (panel);
    panel.addChatMessage ("assistant", juce::String::repeatedString ("a", 50));
    // 50 + 3 + 70000 characters make 70053, so the first 10077 are cut. That is 10024 characters
    // into the user message, and as its pattern repeats every 5, the kept part opens with the
    // fifth one, a blank.
    panel.addChatMessage ("user", juce::String::repeatedString ("uuuu ", 14000));
    ASSERT_EQ (panel.getUserMessageRanges().size(), 1u);
    // The range takes in the marker's 24 characters as well, so it is wider than the message text
    // that is left.
    EXPECT_EQ (panel.getUserMessageRanges()[0], juce::Range<int> (0, 60000));
    EXPECT_TRUE (panel.getTranscriptText().startsWith (kTrimMarker + " uuuu"));

    panel.addChatMessage ("user", "next");
    ASSERT_EQ (panel.getUserMessageRanges().size(), 2u);
    // The separator and "next" add 3 + 4 characters at the end, so 7 more go at the front: the
    // first bubble now ends at 59993 and the second begins at 59996.
    EXPECT_EQ (panel.getUserMessageRanges()[0], juce::Range<int> (0, 59993)) << "shifted by the 7 characters added";
    EXPECT_EQ (panel.getTranscriptText().substring (panel.getUserMessageRanges()[1].getStart()), "next");
}

TEST (AIPanelTranscript, AMarkStaysOnTheLineOfTheJapaneseTextItOpens)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage japanese (true);
    // The checks ask the laid-out editor for line positions, so the panel sits in a window here.
    HeadlessMain hub (AIPanelTestSupport::inWindow());
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    auto& display = AIPanelTestSupport::panelChild<juce::TextEditor> (panel, "chatDisplay");

    // Sentences without a blank are wider than the transcript: the mark must not stand alone above them.
    const struct { const char* role; const char* text; } cases[] = {
        { "error", "再生可能なノート内容が失われたためAI適用を元に戻しました。再生可能なノート内容が失われたためAI適用を元に戻しました。" },
        { "warning", "オフライン生成でできるのは、このタブの曲の続きを作ることだけです。各トラックの最後に小節を書き足します。" },
        { "system", "現在のタブには既に曲があるため、新しい曲は新規タブに配置しました。現在のタブには既に曲があるため。" },
        { "error", "エラー: AIサービスがエラーを返しました (HTTP 429)。しばらくしてからもう一度お試しください。" },
    };
    for (const int width : { 330, 420 })
    {
        hub->setAIPanelWidth (width);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.role) + " at " + juce::String (width));
            // A fresh chat puts the mark at character 0 and the space after it at 1, so index 2 is
            // the first character of the text.
            newChat (panel);
            panel.addChatMessage (c.role, juce::String::fromUTF8 (c.text));
            const auto text = panel.getTranscriptText();
            const auto markLine = display.getCaretRectangleForCharIndex (0).getY();
            EXPECT_EQ (display.getCaretRectangleForCharIndex (2).getY(), markLine) << "the mark's line holds the text after it";
            // Guards the check above: a text that fits on one line would pass it without proving
            // anything.
            EXPECT_GT (display.getCaretRectangleForCharIndex (text.length()).getY(), markLine) << "the text still wraps";
            EXPECT_TRUE (text.endsWith (juce::String::fromUTF8 (c.text)));
        }
    }
}

TEST (AIPanelTranscript, AFinishedReplyKeeps200CharactersOfReasoningWhileTheStreamShowsItAll)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    // 200 is the longest reasoning kept whole and 201 the shortest that is cut.
    for (const int length : { 200, 201 })
    {
        newChat (panel);
        panel.addChatMessage ("user", "Why?");
        const auto reasoning = juce::String::repeatedString ("r", length);

        panel.beginStreamingAssistantMessage();
        // Sent in two pieces, so the count in the header must be the total and not the length of
        // the last piece.
        panel.appendStreamingReasoningText (reasoning.substring (0, 150));
        panel.appendStreamingReasoningText (reasoning.substring (150));
        panel.appendStreamingAssistantText ("Because.");
        panel.renderStreamingTranscript();
        const auto header = "--- Thinking (" + juce::String (length) + " chars) ---\n";
        EXPECT_EQ (panel.getTranscriptText(), "Why?\n\n\n" + header + reasoning + "\n---\n\nBecause.") << length;

        panel.finishStreamingAssistantMessage();
        // With 201 the finished text keeps 200 characters and adds "...", while the header still
        // says 201 chars. With 200 it equals the streamed text.
        const auto kept = length > 200 ? reasoning.substring (0, 200) + "...\n" : reasoning + "\n";
        EXPECT_EQ (panel.getTranscriptText(), "Why?\n\n\n" + header + kept + "---\n\nBecause.") << length;
        EXPECT_EQ (activeTurns (panel), juce::StringArray ({ "user:Why?", "assistant:Because." })) << "reasoning is never stored";
        EXPECT_FALSE (panel.isStreamingReply());
    }
}

TEST (AIPanelTranscript, EmptyAndBlankRepliesAreNotStored)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.addChatMessage ("user", "Hello");

    panel.beginStreamingAssistantMessage();
    panel.updateStreamingStatus ("Connecting to server...");
    EXPECT_EQ (panel.getTranscriptText(), "Hello\n\n\n") << "a status line renders the open reply at once";
    panel.finishStreamingAssistantMessage();
    // The separator has to go along with the empty reply, or the next message would follow a
    // double gap.
    EXPECT_EQ (panel.getTranscriptText(), "Hello") << "an empty reply leaves the transcript as it was";

    panel.appendStreamingAssistantText (" \n ");     // opens a reply by itself
    EXPECT_TRUE (panel.isStreamingReply());
    panel.finishStreamingAssistantMessage();
    EXPECT_EQ (panel.getTranscriptText(), "Hello\n\n\n \n ") << "blank content is shown";
    // The reply was not empty, so it stayed on screen, but it was blank, so it got no turn.
    // Display and storage judge whitespace differently.
    EXPECT_EQ (activeTurns (panel), juce::StringArray ({ "user:Hello" }));
}

TEST (AIPanelTranscript, ConnectingGivesWayToTheFirstContentWhileAComposeProgressLineStays)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);

    struct Case { const char* status; const char* afterContent; };
    // The first three statuses give way to the first text, while the last one carries progress and
    // is left alone. Reasoning replaces the status in all four rows, as the second check shows.
    const Case cases[] = {
        { "Connecting to server...",  "Generating response..." },
        { "Connecting to model...",   "Generating response..." },
        { "Thinking...",              "Generating response..." },
        { "Compose attempt 2/3: asking the model...", "Compose attempt 2/3: asking the model..." },
    };
    for (const auto& c : cases)
    {
        panel.beginStreamingAssistantMessage();
        panel.updateStreamingStatus (c.status);
        panel.appendStreamingAssistantText ("a");
        EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), c.afterContent) << c.status;
        panel.appendStreamingReasoningText ("hm");
        EXPECT_EQ (AIPanelTestAccess::streamStatus (panel), "Thinking...");
        panel.finishStreamingAssistantMessage();
    }
}

TEST (AIPanelTranscript, AMessageAddedDuringAReplyStaysOnScreen)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.addChatMessage ("user", "Compose a march");

    // The request must count as busy, since a tick that finds it idle ends the activity indicator.
    AIPanelTestAccess::setRequestBusy (panel, true);
    panel.beginStreamingAssistantMessage();
    panel.startRequestActivityIndicator();
    panel.appendStreamingAssistantText ("Working on it");
    panel.addChatMessage ("warning", "AI generation is already running.");
    AIPanelTestAccess::tick (panel);     // the tick that renders the streamed text

    const auto warning = juce::String::fromUTF8 ("\xe2\x9a\xa0\xc2\xa0" "AI generation is already running.");
    // The warning goes in before the open reply and not after it, so later pieces still join the
    // reply's own text.
    EXPECT_EQ (panel.getTranscriptText(), "Compose a march\n\n\n" + warning + "\n\n\nWorking on it");

    panel.appendStreamingAssistantText (", done.");
    AIPanelTestAccess::tick (panel);
    AIPanelTestAccess::setRequestBusy (panel, false);
    panel.finishStreamingAssistantMessage();
    EXPECT_EQ (panel.getTranscriptText(), "Compose a march\n\n\n" + warning + "\n\n\nWorking on it, done.");
    // The reply is one turn although its pieces came before and after the warning, and the warning
    // has no turn at all.
    EXPECT_EQ (activeTurns (panel), juce::StringArray ({ "user:Compose a march", "assistant:Working on it, done." }));
}

TEST (AIPanelTranscript, TheUsageLineShowsWhatIsKnownAndTheWindowsReachTheAccount)
{
    struct Case { double cost; int fiveLeft, fiveLimit, weekLeft, weekLimit; bool japanese; const char* summary; };
    // Here -1 stands for an unknown value. A cost of 0.0 is known and gets its line. A window
    // needs a limit above zero: the last row shows nothing, although 3 and 4 are given as
    // remaining.
    const Case cases[] = {
        { 2.5, -1, -1, -1, -1, false, "---\nUsed: 2 units\n---" },          // halves go to the even neighbour
        { 3.5, -1, -1, -1, -1, false, "---\nUsed: 4 units\n---" },
        { 12.0, 38, 50, -1, 0, false, "---\nUsed: 12 units\nRemaining (5h): 38 / 50\n---" },
        { -1.0, 38, 50, 400, 500, false, "---\nRemaining (5h): 38 / 50\nRemaining (week): 400 / 500\n---" },
        { 0.0, 1, 5, 2, 9, true, "---\n消費: 0 ユニット\n残り (5時間): 1 / 5\n残り (週): 2 / 9\n---" },
        { -1.0, 3, 0, 4, -1, false, "" },                                     // nothing known: no message
    };

    for (const auto& c : cases)
    {
        // Each row gets a new main component, because the account belongs to it and numbers from
        // one row could otherwise show up in the next.
        HeadlessMain hub;
        auto& panel = AIPanelTestSupport::settledPanel (hub);
        ScopedLanguage language (c.japanese);
        panel.addChatMessage ("user", "hi");

        TestSupport::ScopedLogCapture log;
        AIUsageInfo usage;
        usage.costUnits = c.cost;
        usage.fiveHoursRemaining = c.fiveLeft;
        usage.fiveHoursLimit = c.fiveLimit;
        usage.weekRemaining = c.weekLeft;
        usage.weekLimit = c.weekLimit;
        // None of the expected summaries shows the three token counts; their lines come from the
        // usage values.
        panel.appendTokenUsageSummary (10, 20, 30, usage);

        const auto summary = juce::String::fromUTF8 (c.summary);
        if (summary.isEmpty())
        {
            EXPECT_EQ (panel.getTranscriptText(), "hi");
            EXPECT_FALSE (log.contains ("[TestRunner]"));
        }
        else
        {
            EXPECT_EQ (panel.getTranscriptText(), "hi\n\n\n" + juce::String::fromUTF8 ("\xc2\xb7\xc2\xa0") + summary);
            // The log gets the same summary on a single line, with its breaks turned into spaces.
            EXPECT_TRUE (log.contains ("[TestRunner] " + summary.replace ("\n", " "))) << log.text();
        }

        const auto account = hub->getAuthManager().getAccount();
        // The limit decides for both numbers: when it is 0 or less, the remaining count is -1 too,
        // so the last row's 3 and 4 never reach the account.
        EXPECT_EQ (account.fiveHourLimit, c.fiveLimit > 0 ? c.fiveLimit : -1) << c.summary;
        EXPECT_EQ (account.fiveHourRemaining, c.fiveLimit > 0 ? c.fiveLeft : -1);
        EXPECT_EQ (account.weekLimit, c.weekLimit > 0 ? c.weekLimit : -1);
        EXPECT_EQ (account.weekRemaining, c.weekLimit > 0 ? c.weekLeft : -1);
        EXPECT_EQ (activeTurns (panel), juce::StringArray ({ "user:hi" })) << "a usage line is never stored";
    }
}

TEST (AIPanelTranscript, TheRequestTickRunsWhileBusyAndItsFirstIdleTickDropsTheProcessingBox)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.setBounds (0, 0, 380, 800);
    auto& box = AIPanelTestSupport::panelChild<juce::Component> (panel, "processingIndicator");

    panel.addChatMessage ("user", "go");
    panel.beginStreamingAssistantMessage();
    AIPanelTestAccess::setRequestBusy (panel, true);
    panel.startRequestActivityIndicator();
    EXPECT_TRUE (box.isVisible());
    EXPECT_TRUE (AIPanelTestAccess::tickRunning (panel));

    // Streamed pieces wait for the tick.
    panel.appendStreamingAssistantText ("Hel");
    panel.appendStreamingAssistantText ("lo");
    // Both pieces are still held back; only the separator before the open reply is on screen.
    EXPECT_EQ (panel.getTranscriptText(), "go\n\n\n");
    AIPanelTestAccess::tick (panel);
    EXPECT_EQ (panel.getTranscriptText(), "go\n\n\nHello");

    // Neither clearing the flag nor finishing the reply hides the box. The tick finds the request
    // idle, hides the box and stops itself, so one more tick has to come after the work is done.
    AIPanelTestAccess::setRequestBusy (panel, false);
    panel.finishStreamingAssistantMessage();
    EXPECT_TRUE (box.isVisible()) << "until the next tick";
    AIPanelTestAccess::tick (panel);
    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (AIPanelTestAccess::tickRunning (panel));
}

TEST (AIPanelTranscript, AReplyAfterALongConversationShowsItsLastScreensAndTheWholeTranscriptReturns)
{
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
    for (int i = 0; i < 180; ++i)
    {
        panel.addChatMessage ("user", "Make the chorus of part " + juce::String (i) + " brighter.");
        // 35 characters times 10 make 350 an answer, so 180 answers come to 63000 and pass the
        // display limit even without the questions.
        panel.addChatMessage ("assistant", juce::String::repeatedString ("Done: the strings answer the lead. ", 10));
    }
    const auto before = panel.getTranscriptText();
    ASSERT_EQ (before.length(), 60000) << "the conversation fills the display";

    // Every shown user range holds a user message, and the bubble behind it is painted there.
    auto& transcript = AIPanelTestSupport::panelChild<juce::TextEditor> (panel, "chatDisplay");
    auto& underlay = AIPanelTestSupport::panelChild<juce::Component> (panel, "transcriptUnderlay");
    // An ASSERT in here returns from the lambda only, not from the test, so the steps after a
    // failed call still run.
    const auto expectBubblesOnUserMessages = [&] (const char* when)
    {
        SCOPED_TRACE (when);
        const auto& ranges = panel.getUserMessageRanges();
        ASSERT_FALSE (ranges.empty());
        const auto text = panel.getTranscriptText();
        // The ranges are positions in the text as shown, after trimming, so they are checked
        // against that text and not against the conversation.
        for (const auto& range : ranges)
            EXPECT_TRUE (text.substring (range.getStart(), range.getEnd()).startsWith ("Make the chorus of part ")) << range.getStart();

        const auto image = UiInput::paintEntire (underlay);
        // The row to sample comes from the text editor and the pixel from the underlay, so the
        // check also fails when the two drift apart.
        const auto last = transcript.getCaretRectangleForCharIndex (ranges.back().getStart());
        ASSERT_TRUE (juce::isPositiveAndBelow (last.getCentreY(), image.getHeight())) << "the last question is on screen";
        EXPECT_EQ (image.getPixelAt (30, last.getCentreY()), juce::Colour (0xff232327)) << "its bubble";
        // Ten past the end skips the three line breaks and lands on the eighth character of the
        // answer.
        const auto answer = transcript.getCaretRectangleForCharIndex (ranges.back().getEnd() + 10);
        EXPECT_NE (image.getPixelAt (30, answer.getCentreY()), juce::Colour (0xff232327)) << "no bubble behind the answer";
    };

    // While the reply streams the transcript follows its end, so it shows only the last screens of
    // the conversation before it; every tick adds to what is there.
    panel.beginStreamingAssistantMessage();
    // The third piece carries a CR LF, which must count as one character or the later ranges would
    // be off. One "r" of reasoning goes with each piece, hence the 4 in the header.
    const juce::String pieces[] = { "The bridge ", "climbs a step", " and\r\nlands on the dominant", "." };
    juce::String content;
    for (const auto& piece : pieces)
    {
        panel.appendStreamingReasoningText ("r");
        panel.appendStreamingAssistantText (piece);
        content << piece;
        panel.renderStreamingTranscript();
        expectBubblesOnUserMessages ("streaming");
    }
    // The editor keeps a CR LF as one line break; so does what the transcript counts in.
    const auto streaming = panel.getTranscriptText();
    EXPECT_TRUE (streaming.startsWith ("\n\n[older chat trimmed]\n\nMake the chorus of part ")) << "the cut falls between messages";
    EXPECT_TRUE (streaming.endsWith ("\n\n\n--- Thinking (4 chars) ---\nrrrr\n---\n\n" + content.replace ("\r\n", "\n")))
        << streaming.getLastCharacters (200);
    // With the marker and the open reply taken off, what is left must be the exact end of the
    // earlier transcript.
    EXPECT_TRUE (before.endsWith (streaming.substring (kTrimMarker.length()).upToLastOccurrenceOf ("\n\n\n--- Thinking", false, false)));
    EXPECT_LT (streaming.length(), 20000);

    // A narrower panel wraps the lines anew: the bubbles move with them.
    hub->setAIPanelWidth (330);
    // Text only, without reasoning, so the header below still says 4 chars.
    panel.appendStreamingAssistantText (" Then home.");
    content << " Then home.";
    panel.renderStreamingTranscript();
    expectBubblesOnUserMessages ("narrower");

    // Finished, the whole transcript is back, trimmed to the display limit as ever.
    panel.finishStreamingAssistantMessage();
    // The earlier transcript already opens with a marker. The sum is 60000 characters plus the
    // reply, so keeping the last 59976 drops more than the first 24, and the old marker does not
    // show up a second time.
    const auto whole = before + "\n\n\n--- Thinking (4 chars) ---\nrrrr\n---\n\n" + content.replace ("\r\n", "\n");
    EXPECT_EQ (panel.getTranscriptText(), kTrimMarker + whole.substring (whole.length() - 59976));
    expectBubblesOnUserMessages ("finished");
    // A question, its answer and two separators take about 393 characters, so 60000 hold some 150
    // questions, while the fewer than 20000 allowed during streaming hold about 50. More than 100
    // therefore shows that the whole transcript is back.
    EXPECT_GT (panel.getUserMessageRanges().size(), 100u);
}

TEST (AIPanelTranscript, ALongReplyShowsOnlyItsLastScreensWhileItStreamsAndAllOfItWhenFinished)
{
    // However long the reply grows, each tick lays out no more than a few screens: the display
    // keeps the reply's last ones, cut at a line break.
    HeadlessMain hub;
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
    panel.addChatMessage ("user", "Write the whole song out bar by bar.");
    panel.beginStreamingAssistantMessage();
    juce::String whole;
    // At 47 to 49 characters a line, 600 lines come to 29290. That is over the 20000 allowed while
    // streaming but under 60000, so the finished reply is not trimmed.
    for (int line = 0; line < 600; ++line)
    {
        const auto piece = "\nBar " + juce::String (line) + " climbs a step and lands on the dominant.";
        panel.appendStreamingAssistantText (piece);
        whole << piece;
        if (line % 10 == 9)
        {
            panel.renderStreamingTranscript();
            ASSERT_LT (panel.getTranscriptText().length(), 20000) << "line " << line;
        }
    }
    const auto longReply = panel.getTranscriptText();
    // Even the question is gone from the display by now. The text resumes right after a line
    // break, so it opens with the start of a bar's line and not in the middle of one.
    EXPECT_TRUE (longReply.startsWith (kTrimMarker + "Bar ")) << longReply.substring (0, 80);
    EXPECT_GT (longReply.length(), 4000) << "at least the screens the display keeps";
    EXPECT_TRUE (longReply.endsWith ("Bar 599 climbs a step and lands on the dominant."));

    // Finished, the transcript holds the whole reply again.
    panel.finishStreamingAssistantMessage();
    // The line break that opens the reply is left out of the comparison.
    EXPECT_TRUE (panel.getTranscriptText().endsWith (whole.substring (1)));
    // The question was cut away while the reply streamed, so its range has to come back with the
    // text.
    EXPECT_EQ (panel.getUserMessageRanges().size(), 1u);
}
