/*
 * Builds new versions of a reference song by fixed rules, without randomness in the notes.
 * generateCandidates works out the lengths once and calls makeCandidate for each new number; that
 * picks a style and rebuilds the tracks one by one through buildVariationTrack. A track with notes
 * is repeated and altered, while one without notes gets a pattern made from its role. Both ways
 * write through NoteWriter into a single clip, which then replaces the track's clips. The
 * candidate counter belongs to the caller and carries numbering and styles on from one press to
 * the next.
 */
#include "editors/VariationGenerator.h"

#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/L10n.h"
#include "main/TrackObjectIds.h"
#include "model/TickMath.h"
#include "model/TickTime.h"

#include <algorithm>
#include <cmath>

// makeCandidate picks an entry by candidate number modulo the table size, so the order shows in
// the names: number 4 wraps round to "Var 5 - Close Groove".
const std::array<VariationStyle, 4> kVariationStyles { {
    { "Close Groove", "Closest match, light phrasing drift, strong resemblance to the source pocket.",
      0, 2, 0, 0, 12, 1.00f, 1.02f, false, false },
    { "Warm Lift", "Softer attack, slightly brighter harmony, smoother sustained phrases.",
      2, 0, 12, 0, 8, 1.18f, 0.92f, false, true },
    { "Night Drive", "Denser pulse with small anticipations and tighter durations for forward motion.",
      -3, 2, 0, -12, 18, 0.84f, 1.08f, true, false },
    { "Wide Air", "More open register and gentler dynamics while preserving the original shape.",
      5, -2, 12, 0, 6, 1.08f, 0.88f, false, true },
} };

namespace
{
    using Int64 = juce::int64;

    // Semitones above the root of each bar of the synthesised parts, by bar number mod 4.
    constexpr int kBarProgression[] = { 0, 5, 7, 3 };
    // The synthesised melody's steps above its base pitch.
    constexpr int kMelodyContour[] = { 0, 2, 4, 7, 9, 7, 4, 2 };

    constexpr int kKick = 36, kSnare = 38, kClosedHiHat = 42;
    constexpr int kLowestPitch = 24, kHighestPitch = 108;   // varied non-drum notes stay in here

    /** Writes notes into the generated clip, held to the ranges of a note. */
    class NoteWriter
    {
    public:
        NoteWriter (MusicClip& c, int targetTicks) : clip (c), target (targetTicks) {}

        /** A note of `nominal` ticks, cut at the clip's end (at least 1 tick); none at or past the end. */
        void addCut (int pitch, Int64 start, Int64 nominal, int velocity)
        {
            // With a target of 1920, a note of 480 ticks at 1800 is cut to 120. The lower bound of
            // 1 also catches nominal lengths that integer division brought down to 0.
            if (start < target)
                add (pitch, start, std::max<Int64> (1, std::min (nominal, target - start)), velocity);
        }

        // Limits pitch, velocity and ticks but does not look at the target, so a caller that must
        // stay inside the clip cuts the note first or uses addCut.
        void add (int pitch, Int64 start, Int64 duration, int velocity)
        {
            MusicNote note;   // ids come with the track's fresh ids, after the notes are sorted
            note.pitch = juce::jlimit (0, 127, pitch);
            note.startTick = TickMath::clampTick (start);
            note.durationTick = TickMath::clampLength (duration);
            note.velocity = juce::jlimit (1, 127, velocity);
            clip.notes.push_back (std::move (note));
        }

        Int64 end() const noexcept { return target; }

    private:
        MusicClip& clip;
        Int64 target;
    };

    // At 480 ticks per beat a step is 240, an accent 60 and a hi-hat 48. The beat number changes
    // every second step, so the kick sounds at 0 and 240 and the snare at 480 and 720, while the
    // hi-hat alternates between 72 and 58.
    void writeDrumPattern (NoteWriter& out, int beatTicks)
    {
        // A step is an eighth note; a resolution below 2 ticks per quarter would make it 0.
        const Int64 step = std::max (1, beatTicks / 2);
        const Int64 accentLength = beatTicks / 8, hatLength = beatTicks / 10;
        for (Int64 t = 0; t < out.end(); t += step)
        {
            const auto beat = (t / beatTicks) % 4;
            if (beat == 0 || beat == 2)
                out.addCut (kKick, t, accentLength, 106);
            else
                out.addCut (kSnare, t, accentLength, 98);
            out.addCut (kClosedHiHat, t, hatLength, (t / step) % 2 == 0 ? 72 : 58);
        }
    }

