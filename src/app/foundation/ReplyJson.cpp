/*
 * Screens a JSON text before juce::JSON::parse sees it, then rewrites escaped surrogate pairs that
 * parser would split. Both entry points repair the UTF-8 and run a Screen over the result;
 * isWithinLimits stops at that verdict, while parse goes on to joinEscapedSurrogatePairs and the
 * framework's parser. Screen keeps its position in p and its open brackets in a stack, so nesting
 * costs heap entries rather than call depth.
 */
#include "app/foundation/ReplyJson.h"

#include "app/foundation/Utf8Text.h"

#include <vector>

namespace ReplyJson
{
    namespace
    {
        // Walks the text exactly as juce::JSONParser (JUCE 7) reads it, iteratively, and stops at
        // the first place where the parser would fail or would misbehave.
        class Screen
        {
        public:
            explicit Screen (const juce::String& text) : p (text.getCharPointer()) {}

            // Opens the outermost bracket, then repeats step until the stack is empty. An empty
            // text, or one starting with anything but a bracket, is refused at once. A Screen
            // serves one run, since p is not rewound.
            bool run()
            {
                skipWhitespace();
                const auto c = *p;
                if (c != '{' && c != '[')
                    return false;
                ++p;
                if (! open (c))
                    return false;

                // After the outermost value the parser stops; trailing text is never read.
                while (! stack.empty())
                    if (! step())
                        return false;
                return true;
            }

        private:
            // What may come next in the innermost open container. The start states also follow a
            // comma, and as they accept the closing bracket, a trailing comma as in [1,] passes.
            enum class State { objectStart, objectAfterValue, arrayStart, arrayAfterValue };

            juce::String::CharPointerType p;
            std::vector<State> stack;

            void skipWhitespace()   { p = p.findEndOfWhitespace(); }

            static bool isAsciiDigit (juce::juce_wchar c)   { return c >= '0' && c <= '9'; }

            // Called with p already past the bracket. Refuses the bracket that would make the
            // stack deeper than kMaxDepth, and otherwise records what the new container expects
            // first.
            bool open (juce::juce_wchar bracket)
            {
                if ((int) stack.size() >= kMaxDepth)
                    return false;
                stack.push_back (bracket == '{' ? State::objectStart : State::arrayStart);
                return true;
            }

            // Advances by one member, element, comma or closing bracket, judged by the innermost
            // container. For {"a":[1]} the calls take "a":[ then 1 then ] then }, and the last one
            // empties the stack.
            bool step()
            {
                skipWhitespace();
                switch (stack.back())
                {
                    case State::objectStart:
                    {
                        const auto c = *p;
                        if (c == 0)
                            return false;
                        ++p;
                        if (c == '}')
                            return close();
                        if (c != '"')
                            return false;

                        const auto nameStart = p;
                        // Names must be in double quotes; value also accepts single quotes for
                        // strings.
                        if (! string ('"'))
                            return false;
                        // string leaves p just past the closing quote, so having moved one
                        // character means it met that quote at once.
                        if (p == nameStart + 1)   // an empty property name is invalid
                            return false;

                        skipWhitespace();
                        if (*p != ':')
                            return false;
                        ++p;
                        // Must come before value: if the value is a container, value pushes its
                        // state, and back would then be the child's entry.
                        stack.back() = State::objectAfterValue;
                        return value();
                    }

                    case State::objectAfterValue:
                        if (*p == ',')   { ++p; stack.back() = State::objectStart; return true; }
                        if (*p == '}')   { ++p; return close(); }
                        return false;

                    case State::arrayStart:
                        if (*p == ']')   { ++p; return close(); }
                        if (*p == 0)
                            return false;
                        // Set before value for the same reason as in an object: an opening bracket
                        // pushes a new back entry.
                        stack.back() = State::arrayAfterValue;
                        return value();

                    case State::arrayAfterValue:
                        if (*p == ',')   { ++p; stack.back() = State::arrayStart; return true; }
                        if (*p == ']')   { ++p; return close(); }
                        return false;
                }
                return false;
            }

            bool close()
            {
                stack.pop_back();
                return true;
            }

            // Consumes a whole string, number or word, but only the opening bracket of a
            // container; the steps that follow walk its content.
            bool value()
            {
                skipWhitespace();
                const auto c = *p;
                if (c == 0)
                    return false;
                ++p;

                switch (c)
                {
                    case '{': case '[':   return open (c);
                    case '"': case '\'':  return string (c);
                    case '-':
                        skipWhitespace();
                        return number();
                    case 't':             return literal ("rue");
                    case 'f':             return literal ("alse");
                    case 'n':             return literal ("ull");
                    default:
                        if (! isAsciiDigit (c))
                            return false;
                        // Steps back because number expects p on the first digit. After a minus
                        // sign p is already there, or on something number refuses.
                        --p;
                        return number();
                }
            }

            // Compares what follows the first letter. The character after the word is left to the
            // next step, which refuses the x in [truex].
            bool literal (const char* rest)
            {
                for (; *rest != 0; ++rest, ++p)
                    if (*p != (juce::juce_wchar) *rest)
                        return false;
                return true;
            }

            // Starts just past the opening quote and ends just past the closing one. The character
            // after a backslash is consumed with it, so an escaped quote does not end the string.
            // Reaching the end of the text first is a failure.
            bool string (juce::juce_wchar quote)
            {
                for (;;)
                {
                    auto c = *p;
                    if (c == 0)
                        return false;
                    ++p;
                    if (c == quote)
                        return true;

                    if (c == '\\')
                    {
                        c = *p;
                        if (c == 0)
                            return false;
                        ++p;

                        if (c == 'u')
                        {
                            c = 0;
                            for (int i = 0; i < 4; ++i)
                            {
                                const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);
                                if (digit < 0)
                                    return false;
                                ++p;
                                c = (c << 4) + (juce::juce_wchar) digit;
                            }
                            if (c == 0)   // the parser takes an escaped NUL for the end of the text
                                return false;
                        }
                    }
                }
            }

