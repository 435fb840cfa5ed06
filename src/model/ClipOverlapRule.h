#pragma once

#include "model/SharedSongState.h"

#include <vector>

/** The rule every edit of the song keeps: no edit runs two MIDI clips of a track into each other,
    their notes included (a clip spans from its start to its end or the end of its last-ending
    note, whichever is later; touching clips do not overlap). Clips that overlapped before the edit
    (notes played or imported past a clip's end) may go on overlapping. */
namespace ClipOverlapRule
{
    /** Whether `after`, a track as an edit left it, holds two clips overlapping that did not
        overlap in `before`, the track before the edit. Clips are told apart by id. Costs the notes
        of the two tracks and, for each clip the edit moved, grew or added, the clips beside it. */
    bool runsClipsTogether (const MusicTrack& before, const MusicTrack& after);

    /** The same for the tracks of `song` an edit changed; a track the edit added comes as it is
        (an import or a copy brings its clips as they were). */
    bool runsClipsTogether (const MusicProject& song, const std::vector<SharedSongState::ChangedTrack>& changed);
}
