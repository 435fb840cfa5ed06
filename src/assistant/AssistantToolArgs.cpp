/*
 * Reads the loosely typed arguments of a tool call into checked C++ values and resolves clip
 * references to indexes. A caller picks an argument with find(), which tells an absent key from an
 * empty value, then hands the value to a converter. The numeric converters build on each other:
 * number() decides what counts as a number, integer() saturates it, and amountPercent() narrows it
 * to a percentage. Unusable input comes back as an empty optional, false or -1, which the caller
 * has to check.
 */
#include "assistant/AssistantToolArgs.h"

#include "app/foundation/L10n.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace AssistantToolArgs
{
    namespace
    {
        // A filter ahead of strtod, which would also accept "inf", "nan" and hexadecimal such as
        // "0x10". It checks characters, not their order, so "1-2" passes here and is turned down
        // by the end check in number().
        bool isDecimalNumberText (const juce::String& text)
        {
            return text.isNotEmpty() && text.containsOnly ("+-.0123456789eE") && text.containsAnyOf ("0123456789");
        }

        // The dots count towards the limit: 70 characters at limit 60 become 57 plus "...". The
        // limit must be at least 3.
        juce::String cut (const juce::String& text, int limit)
        {
            return text.length() > limit ? text.substring (0, limit - 3) + "..." : text;
        }
    }

    Arg find (const juce::var& args, const char* key, const char* alternative)
    {
        auto* object = args.getDynamicObject();
        if (object == nullptr || args.isArray())
            return {};
        // The main key wins by being there, even with a null value; the alternative is tried when
        // the key itself is missing.
        if (object->hasProperty (key))
            return { true, object->getProperty (key) };
        if (alternative != nullptr && object->hasProperty (alternative))
            return { true, object->getProperty (alternative) };
        return {};
    }

    juce::String text (const Arg& arg)
    {
        return arg.present ? arg.value.toString().trim() : juce::String();
    }

    std::optional<double> number (const juce::var& value)
    {
        double result = 0.0;
        // Booleans have their own var type and fall to the last branch, so true is not read as 1.
        if (value.isInt() || value.isInt64() || value.isDouble())
        {
            result = (double) value;
        }
        else if (value.isString())
        {
            const auto trimmed = value.toString().trim();
            if (! isDecimalNumberText (trimmed))
                return std::nullopt;
            // This copy must outlive `end`, which points into its buffer.
            const auto utf8 = trimmed.toStdString();
            char* end = nullptr;
            result = std::strtod (utf8.c_str(), &end);
            // strtod stops at the first character it cannot use: for "1-2" it stops at the minus
            // sign, short of the end, and the text is refused.
            if (end != utf8.c_str() + utf8.size())
                return std::nullopt;
        }
        else
        {
            return std::nullopt;
        }
        // "1e999" is consumed whole but overflows to infinity, so it is refused here.
        return std::isfinite (result) ? std::optional<double> (result) : std::nullopt;
    }

    int saturateToInt (double value) noexcept
    {
        // Casting NaN or an out-of-range double to int is undefined behaviour, so these cases are
        // settled before the cast. NaN needs its own test because it compares false with both
        // bounds.
        if (std::isnan (value))
            return 0;
        if (value >= (double) std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
        if (value <= (double) std::numeric_limits<int>::min())
            return std::numeric_limits<int>::min();
        return (int) value;
    }

    std::optional<int> integer (const juce::var& value)
    {
        // Clamped while still 64 bits wide: 5000000000 gives 2147483647, where a bare cast would
        // lose the high bits.
        if (value.isInt64())
            return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), (juce::int64) value);
        if (const auto n = number (value))
            return saturateToInt (*n);
        return std::nullopt;
    }

    juce::String toolLine (const juce::String& name, const juce::var& args)
    {
        juce::StringArray items;
        if (auto* object = args.getDynamicObject(); object != nullptr && ! args.isArray())
        {
            for (const auto& property : object->getProperties())
            {
                // A flag reads as a word, in the interface's language; the model's words stay its own.
                const auto value = property.value.isBool() ? L10n::text ((bool) property.value ? "true" : "false",
                                                                         (bool) property.value ? "はい" : "いいえ")
                                                           : property.value.toString().trim().replace ("\n", " ");
                if (value.isNotEmpty())
                    items.add (property.name.toString() + ": " + cut (value, 60));
            }
        }
        // The 160 covers the joined list alone; the bullet, name and brackets come on top. An
        // empty list drops the brackets too.
        const auto joined = cut (items.joinIntoString (", "), 160);
        return juce::String::fromUTF8 ("\xe2\x97\x8f ") + name + (joined.isNotEmpty() ? "(" + joined + ")" : juce::String());
    }

    int gridTicksForName (const juce::String& name, int ppq) noexcept
    {
        // At 480 ticks the grids are 480, 240, 120 and 60. At 4 ticks a thirty-second would be 4 /
        // 8 = 0, which jmax raises to 1. Names are compared exactly, so "Quarter" gets the
        // sixteenth.
        const auto quarter = ppq < 2 ? 1 : ppq;
        if (name == "1/4" || name == "quarter" || name == "beat")
            return quarter;
        if (name == "1/8" || name == "eighth")
            return juce::jmax (1, quarter / 2);
        if (name == "1/32" || name == "thirtysecond" || name == "thirty-second")
            return juce::jmax (1, quarter / 8);
        return juce::jmax (1, quarter / 4);
    }

    std::optional<int> amountPercent (const juce::var& value)
    {
        // Text follows a stricter rule than JSON numbers: "12.5" and "-5" are refused, while the
        // numbers 12.5 and -5 give 12 and 0. "75 %" loses its sign and the space, and gives 75.
        if (value.isString())
        {
            auto trimmed = value.toString().trim();
            if (trimmed.endsWithChar ('%'))
                trimmed = trimmed.dropLastCharacters (1).trim();
            if (! trimmed.containsOnly ("0123456789"))
                return std::nullopt;
            if (trimmed.length() > 3)
                return 100;   // any longer run of digits is far past the limit
            return juce::jlimit (0, 100, trimmed.getIntValue());
        }
        if (const auto n = integer (value))
            return juce::jlimit (0, 100, *n);
        return std::nullopt;
    }

    bool readSignedDigits (const juce::String& text, int& value)
    {
        const auto digits = text.startsWithChar ('+') || text.startsWithChar ('-') ? text.substring (1) : text;
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
            return false;
        value = saturateToInt ((double) text.getLargeIntValue());
        // Eighteen digits fit in 64 bits but a longer run may not, so the sign alone picks the
        // limit and the parsed value is discarded.
        if (digits.length() > 18)
            value = text.startsWithChar ('-') ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        return true;
    }

    int findClipForQuantize (const MusicTrack& track, const juce::String& reference)
    {
        if (reference.isEmpty())
            return -1;
        const auto count = (int) track.clips.size();
        // Ids and names come before numbers, so a clip named "2" wins over the second clip. Among
        // duplicates the first in track order is taken.
        for (int i = 0; i < count; ++i)
            if (track.clips[(size_t) i].id == reference || track.clips[(size_t) i].name.equalsIgnoreCase (reference))
                return i;

        int n = 0;
        if (! readSignedDigits (reference, n))
            return -1;
        // With three clips "3" gives index 2, while "4" and "-1" give -1.
        if (n >= 1 && n <= count)
            return n - 1;
        return n == 0 && count > 0 ? 0 : -1;
    }

    int findClipForMove (const MusicTrack& track, const juce::String& reference)
    {
        // An empty reference is ambiguous with several clips, so it is refused. Unlike quantizing,
        // moving reads no clip numbers: "2" matches just an id or a name.
        if (reference.isEmpty())
            return track.clips.size() == 1 ? 0 : -1;
        for (int i = 0; i < (int) track.clips.size(); ++i)
            if (track.clips[(size_t) i].id == reference || track.clips[(size_t) i].name.equalsIgnoreCase (reference))
                return i;
        return -1;
    }
}
