/*
 * Turns the loosely typed values of an action into numbers, text, tracks and clips that the edit
 * handlers can use. Readers of single values give 0, false or empty text for a missing key, so a
 * handler that must tell "missing" from "zero" asks has() first. Target lookups go from exact
 * references to looser ones and may end in a fallback, depending on the function chosen. The
 * returned pointers point into the song's own lists, so they hold only until a track or clip is
 * added or removed there. Placements speeds up overlap tests while many clips are added.
 */
#include "ai/apply/SuggestionApplierDetail.h"

#include "model/TickMath.h"
#include "model/TrackKind.h"

#include "ai/apply/EditTargets.h"
#include "ai/parsing/ReplyParsing.h"
#include "model/VarHelper.h"

#include <cmath>

namespace SuggestionApplierDetail
{
    namespace
    {
        // Returns null both when the details are not an object and when the key is absent. The
        // pointer leads into the details object, so it must not outlive it.
        const juce::var* find (const juce::var& details, const char* key)
        {
            const auto* object = details.getDynamicObject();
            return object != nullptr && object->hasProperty (key) ? &object->getProperty (key) : nullptr;
        }

        int noteCount (const MusicTrack& track)
        {
            // Summed as size_t and capped, so that the result fits an int.
            size_t notes = 0;
            for (const auto& clip : track.clips)
                notes += clip.notes.size();
            return (int) juce::jmin<size_t> (notes, (size_t) std::numeric_limits<int>::max());
        }
    }

    // A key whose value is null still counts as present, since only its existence is tested.
    bool has (const juce::var& details, const char* key)
    {
        return find (details, key) != nullptr;
    }

    // Values of other types are converted to text, so a track given as the number 2 arrives as "2"
    // and can be looked up like a written reference.
    juce::String getStringProp (const juce::var& details, const char* key)
    {
        const auto* value = find (details, key);
        return value != nullptr ? value->toString().trim() : juce::String();
    }

    // Text is read with the reply formats' own number reader: the framework's string conversions
    // overflow on long digit runs and exponents.
    int toInt (const juce::var& value)
    {
        return value.isString() ? ReplyParsing::readInt (value.toString()) : VarHelper::toInt (value);
    }

    bool toBool (const juce::var& value)
    {
        if (! value.isString())
            return (bool) value;
        const auto text = value.toString().trim();
        // Text counts as true when it is "true" or "yes" in any case, or reads as a number other
        // than 0. Everything else, such as "on", is false.
        return ReplyParsing::readInt (text) != 0 || text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes");
    }

    int getInt (const juce::var& details, const char* key)
    {
        const auto* value = find (details, key);
        return value != nullptr ? toInt (*value) : 0;
    }

    float getFloat (const juce::var& details, const char* key)
    {
        const auto* value = find (details, key);
        if (value == nullptr)
            return 0.0f;
        // The limit lies just below the largest float, about 3.4e38, so converting the double
        // cannot go out of range.
        const auto number = value->isString() ? (float) juce::jlimit<double> (-3.0e38, 3.0e38, ReplyParsing::readDecimal (value->toString()))
                                              : VarHelper::toFloat (*value);
        // NaN passes through range limits because every comparison with it is false, so it is
        // turned into 0 here.
        return std::isnan (number) ? 0.0f : number;
    }

    bool getBool (const juce::var& details, const char* key)
    {
        const auto* value = find (details, key);
        return value != nullptr && toBool (*value);
    }

    // Accepts a list or a comma-separated text and drops blank entries: "Bass, , 2" gives "Bass"
    // and "2". A name that contains a comma survives only as a list element.
    juce::StringArray parseTrackRefs (const juce::var& value)
    {
        juce::StringArray refs;
        if (const auto* array = value.getArray())
        {
            for (const auto& element : *array)
                refs.add (element.toString().trim());
        }
        else
        {
            refs.addTokens (value.toString(), ",", "");
            refs.trim();
        }
        refs.removeEmptyStrings();
        return refs;
    }

    juce::String newId()
    {
        return juce::Uuid().toString();
    }

