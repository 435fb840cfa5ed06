/*
 * Screens JSON text in a single pass before the framework's parser sees it, tracking bracket depth
 * and the length of the current run of digits. Text that fails comes back from parse() as a void
 * var, like text the parser rejects.
 */
#include "model/SafeJson.h"

namespace
{
    constexpr int kMaxIntegerDigits = 18;   // below the point where an int64 accumulator overflows
    constexpr int kMaxExponentDigits = 9;   // below the point where an int accumulator overflows

    bool isDigit (char c) { return c >= '0' && c <= '9'; }
}

namespace SafeJson
{
    bool isWithinLimits (const juce::String& text)
    {
        int depth = 0;
        char quote = 0;
        bool escaped = false;
        int digitRun = 0;
        int digitLimit = kMaxIntegerDigits;
        char previous = 0;

        for (auto* p = text.toRawUTF8(); *p != 0; previous = *p++)
        {
            const char c = *p;
            // Brackets and digits inside a string don't count. The closing quote must be the same
            // character as the opening one, and an escaped quote doesn't close it.
            if (quote != 0)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    quote = 0;
                continue;
            }

            if (isDigit (c))
            {
                if (digitRun == 0)
                {
                    // In "2e-15" the run "15" follows '-' with 'e' before it, so the limit is 9.
                    // The pointer check stops p[-2] reading before the text when it starts with a
                    // sign, as in "-5".
                    const bool exponent = previous == 'e' || previous == 'E'
                                          || ((previous == '+' || previous == '-') && p - 2 >= text.toRawUTF8()
                                              && (p[-2] == 'e' || p[-2] == 'E'));
                    digitLimit = previous == '.' ? std::numeric_limits<int>::max()
                               : exponent        ? kMaxExponentDigits
                                                 : kMaxIntegerDigits;
                }
                if (++digitRun > digitLimit)
                    return false;
                continue;
            }
            digitRun = 0;

            if (c == '"' || c == '\'')
                quote = c;
            else if ((c == '{' || c == '[') && ++depth > kMaxDepth)
                return false;
            else if (c == '}' || c == ']')
                --depth;
        }
        // Unbalanced brackets and unclosed strings pass here; syntax is left to the parser.
        return true;
    }

    juce::var parse (const juce::String& text)
    {
        if (! isWithinLimits (text))
            return {};
        return juce::JSON::parse (text);
    }
}
