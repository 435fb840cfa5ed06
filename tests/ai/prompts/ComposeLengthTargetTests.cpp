/*
 * Pins how ComposeLengthTarget turns a length named in a request, in bars or in time, in English
 * or Japanese, into a whole number of bars for the song's meter and tempo. Two ceilings apply: 240
 * seconds and 256 bars. buildInstruction writes the result as a COMPOSE_TARGET text block,
 * requestedBars prefers the target line of such a block to the request's own words,
 * numberBeforeUnit finds the number in front of a unit, and cappedLengthNotice words the message
 * for a length over a ceiling. Without a usable length they give an empty text or 0.
 */
#include "ai/prompts/ComposeLengthTarget.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    MusicProject songWithMeter (int numerator, int denominator, float tempo)
    {
        // With 480 ticks per quarter a 4/4 bar has 1920 ticks and a 6/8 bar 480 * 4 * 6 / 8 =
        // 1440, the figures the table below expects.
        auto song = SongBuilders::emptySong (480);
        // Meter and tempo are stored as given, so a case can hand in 0/0 or a tempo of 0. The
        // instruction is expected to bring them into range: 0/0 is written as 1/1, whose single
        // whole note is again 1920 ticks.
        song.timeSigNumerator = numerator;
        song.timeSigDenominator = denominator;
        song.tempoBpm = tempo;
        return song;
    }

}

