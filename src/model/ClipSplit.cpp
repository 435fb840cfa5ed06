/*
 * Splits a clip by building the second half aside, dealing each note to one half or to both, and
 * then shortening the first half in place. Both checks come before the first change, so a refused
 * split leaves the track as it was.
 */
#include "model/ClipSplit.h"

#include "app/foundation/L10n.h"
#include "model/TickMath.h"

bool ClipSplit::canSplit (const MusicClip& clip, int splitTick, juce::String& message)
{
    // A split at 0 or at lengthTick would leave one half without length, so both ends are refused.
    if (splitTick > 0 && splitTick < clip.lengthTick)
        return true;
    message = L10n::text ("The split point is not inside the clip: nothing was split.",
                          "分割位置がクリップの内側にないため、分割しませんでした。");
    return false;
}

bool ClipSplit::splitClip (MusicTrack& track, int clipIndex, int splitTick, const Rule& rule, juce::String& message)
{
    if (clipIndex < 0 || clipIndex >= (int) track.clips.size())
    {
        message = L10n::text ("The clip to split does not exist.", "分割するクリップがありません。");
        return false;
    }
    auto& first = track.clips[(size_t) clipIndex];
    if (! canSplit (first, splitTick, message))
        return false;

    MusicClip second;
    second.id = juce::Uuid().toString();
    second.name = first.name + rule.secondNameSuffix;
    second.startTick = TickMath::clampTick ((std::int64_t) first.startTick + splitTick);
    second.lengthTick = first.lengthTick - splitTick;
    second.clipMuted = rule.secondKeepsMute && first.clipMuted;

    std::vector<MusicNote> kept;
    for (const auto& note : first.notes)
    {
        const auto noteEnd = (std::int64_t) note.startTick + note.durationTick;
        // This also takes the notes that start past the clip's nominal end.
        if (note.startTick >= splitTick)
        {
            auto moved = note;
            moved.startTick -= splitTick;
            second.notes.push_back (moved);
        }
        else if (! rule.cutStraddlingNotes || noteEnd <= splitTick)
        {
            kept.push_back (note);
        }
        else
        {
            // Both halves sound; ids name one note each in the song, so the second half gets its own.
            auto head = note, tail = note;
            // With a split at 960, a note at 720 lasting 480 ends at 1200: the head keeps 240
            // ticks and the tail gets 240 from tick 0.
            head.durationTick = splitTick - note.startTick;
            tail.id = juce::Uuid().toString();
            tail.startTick = 0;
            tail.durationTick = TickMath::clampLength (noteEnd - splitTick);
            kept.push_back (head);
            second.notes.push_back (tail);
        }
    }
    first.notes = std::move (kept);
    first.lengthTick = splitTick;

    // Adding to the vector may move its clips and leave `first` dangling, so this has to stay the
    // last step.
    if (rule.secondFollowsFirst)
        track.clips.insert (track.clips.begin() + clipIndex + 1, std::move (second));
    else
        track.clips.push_back (std::move (second));
    return true;
}
