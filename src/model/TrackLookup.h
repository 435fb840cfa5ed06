#pragma once

#include <juce_core/juce_core.h>

class MusicProject;

// Finding a track again by its id: views bind to the id, since a track's index changes when
// tracks are added, removed or undone.
namespace TrackLookup
{
    /** The index of the track with this id, or -1 (also for an empty id). */
    int indexOfId (const MusicProject& song, const juce::String& trackId);
}
