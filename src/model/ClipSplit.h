#pragma once

#include "model/MusicTrack.h"

// Splitting a MIDI clip in two at a tick inside it. Each caller picks the rule its command promises.
namespace ClipSplit
{
    struct Rule
    {
        bool cutStraddlingNotes;     // a note across the split point is cut in two; else it stays whole in the first clip
        const char* secondNameSuffix;
        bool secondKeepsMute;
        bool secondFollowsFirst;     // inserted right after the first clip; else appended to the track's list
    };

    /** The arrangement's cut tool: a note across the split sounds in both halves, the second half
        under an id of its own; the second clip "<name> (R)" keeps the mute and follows the first. */
    inline constexpr Rule kCutTool { true, " (R)", true, true };

    /** The assistant's SPLIT_CLIP: notes that start before the split stay whole in the first clip;
        the second clip "<name> (2)" is unmuted and goes to the end of the track's list. */
    inline constexpr Rule kAssistant { false, " (2)", false, false };

    /** True when `splitTick` (relative to the clip's start) lies strictly inside the clip;
        otherwise false with the reason in `message`. */
    bool canSplit (const MusicClip& clip, int splitTick, juce::String& message);

    /** Splits the track's clip `clipIndex` at `splitTick` (relative to its start): the first clip
        keeps the notes before the split and ends there; a new clip, with a fresh id, starts there
        and takes the rest, their starts made relative to it. Notes keep their ids unless the rule
        cuts them in two. False, changing nothing, when the index is invalid or `canSplit` fails. */
    bool splitClip (MusicTrack& track, int clipIndex, int splitTick, const Rule& rule, juce::String& message);
}
