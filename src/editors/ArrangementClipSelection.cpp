/*
 * Holds the chosen clips as three collections that must change together: places in order, the clip
 * ids at the same indices, and a set of packed keys for lookup. Places enter through add, which
 * checks them against the song, while toggle and keepTracks remove from all three. When the song's
 * clip lists have changed, follow compares the stored ids and rebuilds the selection only if one
 * no longer matches.
 */
#include "editors/ArrangementClipSelection.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

const MusicClip* ArrangementClipSelection::clipAt (const MusicProject& song, int track, int clip)
{
    if (! juce::isPositiveAndBelow (track, (int) song.tracks.size()))
        return nullptr;
    const auto& clips = song.tracks[(size_t) track].clips;
    return juce::isPositiveAndBelow (clip, (int) clips.size()) ? &clips[(size_t) clip] : nullptr;
}

void ArrangementClipSelection::clear()
{
    chosen.clear();
    ids.clear();
    keys.clear();
}

void ArrangementClipSelection::assign (const MusicProject& song, const std::vector<Place>& places)
{
    clear();
    chosen.reserve (places.size());
    ids.reserve (places.size());
    for (const auto& [track, clip] : places)
        add (song, track, clip);
}

void ArrangementClipSelection::add (const MusicProject& song, int track, int clip)
{
    const auto* found = clipAt (song, track, clip);
    // The lookup is tested first, so a place without a clip never leaves a key behind; the insert
    // then doubles as the duplicate test.
    if (found == nullptr || ! keys.insert (keyOf (track, clip)).second)
        return;
    chosen.emplace_back (track, clip);
    ids.push_back (found->id);
}

void ArrangementClipSelection::toggle (const MusicProject& song, int track, int clip)
{
    if (! contains (track, clip))
        return add (song, track, clip);

    // The key was found above, so the place is in the list, and its index serves both vectors.
    const auto at = (size_t) (std::find (chosen.begin(), chosen.end(), Place (track, clip)) - chosen.begin());
    chosen.erase (chosen.begin() + (std::ptrdiff_t) at);
    ids.erase (ids.begin() + (std::ptrdiff_t) at);
    keys.erase (keyOf (track, clip));
}

bool ArrangementClipSelection::isCurrent (const MusicProject& song) const
{
    for (size_t i = 0; i < chosen.size(); ++i)
    {
        const auto* clip = clipAt (song, chosen[i].first, chosen[i].second);
        if (clip == nullptr || clip->id != ids[i])
            return false;
    }
    return true;
}

void ArrangementClipSelection::follow (const MusicProject& song)
{
    // One mismatch sends the whole selection through the search below; until then a clip without
    // an id stays chosen, its empty id matching itself.
    if (isCurrent (song))
        return;

    std::unordered_map<juce::String, Place> placeOfId;
    // If two clips share an id, emplace keeps the first, and add then merges the chosen places
    // that lead to it.
    for (int t = 0; t < (int) song.tracks.size(); ++t)
        for (int c = 0; c < (int) song.tracks[(size_t) t].clips.size(); ++c)
            if (const auto& id = song.tracks[(size_t) t].clips[(size_t) c].id; id.isNotEmpty())
                placeOfId.emplace (id, Place (t, c));

    // A clip without an id cannot be told from the one that took its place: it leaves the selection.
    const auto before = std::move (ids);
    const auto oldPlaces = std::move (chosen);
    clear();
    // With the clip at (0, 2) chosen and the track's first clip deleted, its id is now found at
    // (0, 1). Walking the old list keeps the order of choice.
    for (size_t i = 0; i < oldPlaces.size(); ++i)
        if (const auto found = placeOfId.find (before[i]); found != placeOfId.end())
            add (song, found->second.first, found->second.second);
}

void ArrangementClipSelection::keepTracks (const std::vector<int>& tracks)
{
    const std::unordered_set<int> kept (tracks.begin(), tracks.end());
    if (std::all_of (chosen.begin(), chosen.end(), [&kept] (const Place& place) { return kept.count (place.first) != 0; }))
        return;

    const auto oldPlaces = std::move (chosen);
    const auto oldIds = std::move (ids);
    // Moved-from vectors have no promised contents, and the keys still hold the dropped tracks, so
    // all three start again empty.
    clear();
    for (size_t i = 0; i < oldPlaces.size(); ++i)
    {
        if (kept.count (oldPlaces[i].first) == 0)
            continue;
        // Copied without asking the song, so the stored ids stay as they were for a later follow
        // to compare.
        chosen.push_back (oldPlaces[i]);
        ids.push_back (oldIds[i]);
        keys.insert (keyOf (oldPlaces[i].first, oldPlaces[i].second));
    }
}