    // The other parts work in bars of four quarters, whatever the reference's time signature.
    void writeBarPattern (NoteWriter& out, const juce::String& role, int transpose, int beatTicks)
    {
        const Int64 p = beatTicks;
        for (Int64 bar = 0; bar * 4 * p < out.end(); ++bar)
        {
            const auto t = bar * 4 * p;
            const auto chordStep = kBarProgression[bar % 4];
            if (role == "bass")
            {
                // The bass takes no transposition from the style. Bar 1 has a step of 5, giving a
                // root of 41 and a fifth of 48.
                const int root = 36 + chordStep;
                out.addCut (root, t, p, 96);
                out.addCut (root + 7, t + 2 * p, p / 2, 82);
                out.addCut (root, t + 3 * p, p / 2, 88);
            }
            else if (role == "chords" || role == "pad")
            {
                const int root = 60 + transpose + chordStep;
                // Ends an eighth of a beat before the next bar, so chords do not touch: 1860 of
                // 1920 ticks at 480 per beat.
                const auto length = 4 * p - p / 8;
                out.addCut (root, t, length, 78);
                out.addCut (root + 4, t, length, 72);
                out.addCut (root + 7, t, length, 74);
            }
            else
            {
                const int base = 72 + transpose;
                // k is 0, 2, 4 or 6, so k + 1 stays inside the contour and only the later two need
                // wrapping. Bar 3 has k = 6 and plays steps 4, 2, 0 and 2.
                const auto k = (int) ((2 * bar) % 8);
                out.addCut (base + kMelodyContour[k], t, p, 86);
                out.addCut (base + kMelodyContour[k + 1], t + p, p, 83);
                out.addCut (base + kMelodyContour[(k + 2) % 8], t + 2 * p, p, 80);
                out.addCut (base + kMelodyContour[(k + 3) % 8], t + 3 * p, p, 77);
            }
        }
    }

    void writeSynthesisedPattern (NoteWriter& out, const juce::String& trackRole, const VariationStyle& style, int ppq)
    {
        // Trimming serves only the test for a blank role. The roles are then compared exactly as
        // they stand, and one that matches none gets the melody pattern.
        const auto role = trackRole.trim().isEmpty() ? juce::String ("melody") : trackRole;
        // At least 1, because the patterns divide by this value and advance by multiples of it.
        const int beatTicks = std::max (1, ppq);
        if (role == "drums")
            writeDrumPattern (out, beatTicks);
        else
            writeBarPattern (out, role, style.transposeSemitones, beatTicks);
    }

    /** round (value × scale) with the single-precision factor, halves away from zero. */
    Int64 scaled (int value, float scale)
    {
        return std::llround ((double) value * (double) scale);
    }