    // Finds a track only by what the action says: first its trackId, then the references in the
    // details, and last the role. Returns null when none of them matches.
    MusicTrack* resolveTrackStrict (MusicProject& project, const AISuggestion& suggestion)
    {
        if (auto* track = EditTargets::findTrackByIdOrNameOrIndex (project, suggestion.trackId))
            return track;

        for (auto* key : { "trackId", "trackName", "track" })
            if (auto* track = EditTargets::findTrackByIdOrNameOrIndex (project, getStringProp (suggestion.details, key)))
                return track;

        for (auto* key : { "trackRole", "role" })
        {
            const auto role = getStringProp (suggestion.details, key);
            if (role.isEmpty())
                continue;
            // Several tracks may share a role; the first one in the song's order is taken.
            for (auto& track : project.tracks)
                if (track.role.equalsIgnoreCase (role))
                    return &track;
        }
        return nullptr;
    }

    // Like the strict lookup, but picks a substitute when nothing matches. The create flag matters
    // only for a song without tracks; a song that has only audio tracks gives null either way.
    MusicTrack* resolveTrack (MusicProject& project, const AISuggestion& suggestion, bool create)
    {
        if (auto* track = resolveTrackStrict (project, suggestion))
            return track;

        if (project.tracks.empty())
        {
            if (! create)
                return nullptr;

            MusicTrack track;
            track.id = newId();
            track.name = "Track 1";
            track.role = "melody";
            track.instrument.kind = "builtin_synth";
            track.instrument.preset = "Built-in Synth";
            track.instrument.midiChannel = 1;
            project.tracks.push_back (track);
            return &project.tracks.back();
        }

        MusicTrack* fallback = nullptr;
        int fewestNotes = 0;
        for (auto& track : project.tracks)
        {
            // Audio tracks are passed over, since the substitute is meant to receive clips and
            // notes.
            if (TrackKind::isAudio (track))
                continue;
            const auto notes = noteCount (track);
            // The emptiest track wins, which disturbs the least music. For tracks with 12 notes, 0
            // notes in two clips and 0 notes in one clip, the third is taken; on a full tie the
            // earlier track stays.
            if (fallback == nullptr || notes < fewestNotes || (notes == fewestNotes && track.clips.size() < fallback->clips.size()))
            {
                fallback = &track;
                fewestNotes = notes;
            }
        }
        return fallback;
    }

    MusicTrack* resolveTrackWithMapping (MusicProject& project, const AISuggestion& suggestion, const IdMap& trackIdMap)
    {
        // The map is asked before the song, so a mapped reference wins over a track whose name or
        // number happens to match the same text. If the mapped track is gone, the search goes on
        // with the normal lookup.
        for (const auto& reference : { suggestion.trackId.trim(), getStringProp (suggestion.details, "trackId") })
        {
            const auto mapped = trackIdMap.find (reference);
            if (mapped == trackIdMap.end())
                continue;
            for (auto& track : project.tracks)
                if (track.id == mapped->second)
                    return &track;
        }

        if (auto* track = resolveTrackStrict (project, suggestion))
            return track;
        return resolveTrack (project, suggestion, false);
    }

    // Tries the action's clipId, then the references in the details. A reference that matches
    // nothing does not give null while the track has clips, so callers that must hit the named
    // clip use findExactClip.
    MusicClip* resolveClip (const MusicProject& project, MusicTrack& track, const AISuggestion& suggestion, bool create)
    {
        if (auto* clip = EditTargets::findClipByIdOrNameOrIndex (track, suggestion.clipId))
            return clip;

        for (auto* key : { "clipId", "clipName", "clip" })
            if (auto* clip = EditTargets::findClipByIdOrNameOrIndex (track, getStringProp (suggestion.details, key)))
                return clip;

        // This is the last clip in the list, which need not be the latest in time.
        if (! track.clips.empty())
            return &track.clips.back();
        if (! create)
            return nullptr;

        MusicClip clip;
        clip.id = newId();
        clip.name = "Clip 1";
        clip.startTick = 0;
        clip.lengthTick = 4 * project.ppq;
        if (track.wouldClipOverlap (clip.startTick, clip.lengthTick, -1))
            clip.startTick = track.findNextFreePosition (0, clip.lengthTick);
        track.clips.push_back (clip);
        return &track.clips.back();
    }

