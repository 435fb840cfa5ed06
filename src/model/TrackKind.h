#pragma once

#include "model/MusicTrack.h"

/** What a track plays, told by its instrument's kind, its role and its clips. */
namespace TrackKind
{
    /** The instrument kind (and the role) of a track of audio clips. */
    inline constexpr const char* kAudio = "audio";

    /** A track of recorded sound, not notes: an audio instrument or role, or audio clips and no MIDI
        clip (a take recorded in the program leaves the track's instrument as it was). */
    inline bool isAudio (const MusicTrack& track)
    {
        return track.instrument.kind == kAudio || track.role.equalsIgnoreCase (kAudio) || (track.clips.empty() && ! track.audioClips.empty());
    }

    /** The kind a track is described by to the assistant: "audio" for a track of recorded sound,
        else its instrument's kind. */
    inline juce::String describedKind (const MusicTrack& track)
    {
        return isAudio (track) ? juce::String (kAudio) : track.instrument.kind;
    }
}
