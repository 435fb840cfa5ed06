#pragma once

#include "model/MusicProject.h"

#include <initializer_list>

// Small songs the tests build in code (the benchmark songs are in BenchSongs.h).
namespace SongBuilders
{
    struct NoteSpec
    {
        int pitch;
        int startTick;      // relative to the clip
        int durationTick;
        int velocity = 100;
        const char* id = "";
    };

    /** A note with its id, as a song file holds it. */
    MusicNote note (const juce::String& id, int pitch, int start, int duration, int velocity = 100);

    /** A song without tracks or tabs at 120 bpm, its master at unity (what an empty active tab
        hands the engine). */
    MusicProject emptySong (int ppq = 480);

    /** A built-in-synthesiser track on channel 1 at unity volume with one clip at clipStart holding
        the notes. */
    MusicTrack track (std::initializer_list<NoteSpec> notes, int clipStart = 0);

    /** The track with its instrument switched to a plug-in kind ("vst3"). */
    MusicTrack pluginTrack (MusicTrack t);

    /** A track named `name` (id "track-<name>") with one clip at `start` of `length` ticks holding
        `notes` short notes, ten ticks apart. */
    MusicTrack trackWithClip (const juce::String& name, const juce::String& role, int start, int length, int notes);

    /** A clip "id" (named so too) at `start`, `length` long, with one note of pitch 60 from
        `noteStart` (clip-relative) for `noteLength`. */
    MusicClip clipWithOneNote (const juce::String& id, int start, int length, int noteStart = 0, int noteLength = 120);

    /** Three tracks in two tabs, the second active: "Keys" (4 notes, bar 1) alone in "A", then
        "Bass" (2 notes, from beat 3) and "Pad" (1 note, bar 1) in "B". */
    MusicProject twoTabSong (int ppq = 480);

    /** A song whose only track holds one clip from 0 to `endTick`. */
    MusicProject songEndingAt (int endTick, int notes = 4);

    /** A song of `count` keys tracks "T0", "T1", ..., each with a one-bar clip of two notes. */
    MusicProject keysTracks (int count);

    /** Writes a Standard MIDI File of one track at `bpm` in `numerator`/`denominator`: `notes` notes
        from middle C up, one a quarter note apart. The file, or none when it could not be written. */
    juce::File writeMidiFile (const juce::File& file, double bpm, int numerator, int denominator, int notes = 4);
}
