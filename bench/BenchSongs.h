/*
 * Builds a song in memory whose notes are the same in every run, so that timings can be compared;
 * only the ids are fresh. Each track holds one clip exactly as long as the loop, so playback keeps
 * meeting notes however many blocks are run.
 */
#pragma once

#include "model/MusicProject.h"

// Songs the audio benchmarks play.
namespace BenchSongs
{
    constexpr int numTracks = 16;

    /** Sixteen tracks of `bars` bars at 120 bpm: fifteen play three-note chords in eighths over the
        General MIDI families, the last plays a drum groove. The song loops. */
    inline MusicProject sixteenTracks (int bars = 4)
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        song.loopEnabled = true;
        song.loopStartTick = 0;
        song.loopEndTick = bars * 4 * 480;

        // The fixed seed makes the notes repeatable. An added or reordered draw changes every
        // later note.
        juce::Random random (7);
        for (int t = 0; t < numTracks; ++t)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            MusicClip clip;
            clip.lengthTick = bars * 4 * 480;
            const bool drums = t == numTracks - 1;
            // Steps of 8 give programs 0, 8 and so on up to 112; the drum track has -1.
            track.instrument.gmProgram = drums ? -1 : t * 8;
            track.instrument.midiChannel = drums ? 10 : 1;
            track.role = drums ? "drums" : "melody";
            track.volume = 0.25f;

            for (int step = 0; step < bars * 8; ++step)
            {
                const int notesHere = drums ? 2 : 3;
                for (int n = 0; n < notesHere; ++n)
                {
                    MusicNote note;
                    note.id = juce::Uuid().toString();
                    // Drums play 42 on every eighth, with 36 at steps 0 and 4 of a bar and 38 at
                    // the others. Melodic pitches run from 48 to 71.
                    note.pitch = drums ? (n == 0 ? 42 : (step % 4 == 0 ? 36 : 38)) : 48 + random.nextInt (24);
                    note.startTick = step * 240;
                    // 220 of 240 ticks, so a note ends before the next eighth can repeat its
                    // pitch.
                    note.durationTick = drums ? 60 : 220;
                    note.velocity = 80 + random.nextInt (40);
                    clip.notes.push_back (note);
                }
            }
            track.clips.push_back (clip);
            song.tracks.push_back (track);
        }
        song.masterEq.eqEnabled = true;
        song.masterEq.midGainDb = 3.0f;
        song.masterComp.enabled = true;
        return song;
    }
}
