#pragma once

#include "model/MusicProject.h"

// Small songs for the prompt and composer tests, built in code.
namespace PromptTestSongs
{
    /** A song without tracks or tabs (what an empty active tab hands the engine). */
    inline MusicProject emptySong (int ppq = 480)
    {
        MusicProject project;
        project.tracks.clear();
        project.tabs.clear();
        project.ppq = ppq;
        return project;
    }

    /** A track with one clip at `start` of `length` ticks holding `notes` notes. */
    inline MusicTrack trackWithClip (const juce::String& name, const juce::String& role, int start, int length, int notes)
    {
        MusicTrack track;
        track.id = "track-" + name.toLowerCase().removeCharacters (" ");
        track.name = name;
        track.role = role;

        MusicClip clip;
        clip.id = track.id + "-clip";
        clip.name = name + " clip";
        clip.startTick = start;
        clip.lengthTick = length;
        for (int i = 0; i < notes; ++i)
        {
            MusicNote note;
            note.id = "n" + juce::String (i);
            note.pitch = 60 + i % 12;
            note.startTick = i * 10;
            note.durationTick = 5;
            note.velocity = 90;
            clip.notes.push_back (note);
        }
        track.clips.push_back (clip);
        return track;
    }

    /** A song whose only track holds one clip from 0 to `endTick`. */
    inline MusicProject songEndingAt (int endTick, int notes = 4)
    {
        auto project = emptySong();
        project.tracks.push_back (trackWithClip ("Piano", "chords", 0, endTick, notes));
        return project;
    }
}
