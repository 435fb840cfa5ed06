/*
 * Decides whether an edit made clips overlap that did not overlap before, so overlaps already in
 * the song are tolerated. Each track version is reduced to spans sorted by start, and clips are
 * matched between the two by id. Only clips that are new, moved or resized are tested against
 * their neighbours, and the first new overlap ends the search. The song-wide form applies this to
 * each changed track that has an earlier version.
 */
#include "model/ClipOverlapRule.h"

#include <algorithm>
#include <unordered_map>

namespace
{
    struct Span
    {
        std::int64_t start, end;
        int index;

        // The end is exclusive, so clips that merely touch do not overlap: 0 to 960 and 960 to
        // 1920 give false.
        bool overlaps (const Span& other) const noexcept { return start < other.end && other.start < end; }
    };

    /** The spans of the track's clips, notes included, in order of their start. */
    std::vector<Span> spansOf (const MusicTrack& track)
    {
        std::vector<Span> spans;
        spans.reserve (track.clips.size());
        for (int i = 0; i < (int) track.clips.size(); ++i)
        {
            const auto& clip = track.clips[(size_t) i];
            spans.push_back ({ clip.startTick, clip.endTick(), i });
        }
        std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.start < b.start; });
        return spans;
    }
}

bool ClipOverlapRule::runsClipsTogether (const MusicTrack& before, const MusicTrack& after)
{
    const auto was = spansOf (before), now = spansOf (after);
    // A multimap, because nothing here requires clip ids to be unique; every earlier clip with the
    // same id is considered.
    std::unordered_multimap<juce::String, Span> wasById;
    for (const auto& span : was)
        wasById.emplace (before.clips[(size_t) span.index].id, span);

    const auto idOf = [&after] (const Span& span) -> const juce::String& { return after.clips[(size_t) span.index].id; };
    // A clip where it was, as long as it was, overlaps only what it overlapped before.
    const auto stayed = [&] (const Span& span)
    {
        const auto [first, last] = wasById.equal_range (idOf (span));
        return std::any_of (first, last, [&span] (const auto& entry) { return entry.second.start == span.start && entry.second.end == span.end; });
    };
    // An id that did not exist before gives an empty range and so false, which makes any overlap
    // of a new clip count as new. Comparing indexes stops one earlier clip from being paired with
    // itself when both ids are the same.
    const auto overlappedBefore = [&] (const Span& a, const Span& b)
    {
        const auto [aFirst, aLast] = wasById.equal_range (idOf (a));
        const auto [bFirst, bLast] = wasById.equal_range (idOf (b));
        for (auto x = aFirst; x != aLast; ++x)
            for (auto y = bFirst; y != bLast; ++y)
                if (x->second.index != y->second.index && x->second.overlaps (y->second))
                    return true;
        return false;
    };

    std::int64_t longest = 0;
    for (const auto& span : now)
        longest = std::max (longest, span.end - span.start);
    for (const auto& span : now)
    {
        // Skipping loses no pair: if an unmoved clip is overlapped by a moved one, the moved
        // clip's own turn finds it.
        if (stayed (span))
            continue;
        // The clips that may overlap it start less than the longest span before its start.
        auto other = std::lower_bound (now.begin(), now.end(), span.start - longest, [] (const Span& s, std::int64_t tick) { return s.start < tick; });
        // With a longest span of 960 and a clip starting at 3840, the search begins at 2880, as
        // anything earlier has ended by 3840. Sorting by start lets the loop stop at the first
        // clip that begins at or after the end.
        for (; other != now.end() && other->start < span.end; ++other)
            if (other->index != span.index && other->overlaps (span) && ! overlappedBefore (span, *other))
                return true;
    }
    return false;
}

bool ClipOverlapRule::runsClipsTogether (const MusicProject& song, const std::vector<SharedSongState::ChangedTrack>& changed)
{
    return std::any_of (changed.begin(), changed.end(), [&song] (const SharedSongState::ChangedTrack& track)
    {
        // A track without an earlier version has nothing to compare with and is passed over.
        return track.before != nullptr && runsClipsTogether (*track.before, song.tracks[track.index]);
    });
}
