#pragma once

#include <juce_core/juce_core.h>

#include <unordered_map>

class MusicProject;

// Finding a track or a note again by its id: views bind to the id, since an index changes when
// tracks, clips or notes are added, removed, re-sorted or undone.
namespace TrackLookup
{
    /** The index of the track with this id, or -1 (also for an empty id). */
    int indexOfId (const MusicProject& song, const juce::String& trackId);

    /** Where a note lies: its track, its clip in the track, its place in the clip. */
    struct NotePlace
    {
        int track = -1, clip = -1, note = -1;
    };

    /** Every note of the song by id (the first note holding an id, when two share one). */
    std::unordered_map<juce::String, NotePlace> notePlacesById (const MusicProject& song);
}
