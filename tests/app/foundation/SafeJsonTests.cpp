/*
 * Holds the program's JSON reader and writer to the behaviour of JUCE's. The writer must produce
 * the same text for a tree of awkward values, and the reader must build a tree that JUCE writes
 * out just like the one its own parser builds. The later tests use fixed expectations instead:
 * damaged text is refused, nesting has a limit, broken surrogates are replaced, and numbers too
 * large for their type change to a double, infinity or zero.
 */
#include "app/foundation/SafeJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
    juce::var object (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        auto* result = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            result->setProperty (name, value);
        // The var made from this pointer takes a reference to the object, which is freed when the
        // last var holding it goes.
        return result;
    }

    juce::var array (std::initializer_list<juce::var> elements)
    {
        return juce::Array<juce::var> (elements);
    }

    // Trees are compared as text because two vars holding objects are equal only if they share the
    // same object, and NaN does not equal itself. The true argument puts the text on one line.
    juce::String frameworkText (const juce::var& value)
    {
        return juce::JSON::toString (value, true);
    }

    // Every kind of value and character the framework's writer treats specially.
    juce::var everything()
    {
        // The int64 values lie outside the 32-bit range (4283076825 is above 2147483647), so they
        // exercise a different var type from the row of ints.
        return object ({
            { "text", juce::String::fromUTF8 ("plain \"quoted\" back\\slash \a\b\f\t\r\n \x01 \x7f é 日本 \xF0\x9F\x8E\xB8") },
            { "empty", juce::String() },
            { "ints", array ({ 0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() }) },
            { "int64s", array ({ (juce::int64) 4283076825LL, (juce::int64) -9000000000000LL }) },
            { "doubles", array ({ 0.1, 0.7070000171661377, 1.0e-7, 1.0e20, -2.5, 120.0, 123456.789,
                                  std::nan (""), std::numeric_limits<double>::infinity() }) },
            { "flags", array ({ true, false, juce::var() }) },
            { "nested", object ({ { "list", array ({}) }, { "object", object ({}) },
                                  { "deeper", array ({ array ({ object ({ { "k", 1 } }) }) }) } }) },
        });
    }
}

TEST (SafeJson, WriterMatchesTheFrameworkByteForByte)
{
    EXPECT_EQ (SafeJson::toString (everything()), frameworkText (everything()));
    EXPECT_EQ (SafeJson::toString (array ({})), "[]");
}

TEST (SafeJson, ReaderBuildsTheFrameworksTreeForItsText)
{
    // The number row mixes type limits with forms that standard JSON forbids, such as 007, "1."
    // and "- 5": 2147483647 still fits an int, 2147483648 does not, 1e400 is too large for a
    // double and 1e-400 too small. The last row checks that a repeated name ends with the same
    // value and place as in the framework's tree.
    const juce::String texts[] = {
        frameworkText (everything()),
        " \n\t{ \"a\" :[ 1 ,2, - 5, 007, 2147483647, 2147483648, -2147483648, 1.5e3, 1., 1e400, 1e-400 ] }\r\n",
        R"({"single": 'quoted "inside"', "escapes": "\/\'\a\q", "trailing": [1, 2,], "commas": {"x": 1,}})",
        R"({"duplicate": 1, "other": 2, "duplicate": 3})",
    };
    for (const auto& text : texts)
    {
        const auto ours = SafeJson::parse (text);
        // Must come before the comparison: if both parsers refused the text, two void values would
        // be written alike and the check would pass.
        ASSERT_FALSE (ours.isVoid()) << text;
        EXPECT_EQ (frameworkText (ours), frameworkText (juce::JSON::parse (text))) << text;
    }
}

