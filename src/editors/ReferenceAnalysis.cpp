/*
 * Builds a short text about a reference song from its tempo, metre, tracks and notes. The describe
 * function tallies tracks by role, measures the length in bars and asks estimatedKeyCentre for the
 * key line, which in turn names its result through keyNameForPitchClass. The project is only read,
 * and nothing is kept between calls.
 */
#include "editors/ReferenceAnalysis.h"

#include "editors/VariationGenerator.h"

#include <algorithm>
#include <array>

namespace ReferenceAnalysis
{
    juce::String keyNameForPitchClass (int pitchClass)
    {
        static constexpr const char* kNames[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
        // The second modulo brings negative input into range: -1 gives 11, "B".
        return kNames[((pitchClass % 12) + 12) % 12];
    }

    juce::String estimatedKeyCentre (const MusicProject& reference)
    {
        // Each note counts once, whatever its length or velocity, and the most frequent pitch
        // class wins. The result is a single note name, with no major or minor.
        std::array<int, 12> counts {};
        bool counted = false;
        for (const auto& track : reference.tracks)
        {
            // Drum pitches usually choose an instrument rather than a tone, so they would distort
            // the count.
            if (track.role == "drums")
                continue;
            for (const auto& clip : track.clips)
                for (const auto& note : clip.notes)
                {
                    ++counts[(size_t) (((note.pitch % 12) + 12) % 12)];
                    counted = true;
                }
        }
        // Without this test, a song with no pitched notes would be reported as "C", the first of
        // twelve equal zeros.
        if (! counted)
            return "Unknown";
        // max_element keeps the first of equal counts: ties go to the lower pitch class.
        return keyNameForPitchClass ((int) (std::max_element (counts.begin(), counts.end()) - counts.begin()));
    }

    juce::String describe (const MusicProject& reference)
    {
        int melody = 0, bass = 0, drums = 0, harmony = 0, other = 0, notes = 0;
        for (const auto& track : reference.tracks)
        {
            const auto& role = track.role;   // compared exactly: " bass" counts as other
            if (role == "melody")
                ++melody;
            else if (role == "bass")
                ++bass;
            else if (role == "drums")
                ++drums;
            else if (role == "pad" || role == "chords")
                ++harmony;
            else
                ++other;
            for (const auto& clip : track.clips)
                notes += (int) clip.notes.size();
        }

        const juce::int64 songEnd = reference.getSongEndTick();
        const juce::int64 bar = VariationGenerator::barLengthTicks (reference);
        // Rounds a started bar up: with 1920 ticks per bar, an end at 1921 gives 2. An empty song
        // still counts as 1 bar. The division relies on a bar length above 0.
        const auto bars = std::max<juce::int64> (1, (songEnd + bar - 1) / bar);

        juce::String text;
        text << "Tempo: " << juce::String (reference.tempoBpm, 1) << " BPM\n"
             << "Time Signature: " << reference.timeSigNumerator << "/" << reference.timeSigDenominator << "\n"
             << "Estimated Key Centre: " << estimatedKeyCentre (reference) << "\n"
             << "Structure: " << bars << " bars, " << VariationGenerator::secondsText (reference, songEnd) << "s\n"
             << "Tracks: " << (int) reference.tracks.size() << " (melody " << melody << ", bass " << bass
             << ", drums " << drums << ", harmony/pad " << harmony;
        // Shown only when some track has another role; the bracket is closed below in either case.
        if (other > 0)
            text << ", other " << other;
        text << ")\n"
             << "Notes: " << notes << "\n"
             << "Generation focus: keep harmonic motion and groove, vary contour and phrase energy, and extend to at least 30 seconds.";
        return text;
    }
}
