/*
 * Derives bar lengths, song length and note counts from the project on each call and keeps no
 * state; the song's bar count divides by the bar length, which is therefore never below 1.
 */
#include "ai/prompts/PromptMeasures.h"

#include "model/TickMath.h"

#include <cmath>

namespace PromptMeasures
{
    int barTicks (int ppq, int numerator, int denominator)
    {
        const double num = numerator < 2 ? 1.0 : numerator;
        const double den = denominator < 2 ? 1.0 : denominator;
        const double resolution = ppq < 2 ? 1.0 : ppq;
        // 480 ppq in 6/8 gives 480 × 3 = 1440 ticks.
        const auto bar = std::round (resolution * std::max (4.0 * num / den, 0.25));
        // Clamping while still a double matters: casting a value beyond int's range is undefined.
        return (int) std::clamp (bar, 1.0, (double) TickMath::kMaxTick);
    }

    int barTicks (const MusicProject& project)
    {
        return barTicks (project.ppq, project.timeSigNumerator, project.timeSigDenominator);
    }

    int songBars (const MusicProject& project)
    {
        const std::int64_t end = project.getSongEndTick();
        const std::int64_t bar = barTicks (project);
        // Adding bar - 1 rounds up: with 1920-tick bars, an end of 1920 gives 1 bar and 1921 gives
        // 2.
        return (int) std::max<std::int64_t> (1, (end + bar - 1) / bar);
    }

    bool holdsClips (const MusicProject& project)
    {
        return std::any_of (project.tracks.begin(), project.tracks.end(),
                            [] (const MusicTrack& track) { return track.getEndTick() > 0; });
    }

    std::int64_t latestClipEnd (const MusicTrack& track)
    {
        std::int64_t end = 0;
        // The cast widens the start first, so the sum is formed in 64 bits.
        for (const auto& clip : track.clips)
            end = std::max (end, (std::int64_t) clip.startTick + clip.lengthTick);
        return end;
    }

    int noteCount (const MusicTrack& track)
    {
        int count = 0;
        for (const auto& clip : track.clips)
            count += (int) clip.notes.size();
        return count;
    }

    int noteCount (const MusicProject& project)
    {
        int count = 0;
        for (const auto& track : project.tracks)
            count += noteCount (track);
        return count;
    }
}
