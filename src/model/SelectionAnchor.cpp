#include "model/SelectionAnchor.h"

SelectionAnchor SelectionAnchor::at (const MusicProject& song, int track, int clip)
{
    SelectionAnchor anchor { track, clip, {}, {} };
    if (juce::isPositiveAndBelow (track, (int) song.tracks.size()))
    {
        const auto& lane = song.tracks[(size_t) track];
        anchor.trackId = lane.id;
        if (juce::isPositiveAndBelow (clip, (int) lane.clips.size()))
            anchor.clipId = lane.clips[(size_t) clip].id;
    }
    return anchor;
}

void SelectionAnchor::follow (const MusicProject& song, int& selectedTrack, int& selectedClip) const
{
    if (selectedTrack != track || selectedClip != clip || trackId.isEmpty())
        return;

    const auto lane = std::find_if (song.tracks.begin(), song.tracks.end(),
                                    [this] (const MusicTrack& candidate) { return candidate.id == trackId; });
    if (lane == song.tracks.end())
        return;
    selectedTrack = (int) (lane - song.tracks.begin());

    if (clipId.isEmpty())
        return;
    const auto found = std::find_if (lane->clips.begin(), lane->clips.end(),
                                     [this] (const MusicClip& candidate) { return candidate.id == clipId; });
    selectedClip = found != lane->clips.end() ? (int) (found - lane->clips.begin()) : -1;
}