    // Compares the id as it stands, without trimming, names, numbers or a fallback.
    MusicClip* findExactClip (MusicTrack& track, const juce::String& clipId)
    {
        for (auto& clip : track.clips)
            if (clip.id == clipId)
                return &clip;
        return nullptr;
    }

    // Brings the instrument in line with the track's role. The role is normalized first because
    // the comparisons below expect its standard spelling.
    void enforceRoleInstrumentDefaults (MusicTrack& track)
    {
        track.role = ReplyParsing::normalizeMusicRole (track.role);
        auto& instrument = track.instrument;

        if (track.role == "drums")
        {
            // Channel 10 is the General MIDI percussion channel, where a melodic program has no
            // place, so the program is cleared to -1.
            instrument.midiChannel = 10;
            instrument.gmProgram = -1;
            if (instrument.kind == "builtin_synth")
                instrument.preset = "GM Drums";
            return;
        }

        // A track that is no longer drums must leave the percussion channel, so 10 becomes 1.
        // Other channels are only limited: 0 becomes 1 and 20 becomes 16.
        instrument.midiChannel = instrument.midiChannel == 10 ? 1 : juce::jlimit (1, 16, instrument.midiChannel);
        if (instrument.kind != "builtin_synth")
            return;

        struct RoleSound
        {
            const char* role;
            const char* preset;
            int gmProgram;
        };
        static const RoleSound kRoleSounds[] = {
            { "bass", "Bass", 33 }, { "chords", "Electric Piano", 4 }, { "pad", "Synth Pad", 89 }, { "melody", "Lead Synth", 80 },
        };
        const RoleSound* sound = nullptr;
        for (const auto& candidate : kRoleSounds)
            if (track.role == candidate.role)
                sound = &candidate;

        const auto preset = instrument.preset.trim().toLowerCase();
        // Only blank and generic names are replaced, so a preset chosen on purpose stays. The drum
        // names are included for tracks that change role: a built-in "GM Drums" track turned into
        // bass gets the preset "Bass" and, if its program was -1, program 33.
        for (auto* generic : { "", "built-in synth", "builtin synth", "builtin_synth", "synth", "gm drums", "drums", "drum kit", "studio drums" })
        {
            if (preset == generic)
            {
                instrument.preset = sound != nullptr ? sound->preset : "Built-in Synth";
                break;
            }
        }

        // A program that is already set is kept; a role without an entry in the table leaves it
        // unset.
        if (instrument.gmProgram < 0 && sound != nullptr)
            instrument.gmProgram = sound->gmProgram;
    }
}

//==============================================================================
MusicClip* SuggestionApplier::Placements::findCreated (MusicTrack& track, const juce::String& clipId) const
{
    // The set answers at once for clips this call did not create, without walking the track.
    if (createdClipIds.count (clipId) == 0)
        return nullptr;
    // Searches from the back, as new clips are appended there. Null is still possible when the
    // clip has been removed since.
    for (auto clip = track.clips.rbegin(); clip != track.clips.rend(); ++clip)
        if (clip->id == clipId)
            return &*clip;
    return nullptr;
}

bool SuggestionApplier::Placements::wouldOverlap (const MusicTrack& track, int startTick, int lengthTick)
{
    // The end is measured again only for another track or a changed clip count, which spares a
    // walk over all clips for each one added.
    if (measuredTrack != &track || measuredClips != track.clips.size())
    {
        measuredTrack = &track;
        measuredClips = track.clips.size();
        latestEnd = 0;
        for (const auto& clip : track.clips)
            latestEnd = std::max<std::int64_t> (latestEnd, clip.endTick());
    }
    // With a latestEnd of 7680, a clip starting at 7680 needs no further test, while one starting
    // at 3840 is compared with the track's clips.
    return TickMath::clampTick (startTick) < latestEnd && track.wouldClipOverlap (startTick, lengthTick, -1);
}

void SuggestionApplier::Placements::clipGrew (const MusicTrack& track, const MusicClip& clip)
{
    // Nothing needs updating for a track that is not the measured one, because wouldOverlap
    // measures it afresh when its turn comes.
    if (measuredTrack != &track)
        return;
    latestEnd = std::max<std::int64_t> (latestEnd, clip.endTick());
    // Taking over the new count keeps the next wouldOverlap from measuring the whole track again.
    measuredClips = track.clips.size();
}
