#pragma once

#include "model/MusicTrack.h"
#include "model/TickMath.h"

#include <algorithm>
#include <map>

/** One track's MIDI clips by start: whether a span overlaps another clip (the rule of
    MusicTrack::wouldClipOverlap: touching spans do not) is answered from the clips starting near
    it, so the gestures that move thousands of clips check each in logarithmic time. A clip moved
    while the index lives is reported with moved(). */
class ClipOverlapIndex
{
public:
    explicit ClipOverlapIndex (const MusicTrack& t) : track (t)
    {
        for (int i = 0; i < (int) track.clips.size(); ++i)
        {
            byStart.emplace (track.clips[(size_t) i].startTick, i);
            longest = std::max (longest, (std::int64_t) track.clips[(size_t) i].lengthTick);
        }
    }

    /** Whether the span overlaps a clip for which ignored (clip index) is false. */
    template <typename Ignored>
    bool overlaps (int startTick, int lengthTick, Ignored ignored) const
    {
        const std::int64_t start = TickMath::clampTick (startTick);
        const std::int64_t end = start + TickMath::clampLength (lengthTick);
        // A clip reaching past `start` begins at most `longest` ticks before it.
        for (auto it = byStart.lower_bound (start - longest); it != byStart.end() && it->first < end; ++it)
            if (start < (std::int64_t) track.clips[(size_t) it->second].endTick() && ! ignored (it->second))
                return true;
        return false;
    }

    /** The clip at `index` now starts elsewhere; it started at oldStart. */
    void moved (int index, int oldStart)
    {
        for (auto [it, last] = byStart.equal_range (oldStart); it != last; ++it)
        {
            if (it->second == index)
            {
                byStart.erase (it);
                break;
            }
        }
        byStart.emplace (track.clips[(size_t) index].startTick, index);
    }

private:
    const MusicTrack& track;
    std::multimap<std::int64_t, int> byStart;
    std::int64_t longest = 0;
};
