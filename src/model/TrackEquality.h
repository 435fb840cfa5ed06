#pragma once

#include "model/MusicTrack.h"

/** Whether two tracks are the same in every field they hold, down to each note and state byte:
    what lets a copy of a track stand for the track (the undo history keeps one copy of a track
    that several steps hold unchanged). Texts that share their storage compare at once. */
namespace TrackEquality
{
    bool same (const MusicTrack& a, const MusicTrack& b);
}
