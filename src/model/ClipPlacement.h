#pragma once

#include "model/MusicTrack.h"

// Places new MIDI clips on a track.
namespace ClipPlacement
{
    /** Adds an empty MIDI clip named `name` (or "Clip") of lengthTick at the earliest free place
        at or after startTick and returns its index. Takes no undo step: the caller's edit holds
        it, so a clip made for a note belongs to the note's step. */
    int addEmptyClip (MusicTrack& track, int startTick, int lengthTick, const juce::String& name);
}
