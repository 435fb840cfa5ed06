#include "ai/parsing/ReplyParsers.h"
#include "ai/SuggestionText.h"

#include <gtest/gtest.h>

using Format = SuggestionFormat;
using namespace SuggestionText;

namespace
{
    // Replies in one format each; the first action tells which parser read the reply.
    const char* const kLaneReply = "TESK_LANES\n@ bpm101\nT D role=drums\nP A\np k s\nU A";
    const char* const kCompactReply = "META bpm=102\nTR 1 role=bass\nPH a LEN 480\nN t0 p40\nEND\nUSE a t0";
    const char* const kMarkdownReply = "# TESK_SUGGESTIONS v1\n## Suggestion 1\naction: SET_TEMPO\ndetails.bpm: 103";
    const char* const kJsonReply = R"({"suggestions": [{"action": "SET_TEMPO", "details": {"bpm": 104}}]})";

    // The tempo of the first action, which names the parser that won: 101 lanes, 102 compact,
    // 103 Markdown, 104 JSON; 0 for no actions.
    int winner (const juce::String& reply, Format format)
    {
        const auto result = ReplyParsers::parseAssistantContent (reply, format, 480);
        return result.empty() ? 0 : (int) result.front().details["bpm"];
    }
}

TEST (ReplyDispatch, EachRequestedFormatTriesItsParsersInOrder)
{
    // All four formats in one reply: the first stage of each chain wins.
    const auto all = juce::StringArray ({ kLaneReply, kCompactReply, kMarkdownReply, kJsonReply }).joinIntoString ("\n");

    struct Case
    {
        Format format;
        const char* reply;
        int winner;
    };

    const Case cases[] = {
        { Format::laneScore, all.toRawUTF8(), 101 },
        { Format::compactPitch, all.toRawUTF8(), 102 },
        { Format::markdownKv, all.toRawUTF8(), 103 },
        { Format::markdownBlueprint, all.toRawUTF8(), 103 },
        { Format::json, kJsonReply, 104 },

        // Lane requests fall back to compact, Markdown, then JSON.
        { Format::laneScore, kCompactReply, 102 },
        { Format::laneScore, kMarkdownReply, 103 },
        { Format::laneScore, kJsonReply, 104 },
        // Compact requests never read lane scores.
        { Format::compactPitch, kLaneReply, 0 },
        { Format::compactPitch, kMarkdownReply, 103 },
        { Format::compactPitch, kJsonReply, 104 },
        // Markdown requests read only Markdown and JSON.
        { Format::markdownKv, kLaneReply, 0 },
        { Format::markdownBlueprint, kJsonReply, 104 },
        // JSON requests, and unknown formats, try JSON before Markdown.
        { Format::json, kMarkdownReply, 103 },
        { static_cast<Format> (7), kJsonReply, 104 },
        { static_cast<Format> (-1), kMarkdownReply, 103 },
        // Empty and prose-only replies give nothing after every stage.
        { Format::laneScore, "", 0 },
        { Format::laneScore, "I would suggest a slower tempo and a warm pad.", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ((int) c.format) + ": " + c.reply);
        EXPECT_EQ (winner (c.reply, c.format), c.winner);
    }
}

TEST (ReplyDispatch, JsonFirstWhenBothJsonAndMarkdownParse)
{
    const auto both = juce::String (kMarkdownReply) + "\n" + kJsonReply;
    EXPECT_EQ (winner (both, Format::json), 104);
    EXPECT_EQ (winner (both, Format::markdownKv), 103);
}

TEST (ReplyDispatch, AStageWithOneActionEndsTheChain)
{
    // A lane reply that yields only the header (tracks and phrases without notes) stops the chain
    // although the Markdown part would give more.
    const auto reply = "@ bpm110\nT D\nP A\n" + juce::String (kMarkdownReply);
    const auto result = ReplyParsers::parseAssistantContent (reply, Format::laneScore, 480);
    EXPECT_EQ (actions (result), juce::StringArray ({ "SET_TEMPO", "SET_TIME_SIGNATURE" }));
}

TEST (ReplyDispatch, FencesAndLineEndsDoNotChangeTheResult)
{
    const std::pair<Format, const char*> replies[] = {
        { Format::laneScore, kLaneReply },
        { Format::compactPitch, kCompactReply },
        { Format::markdownKv, kMarkdownReply },
        { Format::json, kJsonReply },
        { Format::json, R"([{"action": "SET_TEMPO", "details": {"bpm": 104}}])" },
    };

    for (const auto& [format, reply] : replies)
    {
        const auto expected = describe (ReplyParsers::parseAssistantContent (reply, format, 480));
        ASSERT_FALSE (expected.isEmpty());

        for (auto* lineEnd : { "\n", "\r\n", "\r" })
        {
            const auto withEnds = juce::String (reply).replace ("\n", lineEnd);
            for (const auto& variant : { withEnds,
                                         "```text" + juce::String (lineEnd) + withEnds + lineEnd + "```",
                                         "  \n" + withEnds + "\n\n" })
            {
                SCOPED_TRACE (variant.replace ("\r", "<CR>").replace ("\n", "<LF>"));
                EXPECT_EQ (describe (ReplyParsers::parseAssistantContent (variant, format, 480)), expected);
            }
        }
    }
}

TEST (ReplyDispatch, FormatLogNames)
{
    EXPECT_EQ (ReplyParsers::formatLogName (Format::markdownKv), "markdownKv");
    EXPECT_EQ (ReplyParsers::formatLogName (Format::markdownBlueprint), "markdownBlueprint");
    EXPECT_EQ (ReplyParsers::formatLogName (Format::laneScore), "laneScore");
    EXPECT_EQ (ReplyParsers::formatLogName (Format::compactPitch), "compactPitch");
    EXPECT_EQ (ReplyParsers::formatLogName (Format::json), "unknown");
    EXPECT_EQ (ReplyParsers::formatLogName (static_cast<Format> (9)), "unknown");
}
