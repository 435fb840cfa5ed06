#include "ai/parsing/ReplyParsers.h"
#include "ai/parsing/ReplyParsing.h"
#include "ai/SuggestionText.h"

#include <gtest/gtest.h>

using namespace SuggestionText;

namespace
{
    std::vector<AISuggestion> parseMarkdown (const juce::String& reply)
    {
        return ReplyParsers::parseMarkdownSuggestions (reply);
    }

    std::vector<AISuggestion> parseJson (const juce::String& reply)
    {
        return ReplyParsers::parseJsonSuggestions (reply);
    }

    const char* const kWorkedExample = "# TESK_SUGGESTIONS v1\n"
                                       "## Suggestion 1\n"
                                       "action: SET_TEMPO\n"
                                       "details.bpm: 96\n"
                                       "## Suggestion 2\n"
                                       "action: ADD_NOTES\n"
                                       "trackId: t1\n"
                                       "clipId: c1\n"
                                       "### Notes\n"
                                       "| pitch | startTick | durationTick | velocity |\n"
                                       "|---|---|---|---|\n"
                                       "| 60 | 0 | 480 | 100 |\n"
                                       "| 64 | 480 | 480 | 90 |\n";

    const juce::StringArray kWorkedExampleActions {
        R"(SET_TEMPO {"bpm": 96})",
        R"(ADD_NOTES track=t1 clip=c1 {"notes": [{"pitch": 60, "startTick": 0, "durationTick": 480, "velocity": 100}, )"
        R"({"pitch": 64, "startTick": 480, "durationTick": 480, "velocity": 90}]})",
    };
}

TEST (MarkdownSuggestions, WorkedExampleGivesTheExactActionList)
{
    EXPECT_EQ (describe (parseMarkdown (kWorkedExample)), kWorkedExampleActions);
    EXPECT_TRUE (parseMarkdown (kWorkedExample)[0].details["bpm"].isInt());
}

TEST (JsonSuggestions, WorkedExampleGivesTheSameActionsAsMarkdown)
{
    const auto json = R"({"suggestions": [
        {"action": "SET_TEMPO", "details": {"bpm": 96}},
        {"action": "ADD_NOTES", "trackId": "t1", "clipId": "c1", "details": {"notes": [
            {"pitch": 60, "startTick": 0, "durationTick": 480, "velocity": 100},
            {"pitch": 64, "startTick": 480, "durationTick": 480, "velocity": 90}]}}]})";

    EXPECT_EQ (describe (parseJson (json)), kWorkedExampleActions);
}

TEST (MarkdownSuggestions, FindsTheDocumentInFencesAndBlueprints)
{
    // Two fenced blocks: the JSON one is passed over, the Markdown one is read.
    const auto twoBlocks = parseMarkdown ("Plan first.\n```json\n{\"suggestions\": []}\n```\n"
                                          "```markdown\n# TESK_SUGGESTIONS\n## Suggestion 1\naction: SET_TEMPO\ndetails.bpm: 80\n```\n"
                                          "action: DELETE_TRACK\n");
    EXPECT_EQ (describe (twoBlocks), juce::StringArray (R"(SET_TEMPO {"bpm": 80})"));

    // A blueprint's planning sections come before "## TESK_SUGGESTIONS" and are not read.
    const auto blueprint = parseMarkdown ("# TESK_BLUEPRINT\n## Song Blueprint\naction: DELETE_TRACK\n"
                                          "## Track Plan\n- bass: action: CLEAR_TRACK\n"
                                          "## TESK_SUGGESTIONS\n## Suggestion 1\naction: SET_TEMPO\ndetails.bpm: 70");
    EXPECT_EQ (actions (blueprint), juce::StringArray ("SET_TEMPO"));

    // Without the tag the whole reply is read, without a surrounding fence.
    EXPECT_EQ (actions (parseMarkdown ("```\naction: SET_TEMPO\ndetails.bpm: 90\n```")), juce::StringArray ("SET_TEMPO"));
}

