#pragma once

#include "ai/AISuggestion.h"
#include "model/TickMath.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

/** Text routines shared by the reply parsers, the suggestion applier and the offline composer.
    Free functions without state; safe on any thread. */
namespace ReplyParsing
{
    // One reply is text nobody controls: these caps keep a hostile or runaway reply from making
    // millions of clips or notes. Sane replies stay far below them.
    constexpr int kMaxPlacementsPerReply = 4096;     // clips the score formats emit
    constexpr int kMaxNotesPerReply = 100000;        // notes read and emitted per reply
    constexpr int kMaxTracksPerReply = 256;          // tracks the score formats emit
    constexpr int kMaxActionsPerReply = 16384;       // actions of the Markdown and JSON formats

    /** Removes a code fence around the whole text (the opening line with its language tag and
        the closing backticks); a fence that opens later in the text is left alone. */
    juce::String trimCodeFence (const juce::String& text);

    /** Every "\r\n" and lone "\r" becomes "\n". */
    juce::String normalizeNewlines (const juce::String& text);

    /** One of "melody", "drums", "bass", "chords", "pad", "other"; unknown words give "melody". */
    juce::String normalizeMusicRole (juce::String role);

    /** A display value without one pair of surrounding quotes, underscores read as spaces. */
    juce::String normalizeCompactTextValue (const juce::String& text);

    /** Pitch class 0..11 of a key name ("C", "F#", "Bb", ...), -1 for anything else. */
    int keyNameToRootNote (const juce::String& name);

    /** A Markdown value: void, bool, int, double or text. */
    juce::var parseScalar (const juce::String& text);

    /** The text trimmed, without one pair of matching surrounding quotes, trimmed again. */
    juce::String stripCompactQuotes (juce::String text);

    /** key=value tokens from `startIndex` on, keys lower-cased; a quoted value that was cut at a
        space takes the following tokens up to its closing quote. The last value of a key wins. */
    std::map<juce::String, juce::String> parseCompactKvTokens (const juce::StringArray& tokens, int startIndex);

    /** The trimmed value of `key` in a map from parseCompactKvTokens, empty when absent. */
    juce::String lookupCompactKey (const std::map<juce::String, juce::String>& values, const char* key);

    /** A decimal integer as the reply formats write it: blanks, an optional sign, then digits up to
        the first other character; 0 without digits. Saturates at the limits of int. */
    int readInt (const juce::String& text);

    /** The leading decimal number of a text ("120.5bpm" is 120.5), 0 when there is none or when
        it lies outside the range of double. */
    double readDecimal (const juce::String& text);

    /** A new object holding the given properties in order. */
    juce::var makeDetails (std::initializer_list<std::pair<const char*, juce::var>> properties);

    /** The lines of a score reply: malformed UTF-8 repaired, a surrounding fence removed, line ends
        normalised, every line trimmed, empty lines dropped. */
    juce::StringArray scoreLines (const juce::String& reply);

    /** Tempo, metre and key as a score reply declares them. */
    struct ScoreHeader
    {
        double tempo = 0.0;        // 0: not given
        int numerator = 0;         // 0/0: not given
        int denominator = 0;
        juce::String keyText;
        juce::String scaleText;
    };

    /** "SET_TEMPO", "SET_TIME_SIGNATURE" and "SET_KEY_SCALE" for the values a song accepts
        (20..300 bpm; 1..16 over 2, 4, 8 or 16; a key name or text, a scale). */
    void appendHeaderActions (std::vector<AISuggestion>& result, const ScoreHeader& header);

    /** Round half away from zero, then clamp into -TickMath::kMaxTick..TickMath::kMaxTick. */
    std::int64_t roundTicks (double ticks);
}