// Time becomes bars by way of beats: 120 seconds at 120 bpm are 240 beats, so 60 bars of 4/4 and
// 60 * 1920 = 115200 ticks. Past 240 seconds the block still reports the time that was asked for,
// but the bars follow the ceiling: 300 seconds at 100 bpm count as 240, which makes 400 beats and
// 100 bars.
TEST (ComposeLengthTarget, TurnsANamedLengthIntoBarsAndTicks)
{
    const struct
    {
        // Holds UTF-8 bytes and has to pass through String::fromUTF8 in the loop, because the
        // plain const char* constructor of juce::String expects ASCII.
        const char* prompt;
        int numerator, denominator;
        float tempo;
        // Present parts carry their newline where the value ends the line, so that targetBars=1 is
        // not satisfied by targetBars=16. Absent parts are bare keys, which rules out the line
        // whatever its value. Where a request names both bars and a time, the bars decide: "16
        // bars, about 30 seconds" keeps 16, although 30 seconds at 120 bpm would make 15.
        std::vector<const char*> present, absent;
    } cases[] = {
        { "make 16 bars", 6, 8, 120.0f,
          { "timeSignature=6/8\n", "ticksPerBar=1440\n", "targetBars=16\n", "targetTicks=23040\n" }, { "requestedSeconds" } },
        { "a 2 minute song", 4, 4, 120.0f,
          { "requestedSeconds=120.00\n", "targetBars=60\n", "targetTicks=115200\n" }, { "lengthWasCapped", "barsWereCapped" } },
        { "5 minutes of ambient", 4, 4, 100.0f,
          { "requestedSeconds=300.00\n", "lengthWasCapped=true\n", "targetBars=100\n" }, { "barsWereCapped" } },
        { "300 bars", 4, 4, 120.0f, { "targetBars=256\n", "barsWereCapped=true\n" }, {} },
        { "999999999 bars", 4, 4, 120.0f, { "targetBars=256\n", "barsWereCapped=true\n" }, {} },
        { "1 bar", 4, 4, 120.0f, { "targetBars=1\n", "targetTicks=1920\n" }, {} },
        { "0.5 bars", 4, 4, 120.0f, { "targetBars=1\n" }, {} },
        { "16 bars, about 30 seconds", 4, 4, 120.0f, { "targetBars=16\n", "requestedSeconds=30.00\n" }, {} },
        { "60 seconds", 4, 4, 0.0f, { "targetBars=5\n" }, {} },       // tempo 0 counts as 20
        { "60 seconds", 4, 4, 500.0f, { "targetBars=75\n" }, {} },    // tempo 500 counts as 300
        { "5 minor chords in 3 sections, 30 sec", 4, 4, 120.0f, { "requestedSeconds=30.00\n", "targetBars=15\n" }, {} },
        { "8 BARS", 0, 0, 120.0f, { "timeSignature=1/1\n", "ticksPerBar=1920\n", "targetBars=8\n" }, {} },
        // Japanese units and full-width digits, as a Japanese request writes them.
        { "16小節の曲", 4, 4, 120.0f, { "targetBars=16\n", "targetTicks=30720\n" }, { "requestedSeconds" } },
        { "４小節のベースとメロディを作曲して", 4, 4, 96.0f, { "targetBars=4\n" }, {} },
        { "2分の曲", 4, 4, 120.0f, { "requestedSeconds=120.00\n", "targetBars=60\n" }, {} },
        { "2分半くらいのBGM", 4, 4, 120.0f, { "requestedSeconds=150.00\n", "targetBars=75\n" }, {} },
        { "1分30秒の曲", 4, 4, 120.0f, { "requestedSeconds=90.00\n", "targetBars=45\n" }, {} },
        { "1 minute 30 seconds of strings", 4, 4, 120.0f, { "requestedSeconds=90.00\n", "targetBars=45\n" }, {} },
        { "30秒のジングル", 4, 4, 120.0f, { "requestedSeconds=30.00\n", "targetBars=15\n" }, {} },
        { "１．５分間", 4, 4, 120.0f, { "requestedSeconds=90.00\n" }, {} },
        { "8分のハイハットで8小節", 4, 4, 120.0f, { "targetBars=8\n" }, { "requestedSeconds" } },
        // "N分の" before the piece it measures, and kanji numerals.
        { "2分のピアノ曲を作曲して", 4, 4, 120.0f, { "requestedSeconds=120.00\n", "targetBars=60\n" }, {} },
        { "3分の明るいジャズ曲", 4, 4, 100.0f, { "requestedSeconds=180.00\n", "targetBars=75\n" }, {} },
        { "２分のBGMを作って", 4, 4, 120.0f, { "requestedSeconds=120.00\n" }, {} },
        { "八小節のベース", 4, 4, 120.0f, { "targetBars=8\n" }, { "requestedSeconds" } },
        { "十六小節で作曲して", 4, 4, 120.0f, { "targetBars=16\n" }, {} },
        { "百二十八小節", 4, 4, 120.0f, { "targetBars=128\n" }, {} },
        { "三分の曲", 4, 4, 120.0f, { "requestedSeconds=180.00\n", "targetBars=90\n" }, {} },
        { "二分半くらいのBGM", 4, 4, 120.0f, { "requestedSeconds=150.00\n" }, {} },
        { "一分三十秒のジングル", 4, 4, 120.0f, { "requestedSeconds=90.00\n", "targetBars=45\n" }, {} },
        { "三十秒のジングル", 4, 4, 120.0f, { "requestedSeconds=30.00\n" }, {} },
        { "第8小節から八小節", 4, 4, 120.0f, { "targetBars=8\n" }, {} },
        // Ten minutes, a quarter of a piece, minutes with words of a length, and a note value
        // before a length: each length is read, and one past the cap says so.
        { "十分くらいのBGM", 4, 4, 120.0f, { "requestedSeconds=600.00\n", "lengthWasCapped=true\n", "targetBars=120\n" }, {} },
        { "十分程度の曲を作って", 4, 4, 120.0f, { "requestedSeconds=600.00\n", "lengthWasCapped=true\n" }, {} },
        { "4分の曲", 4, 4, 120.0f, { "requestedSeconds=240.00\n", "targetBars=120\n" }, { "lengthWasCapped" } },
        { "四分のBGM", 4, 4, 120.0f, { "requestedSeconds=240.00\n" }, {} },
        { "4分で作曲して", 4, 4, 120.0f, { "requestedSeconds=240.00\n" }, {} },
        { "16分くらいの曲", 4, 4, 120.0f, { "requestedSeconds=960.00\n", "lengthWasCapped=true\n" }, {} },
        { "8分半の曲", 4, 4, 120.0f, { "requestedSeconds=510.00\n", "lengthWasCapped=true\n" }, {} },
        { "16分のメロディで2分の曲", 4, 4, 120.0f, { "requestedSeconds=120.00\n", "targetBars=60\n" }, {} },
        { "8分のメロディを16小節", 4, 4, 120.0f, { "targetBars=16\n" }, { "requestedSeconds" } },
        { "3分のイントロ", 4, 4, 120.0f, { "requestedSeconds=180.00\n" }, {} },
    };

    for (const auto& c : cases)
    {
        const auto block = ComposeLengthTarget::buildInstruction (juce::String::fromUTF8 (c.prompt),
                                                                  songWithMeter (c.numerator, c.denominator, c.tempo));
        SCOPED_TRACE (c.prompt);
        EXPECT_TRUE (block.startsWith ("COMPOSE_TARGET\nscope=active_tab\n"));
        // The ceiling is stated even when the length was given in bars or lies well below it.
        EXPECT_TRUE (block.contains ("maxSeconds=240\n"));
        for (auto* line : c.present)
            EXPECT_TRUE (block.contains (line)) << line << " missing in\n" << block;
        for (auto* part : c.absent)
            EXPECT_FALSE (block.contains (part)) << part << " in\n" << block;
        // The closing sentence has to repeat the target number. The expected value is cut out of
        // the block itself, so the two places are held equal without a further column in the
        // table.
        EXPECT_TRUE (block.endsWith (". Set META bars=" + block.fromFirstOccurrenceOf ("targetBars=", false, false).upToFirstOccurrenceOf ("\n", false, false) + ".\n"));
    }

    // No length, an unusable number, a unit that is only the start of a word, or a Japanese unit
    // that names something else: a bar number, a note value, a fraction, a rate.
    const juce::String noLengths[] = {
        "write a calm intro", "", juce::String::fromUTF8 ("8小節目からサビ"), juce::String::fromUTF8 ("4分音符で刻むベース"),
        juce::String::fromUTF8 ("16分のハイハット"), juce::String::fromUTF8 ("3分の1の速さ"), juce::String::fromUTF8 ("4分の3拍子のワルツ"),
        juce::String::fromUTF8 ("4小節ごとに転調"), juce::String::fromUTF8 ("5秒目にシンバル"),
        juce::String::fromUTF8 ("8分のハイハットを刻む曲"), juce::String::fromUTF8 ("8分のリズムの曲"), juce::String::fromUTF8 ("二分の一の速さ"),
        juce::String::fromUTF8 ("四分音符で刻むベース"), juce::String::fromUTF8 ("八分の六拍子"), juce::String::fromUTF8 ("十分な長さの曲"),
        juce::String::fromUTF8 ("第8小節からサビ"), juce::String::fromUTF8 ("第十二小節で転調"), juce::String::fromUTF8 ("八小節目から"),
        // Note values before a phrase, as a musician writes them: eighths and shorter always, a
        // quarter before a part of a piece; 十分 as "enough".
        juce::String::fromUTF8 ("16分のメロディを追加して"), juce::String::fromUTF8 ("8分のメロディを作って"),
        juce::String::fromUTF8 ("4分のメロディで続けて"), juce::String::fromUTF8 ("16分のイントロ"), juce::String::fromUTF8 ("8分の演奏"),
        juce::String::fromUTF8 ("32分で刻むハイハット"), juce::String::fromUTF8 ("十六分のメロディ"), juce::String::fromUTF8 ("16分の曲"),
        juce::String::fromUTF8 ("８分のアウトロ"), juce::String::fromUTF8 ("16分音符のメロディ"), juce::String::fromUTF8 ("四分のイントロ"),
        juce::String::fromUTF8 ("今ので十分、ベースを作曲して"), juce::String::fromUTF8 ("十分強いビート"),
        "5 minor chords", "3 sections", "2 secondary themes", "8 BARSxyz", "4 bar_lines",
        "a song of 1" + juce::String::repeatedString ("0", 400) + " bars",
        "1" + juce::String::repeatedString ("9", 9) + " measures",
    };
    // An empty block means no length was found. 999999999 bars is read and capped to 256 in the
    // table above, but a 1 followed by nine nines or by 400 zeros is refused altogether instead of
    // being capped. The label is cut to 80 characters because of such prompts.
    for (const auto& noLength : noLengths)
        EXPECT_EQ (ComposeLengthTarget::buildInstruction (noLength, songWithMeter (4, 4, 120.0f)), "") << noLength.substring (0, 80);

    // Fraction digits past the sixth are read over, not added: 0.555555 minutes stays about 33 seconds.
    const auto longFraction = ComposeLengthTarget::buildInstruction ("0." + juce::String::repeatedString ("5", 2000) + " minutes",
                                                                     songWithMeter (4, 4, 120.0f));
    EXPECT_TRUE (longFraction.contains ("requestedSeconds=33.33\n")) << longFraction;
    // 33.33 seconds at 120 bpm are 66.67 beats, or 16.67 bars, and the target is the whole number
    // 17.
    EXPECT_TRUE (longFraction.contains ("targetBars=17\n")) << longFraction;
}

