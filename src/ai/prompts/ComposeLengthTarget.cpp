#include "ai/prompts/ComposeLengthTarget.h"

#include "ai/prompts/PromptChars.h"
#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Utf8Text.h"

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ComposeLengthTarget
{
    namespace
    {
        using namespace PromptChars;

        constexpr int kMaxTargetBars = 256;
        constexpr double kMaxSeconds = 240.0;
        constexpr int kMaxIntegerDigits = 9;
        constexpr int kMaxFractionDigits = 6;

        std::vector<std::u32string> toCharLists (std::initializer_list<const char*> words)
        {
            std::vector<std::u32string> lists;
            for (auto* word : words)
                lists.push_back (fromUtf8 (word));
            return lists;
        }

        /** One way of writing a unit. English units stand as whole words; a Japanese unit is read
            only when none of `notBefore` follows it, and, when `onlyBefore` is given, when the
            text ends, a blank or a punctuation mark follows, or one of `onlyBefore` does. */
        struct UnitSpelling
        {
            std::u32string text;
            std::vector<std::u32string> notBefore, onlyBefore;

            UnitSpelling (const char* utf8, std::initializer_list<const char*> notFollowedBy = {},
                          std::initializer_list<const char*> onlyFollowedBy = {})
                : text (fromUtf8 (utf8)), notBefore (toCharLists (notFollowedBy)), onlyBefore (toCharLists (onlyFollowedBy))
            {
            }
        };

        const std::vector<UnitSpelling>& spellings (Unit unit)
        {
            // "8小節目" is bar 8, "4小節ごと" every four bars; "4分音符" is a quarter note and "8分の
            // ハイハット" eighth-note hats, so a bare 分 counts only where a length is plainly meant.
            static const std::vector<UnitSpelling> bars {
                { "bars" }, { "bar" }, { "measures" }, { "measure" },
                { "小節", { "目", "ごと", "毎", "ずつ", "単位", "おき" } } };
            static const std::vector<UnitSpelling> minutes {
                { "minutes" }, { "minute" }, { "mins" }, { "min" }, { "分間" },
                { "分", {}, { "半", "程度", "くらい", "ぐらい", "位", "ほど", "前後", "以内", "以上", "弱", "強", "ちょっと",
                              "の曲", "の長さ", "の尺", "の楽曲", "の音楽", "の作品", "のBGM", "のＢＧＭ",
                              "で作", "でお願", "で書", "で生成", "で収め", "でまとめ" } } };
            static const std::vector<UnitSpelling> seconds {
                { "seconds" }, { "second" }, { "secs" }, { "sec" }, { "秒", { "目" } } };
            switch (unit)
            {
                case Unit::bars:    return bars;
                case Unit::minutes: return minutes;
                case Unit::seconds: break;
            }
            return seconds;
        }

        bool isPunctuation (char32_t c)
        {
            if (c < 0x80)
                return ! isWordChar (c);
            return std::u32string_view (U"、。，．！？（）「」『』・～〜").find (c) != std::u32string_view::npos;
        }

        /** The value of a kanji numeral digit (〇 一 … 九), else -1. */
        int kanjiDigit (char32_t c)
        {
            static const std::u32string_view kDigits (U"〇一二三四五六七八九");
            const auto at = kDigits.find (c);
            return at == std::u32string_view::npos ? -1 : (int) at;
        }

        /** The power of ten of a kanji numeral's multiplier (十 百 千), else 0. */
        int kanjiPower (char32_t c)
        {
            return c == U'十' ? 10 : c == U'百' ? 100 : c == U'千' ? 1000 : 0;
        }

        bool isKanjiNumeral (char32_t c) { return kanjiDigit (c) >= 0 || kanjiPower (c) > 0; }

        bool anyWrittenAt (const std::u32string& text, size_t at, const std::vector<std::u32string>& words)
        {
            for (const auto& word : words)
                if (writtenAt (text, at, word))
                    return true;
            return false;
        }

        /** Whether a number of seconds is written at `at` ("30秒", "三十秒", as in "1分30秒"). */
        bool secondsWrittenAt (const std::u32string& text, size_t at)
        {
            auto end = at;
            while (end < text.size() && (isDigit (text[end]) || isPoint (text[end]) || isKanjiNumeral (text[end])))
                ++end;
            return end > at && end < text.size() && text[end] == U'秒';
        }

        /** What the words after "N分の" at `at` name: a whole piece ("ピアノ曲", "明るいジャズ曲",
            "BGM"), a part of one ("メロディ", "イントロ", "演奏"), or neither, before the next particle
            or mark. A number there makes a fraction or a metre ("3分の1", "4分の3拍子"), and a
            phrase of neither a note value ("8分のハイハット"). */
        enum class Phrase { none, piece, part };

        Phrase phraseAt (const std::u32string& text, size_t at)
        {
            static const auto kPieces = std::vector<std::u32string> { U"曲", U"楽曲", U"bgm", U"ＢＧＭ", U"ジングル", U"音楽", U"作品",
                                                                      U"ソング", U"ナンバー", U"デモ" };
            static const auto kParts = std::vector<std::u32string> { U"メロディ", U"イントロ", U"アウトロ", U"演奏" };
            static const std::u32string_view kParticles (U"のをがはでにともへや");
            constexpr size_t kMaxPhrase = 16;
            if (at >= text.size() || isDigit (text[at]) || isKanjiNumeral (text[at]))
                return Phrase::none;
            for (auto end = at; end < text.size() && end < at + kMaxPhrase; ++end)
            {
                const auto c = text[end];
                if (isBlank (c) || isPunctuation (c) || kParticles.find (c) != std::u32string_view::npos)
                    return Phrase::none;
                if (anyWrittenAt (text, end, kPieces))
                    return Phrase::piece;
                if (anyWrittenAt (text, end, kParts))
                    return Phrase::part;
            }
            return Phrase::none;
        }

        /** Where a spelling of the unit written at `at` ends (0 when none is); `half` tells that a
            Japanese "half" follows it. */
        size_t unitEnd (const std::u32string& text, size_t at, Unit unit, bool& half)
        {
            static const auto kHalf = fromUtf8 ("半");
            for (const auto& spelling : spellings (unit))
            {
                const auto& word = spelling.text;
                if (! writtenAt (text, at, word))
                    continue;
                const auto end = at + word.size();
                if (isAsciiLetter (word.back()))
                {
                    if (end < text.size() && isWordChar (text[end]))
                        continue;
                    half = false;
                    return end;
                }
                if (end < text.size())
                {
                    if (anyWrittenAt (text, end, spelling.notBefore))
                        continue;
                    if (! spelling.onlyBefore.empty() && ! isBlank (text[end]) && ! isPunctuation (text[end])
                        && ! anyWrittenAt (text, end, spelling.onlyBefore) && ! secondsWrittenAt (text, end)
                        && ! (text[end] == U'の' && phraseAt (text, end + 1) != Phrase::none))
                        continue;
                }
                half = writtenAt (text, end, kHalf);
                return half ? end + kHalf.size() : end;
            }
            return 0;
        }

        /** A number and where the unit after it ends; end 0 when there is none. */
        struct Found
        {
            double value = 0.0;
            size_t end = 0;
        };

        /** A number read at `at`: its value and where it ends; `usable` is false for a number past
            the digit caps, which is read over whole so that it is not read again in parts. */
        struct Number
        {
            double value = 0.0;
            size_t end = 0;
            bool usable = true;
        };

        /** An English number word written at `at` as a whole word ("sixteen", "thirty-two",
            "sixty four"); end 0 when none is. */
        Number numberWordAt (const std::u32string& chars, size_t at)
        {
            static const auto kOnes = toCharLists ({ "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                                                     "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                                     "eighteen", "nineteen" });
            static const auto kTens = toCharLists ({ "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety" });
            const auto wordEnds = [&chars] (size_t end) { return end >= chars.size() || ! isWordChar (chars[end]); };
            const auto wordIn = [&] (const std::vector<std::u32string>& list, size_t from, size_t& end) -> int
            {
                // Longest first, so that "sixteen" is not read as "six".
                int found = -1;
                for (size_t i = 0; i < list.size(); ++i)
                    if (writtenAt (chars, from, list[i]) && wordEnds (from + list[i].size())
                        && (found < 0 || list[i].size() > list[(size_t) found].size()))
                        found = (int) i;
                if (found >= 0)
                    end = from + list[(size_t) found].size();
                return found;
            };

            if (at > 0 && isWordChar (chars[at - 1]))
                return {};
            size_t end = 0;
            if (const auto ones = wordIn (kOnes, at, end); ones >= 0)
                return { (double) ones, end, true };
            const auto tens = wordIn (kTens, at, end);
            if (tens < 0)
                return {};
            Number number { 20.0 + 10.0 * tens, end, true };
            if (end + 1 < chars.size() && (chars[end] == '-' || chars[end] == ' '))
            {
                size_t onesEnd = 0;
                if (const auto ones = wordIn (kOnes, end + 1, onesEnd); ones >= 1 && ones <= 9)
                    number = { number.value + ones, onesEnd, true };
            }
            return number;
        }

        /** The number that starts at `at`: ASCII or full-width digits with a decimal part, a
            kanji numeral ("八", "十六", "百二十八") or an English number word. None (end 0) where
            no number starts, where one only continues, or after 第, which makes an ordinal
            ("第8小節" is bar 8). */
        Number numberAt (const std::u32string& chars, size_t at)
        {
            const auto size = chars.size();
            const auto previous = at > 0 ? chars[at - 1] : U' ';
            if (previous == U'第' || isDigit (previous) || isPoint (previous) || isKanjiNumeral (previous))
                return {};
            if (isAsciiLetter (chars[at]))
                return numberWordAt (chars, at);

            Number number;
            if (isKanjiNumeral (chars[at]))
            {
                // Digits name units, ones or the count of the multiplier after them: 百二十八 = 128.
                constexpr size_t kMaxKanji = 8;
                double total = 0.0, digits = 0.0;
                auto end = at;
                for (; end < size && end < at + kMaxKanji && isKanjiNumeral (chars[end]); ++end)
                {
                    if (const auto power = kanjiPower (chars[end]); power > 0)
                    {
                        total += (digits > 0.0 ? digits : 1.0) * power;
                        digits = 0.0;
                    }
                    else
                    {
                        digits = digits * 10.0 + kanjiDigit (chars[end]);
                    }
                }
                number.usable = end == size || end < at + kMaxKanji || ! isKanjiNumeral (chars[end]);
                number.value = total + digits;
                number.end = end;
                return number;
            }
            if (! isDigit (chars[at]))
                return {};

            // Digits past the caps are read but not added: a long number stays cheap and finite.
            auto end = at;
            int integerDigits = 0;
            for (; end < size && isDigit (chars[end]); ++end)
            {
                if (integerDigits > kMaxIntegerDigits || (integerDigits == 0 && digitValue (chars[end]) == 0))
                    continue;
                number.value = number.value * 10.0 + (double) digitValue (chars[end]);
                ++integerDigits;
            }

            if (end + 1 < size && isPoint (chars[end]) && isDigit (chars[end + 1]))
            {
                double scale = 0.1;
                int fractionDigits = 0;
                for (++end; end < size && isDigit (chars[end]); ++end)
                {
                    if (++fractionDigits > kMaxFractionDigits)
                        continue;
                    number.value += scale * (double) digitValue (chars[end]);
                    scale *= 0.1;
                }
            }
            number.usable = integerDigits <= kMaxIntegerDigits;
            number.end = end;
            return number;
        }

        /** Whether a bare 分 at `unitStart`, after `number` (at `at`), names no minutes.
            十分 is "enough" ("もう十分", "今ので十分、") unless words of a length follow ("十分くらい");
            "十分間" and digits ("10分") say minutes. Eighths and shorter ("16分のメロディ", "8分の演奏",
            "32分で刻んで") are note values unless words of a length follow ("16分くらい", "8分半"), and
            so are quarters before a part of a piece ("4分のメロディで"): a quarter of a piece is a
            length ("4分の曲"). */
        bool namesNoMinutes (const std::u32string& chars, size_t at, const Number& number, Unit unit, size_t unitStart, bool half)
        {
            static const auto kLengthWords = toCharLists ({ "くらい", "ぐらい", "程度", "ほど", "前後", "以内", "以上", "ちょっと",
                                                            "の長さ", "の尺" });
            if (unit != Unit::minutes || half || unitStart >= chars.size() || chars[unitStart] != U'分')
                return false;
            const auto after = unitStart + 1;
            if (after < chars.size() && chars[after] == U'間')
                return false;
            if (after < chars.size() && (anyWrittenAt (chars, after, kLengthWords) || secondsWrittenAt (chars, after)))
                return false;
            if (number.end == at + 1 && chars[at] == U'十')
                return true;
            const auto value = number.value;
            if (value == 8.0 || value == 16.0 || value == 32.0 || value == 64.0)
                return after < chars.size() && ! isBlank (chars[after]) && ! isPunctuation (chars[after]);
            return value == 4.0 && after < chars.size() && chars[after] == U'の' && phraseAt (chars, after + 1) == Phrase::part;
        }

        /** The first number from `from` on that a unit of `unit` follows, or, with `adjacent`,
            only a number that starts there (after blanks). */
        Found findNumberBeforeUnit (const std::u32string& chars, Unit unit, size_t from, bool adjacent)
        {
            const auto size = chars.size();
            if (adjacent)
                while (from < size && isBlank (chars[from]))
                    ++from;

            for (size_t at = from; at < size; ++at)
            {
                const auto number = numberAt (chars, at);
                if (number.end == 0)
                {
                    if (adjacent)
                        break;
                    continue;
                }

                auto unitStart = number.end;
                while (unitStart < size && isBlank (chars[unitStart]))
                    ++unitStart;
                // "a 2-minute song", "a 90-second jingle".
                if (unitStart + 1 < size && unitStart == number.end && chars[unitStart] == '-' && isAsciiLetter (chars[unitStart + 1]))
                    ++unitStart;

                bool half = false;
                if (const auto after = unitEnd (chars, unitStart, unit, half); after > 0 && ! namesNoMinutes (chars, at, number, unit, unitStart, half))
                    return { number.usable ? number.value + (half ? 0.5 : 0.0) : 0.0, after };

                if (adjacent)
                    break;
                at = number.end - 1;
            }
            return {};
        }

        /** The seconds the prompt names: minutes first (with seconds written right after them, as
            in "1 minute 30 seconds" or "1分30秒"), else seconds; 0 when none. */
        double namedSeconds (const std::u32string& prompt)
        {
            if (const auto minutes = findNumberBeforeUnit (prompt, Unit::minutes, 0, false); minutes.value > 0.0)
            {
                auto next = minutes.end;
                while (next < prompt.size() && isBlank (prompt[next]))
                    ++next;
                if (writtenAt (prompt, next, U"and"))
                    next += 3;
                return 60.0 * minutes.value + findNumberBeforeUnit (prompt, Unit::seconds, next, true).value;
            }
            return findNumberBeforeUnit (prompt, Unit::seconds, 0, false).value;
        }

        struct Target
        {
            int bars = 0;           // 0: the prompt names no length
            double seconds = 0.0;
            double wantedBars = 0.0;    // the bars asked for before the cap of bars
            bool barsNamed = false;     // bars named in words, which win over a time
            bool barsWereCapped = false;
        };

        Target targetOf (const juce::String& prompt, const MusicProject& project)
        {
            const auto chars = PromptChars::of (prompt);
            Target target;
            const auto bars = findNumberBeforeUnit (chars, Unit::bars, 0, false).value;
            target.seconds = namedSeconds (chars);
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
            target.wantedBars = rounded;
            target.barsNamed = bars > 0.0;
            target.barsWereCapped = bars > kMaxTargetBars || (target.seconds > 0.0 && rounded >= kMaxTargetBars);
            return target;
        }
    }

    double numberBeforeUnit (const juce::String& text, Unit unit)
    {
        return findNumberBeforeUnit (PromptChars::of (text), unit, 0, false).value;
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

    juce::String cappedLengthNotice (const juce::String& prompt, const MusicProject& project)
    {
        const auto target = targetOf (Utf8Text::repaired (prompt), project);
        const bool timeWasCapped = ! target.barsNamed && target.seconds > kMaxSeconds;
        if (target.bars == 0 || ! (target.wantedBars > kMaxTargetBars || timeWasCapped))
            return {};

        const auto bars = juce::String (target.bars);
        const auto ja = [] (const char* text) { return juce::String::fromUTF8 (text); };
        if (! timeWasCapped)
        {
            const auto wanted = juce::String ((juce::int64) juce::jmin (target.wantedBars, 1.0e15));
            const auto most = juce::String (kMaxTargetBars);
            if (L10n::isJapanese())
                return ja ("リクエストの長さ（") + wanted + ja ("小節）は1回で作曲できる") + most + ja ("小節を超えるため、") + bars
                     + ja ("小節で作曲します。");
            return "The request names " + wanted + " bars; one request composes at most " + most + " bars, so the assistant asks for "
                 + bars + " bars.";
        }

        // Whole minutes, and the seconds beyond them where there are any: "4分30秒".
        const auto total = (juce::int64) std::llround (juce::jmin (target.seconds, 1.0e15));
        const auto minutes = juce::String (total / 60), seconds = juce::String (total % 60);
        const auto limit = juce::String ((int) kMaxSeconds / 60);
        if (L10n::isJapanese())
            return ja ("リクエストの長さ（") + minutes + ja ("分") + (total % 60 != 0 ? seconds + ja ("秒") : juce::String())
                 + ja ("）は1回で作曲できる") + limit + ja ("分を超えるため、") + bars + ja ("小節で作曲します。");
        return "The request names " + minutes + " minutes" + (total % 60 != 0 ? " " + seconds + " seconds" : juce::String())
             + "; one request composes at most " + limit + " minutes, so the assistant asks for " + bars + " bars.";
    }
}