    // The reference repeated every pass length until the target length; the counter of a note is
    // its pass plus its index in the reference, and decides its drift, drop, echo and accent.
    void writeVariedNotes (NoteWriter& out, const std::vector<AbsoluteNoteData>& notes, const juce::String& role,
                           const VariationStyle& style, const VariationLengths& lengths, int ppq)
    {
        const bool drums = role == "drums";
        // Drums drift by half as much, in whole ticks rounded towards zero.
        const Int64 drift = drums ? style.timingOffsetTicks / 2 : style.timingOffsetTicks;
        // The shifts are added to the pitch as they are, so they count semitones: 12 is one
        // octave.
        const int roleShift = role == "melody" ? style.melodyOctaveShift
                            : role == "bass"   ? style.bassOctaveShift
                                               : 0;
        // The echo comes a quarter of a beat after its note, with half the length and 18 less
        // velocity. Raising the velocity to at least 33 first keeps the echo at 15 or more.
        const Int64 echoDelay = std::max (1, ppq / 4);
        const Int64 target = lengths.target;

        // lengths.pass must be above 0, or the offset would never reach the target and the loop
        // would not end.
        for (Int64 pass = 0; pass * lengths.pass < target; ++pass)
        {
            const auto offset = pass * lengths.pass;
            for (size_t i = 0; i < notes.size(); ++i)
            {
                const auto& note = notes[i];
                const auto counter = pass + (Int64) i;
                // Counter 0 counts as well, so the first note of pass 0 is dropped. Since the pass
                // is part of the counter, the gaps move: index 7 drops out in pass 0, index 6 in
                // pass 1.
                if (! drums && style.dropEverySeventh && counter % 7 == 0)
                    continue;

                const auto onset = note.startTick + offset;
                if (onset >= target)
                    break;   // the notes are in start order: the rest of the pass lies past the end too
                // Even counters move by plus the drift and odd ones by minus it, so neighbouring
                // notes pull apart or together instead of shifting as a block.
                const auto shifted = counter % 2 == 0 ? onset + drift : onset - drift;
                // Only this note is skipped, since the next one drifts the other way and may still
                // start inside.
                if (shifted >= target)
                    continue;
                const auto start = std::max<Int64> (0, shifted);

                int pitch = note.pitch;
                // Drum pitches stay as they are, because there the pitch names the instrument, as
                // with kKick.
                if (! drums)
                    pitch = juce::jlimit (kLowestPitch, kHighestPitch,
                                          pitch + style.transposeSemitones + roleShift
                                              + (pass % 2 == 1 ? style.oddPassTransposeSemitones : 0));

                const auto duration = std::min (target - start, std::max<Int64> (1, scaled (note.durationTick, style.durationScale)));
                // The accent cycles through -4, 0 and +4 with the counter: a velocity of 100
                // scaled by 0.92 becomes 88, 92 or 96.
                const auto velocity = (int) juce::jlimit<Int64> (20, 127, scaled (note.velocity, style.velocityScale) + 4 * (counter % 3) - 4);
                out.add (pitch, start, duration, velocity);

                // The echo may run past the end: only its start is held inside.
                if (! drums && style.addEveryNinth && counter % 9 == 0 && note.durationTick >= ppq / 2
                    && start + echoDelay < target)
                    out.add (pitch, start + echoDelay, std::max<Int64> (1, duration / 2), std::max (velocity, 33) - 18);
            }
        }
    }
}

namespace VariationGenerator
{
    int barLengthTicks (const MusicProjectFields& song)
    {
        // A 6/8 bar at 480 ticks per quarter is 6 * 4 * 480 / 8 = 1440 ticks. The products are
        // 64-bit, and a denominator of 0 counts as 1.
        const Int64 bar = (Int64) std::max (1, song.timeSigNumerator) * 4 * song.ppq / std::max (1, song.timeSigDenominator);
        return TickMath::clampLength (bar);
    }

    // The body is the song's length but at least four bars. The first length returned also covers
    // thirty seconds, the second only four beats. At 480 ticks, 120 BPM and 4/4, a four-bar song
    // gives 480 * 120 * 30 / 60 = 28800 and 7680, so it plays three times in full and a fourth
    // time in part.
    VariationLengths lengthsFor (const MusicProject& reference)
    {
        const Int64 fourBeats = 4 * (Int64) reference.ppq;
        const auto thirtySeconds = std::max (fourBeats, (Int64) std::ceil ((double) reference.ppq * (double) reference.tempoBpm * 30.0 / 60.0));
        const auto body = std::max (4 * (Int64) barLengthTicks (reference), (Int64) reference.getSongEndTick());
        return { TickMath::clampLength (std::max (thirtySeconds, body)), TickMath::clampLength (std::max (fourBeats, body)) };
    }

    // Adds each clip's start to its notes' starts and merges them into one list. writeVariedNotes
    // relies on the start order twice: to leave a pass early and to count notes. Notes equal in
    // start, pitch and velocity keep their clip order.
    std::vector<AbsoluteNoteData> collectAbsoluteNotes (const MusicTrack& track)
    {
        std::vector<AbsoluteNoteData> notes;
        for (const auto& clip : track.clips)
            for (const auto& note : clip.notes)
                notes.push_back ({ TickMath::saturatingAdd (clip.startTick, note.startTick), note.durationTick, note.pitch, note.velocity });

        std::stable_sort (notes.begin(), notes.end(), [] (const AbsoluteNoteData& a, const AbsoluteNoteData& b) {
            return std::tie (a.startTick, a.pitch, a.velocity) < std::tie (b.startTick, b.pitch, b.velocity);
        });
        return notes;
    }