TEST (SafeJson, DamagedTextIsRefused)
{
    // A lone number or string is refused because the root must be an object or an array. Text
    // after the root is refused too, unlike in ReplyJson, which accepts trailing prose.
    const juce::String refused[] = {
        "", "   ", "5", "\"text\"", "{", "[", "{\"a\"}", "{\"a\":}", "{\"\":}", "{a:1}", "[1 2]", "[1,,2]",
        "{} x", "[nul]", "[\"open", "[1e]", "[-]", "[+1]", "[\"\\u12\"]",
        juce::String::repeatedString ("[", SafeJson::kMaxDepth + 1) + juce::String::repeatedString ("]", SafeJson::kMaxDepth + 1),
        juce::String::repeatedString ("[", 1000000),
    };
    // Failure messages are cut to 40 characters because one row is a million brackets long.
    for (const auto& text : refused)
        EXPECT_TRUE (SafeJson::parse (text).isVoid()) << text.substring (0, 40);

    // An empty name with a proper value does not fail the whole text: that pair is dropped and the
    // rest is kept.
    EXPECT_EQ (SafeJson::toString (SafeJson::parse (R"({"": 1, "a": 2})")), R"({"a": 2})");

    const auto deepest = juce::String::repeatedString ("[", SafeJson::kMaxDepth) + juce::String::repeatedString ("]", SafeJson::kMaxDepth);
    EXPECT_FALSE (SafeJson::parse (deepest).isVoid());
}

TEST (SafeJson, TextBeyondTheBasicPlaneSurvivesAndBrokenCharactersBecomeReplacements)
{
    const auto guitar = juce::String::fromUTF8 ("\xF0\x9F\x8E\xB8");
    const auto replacement = juce::String::fromUTF8 ("\xEF\xBF\xBD");

    struct Case { const char* json; juce::String expected; };
    const Case cases[] = {
        { R"(["\ud83c\udfb8 Riff"])", guitar + " Riff" },
        { "[\"\xF0\x9F\x8E\xB8 Riff\"]", guitar + " Riff" },
        { R"(["\ud83c"])", replacement },
        { R"(["\ud83c\u0041"])", replacement + "A" },
        { R"(["\udfb8x"])", replacement + "x" },
        { "[\"\xED\xA0\xBD\"]", replacement },   // a surrogate written out as UTF-8
        { R"(["caf\u00e9"])", juce::String::fromUTF8 ("café") },
    };
    for (const auto& c : cases)
    {
        const auto value = SafeJson::parse (juce::String::fromUTF8 (c.json));
        ASSERT_TRUE (value.isArray()) << c.json;
        EXPECT_EQ (value[0].toString(), c.expected) << c.json;
    }

    const auto written = SafeJson::toString (array ({ guitar }));
    EXPECT_EQ (SafeJson::parse (written)[0].toString(), guitar);
}

TEST (SafeJson, IntegersBeyondSixtyFourBitsReadAsDoubles)
{
    // Both values exceed the 64-bit range, which ends near 9.22e18, so they must turn into doubles
    // rather than wrap round.
    const auto value = SafeJson::parse ("[123456789012345678901234, -99999999999999999999]");
    ASSERT_TRUE (value.isArray());
    EXPECT_TRUE (value[0].isDouble());
    EXPECT_DOUBLE_EQ ((double) value[0], 1.2345678901234568e23);
    EXPECT_DOUBLE_EQ ((double) value[1], -1.0e20);
}

TEST (SafeJson, NumbersBeyondADoublesRangeBecomeInfinityOrZero)
{
    // Forty nines fit no built-in integer, so a reader that simply accumulated the exponent would
    // overflow.
    const auto longExponent = "1e" + std::string (40, '9');
    // The last three numbers need digits and exponent weighed together. The fourth is 1e-405 and
    // reads as 0. The fifth is 1.23e402 * 1e-5 = 1.23e397, still infinite. The sixth is 1e400 *
    // 1e-800 = 1e-400, so 0; turning its digits into a double first would give infinity, which no
    // later scaling brings back.
    const auto value = SafeJson::parse ("[" + longExponent + ", -" + longExponent + ", 1e-" + std::string (40, '9')
                                        + ", 0.0000" + std::string (400, '0') + "1, 123" + std::string (400, '0')
                                        + "e-5, 1" + std::string (400, '0') + "e-800]");
    ASSERT_TRUE (value.isArray());
    ASSERT_EQ (value.size(), 6);
    const auto inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ ((double) value[0], inf);
    EXPECT_EQ ((double) value[1], -inf);
    EXPECT_EQ ((double) value[2], 0.0);
    EXPECT_EQ ((double) value[3], 0.0);
    EXPECT_EQ ((double) value[4], inf);
    EXPECT_EQ ((double) value[5], 0.0);
}
