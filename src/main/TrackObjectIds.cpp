#include "main/TrackObjectIds.h"

void regenerateTrackObjectIds (MusicTrack& track)
{
    track.id = juce::Uuid().toString();
    for (auto& clip : track.clips)
    {
        clip.id = juce::Uuid().toString();
        for (auto& note : clip.notes)
            note.id = juce::Uuid().toString();
    }
    for (auto& clip : track.audioClips)
        clip.id = juce::Uuid().toString();
    for (auto& clip : track.videoClips)
        clip.id = juce::Uuid().toString();
}
