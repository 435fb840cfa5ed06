#pragma once

#include "model/MusicTrack.h"

// Where a track's drum pattern is written: into the one clip it made or was read from, known by
// its id, and only while that clip still holds what the pattern wrote. A clip the user or the
// assistant made is never replaced, lengthened, shortened or renamed by it.
namespace DrumPatternWriting
{
    /** The index of the clip the track's pattern is written in and that still holds it: the clip
        its clipId names; for a pattern that names none (one of an older song), the first clip that
        holds its steps, when it has a step on. -1 when there is none. */
    int findWrittenClip (const MusicTrack& track, int ppq);

    /** Stores `after` as the track's pattern and writes it. The clip `before` names (its clipId)
        changes only in the notes of the steps that changed, and keeps its length unless the
        pattern made it and it is as long as `before`'s steps, when it follows the step count as far
        as the track has room. Without that clip, a pattern with a step on goes into a new clip of
        its own, named after it, at the first bar line after everything on the track. No undo step. */
    void write (MusicTrack& track, const DrumPattern& before, DrumPattern after, int ppq, int barTicks);
}
