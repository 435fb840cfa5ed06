#pragma once

#include "model/MusicTrack.h"

#include <vector>

// Exclusive solo: at most one track of the song is soloed.
namespace TrackSolo
{
    /** Sets the solo of the track `index` to `solo` and clears every other track's. Nothing
        changes for an index outside the list. */
    void soloExclusively (std::vector<MusicTrack>& tracks, int index, bool solo);

    /** Solos the track `index` alone, or, when it was soloed, un-solos every track. */
    void toggleExclusiveSolo (std::vector<MusicTrack>& tracks, int index);
}
