/*
 * Cleans up and converts the loose text that models send, and builds suggestion objects from it. A
 * score reply passes through scoreLines, which repairs, unwraps and splits it; the tokens of a
 * line can then go through parseCompactKvTokens and lookupCompactKey, and the values through
 * readInt, readDecimal or the normalising functions. appendHeaderActions turns tempo, metre and
 * key into actions with makeDetails. No function keeps state between calls, and unusable input
 * gives a fallback value instead of an error.
 */
#include "ai/parsing/ReplyParsing.h"

#include "app/foundation/NumberText.h"
#include "app/foundation/Utf8Text.h"
#include "model/MusicProject.h"

#include <cmath>
#include <limits>
#include <string>

namespace ReplyParsing
{
    namespace
    {
        bool isAsciiDigit (juce::juce_wchar c)   { return c >= '0' && c <= '9'; }
    }

    juce::String trimCodeFence (const juce::String& text)
    {
        auto result = text.trim();
        if (! result.startsWith ("```"))
            return result;

        const auto lineFeed = result.indexOfChar ('\n');
        if (lineFeed >= 0)
            result = result.substring (lineFeed + 1);

        if (result.endsWith ("```"))
            result = result.dropLastCharacters (3);

        return result.trim();
    }

    juce::String normalizeNewlines (const juce::String& text)
    {
        // One pass over the UTF-8 bytes: juce::String::replace rescans from the start after every
        // replacement, which is quadratic in the number of line ends.
        const auto* bytes = text.toRawUTF8();
        std::string result;
        result.reserve (text.getNumBytesAsUTF8());
        for (; *bytes != 0; ++bytes)
        {
            // For "\r\n" the "\r" is dropped here and the "\n" is copied on the next pass. At the
            // last byte bytes[1] is the terminating null, so a lone "\r" at the end becomes "\n".
            if (*bytes != '\r')
                result += *bytes;
            else if (bytes[1] != '\n')
                result += '\n';
        }
        return juce::String::fromUTF8 (result.data(), (int) result.size());
    }

    juce::String normalizeMusicRole (juce::String role)
    {
        role = role.trim().toLowerCase();

        // Whole words are compared, so "Piano " gives "chords", but "piano left" matches nothing
        // and falls through to "melody".
        if (role == "drum" || role == "percussion" || role == "kit")                       return "drums";
        if (role == "lead" || role == "solo" || role == "topline")                         return "melody";
        if (role == "keys" || role == "piano" || role == "harmony" || role == "chord")     return "chords";
        if (role == "pads" || role == "atmosphere" || role == "ambient")                   return "pad";
        if (role == "sub" || role == "lowend")                                             return "bass";

        for (auto* canonical : { "drums", "bass", "chords", "pad", "melody", "other" })
            if (role == canonical)
                return role;

        return "melody";
    }

    juce::String stripCompactQuotes (juce::String text)
    {
        text = text.trim();
        // A lone quote is shorter than a pair and would otherwise be returned as the value.
        if (text == "\"" || text == "'")
            return {};

        if (text.length() >= 2)
        {
            const auto first = text[0];
            const auto last = text[text.length() - 1];
            if ((first == '"' || first == '\'') && first == last)
                text = text.substring (1, text.length() - 1).trim();
        }
        return text;
    }

    juce::String normalizeCompactTextValue (const juce::String& text)
    {
        return stripCompactQuotes (text).replaceCharacter ('_', ' ');
    }

    int keyNameToRootNote (const juce::String& name)
    {
        static const std::pair<const char*, int> kRoots[] = {
            { "C", 0 }, { "C#", 1 }, { "DB", 1 }, { "D", 2 }, { "D#", 3 }, { "EB", 3 }, { "E", 4 },
            { "F", 5 }, { "F#", 6 }, { "GB", 6 }, { "G", 7 }, { "G#", 8 }, { "AB", 8 }, { "A", 9 },
            { "A#", 10 }, { "BB", 10 }, { "B", 11 }
        };

        // Upper case makes "Bb" equal to "BB", which gives 10. Spellings that are not in the
        // table, such as "Cb" or "A minor", give -1.
        const auto key = name.trim().toUpperCase();
        for (const auto& [root, pitchClass] : kRoots)
            if (key == root)
                return pitchClass;
        return -1;
    }

    juce::var parseScalar (const juce::String& text)
    {
        const auto value = text.trim();
        if (value.isEmpty() || value == "null")
            return {};
        if (value == "true")
            return true;
        if (value == "false")
            return false;

        auto p = value.getCharPointer();
        const auto first = p.getAndAdvance();
        // The first character may be a sign, a digit or a point; after it, digits and at most one
        // point in total keep the text numeric. "-12" becomes the int -12, "1.50" the double 1.5,
        // and "1.2.3" stays text because its second point ends the scan.
        auto numeric = isAsciiDigit (first) || first == '+' || first == '-' || first == '.';
        auto points = first == '.' ? 1 : 0;
        while (numeric && ! p.isEmpty())
        {
            const auto c = p.getAndAdvance();
            if (c == '.')
                numeric = ++points <= 1;
            else
                numeric = isAsciiDigit (c);
        }

        if (numeric)
            return points == 0 ? juce::var (readInt (value)) : juce::var (readDecimal (value));

        // Quotes keep a number as text: a quoted 12 gives the text 12, and blanks inside the
        // quotes stay.
        if (value.length() >= 2 && (first == '"' || first == '\'') && value.getLastCharacter() == first)
            return value.substring (1, value.length() - 1);

        return value;
    }