    MusicTrack buildVariationTrack (const MusicTrack& reference, const VariationStyle& style,
                                    const VariationLengths& lengths, int ppq)
    {
        MusicClip clip;
        clip.name = "Generated Variation";
        clip.startTick = 0;
        clip.lengthTick = lengths.target;

        // The writer holds a reference to clip, so the writing must be finished before clip is
        // moved into the track.
        NoteWriter out (clip, lengths.target);
        const auto notes = collectAbsoluteNotes (reference);
        if (notes.empty())
            writeSynthesisedPattern (out, reference.role, style, ppq);
        else
            writeVariedNotes (out, notes, reference.role, style, lengths, ppq);

        // The notes carry no ids yet, so notes on the same start and pitch keep the order they
        // were made in and the same reference always lists its notes the same way.
        std::stable_sort (clip.notes.begin(), clip.notes.end(), [] (const MusicNote& a, const MusicNote& b) {
            return std::tie (a.startTick, a.pitch) < std::tie (b.startTick, b.pitch);
        });

        MusicTrack track (reference);   // audio and video clips stay
        track.clips.clear();
        track.clips.push_back (std::move (clip));
        // Comes last, when the new clip is in place, because its notes were made without ids.
        regenerateTrackObjectIds (track);
        return track;
    }

    // `number` counts from 0 and must not be negative, as it selects the style; the name shows it
    // plus 1.
    GeneratedVariationCandidate makeCandidate (const MusicProject& reference, const VariationLengths& lengths, int number)
    {
        const auto& style = kVariationStyles[(size_t) (number % (int) kVariationStyles.size())];

        // Copying the whole project carries over tempo, time signature and resolution. Its tracks
        // and tabs are then emptied and filled again, so the reference itself is left unchanged.
        MusicProject working (reference);
        working.tracks.clear();
        working.tabs.clear();
        working.activeTabIndex = 0;
        working.tracks.reserve (reference.tracks.size());
        for (const auto& track : reference.tracks)
            working.tracks.push_back (buildVariationTrack (track, style, lengths, reference.ppq));
        working.ensureTabsExist();

        GeneratedVariationCandidate candidate;
        candidate.id = juce::Uuid().toString();
        candidate.name = "Var " + juce::String (number + 1) + " - " + style.name;
        candidate.summary = juce::String (style.description) + " Target length " + secondsText (reference, lengths.target) + "s.";
        candidate.stats = juce::String ((int) working.tracks.size()) + " tracks | " + juce::String (PromptMeasures::noteCount (working)) + " notes | "
                        + secondsText (working, working.getSongEndTick()) + "s | " + juce::String (working.tempoBpm, 1) + " BPM";
        // Moved only now, because the statistics above still read the finished song.
        candidate.project = std::move (working);
        return candidate;
    }

    bool generateCandidates (const MusicProject& reference, bool append, int& candidateCounter,
                             std::vector<GeneratedVariationCandidate>& candidates, juce::String& status)
    {
        // Checked before anything is cleared, so a refused call leaves the earlier candidates and
        // the counter as they were and changes only the status.
        if (reference.tracks.empty())
        {
            status = L10n::text ("Load a reference MIDI first.", "先に参照MIDIを読み込んでください。");
            return false;
        }

        if (! append)
            candidates.clear();
        const auto lengths = lengthsFor (reference);
        // The counter runs on even when the list was cleared, so a new set continues the numbers
        // and the cycle of styles.
        for (int i = 0; i < kCandidatesPerPress; ++i)
            candidates.push_back (makeCandidate (reference, lengths, candidateCounter++));

        const juce::String count (kCandidatesPerPress);
        status = L10n::isJapanese()
                     ? juce::String::fromUTF8 ("生成しました: ") + count + juce::String::fromUTF8 (" 件の候補。各行からプレビューとインポートができます。")
                     : "Generated " + count + " candidates. Each row supports preview and import.";
        return true;
    }

    juce::String secondsText (const MusicProjectFields& song, juce::int64 ticks)
    {
        const auto seconds = TickTime::of (song).secondsAt ((double) ticks);
        // One decimal is kept below 100 seconds; from there on the number is given in String's
        // default form.
        return seconds < 100.0 ? juce::String (seconds, 1) : juce::String (seconds);
    }
}
