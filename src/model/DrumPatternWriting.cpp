/*
 * Ties a track's drum pattern to the clip that holds its notes. write() edits the clip the old
 * pattern names, or adds a new one, then stores the new pattern with that clip's id.
 * findWrittenClip() later looks the clip up by that id and checks with isWrittenIn() that it still
 * matches. The link is an id, not an index, so it survives a reordering of the clips.
 */
#include "model/DrumPatternWriting.h"

#include "model/TickMath.h"

namespace DrumPatternWriting
{
    int findWrittenClip (const MusicTrack& track, int ppq)
    {
        if (! track.hasDrumPattern)
            return -1;
        const auto& pattern = track.drumPattern;
        // A pattern of an older song names no clip: it was written in a clip that holds its steps.
        if (pattern.clipId.isEmpty() && ! pattern.hasActiveStep())
            return -1;
        for (size_t i = 0; i < track.clips.size(); ++i)
        {
            const auto& clip = track.clips[i];
            const auto named = pattern.clipId.isEmpty() || clip.id == pattern.clipId;
            if (named && pattern.isWrittenIn (clip, ppq))
                return (int) i;
            // The named clip is there but no longer holds the pattern, so the search ends instead
            // of trying other clips.
            if (named && pattern.clipId.isNotEmpty())
                return -1;
        }
        return -1;
    }

    void write (MusicTrack& track, const DrumPattern& before, DrumPattern after, int ppq, int barTicks)
    {
        const auto sixteenth = std::max (1, ppq / 4);
        const auto found = before.clipId.isEmpty() ? track.clips.end()
                                                   : std::find_if (track.clips.begin(), track.clips.end(),
                                                                   [&before] (const MusicClip& clip) { return clip.id == before.clipId; });
        if (found != track.clips.end())
        {
            auto& clip = *found;
            const auto stepsLength = [sixteenth] (int steps) { return TickMath::clampLength ((std::int64_t) steps * sixteenth); };
            auto length = clip.lengthTick;
            // Tested against the length from before the edit. With ppq 480 a sixteenth is 120
            // ticks, so a made clip going from 16 to 32 steps grows to 3840 ticks only if it is
            // exactly 1920 long now and the track has room.
            if (after.madeClip && after.numSteps != before.numSteps && length == stepsLength (before.numSteps)
                && ! track.wouldClipOverlap (clip.startTick, stepsLength (after.numSteps), (int) (found - track.clips.begin())))
                length = stepsLength (after.numSteps);
            after.writeInto (clip, before, ppq, length);
            after.clipId = clip.id;
        }
        else if (after.hasActiveStep())
        {
            MusicClip clip;
            clip.id = juce::Uuid().toString();
            clip.name = after.name;
            after.fillClip (clip, ppq);
            // At least 1, because the next statement divides by it.
            const std::int64_t bar = std::max (1, barTicks);
            // Rounds the track's end up to a bar line: with bars of 1920 ticks, an end at 2000
            // gives 3840, while an end at 1920 stays there.
            clip.startTick = track.findNextFreePosition (TickMath::clampTick ((track.getEndTick() + bar - 1) / bar * bar),
                                                         clip.lengthTick);
            after.clipId = clip.id;
            after.madeClip = true;
            track.clips.push_back (std::move (clip));
        }
        else
        {
            after.clipId = {};
            after.madeClip = false;
        }
        track.drumPattern = std::move (after);
        track.hasDrumPattern = true;
    }
}