            // The parser accumulates the integer part in 64 bits and, at "." or an exponent,
            // re-reads the whole number as a double with a 32-bit exponent.
            bool number()
            {
                if (! isAsciiDigit (*p))
                    return false;

                auto integerDigits = 0;
                while (isAsciiDigit (*p))
                {
                    // Eighteen digits stay below 10^18 and so fit in a signed 64-bit integer,
                    // whose limit is about 9.22 * 10^18; nineteen might not. Leading zeros count
                    // too.
                    if (++integerDigits > 18)
                        return false;
                    ++p;
                }

                const auto c = *p;
                if (c != '.' && c != 'e' && c != 'E')
                {
                    // An integer must be followed by white space, a separator or the end. The end
                    // passes here, but the next step fails on it because a bracket is still open.
                    return juce::CharacterFunctions::isWhitespace (c)
                        || c == ',' || c == '}' || c == ']' || c == 0;
                }

                if (c == '.')
                {
                    ++p;
                    while (isAsciiDigit (*p))
                        ++p;
                }

                if (*p == 'e' || *p == 'E')
                {
                    auto exponent = p + 1;
                    if (*exponent == '-' || *exponent == '+')
                        ++exponent;

                    // Without a digit p stays on the e, and the next step refuses it as neither
                    // comma nor bracket, so [1e] fails.
                    if (isAsciiDigit (*exponent))
                    {
                        // Leading zeros add nothing to the value, so 1e0000000005 counts as one
                        // digit.
                        while (*exponent == '0')
                            ++exponent;
                        auto significant = 0;
                        while (isAsciiDigit (*exponent))
                        {
                            // Nine digits reach at most 999,999,999, which fits in 32 bits; ten
                            // could pass 2,147,483,647.
                            if (++significant > 9)
                                return false;
                            ++exponent;
                        }
                        p = exponent;
                    }
                }
                return true;
            }
        };
    }

    namespace
    {
        int hexValue (juce::juce_wchar c)
        {
            if (c >= '0' && c <= '9') return (int) (c - '0');
            if (c >= 'a' && c <= 'f') return (int) (c - 'a' + 10);
            if (c >= 'A' && c <= 'F') return (int) (c - 'A' + 10);
            return -1;
        }

        // The UTF-16 unit of a "\uXXXX" escape starting at text[i] (the backslash), or -1.
        int escapedUnitAt (const std::u32string& text, size_t i)
        {
            // Also covers a position at or past the end, so callers may ask about i + 6 without
            // checking it first.
            if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u')
                return -1;
            int unit = 0;
            for (size_t k = i + 2; k < i + 6; ++k)
            {
                const int digit = hexValue ((juce::juce_wchar) text[k]);
                if (digit < 0)
                    return -1;
                unit = unit * 16 + digit;
            }
            return unit;
        }

        // The framework's parser turns each "\uXXXX" into one character, so an escaped surrogate
        // pair (how many services send emoji) would become two invalid characters. Inside strings,
        // a pair is written as the character itself and a lone surrogate as U+FFFD.
        juce::String joinEscapedSurrogatePairs (const juce::String& text)
        {
            if (! text.containsIgnoreCase ("\\ud"))
                return text;

            const auto input = text.toUTF32();
            const std::u32string chars (input.getAddress(), input.getAddress() + input.length());
            std::u32string out;
            out.reserve (chars.size());
            // The quote that opened the current string, or 0 between strings. Only the same
            // character closes it, so an apostrophe inside a double-quoted string changes nothing.
            char32_t quote = 0;

            for (size_t i = 0; i < chars.size(); ++i)
            {
                const auto c = chars[i];
                if (quote == 0)
                {
                    if (c == '"' || c == '\'')
                        quote = c;
                    out += c;
                    continue;
                }
                if (c == quote)
                {
                    quote = 0;
                    out += c;
                    continue;
                }
                if (c != '\\' || i + 1 >= chars.size())
                {
                    out += c;
                    continue;
                }

                const int unit = escapedUnitAt (chars, i);
                if (unit < 0xd800 || unit >= 0xe000)
                {
                    out += c;               // any other escape stays as it is, with its next character
                    out += chars[++i];
                    continue;
                }

                // Only a high surrogate (D800 to DBFF) looks for a partner, right after its own
                // six characters. A low one standing first is lone.
                const int low = unit < 0xdc00 ? escapedUnitAt (chars, i + 6) : -1;
                if (low >= 0xdc00 && low < 0xe000)
                {
                    out += (char32_t) (0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
                    // The pair takes twelve characters: eleven skipped here and one by the loop's
                    // own step. A lone surrogate takes six, as five and one.
                    i += 11;
                }
                else
                {
                    out += U'\xfffd';
                    i += 5;
                }
            }
            return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (out.c_str())));
        }
    }

    bool isWithinLimits (const juce::String& text)
    {
        return Screen (Utf8Text::repaired (text)).run();
    }

    juce::var parse (const juce::String& text)
    {
        const auto wellFormed = Utf8Text::repaired (text);
        // The screen judges the text before pairs are joined. That stays valid because joining
        // replaces escapes inside strings with characters that are neither quotes nor backslashes,
        // leaving the structure as screened.
        if (! Screen (wellFormed).run())
            return {};
        return juce::JSON::parse (joinEscapedSurrogatePairs (wellFormed));
    }
}