    std::map<juce::String, juce::String> parseCompactKvTokens (const juce::StringArray& tokens, int startIndex)
    {
        std::map<juce::String, juce::String> values;

        for (int i = juce::jmax (0, startIndex); i < tokens.size(); ++i)
        {
            const auto token = tokens[i].trim();
            const auto equals = token.indexOfChar ('=');
            if (equals <= 0)
                continue;

            const auto key = token.substring (0, equals).trim().toLowerCase();
            auto value = token.substring (equals + 1).trim();

            if (value.startsWithChar ('"') || value.startsWithChar ('\''))
            {
                // A quoted value cut at a space takes the following tokens up to its closing quote.
                const auto quote = value[0];
                juce::StringArray parts (value);
                auto last = value.getLastCharacter();
                // ++i moves the outer loop's index too, so the tokens taken here are not read
                // again as keys. The two tokens name="Deep and House" give the value Deep House;
                // without a closing quote the loop stops at the last token.
                while (last != quote && i + 1 < tokens.size())
                {
                    parts.add (tokens[++i].trim());
                    last = parts[parts.size() - 1].getLastCharacter();
                }
                value = parts.joinIntoString (" ");
            }

            if (key.isNotEmpty())
                values[key] = stripCompactQuotes (value);
        }

        return values;
    }

    juce::String lookupCompactKey (const std::map<juce::String, juce::String>& values, const char* key)
    {
        const auto found = values.find (key);
        return found != values.end() ? found->second.trim() : juce::String();
    }

    int readInt (const juce::String& text)
    {
        // Clamping in 64 bits before the cast keeps 3000000000 from wrapping; it gives 2147483647.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                NumberText::readInt64 (text));
    }

    double readDecimal (const juce::String& text)
    {
        return NumberText::readDouble (text);
    }

    juce::var makeDetails (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        // The returned var holds a counted reference, so the object is freed with the last var
        // that refers to it.
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : properties)
            object->setProperty (name, value);
        return juce::var (object);
    }

    juce::StringArray scoreLines (const juce::String& reply)
    {
        // Repair runs first so that the later steps work on well-formed UTF-8, and the fence goes
        // before the split so that its lines are not taken for score lines.
        auto lines = juce::StringArray::fromLines (normalizeNewlines (trimCodeFence (Utf8Text::repaired (reply))));
        lines.trim();
        lines.removeEmptyStrings();
        return lines;
    }

    void appendHeaderActions (std::vector<AISuggestion>& result, const ScoreHeader& header)
    {
        const auto denominator = header.denominator;
        // A tempo of 0, meaning not given, is outside the range and adds no action.
        if (MusicProject::kTempoBpmRange.contains ((float) header.tempo))
            result.push_back ({ "SET_TEMPO", makeDetails ({ { "bpm", header.tempo } }), {}, {} });

        if (header.numerator >= 1 && header.numerator <= 16 && (denominator == 2 || denominator == 4 || denominator == 8 || denominator == 16))
            result.push_back ({ "SET_TIME_SIGNATURE", makeDetails ({ { "numerator", header.numerator }, { "denominator", denominator } }), {}, {} });

        if (header.keyText.isEmpty() && header.scaleText.isEmpty())
            return;

        auto details = makeDetails ({});
        auto* object = details.getDynamicObject();
        // "F#" is stored as keyRootNote 6, while a name the table does not know goes on as text
        // under "key". With a scale alone, neither key property is set.
        const auto root = keyNameToRootNote (header.keyText);
        if (root >= 0)
            object->setProperty ("keyRootNote", root);
        else if (header.keyText.isNotEmpty())
            object->setProperty ("key", header.keyText);
        if (header.scaleText.isNotEmpty())
            object->setProperty ("scale", header.scaleText);
        result.push_back ({ "SET_KEY_SCALE", details, {}, {} });
    }

    std::int64_t roundTicks (double ticks)
    {
        // NaN compares false with both limits, so it would pass through the clamp, and converting
        // it to an integer is undefined.
        if (std::isnan (ticks))
            return 0;
        // Clamping comes before the cast because converting a double beyond the range of int64 is
        // undefined. Within the limits 2.5 gives 3 and -2.5 gives -3.
        const auto limited = juce::jlimit ((double) -TickMath::kMaxTick, (double) TickMath::kMaxTick, ticks);
        return (std::int64_t) std::round (limited);
    }
}
