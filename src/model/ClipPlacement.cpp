/*
 * Clamps the wanted length before asking the track for a free start, because the gap must hold the
 * clip as stored, then appends it and returns the last index.
 */
#include "model/ClipPlacement.h"

#include "model/TickMath.h"

namespace ClipPlacement
{
    int addEmptyClip (MusicTrack& track, int startTick, int lengthTick, const juce::String& name)
    {
        MusicClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = name.isNotEmpty() ? name : juce::String ("Clip");
        clip.lengthTick = TickMath::clampLength (lengthTick);
        clip.startTick = track.findNextFreePosition (TickMath::clampTick (startTick), clip.lengthTick);
        track.clips.push_back (std::move (clip));
        return (int) track.clips.size() - 1;
    }
}
