#pragma once

#include "model/MusicProject.h"

/** How an edit action finds the track and clip it names. A model may name them by identifier, by
    position or by name: the identifier is tried first, then a position, then the name. */
namespace EditTargets
{
    /** True when the trimmed text, after one leading "+" or "-", is one or more digits 0-9. */
    bool isIntegerText (const juce::String& text);

    /** The first track whose id is the reference; else, for integer text n, the n-th track (from 1;
        0 is the first) of the active tab, or of the whole song when the tab lists none; else the
        first track whose name equals or contains the reference, ignoring case. Null when none. */
    MusicTrack* findTrackByIdOrNameOrIndex (MusicProject& project, const juce::String& reference);

    /** The same rules over the track's MIDI clips, positions counted over the clips themselves. */
    MusicClip* findClipByIdOrNameOrIndex (MusicTrack& track, const juce::String& reference);
}
