#pragma once

#include "model/MusicTrack.h"

#include <cstdint>

// Moves ticks from one resolution (ticks per quarter note) to another, in 64 bits, for tracks that
// come into the open song from a song of another resolution: a 480-per-quarter import added to a
// 960-per-quarter song must land at the same musical positions, not at twice the speed.
namespace TickRescaling
{
    /** A position at `fromPpq` expressed at `toPpq`, rounded to the nearest and held to 0..kMaxTick. */
    int rescaleTick (std::int64_t tick, int fromPpq, int toPpq);

    /** Every tick of a track (MIDI clips and their notes, audio and video clips, automation points)
        at `fromPpq` expressed at `toPpq`. A note's ends are rescaled as positions on the timeline, so
        notes that touched still touch; every length stays at least 1. Nothing changes when the two
        resolutions are equal. */
    void rescaleTrack (MusicTrack& track, int fromPpq, int toPpq);

    /** Every tick of a track made at `fromPpq` and `fromBpm` moved to the same time in seconds at
        `toPpq` and `toBpm` (tempos held to the song's range, to a hundredth of a beat per minute),
        as rescaleTrack moves them. */
    void retimeTrack (MusicTrack& track, int fromPpq, float fromBpm, int toPpq, float toBpm);
}
