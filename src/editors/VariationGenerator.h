#pragma once

#include "model/MusicProject.h"

#include <array>
#include <vector>

// Variations of a reference song. Each candidate is a complete project with one track per
// reference track, whose notes are the reference notes repeated until the piece lasts at least
// 30 seconds and reshaped by one of four fixed styles; a reference track without notes gets a
// small pattern written for its role. No random numbers: the same reference always gives the
// same notes, only the ids are fresh. Runs on copies; the open song is never touched.

/** One way of reshaping the reference (a row of kVariationStyles). */
struct VariationStyle
{
    const char* name;
    const char* description;
    int transposeSemitones;          // every non-drum note; also moves the synthesised chords and melody
    int oddPassTransposeSemitones;   // non-drum notes on passes 1, 3, 5, ...
    int melodyOctaveShift;           // tracks whose role is exactly "melody"
    int bassOctaveShift;             // tracks whose role is exactly "bass"
    int timingOffsetTicks;           // later on even note counters, earlier on odd ones; halved on drums
    float durationScale;
    float velocityScale;
    bool dropEverySeventh;           // non-drum notes whose counter is a multiple of 7 are left out
    bool addEveryNinth;              // non-drum notes whose counter is a multiple of 9 get an echo
};

/** Close Groove, Warm Lift, Night Drive and Wide Air, used in this order. */
extern const std::array<VariationStyle, 4> kVariationStyles;

/** A reference note with its start made absolute (clip start + note start). */
struct AbsoluteNoteData
{
    int startTick = 0;
    int durationTick = 0;
    int pitch = 0;
    int velocity = 0;
};

/** One generated variation, as the generator page lists it. */
struct GeneratedVariationCandidate
{
    juce::String id;
    juce::String name;      // "Var <number> - <style>"
    juce::String summary;   // the style's description and the target length
    juce::String stats;     // tracks, notes, length and tempo
    MusicProject project;
    bool imported = false;
};

/** The lengths every candidate of one reference shares, in ticks. */
struct VariationLengths
{
    int target = 1;   // each candidate's length: at least 30 seconds, four bars and the reference
    int pass = 1;     // the distance between repetitions of the reference
};

namespace VariationGenerator
{
    /** Candidates made by one press of a Generate button. */
    inline constexpr int kCandidatesPerPress = 4;

    /** max(1, numerator × 4 × ppq ÷ denominator), numerator and denominator held at 1 at least. */
    int barLengthTicks (const MusicProjectFields& song);

    VariationLengths lengthsFor (const MusicProject& reference);

    /** Every note of every MIDI clip of the track (muted clips too), sorted by start, pitch, velocity. */
    std::vector<AbsoluteNoteData> collectAbsoluteNotes (const MusicTrack& track);

    /** A copy of the reference track whose MIDI clips are replaced by one clip "Generated Variation"
        of the target length, holding the varied notes or, without notes, the role's pattern. The
        track, the clip and every note get fresh ids. */
    MusicTrack buildVariationTrack (const MusicTrack& reference, const VariationStyle& style,
                                    const VariationLengths& lengths, int ppq);

    /** Candidate `number` (counting from 0) of the reference, in the style number mod 4. */
    GeneratedVariationCandidate makeCandidate (const MusicProject& reference, const VariationLengths& lengths, int number);

    /** Adds four candidates numbered from candidateCounter, which advances by four; without append
        the earlier candidates are dropped first. A reference without tracks changes nothing and
        returns false. The status line for the page is written either way. */
    bool generateCandidates (const MusicProject& reference, bool append, int& candidateCounter,
                             std::vector<GeneratedVariationCandidate>& candidates, juce::String& status);

    /** The song time of `ticks` in seconds: one decimal below 100, else up to six significant digits. */
    juce::String secondsText (const MusicProjectFields& song, juce::int64 ticks);
}
