#include "ai/prompts/ComposeLengthTarget.h"

#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/Utf8Text.h"

#include <cmath>
#include <cstring>
#include <string>

namespace ComposeLengthTarget
{
    namespace
    {
        constexpr int kMaxTargetBars = 256;
        constexpr double kMaxSeconds = 240.0;
        constexpr int kMaxIntegerDigits = 9;
        constexpr int kMaxFractionDigits = 6;

        const std::initializer_list<const char*> kBarUnits { "bars", "bar", "measures", "measure" };
        const std::initializer_list<const char*> kMinuteUnits { "minutes", "minute", "mins", "min" };
        const std::initializer_list<const char*> kSecondUnits { "seconds", "second", "secs", "sec" };

        bool isDigit (char32_t c) { return c >= '0' && c <= '9'; }
        bool isBlank (char32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
        bool isWordChar (char32_t c) { return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
        char32_t lowerAscii (char32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

        /** Whether `unit` is written at `at` as a whole word. */
        bool unitAt (const std::u32string& text, size_t at, const char* unit)
        {
            size_t i = 0;
            for (; unit[i] != 0; ++i)
                if (at + i >= text.size() || lowerAscii (text[at + i]) != (char32_t) unit[i])
                    return false;
            return at + i >= text.size() || ! isWordChar (text[at + i]);
        }

        /** The seconds the prompt names, minutes first; 0 when none. */
        double namedSeconds (const juce::String& prompt)
        {
            const auto minutes = numberBeforeUnit (prompt, kMinuteUnits);
            return minutes > 0.0 ? 60.0 * minutes : numberBeforeUnit (prompt, kSecondUnits);
        }

        struct Target
        {
            int bars = 0;           // 0: the prompt names no length
            double seconds = 0.0;
            bool barsWereCapped = false;
        };

        Target targetOf (const juce::String& prompt, const MusicProject& project)
        {
            Target target;
            const auto bars = numberBeforeUnit (prompt, kBarUnits);
            target.seconds = namedSeconds (prompt);
            if (bars <= 0.0 && target.seconds <= 0.0)
                return target;

            double barCount = bars;
            if (bars <= 0.0)
            {
                const auto quartersPerBar = juce::jmax (0.25, juce::jmax (1, project.timeSigNumerator) * 4.0
                                                                  / juce::jmax (1, project.timeSigDenominator));
                const auto tempo = juce::jlimit (20.0, 300.0, (double) project.tempoBpm);
                // Multiplied before dividing, so that whole bar counts stay whole.
                barCount = tempo * juce::jmin (target.seconds, kMaxSeconds) / (60.0 * quartersPerBar);
            }

            const auto rounded = std::ceil (barCount);
            target.bars = (int) juce::jlimit (1.0, (double) kMaxTargetBars, rounded);
            target.barsWereCapped = bars > kMaxTargetBars || (target.seconds > 0.0 && rounded >= kMaxTargetBars);
            return target;
        }
    }

    double numberBeforeUnit (const juce::String& text, std::initializer_list<const char*> units)
    {
        std::u32string chars;
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
            chars.push_back ((char32_t) c.getAndAdvance());
        const auto size = chars.size();

        for (size_t at = 0; at < size; ++at)
        {
            // A number starts at a digit that does not continue another number.
            if (! isDigit (chars[at]) || (at > 0 && (isDigit (chars[at - 1]) || chars[at - 1] == '.')))
                continue;

            // Digits past the caps are read but not added: a long number stays cheap and finite.
            size_t end = at;
            double value = 0.0;
            int integerDigits = 0;
            for (; end < size && isDigit (chars[end]); ++end)
            {
                if (integerDigits > kMaxIntegerDigits || (integerDigits == 0 && chars[end] == '0'))
                    continue;
                value = value * 10.0 + (double) (chars[end] - '0');
                ++integerDigits;
            }

            if (end + 1 < size && chars[end] == '.' && isDigit (chars[end + 1]))
            {
                double scale = 0.1;
                int fractionDigits = 0;
                for (++end; end < size && isDigit (chars[end]); ++end)
                {
                    if (++fractionDigits > kMaxFractionDigits)
                        continue;
                    value += scale * (double) (chars[end] - '0');
                    scale *= 0.1;
                }
            }

            auto unitStart = end;
            while (unitStart < size && isBlank (chars[unitStart]))
                ++unitStart;

            for (auto* unit : units)
                if (unitAt (chars, unitStart, unit))
                    return integerDigits > kMaxIntegerDigits ? 0.0 : value;

            at = end - 1;
        }
        return 0.0;
    }

    int requestedBars (const juce::String& requestText, const MusicProject& project)
    {
        // A compose tool call carries the model's text, which may not be well-formed.
        const auto request = Utf8Text::repaired (requestText);
        constexpr const char* kTargetKey = "targetBars=";
        if (const auto at = request.indexOf (kTargetKey); at >= 0)
        {
            const auto line = request.substring (at + (int) std::strlen (kTargetKey)).upToFirstOccurrenceOf ("\n", false, false).trim();
            if (line.containsOnly ("0123456789") && line.length() <= 3)
                return juce::jlimit (0, kMaxTargetBars, line.getIntValue());
        }
        return targetOf (request, project).bars;
    }

    juce::String buildInstruction (const juce::String& prompt, const MusicProject& project)
    {
        const auto target = targetOf (Utf8Text::repaired (prompt), project);
        if (target.bars == 0)
            return {};

        const auto ticksPerBar = PromptMeasures::barTicks (project);
        juce::String block;
        block << "COMPOSE_TARGET\n"
              << "scope=active_tab\n"
              << "timeSignature=" << juce::jmax (1, project.timeSigNumerator) << "/" << juce::jmax (1, project.timeSigDenominator) << "\n"
              << "ticksPerBar=" << ticksPerBar << "\n"
              << "targetBars=" << target.bars << "\n"
              << "targetTicks=" << (juce::int64) ticksPerBar * target.bars << "\n"
              << "maxSeconds=240\n";
        if (target.seconds > 0.0)
            block << "requestedSeconds=" << juce::String (target.seconds, 2) << "\n";
        if (target.seconds > kMaxSeconds)
            block << "lengthWasCapped=true\n";
        if (target.barsWereCapped)
            block << "barsWereCapped=true\n";
        block << "The generated music must cover targetBars bars. Set META bars=" << target.bars << ".\n";
        return block;
    }
}
