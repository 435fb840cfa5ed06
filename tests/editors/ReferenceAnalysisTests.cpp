/*
 * Checks the text summary that ReferenceAnalysis writes for a song. Small songs are built in
 * memory and passed to describe, and either the whole text or one line picked by its prefix is
 * compared. The key centre is also asked for directly, so both ways to it must agree. The tests
 * share no state.
 */
#include "editors/ReferenceAnalysis.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

namespace
{
    // The notes all start at tick 0, because these tests look at roles, pitches and counts, not at
    // positions. An empty list still gives a track with one clip.
    MusicTrack trackOf (const juce::String& role, std::initializer_list<int> pitches)
    {
        MusicTrack track;
        track.role = role;
        MusicClip clip;
        for (const auto pitch : pitches)
            clip.notes.push_back ({ "", pitch, 0, 100, 100 });
        track.clips.push_back (clip);
        return track;
    }

    // Without a match the result is an empty string, so a missing line fails the comparison that
    // follows.
    juce::String lineStarting (const juce::String& text, const juce::String& prefix)
    {
        for (const auto& line : juce::StringArray::fromLines (text))
            if (line.startsWith (prefix))
                return line;
        return {};
    }
}

TEST (ReferenceAnalysis, EightBarsAtOneHundredTwentyReadSixteenSeconds)
{
    // At 480 ticks a quarter this is 32 quarters: 8 bars of 4/4, and 16 seconds at half a second
    // each.
    const auto song = SongBuilders::songEndingAt (15360);   // one chords track, pitches 60 to 63
    EXPECT_EQ (ReferenceAnalysis::describe (song),
               "Tempo: 120.0 BPM\n"
               "Time Signature: 4/4\n"
               "Estimated Key Centre: C\n"
               "Structure: 8 bars, 16.0s\n"
               "Tracks: 1 (melody 0, bass 0, drums 0, harmony/pad 1)\n"
               "Notes: 4\n"
               "Generation focus: keep harmonic motion and groove, vary contour and phrase energy, and extend to at least 30 seconds.");
}

TEST (ReferenceAnalysis, TheKeyCentreIsTheCommonestPitchClassOutsideTheDrums)
{
    struct Case { std::vector<MusicTrack> tracks; const char* key; };
    // In the third case 62 and 74 are both D and outnumber the one G, while the four drum Cs do
    // not count. In the tie D and G have two notes each, and class 2 comes before 7.
    const Case cases[] = {
        { { trackOf ("drums", { 36, 38, 42 }) }, "Unknown" },
        { {}, "Unknown" },
        { { trackOf ("drums", { 36, 36, 36, 48 }), trackOf ("melody", { 62, 74, 67 }) }, "D" },
        { { trackOf ("bass", { 43, 50 }), trackOf ("lead", { 67, 62 }) }, "D" },          // a tie goes to the lower class
        { { trackOf ("Drums", { 46, 46 }), trackOf ("pad", { 63 }) }, "Bb" },            // only "drums" is left out
        { { trackOf ("chords", { 59, 71, 60 }) }, "B" },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::emptySong();
        song.tracks = c.tracks;
        EXPECT_EQ (ReferenceAnalysis::estimatedKeyCentre (song), c.key);
        EXPECT_EQ (lineStarting (ReferenceAnalysis::describe (song), "Estimated"), juce::String ("Estimated Key Centre: ") + c.key);
    }

    const char* names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        EXPECT_EQ (ReferenceAnalysis::keyNameForPitchClass (pitchClass + 60), names[pitchClass]);
}

TEST (ReferenceAnalysis, RolesAreCountedByTheirExactText)
{
    auto song = SongBuilders::emptySong();
    for (const auto* role : { "melody", "bass", "drums", "pad", "chords" })
        song.tracks.push_back (trackOf (role, { 60 }));
    const auto withoutOther = ReferenceAnalysis::describe (song);
    EXPECT_EQ (lineStarting (withoutOther, "Tracks"), "Tracks: 5 (melody 1, bass 1, drums 1, harmony/pad 2)");
    EXPECT_EQ (lineStarting (withoutOther, "Notes"), "Notes: 5");

    // None of these matches a role exactly, so they land in "other", a part the line leaves out
    // above, where its count is 0.
    for (const auto* role : { " bass", "Melody", "" })
        song.tracks.push_back (trackOf (role, {}));
    EXPECT_EQ (lineStarting (ReferenceAnalysis::describe (song), "Tracks"),
               "Tracks: 8 (melody 1, bass 1, drums 1, harmony/pad 2, other 3)");
}

TEST (ReferenceAnalysis, BarsFollowTheTimeSignatureAndRoundUp)
{
    struct Case { int numerator; int denominator; int endTick; float tempo; const char* structure; };
    // A bar of 3/4 or 6/8 is 1440 ticks, so 1920 ticks fill 1.33 bars and count as 2. One tick
    // past 15360 opens a ninth bar, though the time still reads 16.0.
    const Case cases[] = {
        { 3, 4, 1920, 120.0f, "Structure: 2 bars, 2.0s" },       // a song is at least four quarters long
        { 4, 4, 15361, 120.0f, "Structure: 9 bars, 16.0s" },
        { 6, 8, 14400, 90.0f, "Structure: 10 bars, 20.0s" },
        { 4, 4, 192000, 120.0f, "Structure: 100 bars, 200s" },
    };
    for (const auto& c : cases)
    {
        auto song = SongBuilders::songEndingAt (c.endTick);
        song.timeSigNumerator = c.numerator;
        song.timeSigDenominator = c.denominator;
        song.tempoBpm = c.tempo;
        const auto text = ReferenceAnalysis::describe (song);
        EXPECT_EQ (lineStarting (text, "Structure"), c.structure);
        EXPECT_EQ (lineStarting (text, "Time Signature"), "Time Signature: " + juce::String (c.numerator) + "/" + juce::String (c.denominator));
    }
}
