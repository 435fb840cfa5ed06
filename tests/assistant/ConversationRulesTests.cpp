/*
 * Checks the rules that turn a reply in progress into status text, choose which streamed updates
 * are shown, word a retry request and take tool calls out of a reply. Elapsed time, counts and
 * earlier lengths are passed in as plain values, so the tests need neither a clock nor a model.
 * The table inputs sit on both sides of a boundary, and a row's input or label goes into the
 * failure message to identify it.
 */
#include "assistant/ConversationRules.h"

#include <gtest/gtest.h>

// The bar starts with one cell and gains another every 1500 ms: 7400 ms holds 4 whole steps, so 5
// cells are filled. At 30000 ms the sum would be 21, and the bar stays at its 20 cells. The stage
// word has its own boundaries: 1500 ms already fills two cells but still reads "Analyzing".
TEST (ConversationRules, TheProgressBarFillsOneCellPerStepAndTheStageFollowsTheClock)
{
    struct Case { double elapsedMs; const char* word; int filledCells; };
    const Case cases[] = {
        { 0.0,     "Analyzing",   1 },
        { 1499.0,  "Analyzing",   1 },
        { 1500.0,  "Analyzing",   2 },
        { 2000.0,  "Structuring", 2 },
        { 7400.0,  "Composing",   5 },
        { 28500.0, "Polishing",   20 },
        { 30000.0, "Finishing",   20 },
    };

    for (const auto& c : cases)
    {
        const auto lines = juce::StringArray::fromLines (ConversationRules::composeProgressLine (c.elapsedMs, 12340));
        ASSERT_EQ (lines.size(), 3) << c.elapsedMs;
        EXPECT_TRUE (lines[0].startsWith (juce::String (c.word) + " [")) << c.elapsedMs << ": " << lines[0];
        const auto bar = lines[0].fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false);
        EXPECT_EQ (bar.length(), 20) << c.elapsedMs;
        EXPECT_EQ (bar.retainCharacters ("#").length(), c.filledCells) << c.elapsedMs;
        // The first dot must sit right after the last filled cell. A full bar has no dot, hence
        // -1.
        EXPECT_EQ (bar.indexOfChar ('.'), c.filledCells == 20 ? -1 : c.filledCells) << "filled cells come first";
        // A KB is 1000 characters here: 12340 gives 12.3, where dividing by 1024 would give 12.1.
        EXPECT_EQ (lines[2], "  Received: 12.3KB");
    }

    EXPECT_EQ (ConversationRules::composeProgressLine (7400.0, 12340),
               "Composing [#####...............]\n  Writing melody lines and chord progressions...\n  Received: 12.3KB");
}

TEST (ConversationRules, ComposeProgressIsPostedForTheFirstAndEverySixthDelta)
{
    juce::Array<int> posted;
    for (int n = 1; n <= 18; ++n)
        if (ConversationRules::postsComposeProgress (n))
            posted.add (n);
    EXPECT_EQ (posted, juce::Array<int> ({ 1, 6, 12, 18 }));
}

TEST (ConversationRules, ReasoningIsSampledAtEachFortyCharacterBoundary)
{
    juce::Array<int> shown;
    int before = 0;
    for (int n = 1; n <= 12; ++n)
    {
        // The first delta shows because nothing came before it. After that a delta shows when it
        // reaches or passes a multiple of 40: the fourth takes the total from 30 to 40.
        if (ConversationRules::showsReasoningDelta (before, 10))
            shown.add (n);
        before += 10;
    }
    EXPECT_EQ (shown, juce::Array<int> ({ 1, 4, 8, 12 }));
    EXPECT_TRUE (ConversationRules::showsReasoningDelta (5, 100)) << "one long delta passes a boundary";
    // 41 + 38 = 79 stops one short of the boundary at 80.
    EXPECT_FALSE (ConversationRules::showsReasoningDelta (41, 38));
}

TEST (ConversationRules, TheRetryQuotesTheFirstRequestAndACutPreviousOutput)
{
    const auto longReply = juce::String::repeatedString ("x", 13000) + "TAIL";
    const auto retry = ConversationRules::buildRetryRequest ("Write a waltz", 3, "Track 2 has no notes", longReply);

    EXPECT_TRUE (retry.startsWith ("Write a waltz\n\nAGENT FEEDBACK (attempt 3): your previous output was INCOMPLETE.\nProblem: Track 2 has no notes\n"));
    EXPECT_FALSE (retry.contains ("TAIL"));
    EXPECT_TRUE (retry.contains (juce::String::repeatedString ("x", 12000) + "\n\nProduce the FULL corrected output"));
    // Together with the check above, this fixes the cut at exactly 12000 characters of the
    // previous output.
    EXPECT_FALSE (retry.contains (juce::String::repeatedString ("x", 12001)));
    EXPECT_EQ (ConversationRules::retryStatusLine (2, "no drums"), "Result incomplete - retrying (2/3): no drums");
}

TEST (ConversationRules, ToolCallShapesAreRecognised)
{
    // A name alone is not a call; it needs "arguments" or "args" beside it, whatever their type.
    // Nested arrays are searched too.
    struct Case { const char* json; bool toolCall; };
    const Case cases[] = {
        { R"({"tool": "x"})",                                 true },
        { R"({"tool_calls": []})",                            true },
        { R"({"name": "set_tempo", "arguments": {}})",        true },
        { R"({"name": "set_tempo", "args": {}})",             true },
        { R"({"name": "set_tempo"})",                         false },
        { R"([])",                                            false },
        { R"([1, [{"name": "a", "args": 1}]])",               true },
        { R"("tool")",                                        false },
        { R"({"bpm": 120})",                                  false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ConversationRules::jsonLooksLikeToolCall (juce::JSON::parse (c.json)), c.toolCall) << c.json;
}

TEST (ConversationRules, ToolCallJsonAndItsFencesLeaveTheReply)
{
    struct Case { const char* label; juce::String text; juce::String expected; };
    const juce::String fenced = "Setting the tempo.\n```json\n{\"name\": \"set_tempo\", \"arguments\": {\"bpm\": 120}}\n```\nDone.";
    const juce::String notACall = "Here:\n```json\n{\"name\": \"only\"}\n```\nok";
    // Brackets and escaped quotes inside strings must not end a block early, and a block that
    // never closes stays in the text. The result is trimmed at its ends, but spaces on both sides
    // of a removed call remain.
    const Case cases[] = {
        { "fenced call",       fenced, "Setting the tempo.\n\nDone." },
        { "non-call JSON",     notACall, notACall },
        { "brace in a string", "A {\"name\": \"x}\", \"args\": {\"s\": \"[}\\\"]\"}} B", "A  B" },
        { "unclosed block",    "A {\"tool\": 1", "A {\"tool\": 1" },
        { "two calls",         "[{\"tool\":\"a\"}] and {\"tool\":\"b\"}", "and" },
        { "non-ASCII kept",    juce::String::fromUTF8 ("テンポ {\"tool\":\"a\"} 完了"), juce::String::fromUTF8 ("テンポ  完了") },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ConversationRules::removeToolCallJson (c.text), c.expected) << c.label;
}
