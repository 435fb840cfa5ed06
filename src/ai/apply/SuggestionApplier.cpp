#include "ai/apply/SuggestionApplier.h"

#include "ai/apply/SuggestionApplierDetail.h"
#include "model/TrackKind.h"

#include <algorithm>
#include <set>

using namespace SuggestionApplierDetail;

namespace
{
    // What follows an action: which of the current track and clip it sets for the next actions.
    enum class After { none, newTrack, clearCurrent, trackAndClip, newClip };
}

struct SuggestionApplier::ActionRow
{
    using Handler = void (SuggestionApplier::*) (MusicProject&, const AISuggestion&);

    const char* name;
    Handler handler;          // null for ADD_TRACK, CLEAR_TRACK and the actions that change nothing
    bool trackCarried;        // an empty trackId takes the current track, model names are mapped
    bool clipCarried;
    After after;
};

namespace
{
    /** Whether a drum pattern action has a row to write: one it gives, or one the track's pattern keeps. */
    bool hasDrumRows (MusicProject& project, const AISuggestion& suggestion)
    {
        if (const auto* rows = suggestion.details["rows"].getArray())
            return std::any_of (rows->begin(), rows->end(), [] (const juce::var& row) { return row.isObject(); });
        const auto* track = resolveTrack (project, suggestion, false);
        return track != nullptr && track->hasDrumPattern && ! track->drumPattern.rows.empty();
    }

    // The state of one apply() call.
    struct ApplyState
    {
        juce::String lastTrackId;
        juce::String lastClipId;
        IdMap trackIdMap;   // the model's names for tracks (its ids and names) to real track ids
        IdMap clipIdMap;
        std::set<juce::String> createdTrackIds;

        void mapTrack (const juce::String& modelName, const juce::String& id)
        {
            if (modelName.isNotEmpty())
                trackIdMap[modelName] = id;
        }

        void setCurrent (const MusicTrack& track)
        {
            lastTrackId = track.id;
            lastClipId = track.clips.empty() ? juce::String() : track.clips.back().id;
        }
    };

    // Another ADD_TRACK of a role the song already plays: the existing track with clips takes the
    // model's names instead, unless this call added it.
    bool reuseTrackByRole (MusicProject& project, const AISuggestion& original, ApplyState& state)
    {
        auto role = getStringProp (original.details, "role").toLowerCase();
        if (role.isEmpty())
            role = "melody";

        for (const auto& track : project.tracks)
        {
            if (track.role != role || track.clips.empty() || state.createdTrackIds.count (track.id) != 0 || TrackKind::isAudio (track))
                continue;

            state.setCurrent (track);
            state.mapTrack (original.trackId.trim(), track.id);
            state.mapTrack (getStringProp (original.details, "name"), track.id);
            return true;
        }
        return false;
    }

    void rememberNewTrack (const MusicTrack& added, const AISuggestion& original, ApplyState& state)
    {
        state.createdTrackIds.insert (added.id);
        state.setCurrent (added);
        state.mapTrack (original.trackId.trim(), added.id);
        state.mapTrack (getStringProp (original.details, "name"), added.id);
        state.mapTrack (getStringProp (original.details, "trackName"), added.id);
    }

    // Sets the current track and clip after an action. `original` is the action as the model wrote
    // it, `suggestion` the one that ran, with its references carried and mapped.
    void bookkeepAfter (After after, MusicProject& project, const AISuggestion& original,
                        const AISuggestion& suggestion, ApplyState& state, const SuggestionApplier::Placements& placements)
    {
        switch (after)
        {
            case After::none:
            case After::newTrack:
                return;

            case After::clearCurrent:
                state.lastTrackId.clear();
                state.lastClipId.clear();
                return;

            case After::newClip:
                if (auto* track = resolveTrackWithMapping (project, suggestion, state.trackIdMap))
                {
                    state.setCurrent (*track);
                    if (! track->clips.empty())
                    {
                        for (const auto& modelName : { original.clipId.trim(), getStringProp (original.details, "name") })
                            if (modelName.isNotEmpty())
                                state.clipIdMap[modelName] = track->clips.back().id;
                    }
                }
                return;

            case After::trackAndClip:
                if (auto* track = resolveTrackWithMapping (project, suggestion, state.trackIdMap))
                {
                    state.lastTrackId = track->id;
                    const auto* clip = placements.findCreated (*track, suggestion.clipId.trim());
                    if (clip == nullptr)
                        clip = resolveClip (project, *track, suggestion, false);
                    if (clip != nullptr)
                        state.lastClipId = clip->id;
                }
                return;
        }
    }
}