// Zero is the answer for no match: "bars: 8" has its number after the unit, and 1.2.3 does not
// count as a number. A candidate that fails does not end the search: in "8 barsy, then 6 bar." the
// 8 is passed over, and the singular unit then matches the 6.
TEST (ComposeLengthTarget, NumberBeforeUnitTakesTheFirstWholeWordMatchInAnyCase)
{
    const struct { juce::String text; double number; } cases[] = {
        { "intro 4 Bars then 12 bars", 4.0 },
        { "2.5measures", 2.5 },
        { "bars: 8", 0.0 },
        { juce::String::fromUTF8 ("８ bars"), 8.0 },                          // full-width digits count
        { juce::String::fromUTF8 ("１２小節"), 12.0 },
        { juce::String::fromUTF8 ("8小節目から2小節"), 2.0 },                  // a bar number is passed over
        { juce::String::fromUTF8 ("4\xe3\x80\x80小節"), 4.0 },              // an ideographic space between
        { juce::String::fromUTF8 ("8 barsの曲"), 8.0 },                       // a letter of another script ends the word
        { "8 barsy, then 6 bar.", 6.0 },
        { "1" + juce::String::repeatedString (" ", 30000) + "bars", 1.0 },   // blanks of any number, in one pass
        { "000000000000000000000000003 bars", 3.0 },                          // leading zeros are no digits
        { "1.25" + juce::String::repeatedString ("7", 500) + " bars", 1.257777 },
        { "v2 1.2.3 bars", 0.0 },
    };
    // The tolerance is there because decimal fractions such as 1.257777 have no exact double.
    for (const auto& c : cases)
        EXPECT_NEAR (ComposeLengthTarget::numberBeforeUnit (c.text, ComposeLengthTarget::Unit::bars), c.number, 1.0e-6)
            << c.text.substring (0, 60);
}

