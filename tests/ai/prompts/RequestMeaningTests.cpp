#include "ai/AISuggestionEngine.h"
#include "ai/prompts/ComposeLengthTarget.h"
#include "ai/prompts/RequestedKeyAndTempo.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

// What a request means to every reader of its words at once: the length it asks for, the key and
// the tempo it names, and whether it asks to continue the song. Ordinary words that look like one
// of them must mean nothing.
TEST (RequestMeaning, EachRequestMeansWhatItsWordsSayAndOrdinaryWordsMeanNothing)
{
    // bars at 120 BPM in 4/4 (0: no length); root -1: no key; scale "": only the root; bpm 0: no tempo.
    const struct
    {
        const char* request;
        int bars;
        int root;
        const char* scale;
        double bpm;
        bool continues;
    } cases[] = {
        // Lengths, English and Japanese.
        { "a 2-minute song", 60, -1, "", 0, false },
        { "a 90-second jingle", 45, -1, "", 0, false },
        { "sixteen bars of funk", 16, -1, "", 0, false },
        { "Write thirty-two bars", 32, -1, "", 0, false },
        { "one minute thirty seconds of ambient", 45, -1, "", 0, false },
        { "2分のメロディを作曲して", 60, -1, "", 0, false },
        { "3分のイントロ", 90, -1, "", 0, false },
        { "長さは2分でお願いします", 60, -1, "", 0, false },
        { "2分で作曲して", 60, -1, "", 0, false },
        { "十分間のBGM", 120, -1, "", 0, false },   // ten minutes said as minutes: capped at 240 seconds
        // Keys and tempi.
        { "Em, continue it please", 0, 4, "minor", 0, true },
        { "Continue at 90 BPM in D minor", 0, 2, "minor", 90, true },
        { "change the tempo from 120 bpm to 90 bpm", 0, -1, "", 90, false },
        { "tempo from 120 to 96", 0, -1, "", 96, false },
        { "テンポ120→90で続けて", 0, -1, "", 90, true },
        { "テンポを100から80に下げて続けよう", 0, -1, "", 80, true },
        { "Eのキーで続けて", 0, 4, "", 0, true },
        { "テンポ90、Dマイナーで続けて", 0, 2, "minor", 90, true },
        { "ニ短調で続けて", 0, 2, "minor", 0, true },
        // Every form of asking to go on.
        { "続けて", 0, -1, "", 0, true },
        { "続けよう", 0, -1, "", 0, true },
        { "続きを作って", 0, -1, "", 0, true },
        { "continue", 0, -1, "", 0, true },
        { "Keep going", 0, -1, "", 0, true },
        { "extend the song by 8 bars", 8, -1, "", 0, true },
        // Ordinary sentences: no length, key or tempo where none is meant.
        { "メロディは今ので十分、ベースを作曲して", 0, -1, "", 0, false },
        { "今のままで十分。続きを作って", 0, -1, "", 0, true },
        { "もう十分", 0, -1, "", 0, false },
        { "十分です", 0, -1, "", 0, false },
        { "一分の隙もないアレンジにして", 0, -1, "", 0, false },
        { "サビを二分する構成で", 0, -1, "", 0, false },
        { "半分の長さのベース", 0, -1, "", 0, false },
        { "パートを分けて", 0, -1, "", 0, false },
        { "8分のハイハットを足して", 0, -1, "", 0, false },
        { "4分で刻むベース", 0, -1, "", 0, false },
        { "Am I able to continue this with drums?", 0, -1, "", 0, true },
        { "Add a drum part with a funky groove", 0, -1, "", 0, false },
        { "someone said the second bar is weak", 0, -1, "", 0, false },
        { "make it 10 BPM faster", 0, -1, "", 0, false },
    };

    auto song = SongBuilders::emptySong();   // 120 BPM, 4/4
    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request);
        EXPECT_EQ (ComposeLengthTarget::requestedBars (request, song), c.bars);

        const auto key = RequestedKeyAndTempo::key (request);
        EXPECT_EQ (key ? key->root : -1, c.root);
        EXPECT_EQ (key ? key->scale : juce::String(), c.scale);
        EXPECT_EQ (RequestedKeyAndTempo::tempo (request).value_or (0.0), c.bpm);

        EXPECT_EQ (AISuggestionEngine::promptLooksLikeAppendRequest (request), c.continues);
    }
}
