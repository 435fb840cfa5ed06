#pragma once

#include "ai/AISuggestion.h"
#include "model/MusicProject.h"

#include <map>

// Reading an action's details and finding the track and clip it works on: shared by the files of
// SuggestionApplier, used nowhere else.
namespace SuggestionApplierDetail
{
    //==============================================================================================
    // Details are read leniently: a missing key reads as 0, false or empty text, text that is not a
    // number as 0. Every conversion is total (no value, however large, is undefined to convert).

    bool has (const juce::var& details, const char* key);

    /** The property as text, trimmed; empty when absent or when the details are not an object. */
    juce::String getStringProp (const juce::var& details, const char* key);

    int getInt (const juce::var& details, const char* key);
    float getFloat (const juce::var& details, const char* key);   // NaN reads as 0
    bool getBool (const juce::var& details, const char* key);

    int toInt (const juce::var& value);
    bool toBool (const juce::var& value);

    /** An array's elements, or a comma-separated text's pieces, each trimmed, empty ones dropped. */
    juce::StringArray parseTrackRefs (const juce::var& value);

    //==============================================================================================
    using IdMap = std::map<juce::String, juce::String>;

    /** A fresh identifier: 32 lower-case hexadecimal digits. */
    juce::String newId();

    /** The track named by the action's trackId, then by the details "trackId", "trackName" or
        "track", then the first track whose role equals the details "trackRole" or "role". */
    MusicTrack* resolveTrackStrict (MusicProject& project, const AISuggestion& suggestion);

    /** resolveTrackStrict; else, in a song without tracks, a new "Track 1" when `create`; else the
        track with the fewest notes (then the fewest clips, then the first). */
    MusicTrack* resolveTrack (MusicProject& project, const AISuggestion& suggestion, bool create);

    /** The track the model's own name for it maps to, else resolveTrack without creation. */
    MusicTrack* resolveTrackWithMapping (MusicProject& project, const AISuggestion& suggestion, const IdMap& trackIdMap);

    /** The clip named by the action's clipId or the details "clipId", "clipName" or "clip"; else the
        track's last clip; else, with `create`, a new empty "Clip 1" of one bar at the first free place. */
    MusicClip* resolveClip (const MusicProject& project, MusicTrack& track, const AISuggestion& suggestion, bool create);

    /** The first clip whose id is exactly `clipId`, or null. */
    MusicClip* findExactClip (MusicTrack& track, const juce::String& clipId);

    /** Makes role, channel, program and preset agree: a normalised role, channel 10 and the drum
        kit for drums, never channel 10 otherwise, and the role's sound for a generic built-in preset. */
    void enforceRoleInstrumentDefaults (MusicTrack& track);
}