SuggestionApplier::SuggestionApplier (Libraries librariesToUse, bool reuseByRole)
    : libraries (std::move (librariesToUse)), reuseTracksByRole (reuseByRole)
{
}

SuggestionApplier::SuggestionApplier()
    : SuggestionApplier (Libraries {}, true)
{
}

const std::vector<SuggestionApplier::ActionRow>& SuggestionApplier::actionRows()
{
    using S = SuggestionApplier;

    // The action table, in the order names are tested. Names are compared exactly: the parsers
    // deliver upper-case names, and a lower-case name is an unknown action.
    static const std::vector<ActionRow> kRows = {
        { "SET_TEMPO", &S::applySetTempo, false, false, After::none },
        { "SET_TIME_SIGNATURE", &S::applySetTimeSignature, false, false, After::none },
        { "ADD_TRACK", nullptr, false, false, After::newTrack },
        { "DELETE_TRACK", &S::applyDeleteTrack, true, false, After::clearCurrent },
        { "REMOVE_TRACK", &S::applyDeleteTrack, false, false, After::none },
        { "CLEAR_TRACK", &S::applyClearTrack, true, false, After::clearCurrent },
        { "UPDATE_TRACK", &S::applyUpdateTrack, true, false, After::trackAndClip },
        { "SET_TRACK_STATE", &S::applyUpdateTrack, true, false, After::trackAndClip },
        { "SET_ACTIVE_TRACKS", &S::applySetActiveTracks, false, false, After::none },
        { "MUTE_UNUSED_TRACKS", &S::applySetActiveTracks, false, false, After::none },
        { "SET_RECORD_TARGET", nullptr, true, false, After::trackAndClip },   // the panel reads these itself
        { "SELECT_TRACK", nullptr, true, false, After::trackAndClip },
        { "SET_TRACK_VOLUME", &S::applySetTrackVolume, true, false, After::trackAndClip },
        { "ADD_CLIP", &S::applyAddClip, true, false, After::newClip },
        { "ADD_NOTES", &S::applyAddNotes, true, true, After::trackAndClip },
        { "REPLACE_NOTES", &S::applyReplaceNotes, true, true, After::trackAndClip },
        { "DELETE_NOTES", &S::applyDeleteNotes, true, true, After::trackAndClip },
        { "TRANSPOSE", &S::applyTranspose, true, true, After::trackAndClip },
        { "SET_TRACK_EQ", &S::applySetTrackEQ, false, false, After::none },
        { "SET_TRACK_COMPRESSOR", &S::applySetTrackCompressor, false, false, After::none },
        { "SET_TRACK_REVERB", &S::applySetTrackReverb, true, false, After::none },
        { "SET_TRACK_DELAY", &S::applySetTrackDelay, true, false, After::none },
        { "SET_MASTER_EQ", &S::applySetMasterEQ, false, false, After::none },
        { "SET_MASTER_COMPRESSOR", &S::applySetMasterCompressor, false, false, After::none },
        { "SET_MASTER_LIMITER", &S::applySetMasterLimiter, false, false, After::none },
        { "SET_MASTER_STEREO", &S::applySetMasterStereo, false, false, After::none },
        { "SET_MASTER_SATURATION", &S::applySetMasterSaturation, false, false, After::none },
        { "SET_MASTER_VOLUME", &S::applySetMasterVolume, false, false, After::none },
        { "SPLIT_CLIP", &S::applySplitClip, false, false, After::none },
        { "MERGE_CLIPS", &S::applyMergeClips, false, false, After::none },
        { "MOVE_CLIP", &S::applyMoveClip, false, false, After::none },
        { "MUTE_CLIP", &S::applyMuteClip, false, false, After::none },
        { "RENAME_TRACK", &S::applyRenameTrack, false, false, After::none },
        { "DELETE_CLIP", &S::applyDeleteClip, false, false, After::none },
        { "REMOVE_CLIP", &S::applyDeleteClip, false, false, After::none },
        { "QUANTIZE_NOTES", &S::applyQuantizeNotes, true, true, After::none },
        { "SET_DRUM_PATTERN", &S::applySetDrumPattern, true, false, After::none },
        { "RESIZE_CLIP", &S::applyResizeClip, true, true, After::none },
        { "SET_KEY_SCALE", &S::applySetKeyScale, false, false, After::none },
        { "CREATE_TAB", nullptr, false, false, After::none },
        { "SWITCH_TAB", nullptr, false, false, After::none },
    };

    return kRows;
}

