#pragma once

#include "model/MusicTrack.h"

/** What a track plays, told by its instrument's kind. */
namespace TrackKind
{
    /** The instrument kind (and the role) of a track of audio clips. */
    inline constexpr const char* kAudio = "audio";

    /** A track of audio clips: its clips hold recorded sound, not notes, and it has no instrument. */
    inline bool isAudio (const MusicTrack& track)
    {
        return track.instrument.kind == kAudio;
    }
}
