#pragma once

#include "model/MusicTrack.h"

#include <vector>

class EditContext;

/** The rule every note editor keeps: a note edit may grow its clip, never into another clip of
    its track. An edit that would is put back whole and the status bar says why. */
namespace ClipOverlapGuard
{
    /** When the song's tracks now hold two clips of a track overlapping that did not in
        `tracksBefore`, puts the tracks back, says why in the status bar and returns true. */
    bool putBackIfClipsNowOverlap (EditContext& context, const std::vector<MusicTrack>& tracksBefore);
}
