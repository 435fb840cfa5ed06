/*
 * Pins down the variation generator, which turns a reference song into candidate projects in four
 * styles. Tracks with notes are repeated up to a target length with changed pitch, timing,
 * duration and velocity; tracks without notes get a synthesised pattern chosen by role. Many tests
 * build a small song with reference() and referenceTrack(), run a track through vary() and compare
 * notesOf() with literal values. Others call generateCandidates() and check copying, ids,
 * numbering and status text; there the candidate list and the counter are passed from call to
 * call.
 */
#include "editors/VariationGenerator.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

// Generated notes are compared as sorted (start, pitch, duration, velocity) values: their ids are
// fresh on every run.
namespace
{
    using Note = std::tuple<int, int, int, int>;   // absolute start, pitch, duration, velocity
    using Notes = std::vector<Note>;

    // The order must match kVariationStyles, because vary() uses the value as an index into it.
    enum Style { closeGroove, warmLift, nightDrive, wideAir };

    // Note starts are relative to their clip, so the clip's start is added. Sorting by start, then
    // pitch, duration and velocity makes a comparison independent of the order in which the
    // generator stores its notes.
    Notes notesOf (const MusicTrack& track)
    {
        Notes notes;
        for (const auto& clip : track.clips)
            for (const auto& note : clip.notes)
                notes.emplace_back (clip.startTick + note.startTick, note.pitch, note.durationTick, note.velocity);
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    // At the song's 120 bpm and 480 ticks a quarter, one second is 960 ticks and a 4/4 bar 1920,
    // which the numbers in these tests build on.
    MusicProject reference (int numerator = 4, int denominator = 4, int ppq = 480)
    {
        auto song = SongBuilders::emptySong (ppq);
        song.timeSigNumerator = numerator;
        song.timeSigDenominator = denominator;
        return song;
    }

    /** A track whose one clip at 0 lasts clipLength and holds the notes; no clip when clipLength is 0. */
    MusicTrack referenceTrack (const juce::String& role, int clipLength, std::initializer_list<SongBuilders::NoteSpec> notes = {})
    {
        // The specs are given as pitch, start, duration, velocity, unlike Note, which begins with
        // the start. The builder supplies a clip even for an empty list, and front() relies on
        // that.
        auto track = SongBuilders::track (notes);
        track.role = role;
        if (clipLength > 0)
            track.clips.front().lengthTick = clipLength;
        else
            track.clips.clear();
        return track;
    }

    /** The one track of `song` varied in a style, with the lengths the generator uses for the song. */
    MusicTrack vary (const MusicProject& song, Style style, size_t trackIndex = 0)
    {
        return VariationGenerator::buildVariationTrack (song.tracks[trackIndex], kVariationStyles[(size_t) style],
                                                        VariationGenerator::lengthsFor (song), song.ppq);
    }

    /** A single-pass reference (it ends after 30 s) whose track plays `count` notes a beat apart. */
    MusicProject beatsPastThirtySeconds (const juce::String& role, int count, int pitch, int durationTick)
    {
        auto song = reference();
        // 40000 ticks exceed the 28800 of thirty seconds, so the song is gone through once and a
        // note's counter equals its index.
        auto track = referenceTrack (role, 40000);
        for (int i = 0; i < count; ++i)
            track.clips.front().notes.push_back ({ "", pitch, i * 480, durationTick, 100 });
        song.tracks.push_back (track);
        return song;
    }

    Notes firstNotes (const Notes& notes, size_t count)
    {
        return { notes.begin(), notes.begin() + (std::ptrdiff_t) std::min (count, notes.size()) };
    }
}

// The expected values follow a counter that is the note's index plus the number of the pass.
// Source velocities 100, 90 and 80 become 102, 92 and 82, then -4, 0 or 4 is added for counter
// modulo 3. Pass 0, index 2: 82 + 4 = 86 at 13435 + 12. Pass 1, index 0 has counter 1, so it
// starts at 15360 - 12 and keeps 102. Pass 1, index 2 has counter 3: 28795 - 12 = 28783 and 82 - 4
// = 78.
TEST (VariationGenerator, AThirtySecondTargetRepeatsAShortReferenceAndDropsWhatReachesTheEnd)
{
    // 8 bars at 120 bpm: the target is 30 s (28800 ticks), a pass the 15360 ticks of the song.
    auto song = reference();
    song.tracks.push_back (referenceTrack ("melody", 15360, { { 60, 0, 480, 100 }, { 62, 13430, 480, 90 }, { 64, 13435, 960, 80 } }));

    const auto lengths = VariationGenerator::lengthsFor (song);
    EXPECT_EQ (lengths.target, 28800);
    EXPECT_EQ (lengths.pass, 15360);

    // Close Groove: 12 ticks later on even counters, earlier on odd ones; odd passes 2 semitones up.
    const auto track = vary (song, closeGroove);
    EXPECT_EQ (notesOf (track), (Notes { { 12, 60, 480, 98 },
                                         { 13418, 62, 480, 92 },
                                         { 13447, 64, 960, 86 },
                                         { 15348, 62, 480, 102 },
                                         { 28783, 66, 17, 78 } }))   // cut at the end; 28790 + 12 fell past it
        << "the second pass keeps only what starts before 28800";

    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (track.clips[0].name, "Generated Variation");
    EXPECT_EQ (track.clips[0].startTick, 0);
    EXPECT_EQ (track.clips[0].lengthTick, 28800);

    const auto candidate = VariationGenerator::makeCandidate (song, lengths, 0);
    EXPECT_EQ (candidate.name, "Var 1 - Close Groove");
    EXPECT_EQ (candidate.summary, "Closest match, light phrasing drift, strong resemblance to the source pocket. Target length 30.0s.");
    EXPECT_EQ (candidate.stats, "1 tracks | 5 notes | 30.0s | 120.0 BPM");
    EXPECT_FALSE (candidate.imported);
}

TEST (VariationGenerator, AReferenceLongerThanThirtySecondsIsUsedOnceAndStartsStayAtZeroOrLater)
{
    auto song = reference();
    song.tracks.push_back (referenceTrack ("melody", 40000, { { 50, 0, 100, 100 }, { 52, 5, 100, 100 }, { 55, 39990, 10, 100 } }));

    const auto lengths = VariationGenerator::lengthsFor (song);
    EXPECT_EQ (lengths.target, 40000);
    EXPECT_EQ (lengths.pass, 40000);

    // The second note moves 12 ticks before 0 and starts at 0; the last moves to 40002 and is dropped.
    EXPECT_EQ (notesOf (vary (song, closeGroove)), (Notes { { 0, 52, 100, 102 }, { 12, 50, 100, 98 } }));

    const auto candidate = VariationGenerator::makeCandidate (song, lengths, 0);
    // Only the summary's last sentence is compared; 40000 / 960 = 41.67 seconds, shown as 41.7.
    EXPECT_EQ (candidate.summary.fromLastOccurrenceOf (". ", false, false), "Target length 41.7s.");
    EXPECT_EQ (candidate.stats, "1 tracks | 2 notes | 41.7s | 120.0 BPM");
}

TEST (VariationGenerator, AThreeFourReferenceRepeatsEveryFourOfItsBarsWhileSynthesisedPartsKeepFourFourBars)
{
    auto song = reference (3, 4);
    song.tracks.push_back (referenceTrack ("melody", 480, { { 60, 0, 240, 100 } }));
    song.tracks.push_back (referenceTrack ("bass", 0));

    // One 3/4 bar is 3 × 480 = 1440 ticks, and the 480-tick song still gets a pass of four bars,
    // 5760. Five passes start before 28800 and a sixth would start exactly there, so five notes
    // remain, each with its pass number as counter.
    EXPECT_EQ (VariationGenerator::barLengthTicks (song), 1440);
    const auto lengths = VariationGenerator::lengthsFor (song);
    EXPECT_EQ (lengths.pass, 5760);
    EXPECT_EQ (lengths.target, 28800);

    EXPECT_EQ (notesOf (vary (song, closeGroove, 0)), (Notes { { 12, 60, 240, 98 },
                                                              { 5748, 62, 240, 102 },
                                                              { 11532, 60, 240, 106 },
                                                              { 17268, 62, 240, 98 },
                                                              { 23052, 60, 240, 102 } }));

    const auto bass = notesOf (vary (song, closeGroove, 1));
    ASSERT_EQ (bass.size(), 45u);   // three notes in each of the 15 bars of 1920 ticks
    EXPECT_EQ (firstNotes (bass, 6), (Notes { { 0, 36, 480, 96 }, { 960, 43, 240, 82 }, { 1440, 36, 240, 88 },
                                              { 1920, 41, 480, 96 }, { 2880, 48, 240, 82 }, { 3360, 41, 240, 88 } }));
    EXPECT_EQ (Notes (bass.end() - 3, bass.end()), (Notes { { 26880, 43, 480, 96 }, { 27840, 50, 240, 82 }, { 28320, 43, 240, 88 } }));
}

TEST (VariationGenerator, NightDriveDropsEverySeventhCounterOfAMelodyButNoDrumNote)
{
    // Night Drive: 3 semitones down, 18 ticks of drift (9 on drums), durations × 0.84, velocities × 1.08.
    auto song = beatsPastThirtySeconds ("melody", 15, 60, 240);
    song.tracks.push_back (beatsPastThirtySeconds ("drums", 15, 36, 120).tracks.front());

    Notes melody, drums;
    // Counters 0, 7 and 14 are missing from the melody, which leaves 12 of 15 notes. The accent
    // runs 104, 108, 112 around the scaled velocity 108; 240 × 0.84 = 201.6 is rounded to 202 and
    // 120 × 0.84 = 100.8 to 101.
    for (int i = 0; i < 15; ++i)
    {
        const int accent = 108 + 4 * (i % 3) - 4;
        if (i % 7 != 0)
            melody.emplace_back (i * 480 + (i % 2 == 0 ? 18 : -18), 57, 202, accent);
        drums.emplace_back (std::max (0, i * 480 + (i % 2 == 0 ? 9 : -9)), 36, 101, accent);
    }
    std::sort (melody.begin(), melody.end());
    std::sort (drums.begin(), drums.end());

    EXPECT_EQ (notesOf (vary (song, nightDrive, 0)), melody);
    EXPECT_EQ (notesOf (vary (song, nightDrive, 1)), drums);
}

TEST (VariationGenerator, EchoesFollowOnlyEveryNinthNoteLastingAtLeastHalfABeat)
{
    // Warm Lift on a pad: 2 semitones up, 8 ticks of drift, durations × 1.18, velocities × 0.92.
    auto song = beatsPastThirtySeconds ("pad", 19, 60, 100);
    auto& notes = song.tracks[0].clips[0].notes;
    // Counters 0, 9 and 18 are the ones an echo could follow. The limit of 240 ticks applies to
    // the source's duration: 239 grows to 282 in the result but still gets no echo.
    notes[0].durationTick = 240;    // half a beat: echoed
    notes[9].durationTick = 239;    // just under: not echoed
    notes[18].durationTick = 960;   // echoed

    Notes expected;
    for (int i = 0; i < 19; ++i)
    {
        const int duration = i == 0 ? 283 : i == 9 ? 282 : i == 18 ? 1133 : 118;
        expected.emplace_back (i * 480 + (i % 2 == 0 ? 8 : -8), 62, duration, 92 + 4 * (i % 3) - 4);
    }
    // A quarter of a beat later, half as long, 18 softer.
    expected.emplace_back (128, 62, 141, 70);
    // From the varied note of counter 18: 8648 + 120 = 8768, 1133 / 2 = 566 with the fraction
    // dropped, 88 - 18 = 70.
    expected.emplace_back (8768, 62, 566, 70);
    std::sort (expected.begin(), expected.end());

    EXPECT_EQ (notesOf (vary (song, warmLift)), expected);
}

TEST (VariationGenerator, DrumPitchesStayAsTheyAreWhileOtherPitchesEndInsideTwentyFourToOneHundredEight)
{
    struct Case { Style style; const char* role; int pitch; int expected; };
    const Case cases[] = {
        { wideAir, "melody", 100, 108 },     // +5 +12 = 117, held at 108
        { wideAir, "melody", 5, 24 },        // 22, held at 24
        { wideAir, "chords", 60, 65 },       // no octave for other roles
        { wideAir, "drums", 10, 10 },
        { wideAir, "drums", 120, 120 },
        { nightDrive, "bass", 30, 24 },      // -3 -12 = 15, held at 24
        { nightDrive, "bass", 48, 33 },
        { nightDrive, " bass", 48, 45 },     // roles are compared exactly: no bass octave
        { warmLift, "Melody", 60, 62 },
        { closeGroove, "drums", 127, 127 },
    };
    for (const auto& c : cases)
    {
        // One note at beat 1 (counter 1), so Night Drive keeps it.
        auto song = reference();
        song.tracks.push_back (referenceTrack (c.role, 40000, { { c.pitch, 480, 100 }, { c.pitch, 0, 100 } }));
        const auto notes = notesOf (vary (song, c.style));
        ASSERT_FALSE (notes.empty()) << c.role;
        // The sort puts the note from beat 1 last; the one at 0 may have been dropped, since
        // counter 0 is among those Night Drive leaves out.
        EXPECT_EQ (std::get<1> (notes.back()), c.expected) << "role '" << c.role << "' pitch " << c.pitch;
    }
}

TEST (VariationGenerator, TracksWithoutNotesGetThePatternOfTheirExactRole)
{
    // Each list is the start of a pattern, not the whole: two bars for melody, bass and pad, half
    // a bar for drums. Pad notes last 1860 ticks, 60 short of a bar, and the melody's velocity
    // falls by 3 a quarter from 86 to 77 in both bars.
    const Notes melody { { 0, 72, 480, 86 }, { 480, 74, 480, 83 }, { 960, 76, 480, 80 }, { 1440, 79, 480, 77 },
                         { 1920, 76, 480, 86 }, { 2400, 79, 480, 83 }, { 2880, 81, 480, 80 }, { 3360, 79, 480, 77 } };
    const Notes drums { { 0, 36, 60, 106 }, { 0, 42, 48, 72 }, { 240, 36, 60, 106 }, { 240, 42, 48, 58 },
                        { 480, 38, 60, 98 }, { 480, 42, 48, 72 }, { 720, 38, 60, 98 }, { 720, 42, 48, 58 } };
    const Notes bass { { 0, 36, 480, 96 }, { 960, 43, 240, 82 }, { 1440, 36, 240, 88 },
                       { 1920, 41, 480, 96 }, { 2880, 48, 240, 82 }, { 3360, 41, 240, 88 } };
    const Notes pad { { 0, 60, 1860, 78 }, { 0, 64, 1860, 72 }, { 0, 67, 1860, 74 },
                      { 1920, 65, 1860, 78 }, { 1920, 69, 1860, 72 }, { 1920, 72, 1860, 74 } };
    Notes liftedMelody, liftedPad;   // Warm Lift moves melody and chords 2 semitones up, never the bass
    // The drift, duration and velocity changes that Warm Lift makes to existing notes leave a
    // synthesised pattern alone; only the pitch is shifted.
    for (auto [start, pitch, duration, velocity] : melody)
        liftedMelody.emplace_back (start, pitch + 2, duration, velocity);
    for (auto [start, pitch, duration, velocity] : pad)
        liftedPad.emplace_back (start, pitch + 2, duration, velocity);

    struct Case { const char* role; Style style; const Notes* expected; size_t total; };
    // A role that is no exact match, be it empty, padded with a space or capitalised, falls back
    // to the melody pattern; "pad" and "chords" share one.
    const Case cases[] = {
        { "melody", closeGroove, &melody, 60 },    // 15 bars of four quarters
        { "", closeGroove, &melody, 60 },
        { "  ", closeGroove, &melody, 60 },
        { " bass", closeGroove, &melody, 60 },
        { "Bass", closeGroove, &melody, 60 },
        { " drums", closeGroove, &melody, 60 },
        { "lead", closeGroove, &melody, 60 },
        { "melody", warmLift, &liftedMelody, 60 },
        { "drums", closeGroove, &drums, 240 },     // 120 eighths, a kick or snare and a hi-hat on each
        { "bass", closeGroove, &bass, 45 },
        { "bass", warmLift, &bass, 45 },
        { "pad", closeGroove, &pad, 45 },
        { "chords", warmLift, &liftedPad, 45 },
    };
    for (const auto& c : cases)
    {
        auto song = reference();
        song.tracks.push_back (referenceTrack (c.role, 1920));   // a clip without notes
        const auto notes = notesOf (vary (song, c.style));
        EXPECT_EQ (notes.size(), c.total) << "role '" << c.role << "'";
        EXPECT_EQ (firstNotes (notes, c.expected->size()), *c.expected) << "role '" << c.role << "'";
    }
}

TEST (VariationGenerator, SynthesisedPatternsEndAtTheTargetLength)
{
    // 30 s at 97 bpm is 23280 ticks, 12.125 bars: the last bar is cut.
    auto song = reference();
    song.tempoBpm = 97.0f;
    song.tracks.push_back (referenceTrack ("pad", 0));
    song.tracks.push_back (referenceTrack ("melody", 0));
    song.tracks.push_back (referenceTrack ("bass", 0));
    // 30 s × 97 / 60 × 480 = 23280. Bar index 12 starts at 23040, so 240 ticks remain and the
    // notes checked below are shortened to that: the pad's from 1860, the melody's and the bass's
    // from 480.
    ASSERT_EQ (VariationGenerator::lengthsFor (song).target, 23280);

    EXPECT_EQ (notesOf (vary (song, closeGroove, 0)).back(), Note (23040, 67, 240, 74));
    EXPECT_EQ (notesOf (vary (song, closeGroove, 1)).back(), Note (23040, 72, 240, 86));
    EXPECT_EQ (notesOf (vary (song, closeGroove, 2)).back(), Note (23040, 36, 240, 96));
}

TEST (VariationGenerator, ASynthesisedDrumPatternAtOneTickPerQuarterStepsByOneTick)
{
    // Half a quarter note is 0 ticks here; the step is held at 1, so the pattern ends.
    auto song = reference (4, 4, 1);
    song.tracks.push_back (referenceTrack ("drums", 0));
    const auto lengths = VariationGenerator::lengthsFor (song);
    // Thirty seconds at 120 bpm are 60 quarters, here 60 ticks. One tick per step gives 60 steps
    // with two notes each, 120 in all; a step of 0 would never reach the end.
    ASSERT_EQ (lengths.target, 60);

    const auto notes = notesOf (vary (song, closeGroove));
    ASSERT_EQ (notes.size(), 120u);
    // Kick or snare goes by the quarter, the hi-hat's velocity by the step. At 480 ticks a quarter
    // two steps share a drum; here each step is a quarter of its own, so the snare already comes
    // on step 1.
    EXPECT_EQ (firstNotes (notes, 4), (Notes { { 0, 36, 1, 106 }, { 0, 42, 1, 72 }, { 1, 38, 1, 98 }, { 1, 42, 1, 58 } }));
    EXPECT_EQ (notes.back(), Note (59, 42, 1, 58));
}

TEST (VariationGenerator, CandidatesCopyTheSongAndEveryTrackSettingWithFreshIds)
{
    auto song = reference();
    song.tempoBpm = 96.5f;
    song.masterVolume = 0.7f;
    auto piano = referenceTrack ("chords", 1920, { { 60, 0, 480, 100 } });
    piano.name = "Piano";
    piano.volume = 0.4f;
    piano.instrument.gmProgram = 5;
    piano.clips.front().clipMuted = true;   // muted clips still count
    // The note of this second clip starts at 3840 + 10 = 3850 and has counter 1, as the counter
    // runs on across clips. Warm Lift makes that 3850 - 8 = 3842, and 90 × 0.92 rounds to 83.
    MusicClip later;
    later.startTick = 3840;
    later.notes.push_back ({ "n", 64, 10, 480, 90 });
    piano.clips.push_back (later);
    AudioClip audio;
    audio.id = "audio";
    audio.filePath = "/tmp/take.wav";
    piano.audioClips.push_back (audio);
    song.tracks.push_back (piano);
    song.tracks.push_back (referenceTrack ("drums", 0));

    std::vector<GeneratedVariationCandidate> candidates;
    int counter = 0;
    juce::String status;
    ASSERT_TRUE (VariationGenerator::generateCandidates (song, false, counter, candidates, status));
    // Candidate 1 is Warm Lift. The reference stays valid because the list is not changed again in
    // this test.
    const auto& project = candidates[1].project;

    EXPECT_EQ (project.tempoBpm, 96.5f);
    EXPECT_EQ (project.masterVolume, 0.7f);
    ASSERT_EQ (project.tracks.size(), 2u);
    ASSERT_EQ (project.tabs.size(), 1u);
    EXPECT_EQ (project.tabs[0].trackIndices, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (project.activeTabIndex, 0);

    const auto& track = project.tracks[0];
    EXPECT_EQ (track.name, "Piano");
    EXPECT_EQ (track.volume, 0.4f);
    EXPECT_EQ (track.instrument.gmProgram, 5);
    ASSERT_EQ (track.audioClips.size(), 1u);
    EXPECT_EQ (track.audioClips[0].filePath, "/tmp/take.wav");
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_FALSE (track.clips[0].clipMuted);

    // Warm Lift: both clips' notes at their absolute starts, the first one echoed.
    EXPECT_EQ (firstNotes (notesOf (track), 3), (Notes { { 8, 62, 566, 88 }, { 128, 62, 283, 70 }, { 3842, 66, 566, 83 } }));

    // The set starts with the source tracks' ids, so an insert fails both for an id shared between
    // candidates and for one copied from a source track.
    std::set<juce::String> ids { song.tracks[0].id, song.tracks[1].id };
    for (const auto& candidate : candidates)
    {
        EXPECT_TRUE (ids.insert (candidate.id).second);
        for (const auto& t : candidate.project.tracks)
        {
            EXPECT_TRUE (ids.insert (t.id).second);
            for (const auto& clip : t.clips)
            {
                EXPECT_TRUE (ids.insert (clip.id).second);
                for (const auto& note : clip.notes)
                    EXPECT_TRUE (ids.insert (note.id).second);
            }
        }
    }
}

TEST (VariationGenerator, CollectedNotesAreAbsoluteAndSortedByStartPitchAndVelocity)
{
    MusicTrack track;
    MusicClip a, b;
    a.startTick = 1000;
    a.clipMuted = true;
    a.notes = { { "1", 64, 20, 100, 90 }, { "2", 60, 20, 100, 80 }, { "3", 60, 20, 50, 70 } };
    b.startTick = 0;
    b.notes = { { "4", 72, 1020, 30, 50 }, { "5", 40, 500, 10, 60 } };
    track.clips = { a, b };

    // Three notes of the muted clip and one of the other meet at tick 1020 (1000 + 20 and 0 +
    // 1020), so pitch and then velocity decide their order. The values are not sorted here, which
    // leaves the order to collectAbsoluteNotes().
    const auto notes = VariationGenerator::collectAbsoluteNotes (track);
    std::vector<std::tuple<int, int, int, int>> values;   // start, pitch, velocity, duration
    for (const auto& n : notes)
        values.emplace_back (n.startTick, n.pitch, n.velocity, n.durationTick);
    EXPECT_EQ (values, (std::vector<std::tuple<int, int, int, int>> {
                           { 500, 40, 60, 10 }, { 1020, 60, 70, 50 }, { 1020, 60, 80, 100 }, { 1020, 64, 90, 100 }, { 1020, 72, 50, 30 } }));
}

TEST (VariationGenerator, GenerateMoreAddsFourNumberedOnWithTheSameNotes)
{
    auto song = beatsPastThirtySeconds ("melody", 20, 64, 240);
    song.tracks.push_back (referenceTrack ("drums", 0));

    std::vector<GeneratedVariationCandidate> candidates;
    // `counter` belongs to the caller and carries the numbering from one call to the next; the
    // bool after the song chooses between appending (true) and starting the list afresh (false).
    int counter = 0;
    juce::String status;
    {
        const ScopedLanguage english (false);
        ASSERT_TRUE (VariationGenerator::generateCandidates (song, false, counter, candidates, status));
        EXPECT_EQ (status, "Generated 4 candidates. Each row supports preview and import.");
        candidates[2].imported = true;
        ASSERT_TRUE (VariationGenerator::generateCandidates (song, true, counter, candidates, status));
    }
    EXPECT_EQ (counter, 8);

    const char* styles[] = { "Close Groove", "Warm Lift", "Night Drive", "Wide Air" };
    ASSERT_EQ (candidates.size(), 8u);
    // Both rounds run through the four styles in the same order, so row i has style i % 4 while
    // its number keeps rising to 8.
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ (candidates[i].name, "Var " + juce::String ((int) i + 1) + " - " + styles[i % 4]);
        EXPECT_EQ (candidates[i].imported, i == 2);
    }
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (candidates[i + 4].summary, candidates[i].summary);
        EXPECT_EQ (candidates[i + 4].stats, candidates[i].stats);
        for (size_t t = 0; t < 2; ++t)
            EXPECT_EQ (notesOf (candidates[i + 4].project.tracks[t]), notesOf (candidates[i].project.tracks[t]));
    }
    EXPECT_NE (notesOf (candidates[0].project.tracks[0]), notesOf (candidates[1].project.tracks[0]));

