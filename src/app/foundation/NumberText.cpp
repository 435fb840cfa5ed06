/*
 * Reads a number from the start of a text and ignores whatever follows it. The integer reader
 * accumulates digits itself under a cap; the double reader first copies the characters that form a
 * number into a plain string and leaves the conversion to std::from_chars, which does not depend
 * on the locale.
 */
#include "app/foundation/NumberText.h"

#include <charconv>
#include <limits>
#include <string>

namespace NumberText
{
    namespace
    {
        bool isDigit (juce::juce_wchar c) { return c >= '0' && c <= '9'; }
    }

    juce::int64 readInt64 (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        const auto negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;

        // Accumulate the magnitude without a sign, capped one past the largest value, so that the
        // most negative value is reachable and nothing overflows.
        constexpr auto cap = (std::uint64_t) std::numeric_limits<juce::int64>::max() + 1;
        std::uint64_t magnitude = 0;
        while (isDigit (*p))
        {
            const auto digit = (std::uint64_t) (*p - '0');
            // The test comes before the multiplication, so the product cannot overflow. After
            // 922337203685477580 the digit 8 reaches exactly cap, while 9 fails the test and is
            // set to cap; further digits then stay there.
            magnitude = magnitude > (cap - digit) / 10 ? cap : magnitude * 10 + digit;
            ++p;
        }

        // A magnitude of cap has no positive int64 form to negate, so the minimum is returned
        // directly.
        if (negative)
            return magnitude >= cap ? std::numeric_limits<juce::int64>::min() : -(juce::int64) magnitude;
        return magnitude >= cap ? std::numeric_limits<juce::int64>::max() : (juce::int64) magnitude;
    }

    double readDouble (const juce::String& text)
    {
        auto p = text.getCharPointer().findEndOfWhitespace();

        std::string number;
        if (*p == '-' || *p == '+')
            number += (char) p.getAndAdvance();

        auto digits = 0;
        while (isDigit (*p))   { number += (char) p.getAndAdvance(); ++digits; }
        if (*p == '.')
        {
            number += (char) p.getAndAdvance();
            while (isDigit (*p))   { number += (char) p.getAndAdvance(); ++digits; }
        }
        if (digits == 0)
            return 0.0;

        if (*p == 'e' || *p == 'E')
        {
            // The exponent is read on a copy and added only when a digit follows, so "2em" still
            // gives 2.
            auto exponent = p;
            std::string exponentText (1, 'e');
            ++exponent;
            if (*exponent == '-' || *exponent == '+')
                exponentText += (char) exponent.getAndAdvance();
            if (isDigit (*exponent))
            {
                while (isDigit (*exponent))
                    exponentText += (char) exponent.getAndAdvance();
                number += exponentText;
            }
        }

        // std::from_chars accepts no leading plus, so either sign is skipped and the minus applied
        // afterwards.
        const auto negative = number[0] == '-';
        const auto begin = number.data() + ((number[0] == '-' || number[0] == '+') ? 1 : 0);
        double value = 0.0;
        const auto [end, error] = std::from_chars (begin, number.data() + number.size(), value);
        juce::ignoreUnused (end);
        // An out-of-range number such as "1e999" ends here as 0.
        if (error != std::errc())
            return 0.0;
        return negative ? -value : value;
    }
}
