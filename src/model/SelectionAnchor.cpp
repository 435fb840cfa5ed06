/*
 * Remembers a selection by index and id, then finds it again by id after the song's lists have
 * shifted.
 */
#include "model/SelectionAnchor.h"

#include "model/TrackLookup.h"

SelectionAnchor SelectionAnchor::at (const MusicProject& song, int track, int clip)
{
    SelectionAnchor anchor { track, clip, {}, {} };
    // An index outside the list, such as -1, is kept but gets no id; follow() does nothing without
    // a track id.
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

    const auto index = TrackLookup::indexOfId (song, trackId);
    if (index < 0)
        return;
    selectedTrack = index;

    if (clipId.isEmpty())
        return;
    const auto& clips = song.tracks[(size_t) index].clips;
    const auto found = std::find_if (clips.begin(), clips.end(), [this] (const MusicClip& candidate) { return candidate.id == clipId; });
    // With the anchor on track 2 and track 0 deleted, the selection becomes track 1, and the clip
    // is searched for in that track alone.
    selectedClip = found != clips.end() ? (int) (found - clips.begin()) : -1;
}
