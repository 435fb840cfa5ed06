#include "ai/prompts/RequestedKeyAndTempo.h"

#include <gtest/gtest.h>

TEST (RequestedKeyAndTempo, AKeyIsReadOnlyFromWordsThatNameOne)
{
    // root -1: the request names no key; scale "": only the root is named.
    const struct { const char* request; int root; const char* scale; } cases[] = {
        // English: a letter with a mode, after "in" or "key of", or with an attached m or accidental.
        { "Continue in D minor", 2, "minor" },
        { "write a ballad in a minor", 9, "minor" },
        { "An A minor ballad", 9, "minor" },
        { "F# major groove", 6, "major" },
        { "something in Bb", 10, "" },
        { "pentatonic trap in eb", 3, "" },
        { "in the key of E", 4, "" },
        { "key: G", 7, "" },
        { "vamp on Am for a while", 9, "minor" },
        { "F#m chords", 6, "minor" },
        { "E flat major ballad", 3, "major" },
        { "C-sharp minor nocturne", 1, "minor" },
        { "modal jam in D dorian", 2, "dorian" },
        { "lo-fi chill beat in d minor", 2, "minor" },
        { "cinematic ambient pad in f#", 6, "" },
        { "In G, please", 7, "" },
        // Japanese: a letter with マイナー/メジャー, Japanese key names, or after キー.
        { "Dマイナーで続けて", 2, "minor" },
        { "ＥマイナーのBGM", 4, "minor" },
        { "B♭メジャーのジャズ", 10, "major" },
        { "ニ短調の曲", 2, "minor" },
        { "嬰ヘ短調で", 6, "minor" },
        { "変ロ長調にして", 10, "major" },
        { "キーはEで", 4, "" },
        { "キーをF#マイナーに変えて", 6, "minor" },
        { "Dmのコード進行", 2, "minor" },
        // A change of key names the key it goes to.
        { "キーをEマイナーからGメジャーに変えて続けて", 7, "major" },
        { "Change the key from E minor to G major", 7, "major" },
        { "Modulate from C major to A minor", 9, "minor" },
        { "modulate from C major to a minor", 9, "minor" },
        { "ハ長調からイ短調に転調して", 9, "minor" },
        { "Cメジャーから始めて", 0, "major" },                      // から without a key after it starts there
        { "from F# minor into B major", 11, "major" },
        // A single chord is no key; the key named after it is.
        { "Add a Dm chord at the end and continue", -1, "" },
        { "Dmのコードを最後に足して", -1, "" },
        { "Add an Em chord, then continue in G major", 7, "major" },
        // No key: articles, letters inside words, a mood, other uses of a letter.
        { "Add a drum part with a funky groove", -1, "" },
        { "Add a sad ballad melody", -1, "" },
        { "write a minor-sounding melody", -1, "" },
        { "a melody about my dog", -1, "" },
        { "put a table of chords on the web", -1, "" },
        { "more feedback from the dB meter", -1, "" },
        { "add a part in a new clip", -1, "" },
        { "plan B for the bridge", -1, "" },
        { "an e-piano comp", -1, "" },
        { "ドラムを足して", -1, "" },
        { "Aメロを作って", -1, "" },
        { "マイナーな雰囲気で", -1, "" },
        { "", -1, "" },
    };

    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request);
        const auto key = RequestedKeyAndTempo::key (request);
        if (c.root < 0)
        {
            EXPECT_FALSE (key.has_value()) << key->root << " " << key->scale;
            continue;
        }
        ASSERT_TRUE (key.has_value());
        EXPECT_EQ (key->root, c.root);
        EXPECT_EQ (key->scale, c.scale);
    }
}

TEST (RequestedKeyAndTempo, ATempoIsReadOnlyWhereItIsNamedAsOne)
{
    // 0: the request names no tempo.
    const struct { const char* request; double bpm; } cases[] = {
        { "Continue at 90 BPM in D minor", 90.0 },
        { "a 140bpm trap beat", 140.0 },
        { "tempo 100, please", 100.0 },
        { "set the tempo to 72", 72.0 },
        { "BPM: 128", 128.0 },
        { "at 92.5 beats per minute", 92.5 },
        { "テンポ90で続けて", 90.0 },
        { "テンポを１２０にして", 120.0 },
        { "BPM90のドラム", 90.0 },
        { "テンポは85", 85.0 },
        // A change from one tempo to another names the one it goes to.
        { "slow it down from 120 to 90", 90.0 },
        { "Speed up from 90 to 128", 128.0 },
        { "テンポを120から90に", 90.0 },
        { "120から90に遅くして", 90.0 },
        { "tempo 120 to 96", 96.0 },
        // No tempo: a genre word, a length, a change by an amount, a number outside the song's range.
        { "Add a drum part with a funky groove", 0.0 },
        { "16 bars at a slow tempo", 0.0 },
        { "10 BPM faster", 0.0 },
        { "raise the tempo by 20 bpm", 0.0 },
        { "テンポを上げて", 0.0 },
        { "テンポを10上げて", 0.0 },
        { "テンポを2倍に", 0.0 },
        { "at 900 BPM", 0.0 },
        { "4分の3拍子で", 0.0 },
        { "slow down bars from 1 to 8", 0.0 },
        { "copy from 120 to 90", 0.0 },                             // no word of speed
        { "from 120 to 90 % slower", 0.0 },
        { "", 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto request = juce::String::fromUTF8 (c.request);
        SCOPED_TRACE (request);
        const auto bpm = RequestedKeyAndTempo::tempo (request);
        if (c.bpm <= 0.0)
        {
            EXPECT_FALSE (bpm.has_value()) << *bpm;
            continue;
        }
        ASSERT_TRUE (bpm.has_value());
        EXPECT_DOUBLE_EQ (*bpm, c.bpm);
    }
}

TEST (RequestedKeyAndTempo, LongOrOddTextIsReadInOnePass)
{
    // Thousands of letters and digits without a key or tempo, then one at the end.
    const auto noise = juce::String::repeatedString ("a b 9 ", 20000);
    EXPECT_FALSE (RequestedKeyAndTempo::key (noise).has_value());
    EXPECT_FALSE (RequestedKeyAndTempo::tempo (noise).has_value());
    EXPECT_EQ (RequestedKeyAndTempo::key (noise + "in G minor")->root, 7);
    EXPECT_EQ (*RequestedKeyAndTempo::tempo (noise + "at 99 bpm"), 99.0);
    EXPECT_FALSE (RequestedKeyAndTempo::tempo ("tempo " + juce::String::repeatedString ("9", 400)).has_value());
}
