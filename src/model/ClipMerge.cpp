/*
 * Merges clips of one track by checking every index first and changing the track only afterwards,
 * so a refusal leaves it untouched. Notes are copied into the target, its length is recalculated,
 * and the clip list is then rebuilt without the merged clips.
 */
#include "model/ClipMerge.h"

#include "app/foundation/L10n.h"
#include "model/TickMath.h"

#include <algorithm>

namespace
{
    bool canMerge (const MusicTrack& track, int target, const std::vector<int>& others)
    {
        const auto count = (int) track.clips.size();
        if (others.empty() || target < 0 || target >= count)
            return false;
        // Marking the target as used also rejects a list that names the target itself, besides
        // repeated indexes.
        std::vector<bool> used ((size_t) count, false);
        used[(size_t) target] = true;
        for (const auto index : others)
        {
            if (index < 0 || index >= count || used[(size_t) index]
                || track.clips[(size_t) index].startTick < track.clips[(size_t) target].startTick)
                return false;
            used[(size_t) index] = true;
        }
        return true;
    }
}

bool ClipMerge::mergeInto (MusicTrack& track, int target, const std::vector<int>& others, NoteIds ids, juce::String& message)
{
    if (! canMerge (track, target, others))
    {
        message = L10n::text ("These clips cannot be merged: nothing was changed.",
                              "これらのクリップは結合できないため、何も変更しませんでした。");
        return false;
    }

    auto& into = track.clips[(size_t) target];
    auto end = (std::int64_t) into.startTick + into.lengthTick;
    for (const auto index : others)
    {
        const auto& other = track.clips[(size_t) index];
        // Not negative, since canMerge refuses clips that start earlier. With the target at 960
        // and the other clip at 1920, a note at 240 moves to 1200.
        const auto shift = (std::int64_t) other.startTick - into.startTick;
        for (auto note : other.notes)
        {
            if (ids == NoteIds::fresh)
                note.id = juce::Uuid().toString();
            note.startTick = TickMath::clampTick (note.startTick + shift);
            into.notes.push_back (std::move (note));
        }
        end = std::max (end, (std::int64_t) other.startTick + other.lengthTick);
    }
    // A target from 960 to 1920 merged with a clip ending at 2400 gets length 1440.
    into.lengthTick = TickMath::clampLength (end - into.startTick);

    // The indexes refer to the original list, so clips are flagged and removed in one pass;
    // erasing them singly would shift the later indexes.
    std::vector<bool> merged (track.clips.size(), false);
    for (const auto index : others)
        merged[(size_t) index] = true;
    std::vector<MusicClip> remaining;
    remaining.reserve (track.clips.size() - others.size());
    for (size_t i = 0; i < track.clips.size(); ++i)
        if (! merged[i])
            remaining.push_back (std::move (track.clips[i]));
    track.clips = std::move (remaining);
    return true;
}
