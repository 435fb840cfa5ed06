/*
 * Checks number reading on text that is only partly a number, empty or far out of range: leading
 * digits count, what follows them is ignored, and text without a number gives 0. The same limits
 * are then checked through VarHelper.
 */
#include "app/foundation/NumberText.h"
#include "model/VarHelper.h"

#include <gtest/gtest.h>

#include <limits>

TEST (NumberText, HostileDigitRunsAndExponentsSaturate)
{
    constexpr auto maxInt64 = std::numeric_limits<juce::int64>::max();
    constexpr auto minInt64 = std::numeric_limits<juce::int64>::min();

    struct IntCase { const char* text; juce::int64 expected; };
    // One past the largest value stays at the largest, as does a much longer run of digits, so the
    // result doesn't wrap round to the other sign.
    const IntCase ints[] = {
        { "  42abc", 42 }, { "+7", 7 }, { "-0", 0 }, { "", 0 }, { "-", 0 }, { "x12", 0 },
        { "9223372036854775807", maxInt64 }, { "9223372036854775808", maxInt64 },
        { "-9223372036854775808", minInt64 }, { "-99999999999999999999999", minInt64 },
        { "123456789012345678901234567890", maxInt64 },
    };
    for (const auto& c : ints)
        EXPECT_EQ (NumberText::readInt64 (c.text), c.expected) << c.text;

    struct DoubleCase { const char* text; double expected; };
    // "1e" has no digits after the exponent sign and reads as 1, while an exponent far too large
    // gives 0 and not infinity.
    const DoubleCase doubles[] = {
        { "120.5bpm", 120.5 }, { "-1e3", -1000.0 }, { ".5", 0.5 }, { "1e", 1.0 }, { "abc", 0.0 },
        { "1e9999999999", 0.0 }, { "-1e-9999999999", 0.0 }, { "  +2.25", 2.25 },
    };
    for (const auto& c : doubles)
        EXPECT_DOUBLE_EQ (NumberText::readDouble (c.text), c.expected) << c.text;

    // Song files may hold numbers as text: the loader's readers use the same saturating rules.
    EXPECT_EQ (VarHelper::toInt64 (juce::var ("-9223372036854775808")), minInt64);
    EXPECT_EQ (VarHelper::toInt (juce::var ("99999999999999999999")), std::numeric_limits<int>::max());
    EXPECT_DOUBLE_EQ (VarHelper::toDouble (juce::var ("1e9999999999")), 0.0);
}
