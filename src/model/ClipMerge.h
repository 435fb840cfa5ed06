#pragma once

#include "model/MusicTrack.h"

#include <vector>

// Merging MIDI clips of one track into one of them.
namespace ClipMerge
{
    enum class NoteIds
    {
        keep,    // the arrangement's glue tool: the moved notes stay the same notes
        fresh    // the assistant's MERGE_CLIPS: the moved notes are written as new notes
    };

    /** Moves the notes of the track's clips `others` (in that order) into the clip `target`, their
        starts shifted by how much later their clip starts; the target then reaches the latest end
        of all of them, and the others leave the track (the remaining clips keep their order).
        False, changing nothing, with the reason in `message`, when an index is invalid or repeated,
        `others` is empty, or one of them starts before the target. */
    bool mergeInto (MusicTrack& track, int target, const std::vector<int>& others, NoteIds ids, juce::String& message);
}
