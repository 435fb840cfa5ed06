/*
 * Walks down one track and replaces ids in place; the drum pattern's link to its clip moves in the
 * same step as that clip.
 */
#include "main/TrackObjectIds.h"

void regenerateTrackObjectIds (MusicTrack& track)
{
    track.id = juce::Uuid().toString();
    for (auto& clip : track.clips)
    {
        // The drum pattern keeps its clip under the clip's new id.
        const auto fresh = juce::Uuid().toString();
        // Compares with the old id, so it must run before the clip's id is overwritten.
        if (track.drumPattern.clipId.isNotEmpty() && clip.id == track.drumPattern.clipId)
            track.drumPattern.clipId = fresh;
        clip.id = fresh;
        for (auto& note : clip.notes)
            note.id = juce::Uuid().toString();
    }
    for (auto& clip : track.audioClips)
        clip.id = juce::Uuid().toString();
    for (auto& clip : track.videoClips)
        clip.id = juce::Uuid().toString();
}
