/*
 * Keeps solo exclusive by clearing every track before setting one.
 */
#include "model/TrackSolo.h"

void TrackSolo::soloExclusively (std::vector<MusicTrack>& tracks, int index, bool solo)
{
    if (index < 0 || index >= (int) tracks.size())
        return;
    for (auto& track : tracks)
        track.solo = false;
    tracks[(size_t) index].solo = solo;
}

void TrackSolo::toggleExclusiveSolo (std::vector<MusicTrack>& tracks, int index)
{
    // The index is checked here too, since the track's solo is read before the call.
    if (index >= 0 && index < (int) tracks.size())
        soloExclusively (tracks, index, ! tracks[(size_t) index].solo);
}
