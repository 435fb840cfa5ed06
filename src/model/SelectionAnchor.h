#pragma once

#include "model/MusicProject.h"

/** The selected track and MIDI clip by index and by id. An edit, an undo or a removal can move the
    selected track or clip to another index (a track deleted in front of it, one an undo brings
    back); follow() finds them again by id, so the selection stays on what the user chose and a
    later command never acts on a neighbour. */
struct SelectionAnchor
{
    int track = -1, clip = -1;
    juce::String trackId, clipId;

    /** The selection at these indices of the song as it is now. */
    static SelectionAnchor at (const MusicProject& song, int track, int clip);

    /** Re-points the indices to the anchored track and clip when they are still the anchored indices
        (a selection chosen since is left alone). A track that is gone leaves them as they are, for
        the caller's rules to choose a neighbour; a clip that is gone leaves its track with no clip. */
    void follow (const MusicProject& song, int& selectedTrack, int& selectedClip) const;
};