TEST (MarkdownSuggestions, BlocksKeysAndTables)
{
    struct Case
    {
        const char* document;
        juce::StringArray actions;
    };

    const Case cases[] = {
        // Keys before the first heading form a suggestion, kept only with an action.
        { "trackId: 2\ndetails.volume: 0.5\n## Suggestion 1\naction: SET_TEMPO", { R"(SET_TEMPO {})" } },
        { "action: SET_TRACK_VOLUME\ntrackId: 2\ndetails.volume: 0.5", { R"(SET_TRACK_VOLUME track=2 {"volume": 0.5})" } },
        // A second "action" line without a heading renames the same suggestion.
        { "action: SET_TEMPO\naction: SET_KEY_SCALE\ndetails.key: Eb", { R"(SET_KEY_SCALE {"key": "Eb"})" } },
        // Values: scalars, note ids, ignored keys; keys are case-sensitive.
        { "action: X\ndetails.mute: true\ndetails.velocity: 1.0\ndetails.name: Lead\ndetails.noteIds: a, ,b,\n"
          "clipIndex: 2\nsummary: text\nmeta.version: 3\nTrackId: 9\nAction: Y",
          { R"(X {"mute": true, "velocity": 1.0, "name": "Lead", "noteIds": ["a", "b"], "clipIndex": 2})" } },
        // A table right before the next heading belongs to the earlier suggestion; short rows give nulls,
        // alignment rows are skipped.
        { "## Suggestion 1\naction: ADD_NOTES\n### Notes\n| pitch | startTick | velocity |\n|:--|:-:|--:|\n| 60 | 0 |\n"
          "## Suggestion 2\naction: SET_TEMPO",
          { R"(ADD_NOTES {"notes": [{"pitch": 60, "startTick": 0, "velocity": null}]})", R"(SET_TEMPO {})" } },
        // A blank line or a key line ends the table; later rows are plain text.
        { "action: ADD_NOTES\n### Notes\n|pitch|\n|---|\n|61|\n\n|62|\ndetails.x: 1",
          { R"(ADD_NOTES {"notes": [{"pitch": 61}], "x": 1})" } },
        // Notes tables open a suggestion of their own.
        { "### Notes\n| pitch |\n| 70 |\naction: ADD_NOTES", { R"(ADD_NOTES {"notes": [{"pitch": 70}]})" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.document);
        EXPECT_EQ (describe (parseMarkdown (c.document)), c.actions);
    }
}

TEST (MarkdownSuggestions, OneLineCommands)
{
    struct Case
    {
        const char* line;
        juce::StringArray actions;
    };

    const Case cases[] = {
        { "SET_TEMPO bpm=120", { R"(SET_TEMPO {"bpm": 120})" } },
        { "set_tempo bpm=120", { R"(SET_TEMPO {"bpm": 120})" } },
        { "TRANSPOSE semitones=2", {} },                    // no underscore in the first word
        { "SET_TEMPO bpm:120 x=1", {} },                   // a ":" makes it a key line
        { "RENAME_TRACK trackId=\"Lead 1\" name=\"Big Lead\" clipId=c2 loud junk =7",
          { R"(RENAME_TRACK track="Lead 1" clip=c2 {"name": "Big Lead"})" } },
        { "SET_TEMPO bpm=90\nSET_TIME_SIGNATURE numerator=3 denominator=4",
          { R"(SET_TEMPO {"bpm": 90})", R"(SET_TIME_SIGNATURE {"numerator": 3, "denominator": 4})" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (describe (parseMarkdown (c.line)), c.actions);
    }
}

TEST (JsonSuggestions, AcceptedShapes)
{
    struct Case
    {
        const char* reply;
        juce::StringArray actions;
    };

    const Case cases[] = {
        { R"([{"action":"SET_TEMPO","details":{"bpm":90}}, 7, {"trackId": 3}])", { R"(SET_TEMPO {"bpm": 90})", " track=3 null" } },
        { R"({"suggestions": 5})", {} },
        { R"({"other": []})", {} },
        { R"("just text")", {} },
        { "Here you go:\n{\"suggestions\": [{\"action\": \"SET_TEMPO\"}]}\nEnjoy!", { "SET_TEMPO null" } },
        { "```json\n{\"suggestions\": [{\"action\": \"SET_TEMPO\", \"clipId\": 2.5}]}\n```", { "SET_TEMPO clip=2.5 null" } },
        { "{broken", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reply);
        EXPECT_EQ (describe (parseJson (c.reply)), c.actions);
    }
}

TEST (JsonSuggestions, UnsafeDocumentsGiveNothingInsteadOfCrashing)
{
    // Nesting deeper than any reply needs, numbers the framework's parser cannot hold, and a sign
    // at the end of the text (which that parser reads past) are refused as not JSON.
    const auto deep = juce::String::repeatedString ("[", 100000) + "{\"action\": \"SET_TEMPO\"}" + juce::String::repeatedString ("]", 100000);
    EXPECT_TRUE (parseJson (deep).empty());
    EXPECT_TRUE (parseJson (R"([{"action": "SET_TEMPO", "details": {"bpm": 99999999999999999999}}])").empty());
    EXPECT_TRUE (parseJson (R"([{"action": "SET_TEMPO", "details": {"bpm": 1e99999999999}}])").empty());
    EXPECT_TRUE (parseJson ("[-").empty());

    // Large but sane numbers still parse.
    EXPECT_EQ (describe (parseJson (R"([{"action": "A", "details": {"n": 123456789012345678, "x": -1.5e300}}])")),
               juce::StringArray (R"(A {"n": 123456789012345678, "x": -1.5e300})"));
}

TEST (MarkdownAndJsonSuggestions, CapTheNumberOfActions)
{
    using ReplyParsing::kMaxActionsPerReply;

    juce::StringArray commands;
    juce::StringArray elements;
    for (int i = 0; i < kMaxActionsPerReply + 5; ++i)
    {
        commands.add ("SET_TEMPO bpm=100");
        elements.add (R"({"action": "SET_TEMPO"})");
    }

    EXPECT_EQ ((int) parseMarkdown (commands.joinIntoString ("\n")).size(), kMaxActionsPerReply);
    EXPECT_EQ ((int) parseJson ("[" + elements.joinIntoString (",") + "]").size(), kMaxActionsPerReply);
}
