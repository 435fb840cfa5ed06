#pragma once

#include "ai/AISuggestion.h"
#include "ai/apply/SuggestionApplier.h"
#include "model/MusicProject.h"

#include <cstdint>
#include <map>
#include <unordered_set>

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
        track of notes (no audio track) with the fewest notes (then the fewest clips, then the first). */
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

/** What one apply() call knows of the clips it adds, so that a reply placing one phrase thousands
    of times costs time in proportion to its placements rather than to their square. */
struct SuggestionApplier::Placements
{
    /** The clip of the track with this id when this call made it (searched from the newest), else
        null. The call gives its clips fresh random ids, so such an id names one clip only. */
    MusicClip* findCreated (MusicTrack& track, const juce::String& clipId) const;
    void rememberCreated (const MusicClip& clip)        { createdClipIds.insert (clip.id); }

    /** MusicTrack::wouldClipOverlap, without looking at every clip when the range lies after the
        latest clip end measured for the track. */
    bool wouldOverlap (const MusicTrack& track, int startTick, int lengthTick);
    /** After a clip was added to the track, or notes to one of its clips (clips only grow then). */
    void clipGrew (const MusicTrack& track, const MusicClip& clip);
    /** Any other action may move, shorten or remove clips: what was measured no longer holds. */
    void forgetExtents() noexcept                       { measuredTrack = nullptr; }

private:
    std::unordered_set<juce::String> createdClipIds;
    const MusicTrack* measuredTrack = nullptr;
    size_t measuredClips = 0;
    std::int64_t latestEnd = 0;
};
