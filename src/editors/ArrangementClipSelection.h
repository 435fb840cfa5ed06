#pragma once

#include "model/MusicProject.h"

#include <unordered_set>
#include <utility>
#include <vector>

/** The arrangement's multi-clip selection: (track, clip) places in the order they were chosen, each
    with the id of the clip it names. After a split, glue, deletion, undo or a track's removal has
    shifted the places, follow() finds every clip again by its id, so the selection stays on the
    clips the user chose. Membership is answered in constant time, for selections of thousands. */
class ArrangementClipSelection
{
public:
    using Place = std::pair<int, int>;

    const std::vector<Place>& places() const noexcept { return chosen; }
    bool empty() const noexcept                         { return chosen.empty(); }
    size_t size() const noexcept                        { return chosen.size(); }
    bool contains (int track, int clip) const           { return keys.count (keyOf (track, clip)) != 0; }

    void clear();
    /** Replaces the selection; places that name no MIDI clip of the song, or name one twice, are left out. */
    void assign (const MusicProject& song, const std::vector<Place>& places);
    /** Adds the place at the end unless it is in already or names no clip. */
    void add (const MusicProject& song, int track, int clip);
    /** Removes the place when it is in, else adds it. */
    void toggle (const MusicProject& song, int track, int clip);
    /** Finds each chosen clip again by its id after the song's clip lists changed, and drops the
        ones that are gone; with nothing moved it only compares the ids. */
    void follow (const MusicProject& song);
    /** Drops the places whose track is not among `tracks`. */
    void keepTracks (const std::vector<int>& tracks);

    /** One number for a (track, clip) place. */
    static std::int64_t keyOf (int track, int clip) noexcept
    {
        return ((std::int64_t) track << 32) | (std::uint32_t) clip;
    }

private:
    std::vector<Place> chosen;
    std::vector<juce::String> ids;
    std::unordered_set<std::int64_t> keys;

    static const MusicClip* clipAt (const MusicProject& song, int track, int clip);
    bool isCurrent (const MusicProject& song) const;
};
