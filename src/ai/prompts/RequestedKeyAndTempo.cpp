#include "ai/prompts/RequestedKeyAndTempo.h"

#include "ai/prompts/PromptChars.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace RequestedKeyAndTempo
{
    namespace
    {
        using namespace PromptChars;

        constexpr double kMinTempo = 20.0, kMaxTempo = 300.0;
        constexpr int kMaxTempoDigits = 6;

        /** A full-width Latin letter as its ASCII letter; any other character as it is. */
        char32_t narrow (char32_t c)
        {
            if ((c >= 0xff21 && c <= 0xff3a) || (c >= 0xff41 && c <= 0xff5a))
                return c - 0xff21 + 'A';
            return c;
        }

        /** Letters and digits make words; a word ends where neither follows. */
        bool continuesWord (char32_t c) { return isWordChar (narrow (c)); }
        bool endsWordAt (const std::u32string& text, size_t at) { return at >= text.size() || ! continuesWord (text[at]); }
        bool startsWordAt (const std::u32string& text, size_t at) { return at == 0 || ! continuesWord (text[at - 1]); }

        std::vector<std::u32string> words (std::initializer_list<const char*> list)
        {
            std::vector<std::u32string> result;
            for (auto* word : list)
                result.push_back (fromUtf8 (word));
            return result;
        }

        /** Whether `word` is written at `at`: as a whole word when it ends in a letter, as written otherwise. */
        bool wordAt (const std::u32string& text, size_t at, const std::u32string& word)
        {
            return writtenAt (text, at, word) && (! isAsciiLetter (word.back()) || endsWordAt (text, at + word.size()));
        }

        /** The length of the first of `candidates` written at `at` (as wordAt reads it); 0 when none is. */
        size_t anyWordAt (const std::u32string& text, size_t at, const std::vector<std::u32string>& candidates)
        {
            for (const auto& word : candidates)
                if (wordAt (text, at, word))
                    return word.size();
            return 0;
        }

        /** Whether `word` ends just before `end` and begins a word there. */
        bool endsWith (const std::u32string& text, size_t end, const std::u32string& word)
        {
            return end >= word.size() && writtenAt (text, end - word.size(), word)
                && (! isAsciiLetter (word.front()) || startsWordAt (text, end - word.size()));
        }

        /** Whether a word ends at `at` and no hyphen joins another to it. */
        bool standsAlone (const std::u32string& text, size_t at)
        {
            return endsWordAt (text, at) && ! (at + 1 < text.size() && text[at] == '-' && continuesWord (text[at + 1]));
        }

        size_t skipBlanks (const std::u32string& text, size_t at)
        {
            while (at < text.size() && isBlank (text[at]))
                ++at;
            return at;
        }

        size_t skipBlanksBack (const std::u32string& text, size_t end)
        {
            while (end > 0 && isBlank (text[end - 1]))
                --end;
            return end;
        }

        //==============================================================================
        // Keys.

        struct Mode
        {
            const char* word;
            const char* scale;
        };

        // Longer spellings first, so that "minor" is not read as "min" and a word.
        const Mode kModeWords[] = {
            { "mixolydian", "mixolydian" }, { "phrygian", "phrygian" }, { "locrian", "locrian" }, { "aeolian", "aeolian" },
            { "dorian", "dorian" }, { "lydian", "lydian" }, { "major", "major" }, { "minor", "minor" }, { "maj", "major" },
            { "min", "minor" }, { "メジャー", "major" }, { "マイナー", "minor" }, { "長調", "major" }, { "短調", "minor" },
            { "ドリアン", "dorian" },
        };

        /** The mode written at `at` and where it ends (0 when none is). */
        size_t modeAt (const std::u32string& text, size_t at, juce::String& scale)
        {
            static const auto kWords = []
            {
                std::vector<std::pair<std::u32string, const char*>> list;
                for (const auto& mode : kModeWords)
                    list.push_back ({ fromUtf8 (mode.word), mode.scale });
                return list;
            }();
            for (const auto& [word, name] : kWords)
                if (wordAt (text, at, word))
                {
                    scale = name;
                    return at + word.size();
                }
            return 0;
        }

        /** Whether words that introduce a key stand just before `at`: "in", "key", "key of",
            "key:", "キー", "キーは" and the like. */
        bool keyIntroducedBefore (const std::u32string& text, size_t at)
        {
            static const auto kIn = fromUtf8 ("in"), kKey = fromUtf8 ("key"), kOf = fromUtf8 ("of"), kKeyJa = fromUtf8 ("キー");
            static const auto kParticles = fromUtf8 ("はをがの:：=");
            auto end = skipBlanksBack (text, at);
            if (end > 0 && kParticles.find (text[end - 1]) != std::u32string::npos)
            {
                if (endsWith (text, end - 1, kKeyJa))
                    return true;
                end = skipBlanksBack (text, end - 1);
            }
            if (endsWith (text, end, kIn) || endsWith (text, end, kKey) || endsWith (text, end, kKeyJa))
                return true;
            return endsWith (text, end, kOf) && endsWith (text, skipBlanksBack (text, end - kOf.size()), kKey);
        }

        /** Whether words that name a key follow a letter that ends at `at`: "のキー", "キー". */
        bool keyNamedAfter (const std::u32string& text, size_t at)
        {
            static const auto kKeyJa = fromUtf8 ("キー"), kOfKeyJa = fromUtf8 ("のキー");
            const auto next = skipBlanks (text, at);
            return writtenAt (text, next, kKeyJa) || writtenAt (text, next, kOfKeyJa);
        }

        /** Whether "Am" ending at `at` is the verb of a question ("Am I able to..."), not A minor. */
        bool verbAmAt (const std::u32string& text, size_t at)
        {
            static const auto kI = fromUtf8 ("i");
            const auto next = skipBlanks (text, at);
            return next > at && wordAt (text, next, kI);
        }

        int naturalRoot (char32_t letter)
        {
            switch (lowerAscii (narrow (letter)))
            {
                case 'c': return 0;
                case 'd': return 2;
                case 'e': return 4;
                case 'f': return 5;
                case 'g': return 7;
                case 'a': return 9;
                case 'b': return 11;
                default:  return -1;
            }
        }

        /** A key read from the text and where its words end. */
        struct FoundKey
        {
            Key key;
            size_t end = 0;
        };

        /** A key written with a letter at `at` (a word's start): the letter, an accidental, a mode
            attached or after it, or words that introduce a key before it (or `introducedHere`, where
            the caller read such words: "to" after a key it changes from). */
        std::optional<FoundKey> letterKeyAt (const std::u32string& text, size_t at, bool introducedHere = false)
        {
            const auto natural = naturalRoot (text[at]);
            if (natural < 0 || ! startsWordAt (text, at))
                return {};

            static const auto kSharpWord = fromUtf8 ("sharp"), kFlatWord = fromUtf8 ("flat");
            const bool introduced = introducedHere || keyIntroducedBefore (text, at);
            const auto introducedAround = [&] (size_t end) { return introduced || keyNamedAfter (text, end); };

            // Read with the accidental a 'b' may be, and without it: "Ab" is A flat, "About" no key.
            for (const bool flatB : { true, false })
            {
                auto end = at + 1;
                int shift = 0;
                if (end < text.size())
                {
                    const auto c = text[end];
                    if (c == '#' || c == 0x266f || c == 0xff03)        { shift = 1; ++end; }
                    else if (c == 0x266d || (c == 'b' && flatB))       { shift = -1; ++end; }
                }
                if (flatB && shift == 0)
                    continue;

                // "F sharp", "E-flat".
                if (shift == 0 && end < text.size() && (text[end] == ' ' || text[end] == '-'))
                {
                    if (wordAt (text, end + 1, kSharpWord))      { shift = 1; end += 1 + kSharpWord.size(); }
                    else if (wordAt (text, end + 1, kFlatWord))  { shift = -1; end += 1 + kFlatWord.size(); }
                }

                // A mode written on: "Am", "F#m", "Cmaj", "Dマイナー", "D minor", "C-sharp minor", "D-dorian".
                juce::String scale;
                auto modeEnd = modeAt (text, end, scale);
                if (modeEnd == 0 && end < text.size() && text[end] == 'm' && endsWordAt (text, end + 1)
                    && ! (shift == 0 && text[at] == 'A' && ! introduced && verbAmAt (text, end + 1)))
                {
                    scale = "minor";
                    modeEnd = end + 1;
                }
                if (modeEnd == 0)
                {
                    auto next = end;
                    if (next < text.size() && text[next] == '-')
                        ++next;
                    else
                        next = skipBlanks (text, next);
                    if (next > end)
                        modeEnd = modeAt (text, next, scale);
                }

                // Without a mode the letter must stand alone after words that introduce a key: a
                // letter that runs on into a word ("e-piano", "plan B for") names none. A lower-case
                // "a" is an article ("a minor-sounding melody", "in a new clip") unless a key is
                // introduced and its mode named ("in a minor").
                const bool article = narrow (text[at]) == 'a' && shift == 0;
                if (modeEnd > 0 ? (article && ! introduced) : (! introducedAround (end) || article || ! standsAlone (text, end)))
                    continue;

                return FoundKey { { (natural + shift + 12) % 12, scale }, modeEnd > 0 ? modeEnd : end };
            }
            return {};
        }

        /** A Japanese key name at `at`: "ハ長調", "嬰ヘ短調", "変ロ長調". */
        std::optional<FoundKey> japaneseKeyAt (const std::u32string& text, size_t at)
        {
            static const auto kNames = fromUtf8 ("ハニホヘトイロ");
            static const int kRoots[] = { 0, 2, 4, 5, 7, 9, 11 };
            static const auto kSharp = fromUtf8 ("嬰"), kFlat = fromUtf8 ("変");
            static const auto kMajor = fromUtf8 ("長調"), kMinor = fromUtf8 ("短調");

            auto position = at;
            int shift = 0;
            if (writtenAt (text, position, kSharp))     { shift = 1; ++position; }
            else if (writtenAt (text, position, kFlat)) { shift = -1; ++position; }
            if (position >= text.size())
                return {};
            const auto name = kNames.find (text[position]);
            if (name == std::u32string::npos)
                return {};
            const bool major = writtenAt (text, position + 1, kMajor);
            if (! major && ! writtenAt (text, position + 1, kMinor))
                return {};
            return FoundKey { { (kRoots[name] + shift + 12) % 12, major ? "major" : "minor" }, position + 1 + kMajor.size() };
        }

        std::optional<FoundKey> keyAt (const std::u32string& text, size_t at, bool introducedHere = false)
        {
            if (auto found = japaneseKeyAt (text, at))
                return found;
            return letterKeyAt (text, at, introducedHere);
        }

        /** The key a change goes to after the key it starts from, which ends at `at`: "E minor to G
            major", "C major into A minor", "EマイナーからGメジャーに". */
        std::optional<FoundKey> keyChangedTo (const std::u32string& text, size_t at)
        {
            static const auto kTo = words ({ "to", "into", "->", "→", "⇒", "から" });
            auto next = skipBlanks (text, at);
            const auto link = anyWordAt (text, next, kTo);
            if (link == 0)
                return {};
            next = skipBlanks (text, next + link);
            return next < text.size() ? keyAt (text, next, true) : std::nullopt;
        }

        /** Whether a key that ends at `at` names a single chord ("a Dm chord", "Dmのコードを足して"):
            a chord is no key. A progression or chords in the plural stay one ("F#m chords",
            "Dmのコード進行"). */
        bool namesAChord (const std::u32string& text, size_t at)
        {
            static const auto kChord = fromUtf8 ("chord"), kChordJa = fromUtf8 ("コード"), kHarmony = fromUtf8 ("和音"),
                              kProgression = fromUtf8 ("進行"), kOf = fromUtf8 ("の");
            auto next = skipBlanks (text, at);
            if (wordAt (text, next, kChord))
                return true;
            if (writtenAt (text, next, kOf))
                next = skipBlanks (text, next + kOf.size());
            if (writtenAt (text, next, kHarmony))
                return true;
            return writtenAt (text, next, kChordJa) && ! writtenAt (text, skipBlanks (text, next + kChordJa.size()), kProgression);
        }

        //==============================================================================
        // Tempi.

        /** A number of at most kMaxTempoDigits whole digits, with a decimal part; where it ends, 0 when none starts at `at`. */
        size_t numberAt (const std::u32string& text, size_t at, double& value)
        {
            if (at >= text.size() || ! isDigit (text[at]) || (at > 0 && (isDigit (text[at - 1]) || isPoint (text[at - 1]))))
                return 0;
            auto end = at;
            value = 0.0;
            int digits = 0;
            for (; end < text.size() && isDigit (text[end]); ++end, ++digits)
                value = value * 10.0 + digitValue (text[end]);
            if (end + 1 < text.size() && isPoint (text[end]) && isDigit (text[end + 1]))
            {
                double scale = 0.1;
                for (++end; end < text.size() && isDigit (text[end]); ++end, scale *= 0.1)
                    value += scale * digitValue (text[end]);
            }
            return digits <= kMaxTempoDigits ? end : 0;
        }

        /** Whether words that make a number a change of tempo ("faster", "上げて", "2倍", "10%")
            follow `at`. */
        bool changeFollows (const std::u32string& text, size_t at)
        {
            static const auto kChanges = words ({ "faster", "slower", "more", "less", "up", "down", "higher", "lower", "x",
                                                  "%", "％", "倍", "上げ", "下げ", "アップ", "ダウン", "速く", "遅く", "早く" });
            static const auto kBpm = fromUtf8 ("bpm");
            auto next = skipBlanks (text, at);
            if (wordAt (text, next, kBpm))
                next = skipBlanks (text, next + kBpm.size());
            return anyWordAt (text, next, kChanges) > 0;
        }

        struct Tempo
        {
            double bpm = 0.0;
            size_t end = 0;   // where its number (and a unit after it) ends
        };

        /** A change from one tempo to another after a tempo that ends at `at` ("to 90 bpm",
            "→90", "から90"): the tempo it goes to. */
        std::optional<double> changedTo (const std::u32string& text, size_t at)
        {
            static const auto kTo = words ({ "to", "->", "→", "⇒", "～", "〜", "から" });
            auto next = skipBlanks (text, at);
            const auto link = anyWordAt (text, next, kTo);
            if (link == 0)
                return {};
            double value = 0.0;
            next = skipBlanks (text, next + link);
            const auto end = numberAt (text, next, value);
            if (end == 0 || changeFollows (text, end) || value < kMinTempo || value > kMaxTempo)
                return {};
            return value;
        }

        /** A change from one bare number to another that starts at `at` ("from 120 to 90", "120から
            90に"): the number it goes to. Read only in a request that speaks of speed, and both
            numbers lie in the tempo range, so bars ("from 1 to 8") are never read. */
        std::optional<double> speedChangeAt (const std::u32string& text, size_t at)
        {
            static const auto kFrom = fromUtf8 ("from"), kTo = fromUtf8 ("to"), kFromJa = fromUtf8 ("から");
            static const auto kEnds = words ({ "に", "へ", "まで" });

            double from = 0.0, to = 0.0;
            auto next = at;
            const bool english = wordAt (text, at, kFrom) && startsWordAt (text, at);
            if (english)
                next = skipBlanks (text, at + kFrom.size());
            auto end = numberAt (text, next, from);
            if (end == 0 || from < kMinTempo || from > kMaxTempo)
                return {};
            next = skipBlanks (text, end);
            const auto& link = english ? kTo : kFromJa;
            if (! wordAt (text, next, link))
                return {};
            end = numberAt (text, skipBlanks (text, next + link.size()), to);
            if (end == 0 || to < kMinTempo || to > kMaxTempo || changeFollows (text, end))
                return {};
            if (! english && anyWordAt (text, skipBlanks (text, end), kEnds) == 0)
                return {};

            return to;
        }

        /** Whether the request speaks of speed anywhere ("slow", "tempo", "テンポ", "遅く"). */
        bool speaksOfSpeed (const std::u32string& text)
        {
            static const auto kSpeedWords = words ({ "slow", "speed", "fast", "tempo", "bpm", "テンポ", "遅", "速", "早", "ゆっくり" });
            for (size_t at = 0; at < text.size(); ++at)
                for (const auto& word : kSpeedWords)
                    if (writtenAt (text, at, word))
                        return true;
            return false;
        }

        /** The tempo named at `at`: "<number> BPM", "<number> beats per minute", or "tempo",
            "BPM" or "テンポ" followed by the number ("tempo of 90", "テンポを90に", "BPM:90"). */
        std::optional<Tempo> tempoAt (const std::u32string& text, size_t at)
        {
            static const auto kUnits = words ({ "bpm", "beats per minute" });
            static const auto kIntroducers = words ({ "tempo", "bpm", "テンポ" });
            static const auto kLinks = words ({ "of", "to", "at", "is", "from", ":", "：", "=", "＝", "は", "を", "が", "の", "に", "で" });
            static const auto kBy = fromUtf8 ("by");

            double value = 0.0;
            auto numberEnd = numberAt (text, at, value);
            if (numberEnd > 0)
            {
                const auto unit = anyWordAt (text, skipBlanks (text, numberEnd), kUnits);
                if (unit == 0 || endsWith (text, skipBlanksBack (text, at), kBy))
                    return {};
            }
            else
            {
                // Full-width letters read as their ASCII ones here, and digits may follow at once:
                // "BPM90", "ＢＰＭ９０".
                if (! startsWordAt (text, at))
                    return {};
                std::u32string narrowed;
                for (size_t i = at; i < text.size() && i <= at + 5; ++i)
                    narrowed.push_back (narrow (text[i]));
                size_t introducer = 0;
                for (const auto& word : kIntroducers)
                    if (writtenAt (narrowed, 0, word) && (word.size() >= narrowed.size() || ! isAsciiLetter (narrowed[word.size()])))
                        introducer = word.size();
                if (introducer == 0)
                    return {};
                auto next = skipBlanks (text, at + introducer);
                for (int links = 0; links < 3; ++links)
                    if (const auto link = anyWordAt (text, next, kLinks); link > 0)
                        next = skipBlanks (text, next + link);
                numberEnd = numberAt (text, next, value);
                if (numberEnd == 0)
                    return {};
            }
            if (changeFollows (text, numberEnd) || value < kMinTempo || value > kMaxTempo)
                return {};
            auto end = skipBlanks (text, numberEnd);
            if (const auto unit = anyWordAt (text, end, kUnits); unit > 0)
                numberEnd = end + unit;
            return Tempo { value, numberEnd };
        }
    }

    std::optional<Key> key (const juce::String& request)
    {
        const auto text = PromptChars::of (request);
        for (size_t at = 0; at < text.size(); ++at)
        {
            const auto found = keyAt (text, at);
            if (! found)
                continue;
            if (const auto changed = keyChangedTo (text, found->end))
                return changed->key;
            if (! namesAChord (text, found->end))
                return found->key;
        }
        return {};
    }

    std::optional<double> tempo (const juce::String& request)
    {
        const auto text = PromptChars::of (request);
        const bool aboutSpeed = speaksOfSpeed (text);
        for (size_t at = 0; at < text.size(); ++at)
        {
            if (const auto found = tempoAt (text, at))
                return changedTo (text, found->end).value_or (found->bpm);
            if (aboutSpeed)
                if (const auto changed = speedChangeAt (text, at))
                    return changed;
        }
        return {};
    }
}