    // Generate 4 Variations starts a fresh list but keeps counting.
    ASSERT_TRUE (VariationGenerator::generateCandidates (song, false, counter, candidates, status));
    ASSERT_EQ (candidates.size(), 4u);
    EXPECT_EQ (candidates[0].name, "Var 9 - Close Groove");
    EXPECT_FALSE (candidates[2].imported);

    const ScopedLanguage japanese (true);
    VariationGenerator::generateCandidates (song, true, counter, candidates, status);
    EXPECT_EQ (status, juce::String::fromUTF8 ("生成しました: 4 件の候補。各行からプレビューとインポートができます。"));
}

TEST (VariationGenerator, AReferenceWithoutTracksGeneratesNothing)
{
    std::vector<GeneratedVariationCandidate> candidates (1);
    candidates[0].name = "kept";
    int counter = 3;
    juce::String status;
    // A refusal shows only in the result and the status: the old candidate stays and no number is
    // used up, although the call asks for a fresh list.
    for (const bool japanese : { false, true })
    {
        const ScopedLanguage language (japanese);
        EXPECT_FALSE (VariationGenerator::generateCandidates (reference(), false, counter, candidates, status));
        EXPECT_EQ (status, japanese ? juce::String::fromUTF8 ("先に参照MIDIを読み込んでください。")
                                    : juce::String ("Load a reference MIDI first."));
    }
    ASSERT_EQ (candidates.size(), 1u);
    EXPECT_EQ (candidates[0].name, "kept");
    EXPECT_EQ (counter, 3);
}

TEST (VariationGenerator, SecondsAreWrittenWithOneDecimalBelowAHundred)
{
    const auto song = reference();   // 120 bpm at 480: 960 ticks a second
    struct Case { juce::int64 ticks; const char* text; };
    // Below 100 one decimal is written even when it is zero, and 95904 / 960 = 99.9 is still in
    // that range. From 100 on, whole numbers have no decimals, and 100000 / 960 = 104.1666... is
    // written as 104.167.
    const Case cases[] = { { 28800, "30.0" }, { 15360, "16.0" }, { 0, "0.0" }, { 95904, "99.9" },
                           { 96000, "100" }, { 100000, "104.167" }, { 1152000, "1200" } };
    for (const auto& c : cases)
        EXPECT_EQ (VariationGenerator::secondsText (song, c.ticks), c.text) << c.ticks;
}
