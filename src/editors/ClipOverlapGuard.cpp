/*
 * Takes back a note edit that made clips of one track collide, by comparing the tracks before and
 * after it. A collision counts only for a clip that overlapped nothing before, so a song that
 * already holds overlapping clips can still be edited. The caller has to copy the tracks before it
 * edits, since that copy is what gets restored.
 */
#include "editors/ClipOverlapGuard.h"

#include "app/foundation/L10n.h"
#include "editors/EditContext.h"
#include "model/TrackEquality.h"

#include <set>

namespace
{
    /** The ids of the track's clips that overlap another clip of it, their notes included. */
    std::set<juce::String> overlappingClips (const MusicTrack& track)
    {
        std::set<juce::String> ids;
        for (int i = 0; i < (int) track.clips.size(); ++i)
        {
            const auto& clip = track.clips[(size_t) i];
            if (track.wouldClipOverlap (clip.startTick, clip.endTick() - clip.startTick, i))
                ids.insert (clip.id);
        }
        return ids;
    }

    /** Whether a track of `after` holds a clip overlapping another that did not in `before`. */
    bool overlapsAnew (const std::vector<MusicTrack>& before, const std::vector<MusicTrack>& after)
    {
        // Tracks are paired by position, so both lists must keep the same order; tracks past the
        // shorter list are not compared.
        for (size_t t = 0; t < after.size() && t < before.size(); ++t)
        {
            if (TrackEquality::same (before[t], after[t]))
                continue;
            const auto was = overlappingClips (before[t]);
            for (const auto& id : overlappingClips (after[t]))
                if (was.count (id) == 0)
                    return true;
        }
        return false;
    }
}

bool ClipOverlapGuard::putBackIfClipsNowOverlap (EditContext& context, const std::vector<MusicTrack>& tracksBefore)
{
    auto& tracks = context.getProject().tracks;
    if (! overlapsAnew (tracksBefore, tracks))
        return false;
    tracks = tracksBefore;
    context.setStatusMessage (L10n::text ("The notes would run into the next clip of their track: nothing was changed.",
                                          "ノートが同じトラックの次のクリップに重なるため、変更しませんでした。"));
    return true;
}
