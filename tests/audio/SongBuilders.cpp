/*
 * Builds small songs in code for tests, giving each track and clip a fresh id so that two built
 * alike are still told apart. The plug-in variant takes its track by value and returns the changed
 * copy, so it can be wrapped directly around a freshly built track.
 */
#include "audio/SongBuilders.h"

namespace SongBuilders
{
    MusicProject emptySong()
    {
        MusicProject song;
        song.tracks.clear();
        song.tabs.clear();
        song.tempoBpm = 120.0f;
        song.ppq = 480;
        return song;
    }

    MusicTrack track (std::initializer_list<NoteSpec> notes, int clipStart)
    {
        MusicTrack t;
        t.id = juce::Uuid().toString();
        t.name = "Track";
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.startTick = clipStart;
        // One bar of four quarter notes at 480 ticks each, whatever notes the clip holds.
        clip.lengthTick = 1920;
        for (const auto& spec : notes)
        {
            MusicNote note;
            note.id = spec.id;
            note.pitch = spec.pitch;
            note.startTick = spec.startTick;
            note.durationTick = spec.durationTick;
            note.velocity = spec.velocity;
            clip.notes.push_back (note);
        }
        t.clips.push_back (clip);
        return t;
    }

    MusicTrack pluginTrack (MusicTrack t)
    {
        t.instrument.kind = "vst3";
        t.instrument.pluginId = "Test Instrument";
        t.instrument.midiChannel = 5;
        return t;
    }
}