TEST (ComposeLengthTarget, RequestedBarsReadsTheTargetLineFirst)
{
    // At 90 bpm a 3/4 bar lasts two seconds, so the 20 seconds asked for below come to 10 bars.
    const auto song = songWithMeter (3, 4, 90.0f);
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("4 bars of strings", song), 4);
    // Feeding a built block back in must not change the count: the text now names the length
    // twice, and the answer is still 4.
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("4 bars of strings\n\n" + ComposeLengthTarget::buildInstruction ("4 bars", song), song), 4);
    // The words and the block disagree here, and the target line wins over the 8 bars. The
    // shortened block also shows that its other lines are not needed for reading it.
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("strings in 8 bars\n\nCOMPOSE_TARGET\ntargetBars=12\n", song), 12);
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("20 seconds of strings", song), 10);
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("strings", song), 0);
    EXPECT_EQ (ComposeLengthTarget::requestedBars (juce::String::fromUTF8 ("4小節のベースとメロディを作曲して"), song), 4);
    // Thirty nines fit no integer type. The result is 0, as for a request without a length, and
    // not an overflowed count.
    EXPECT_EQ (ComposeLengthTarget::requestedBars ("targetBars=" + juce::String::repeatedString ("9", 30) + "\nmore strings", song), 0);
}

TEST (ComposeLengthTarget, ALengthPastWhatOneRequestComposesIsToldInTheProgramsLanguage)
{
    // At this tempo and meter the four-minute ceiling is 4 * 120 / 4 = 120 bars, the count named
    // in the notices about a time.
    const auto song = songWithMeter (4, 4, 120.0f);
    // Two empty texts stand for no notice. A request for exactly four minutes stays silent, so the
    // ceiling itself still fits, while 4分30秒 is over it and is spelled out in minutes and seconds.
    // A length given in bars is measured against 256 bars and reported in bars.
    const struct { const char* prompt; const char* english; const char* japanese; } cases[] = {
        { "十分くらいのBGM", "The request names 10 minutes; one request composes at most 4 minutes, so the assistant asks for 120 bars.",
          "リクエストの長さ（10分）は1回で作曲できる4分を超えるため、120小節で作曲します。" },
        { "a 5 minute song", "The request names 5 minutes; one request composes at most 4 minutes, so the assistant asks for 120 bars.",
          "リクエストの長さ（5分）は1回で作曲できる4分を超えるため、120小節で作曲します。" },
        { "4分30秒の曲", "The request names 4 minutes 30 seconds; one request composes at most 4 minutes, so the assistant asks for 120 bars.",
          "リクエストの長さ（4分30秒）は1回で作曲できる4分を超えるため、120小節で作曲します。" },
        { "300 bars", "The request names 300 bars; one request composes at most 256 bars, so the assistant asks for 256 bars.",
          "リクエストの長さ（300小節）は1回で作曲できる256小節を超えるため、256小節で作曲します。" },
        // Lengths that fit and note values say nothing.
        { "4分の曲", "", "" },
        { "16 bars", "", "" },
        { "16分のメロディを追加して", "", "" },
        { "8分の演奏", "", "" },
        { "write a calm intro", "", "" },
    };
    for (const bool japanese : { false, true })
    {
        // cappedLengthNotice takes no language argument, so the language has to be set around the
        // call. The object is declared inside the loop body so that its destructor runs before the
        // next pass creates another one.
        const ScopedLanguage language (japanese);
        // The language of the prompt and that of the notice are independent: the first pass
        // expects English notices for Japanese prompts too.
        for (const auto& c : cases)
            EXPECT_EQ (ComposeLengthTarget::cappedLengthNotice (juce::String::fromUTF8 (c.prompt), song),
                       juce::String::fromUTF8 (japanese ? c.japanese : c.english)) << c.prompt;
    }
}
