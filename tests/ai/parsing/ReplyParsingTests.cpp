/*
 * Pins down the text helpers for reply parsing, from whole-reply clean-up (fences, line ends)
 * through names and scalar values to key=value tokens. Most checks are tables of input and
 * expected result, and a failing row reports its input. The tests share no state, so they can run
 * in any order. Malformed input is expected to give a plain fallback value such as 0, -1 or empty
 * text.
 */
#include "ai/parsing/ReplyParsing.h"

#include <gtest/gtest.h>

using namespace ReplyParsing;

TEST (ReplyParsing, CodeFencesAndLineEnds)
{
    struct Case
    {
        const char* text;
        const char* trimmed;
    };

    // An opening fence goes with its whole line, language tag included, so the one-line case must
    // keep it or the JSON would go too.
    const Case cases[] = {
        { "```json\n{\"a\": 1}\n```", "{\"a\": 1}" },
        { "  ```\nT D\n```  ", "T D" },
        { "```{\"a\": 1}```", "```{\"a\": 1}" },          // one line: only the closing fence goes
        { "Here:\n```\nx\n```", "Here:\n```\nx\n```" },   // a fence that opens later stays
        { "```lanes\r\nT D\r\n```", "T D" },
        { "plain", "plain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (trimCodeFence (c.text), c.trimmed);
    }

    // "\r\n" counts as one line end and a lone "\r" as another, so "\r\r\n" gives two newlines.
    // The two-byte character checks that non-ASCII text survives.
    EXPECT_EQ (normalizeNewlines (juce::String::fromUTF8 ("a\r\nb\rc\nd\r\r\n\xc3\xa9\r")),
               juce::String::fromUTF8 ("a\nb\nc\nd\n\n\xc3\xa9\n"));
}

TEST (ReplyParsing, RolesKeysAndTextValues)
{
    // Case and outer spaces are ignored, but the whole text must match: "lead synth" and "drum
    // kit" fall back to "melody" like any unknown role.
    const std::pair<const char*, const char*> roles[] = {
        { " Keys ", "chords" }, { "OTHER", "other" }, { "", "melody" }, { "strings", "melody" },
        { "drum", "drums" }, { "Percussion", "drums" }, { "kit", "drums" }, { "lead", "melody" },
        { "solo", "melody" }, { "topline", "melody" }, { "piano", "chords" }, { "harmony", "chords" },
        { "chord", "chords" }, { "pads", "pad" }, { "atmosphere", "pad" }, { "ambient", "pad" },
        { "sub", "bass" }, { "lowend", "bass" }, { "bass", "bass" }, { "lead synth", "melody" },
        { "drum kit", "melody" },
    };
    for (const auto& [input, role] : roles)
        EXPECT_EQ (normalizeMusicRole (input), role) << input;

    // Roots are semitones above C, so "G#" and "Ab" both give 8. Unlisted spellings such as "Cb"
    // and names with a mode give -1, which keeps them apart from C at 0.
    const std::pair<const char*, int> keys[] = {
        { "bb", 10 }, { " f# ", 6 }, { "Cb", -1 }, { "A minor", -1 }, { "C", 0 }, { "Db", 1 },
        { "eb", 3 }, { "E", 4 }, { "Gb", 6 }, { "G#", 8 }, { "Ab", 8 }, { "B", 11 }, { "E#", -1 },
        { "Am", -1 }, { "", -1 },
    };
    for (const auto& [input, root] : keys)
        EXPECT_EQ (keyNameToRootNote (input), root) << input;

    // Only a matching outer pair of quotes is removed, underscores become spaces, and a lone quote
    // counts as empty.
    const std::pair<const char*, const char*> values[] = {
        { "'Warm_Piano'", "Warm Piano" }, { "\"", "" }, { " \"Lead_Synth\" ", "Lead Synth" },
        { "\"mixed'", "\"mixed'" }, { "plain_text", "plain text" }, { "'", "" }, { "\"\"", "" },
    };
    for (const auto& [input, value] : values)
        EXPECT_EQ (normalizeCompactTextValue (input), value) << input;

    EXPECT_EQ (stripCompactQuotes ("  ' spaced '  "), "spaced");
    EXPECT_EQ (stripCompactQuotes ("\"begins double, ends single'"), "\"begins double, ends single'");
}

TEST (ReplyParsing, ScalarsAndIntegers)
{
    struct Case
    {
        const char* text;
        juce::var value;
    };

    const Case cases[] = {
        { "-", 0 }, { "+5", 5 }, { "007", 7 }, { "5.", 5.0 }, { ".5", 0.5 }, { "-.25", -0.25 },
        { "1.2.3", "1.2.3" }, { "'x'", "x" }, { "\"42\"", "42" }, { "null", juce::var() }, { "", juce::var() },
        { "true", true }, { "false", false }, { "True", "True" }, { "1e3", "1e3" }, { "0x10", "0x10" },
        { "C#4", "C#4" }, { "99999999999", 2147483647 }, { " 12 ", 12 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto value = parseScalar (c.text);
        // The text alone cannot tell the integer 42 from the quoted "42", so the type is compared
        // as well.
        EXPECT_EQ (value.isVoid(), c.value.isVoid());
        EXPECT_EQ (value.isInt(), c.value.isInt());
        EXPECT_EQ (value.isDouble(), c.value.isDouble());
        EXPECT_EQ (value.isBool(), c.value.isBool());
        EXPECT_EQ (value.toString(), c.value.toString());
    }

    // Reading stops at the first character that does not fit, and out-of-range values clamp to the
    // int limits.
    const std::pair<const char*, int> integers[] = {
        { "12abc", 12 }, { "x5", 0 }, { "+7", 7 }, { "  -3", -3 }, { "", 0 }, { "--5", 0 },
        { "99999999999999999999", 2147483647 }, { "-99999999999999999999", -2147483647 - 1 },
        { "-2147483648", -2147483647 - 1 },
    };
    for (const auto& [text, value] : integers)
        EXPECT_EQ (readInt (text), value) << text;

    // Unlike parseScalar, which leaves "1e3" as text, this accepts exponents. An exponent without
    // digits is dropped, and a huge one gives 0 rather than infinity.
    const std::pair<const char*, double> decimals[] = {
        { "120", 120.0 }, { "96.5bpm", 96.5 }, { " -1.5e2x", -150.0 }, { "1e", 1.0 }, { "abc", 0.0 },
        { ".", 0.0 }, { "+.5", 0.5 }, { "1e99999999999", 0.0 },
    };
    for (const auto& [text, value] : decimals)
        EXPECT_DOUBLE_EQ (readDecimal (text), value) << text;
}

TEST (ReplyParsing, CompactKeyValueTokens)
{
    const auto read = [] (const char* line) { return parseCompactKvTokens (juce::StringArray::fromTokens (line, " ", "\"'"), 0); };

    // The tokenizer cuts 'Don't stop' after "Don't": the value takes the next token back.
    const auto values = read ("BPM=120 name=\"Big Lead\" =skip plain role=bass role=pad empty=   title='Don't stop'");
    EXPECT_EQ (lookupCompactKey (values, "bpm"), "120");
    EXPECT_EQ (lookupCompactKey (values, "name"), "Big Lead");
    EXPECT_EQ (lookupCompactKey (values, "role"), "pad");
    EXPECT_EQ (lookupCompactKey (values, "title"), "Don't stop");
    EXPECT_EQ (lookupCompactKey (values, "empty"), "");
    EXPECT_EQ (lookupCompactKey (values, "missing"), "");
    // "empty" and "missing" both look up as "", so the count shows that "empty=" is stored while
    // "=skip" and "plain" are not.
    EXPECT_EQ (values.size(), 5u);

    // A quote that never closes takes the rest of the tokens; the start index skips the track number.
    const auto track = parseCompactKvTokens (juce::StringArray::fromTokens ("7 name='a b c=d", " ", ""), 1);
    // The unclosed value keeps its opening quote, and "c=d" is swallowed instead of becoming a
    // second key.
    EXPECT_EQ (lookupCompactKey (track, "name"), "'a b c=d");
    EXPECT_EQ (track.size(), 1u);
}