juce::StringArray SuggestionApplier::actionNames()
{
    juce::StringArray names;
    for (const auto& row : actionRows())
        names.add (row.name);
    return names;
}

SuggestionApplier::ApplyResult SuggestionApplier::apply (MusicProject& project, const std::vector<AISuggestion>& suggestions)
{
    ApplyState state;
    Placements known;
    placements = &known;

    // True when the action counts as applied.
    const auto applyOne = [&] (const AISuggestion& original)
    {
        const auto& rows = actionRows();
        const auto row = std::find_if (rows.begin(), rows.end(), [&original] (const ActionRow& r) { return original.action == r.name; });
        if (row == rows.end())
            return false;

        // An action without a track or clip of its own works on the current one; the model's own
        // names for tracks and clips it added earlier lead to them.
        auto suggestion = original;
        if (row->trackCarried)
        {
            if (suggestion.trackId.isEmpty())
                suggestion.trackId = state.lastTrackId;
            const auto mapped = state.trackIdMap.find (suggestion.trackId.trim());
            if (suggestion.trackId.isNotEmpty() && mapped != state.trackIdMap.end())
                suggestion.trackId = mapped->second;
        }
        if (row->clipCarried)
        {
            if (suggestion.clipId.isEmpty())
                suggestion.clipId = state.lastClipId;
            const auto mapped = state.clipIdMap.find (suggestion.clipId.trim());
            if (suggestion.clipId.isNotEmpty() && mapped != state.clipIdMap.end())
                suggestion.clipId = mapped->second;
        }

        const auto addsToClips = row->handler == &SuggestionApplier::applyAddClip || row->handler == &SuggestionApplier::applyAddNotes;
        if (addsToClips && resolveTrackWithMapping (project, suggestion, state.trackIdMap) == nullptr)
            return false;
        // A track of recorded sound takes no notes (nor a clip for them), whatever names it; it
        // stays the current track, so that the actions meant for it after this one stay off it too.
        const auto writesNotes = addsToClips || row->handler == &SuggestionApplier::applyReplaceNotes
                              || row->handler == &SuggestionApplier::applySetDrumPattern;
        if (writesNotes)
        {
            if (const auto* target = resolveTrack (project, suggestion, false); target != nullptr && TrackKind::isAudio (*target))
            {
                state.lastTrackId = target->id;
                state.lastClipId.clear();
                return false;
            }
        }
        if (! addsToClips)
            known.forgetExtents();
        // A drum pattern without a row, given or kept, has nothing to write: the track stays as it is.
        if (row->handler == &SuggestionApplier::applySetDrumPattern && ! hasDrumRows (project, suggestion))
            return false;

        if (row->after != After::newTrack)
        {
            if (row->handler != nullptr)
                (this->*(row->handler)) (project, suggestion);
            bookkeepAfter (row->after, project, original, suggestion, state, known);
            return true;
        }

        if (reuseTracksByRole && reuseTrackByRole (project, original, state))
            return true;

        // A song file holds at most MusicProject::kMaxTracks tracks: more could not be saved.
        if ((int) project.tracks.size() >= MusicProject::kMaxTracks)
            return false;

        applyAddTrack (project, suggestion);
        rememberNewTrack (project.tracks.back(), original, state);
        return true;
    };

    ApplyResult result;
    for (const auto& original : suggestions)
    {
        try
        {
            if (applyOne (original))
                ++result.applied;
            else
                ++result.skipped;
        }
        catch (...)
        {
            // What the action changed before it failed stays; every value it wrote is in range.
            ++result.skipped;
        }
    }

    placements = nullptr;
    return result;
}
