#include "app/foundation/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

TEST (Utf8Text, MalformedSequencesBecomeReplacementCharacters)
{
    struct Case
    {
        std::string bytes;
        bool wellFormed;
        std::string repaired;
    };

    const std::string r = "\xef\xbf\xbd";   // U+FFFD
    const Case cases[] = {
        { "plain", true, "plain" },
        { "\xc3\xa9 \xe3\x83\xa1 \xf0\x9f\x8e\xb5", true, "\xc3\xa9 \xe3\x83\xa1 \xf0\x9f\x8e\xb5" },
        { "\xd4\xd4k", false, r + r + "k" },            // lead bytes without continuations
        { "a\xf0", false, "a" + r },                    // a sequence cut off by the end of the text
        { "\xe3\x83", false, r + r },
        { "\x80x", false, r + "x" },                    // a lone continuation byte
        { "\xc0\xaf", false, r + r },                   // an overlong form
        { "\xed\xa0\x80", false, r + r + r },           // a surrogate
        { "\xf4\x90\x80\x80", false, r + r + r + r },   // above U+10FFFF
        { "\xf4\x8f\xbf\xbf", true, "\xf4\x8f\xbf\xbf" },
        { "\xff", false, r },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.bytes);
        EXPECT_EQ (Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()), c.wellFormed);
        const auto text = Utf8Text::fromBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (std::string (text.toRawUTF8()), c.repaired);
        EXPECT_EQ (std::string (Utf8Text::repaired (juce::String::fromUTF8 (c.bytes.data(), (int) c.bytes.size())).toRawUTF8()),
                   c.repaired);
    }

    // Text ends at the first NUL byte, as everywhere in the program.
    EXPECT_EQ (Utf8Text::fromBytes ("ab\0cd", 5), "ab");
}
