/*
 * Runs small JSON texts through the reply parser and, where a row allows it, through JUCE's own
 * parser, and expects them to agree on what can be read. isWithinLimits and parse must give the
 * same verdict, a refused text coming back from parse as a void var. Further tests pin the nesting
 * limit and how escaped surrogates are decoded.
 */
#include "app/foundation/ReplyJson.h"

#include <gtest/gtest.h>

TEST (ReplyJson, AcceptsWhatTheFrameworkParserReadsAndRefusesWhatItCannot)
{
    struct Case
    {
        const char* text;
        bool accepted;
        bool frameworkIsSafe;   // the framework's own parser may be called to compare
    };

    // Some rows sit on both sides of a limit. Eighteen integer digits pass and nineteen are
    // refused. The ten-digit exponent 1234567890 is refused, while 1e000000000123456789 passes
    // because nine digits remain after its leading zeros.
    const Case cases[] = {
        { R"({"a": [1, -2, 3.5, 1e3, -  4, true, false, null, "s", 'q', {}]})", true, true },
        { R"(  [ "\u00e9\n\"" , 0 ] trailing prose is never read)", true, true },
        { R"({"a": 1,})", true, true },           // the framework accepts trailing commas
        { R"([1,])", true, true },
        { "[]", true, true },
        { R"({'a': 1})", false, true },           // property names need double quotes
        { R"({"": 1})", false, true },            // empty property names are invalid
        { "[1 2]", false, true },
        { "[tru]", false, true },
        { "[1e]", false, true },
        { "[1.5.2]", false, true },
        { "[01x]", false, true },
        { R"(["\u0000"])", false, true },
        { R"(["\uZZZZ"])", false, true },
        { R"(["open)", false, true },
        { "x [1]", false, true },
        { "\"text\"", false, true },
        { "", false, true },
        { "[-x]", false, false },                 // the framework reads garbage here
        { "[-", false, false },                   // and past the end of the text here
        { "[1234567890123456789]", false, false },
        { "[123456789012345678]", true, true },
        { "[1e1234567890]", false, false },
        { "[1e000000000123456789]", true, true }, // leading zeros of an exponent do not count
        { "[1.00000000000000000000000000001]", true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (ReplyJson::isWithinLimits (c.text), c.accepted);
        EXPECT_EQ (ReplyJson::parse (c.text).isVoid(), ! c.accepted);
        if (c.frameworkIsSafe)
        {
            EXPECT_EQ (juce::JSON::parse (juce::String (c.text)).isVoid(), ! c.accepted);
        }
    }
}

TEST (ReplyJson, NestingIsLimited)
{
    const auto nested = [] (int depth)
    {
        return juce::String::repeatedString ("[", depth) + juce::String::repeatedString ("]", depth);
    };

    EXPECT_TRUE (ReplyJson::isWithinLimits (nested (ReplyJson::kMaxDepth)));
    EXPECT_FALSE (ReplyJson::isWithinLimits (nested (ReplyJson::kMaxDepth + 1)));
    // A recursive check with no early stop could exhaust the stack here instead of returning
    // false.
    EXPECT_FALSE (ReplyJson::isWithinLimits (nested (1000000)));
    // Brackets inside a string are text and do not count: the real depth here is six, from object,
    // array, object, array, array and object.
    EXPECT_TRUE (ReplyJson::isWithinLimits (R"({"a": [{"b": [[{"c": "[[[[[[[[[[[[[[[["}]]}]})"));
}

TEST (ReplyJson, EscapedSurrogatePairsBecomeOneCharacter)
{
    struct Case { const char* json; const char* expected; };
    // A high and a low half join into one character, a half without its partner becomes U+FFFD,
    // and a doubled backslash leaves the escape as literal text.
    const Case cases[] = {
        { R"({"name":"Song \ud83c\udfb5"})", "Song \xf0\x9f\x8e\xb5" },
        { R"({"name":'\uD83C\uDFB5 x'})", "\xf0\x9f\x8e\xb5 x" },
        { R"({"name":"lone \ud83c end"})", "lone \xef\xbf\xbd end" },
        { R"({"name":"low \udfb5"})", "low \xef\xbf\xbd" },
        { R"({"name":"kept \\ud83c literal"})", "kept \\ud83c literal" },
        { R"({"name":"\u00e9 and \n"})", "\xc3\xa9 and \n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ReplyJson::parse (c.json)["name"].toString(), juce::String::fromUTF8 (c.expected)) << c.json;
}
