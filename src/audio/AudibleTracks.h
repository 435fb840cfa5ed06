#pragma once

#include <cstddef>
#include <vector>

/** The tracks that may sound: those of the active tab. Until a list is first given, every track
    may sound; an empty list silences all. */
struct AudibleTracks
{
    bool filterOn = false;
    std::vector<char> audible;   // by track index

    static AudibleTracks fromIndices (const std::vector<int>& trackIndices)
    {
        AudibleTracks result;
        result.filterOn = true;
        for (auto index : trackIndices)
        {
            if (index < 0)
                continue;
            if ((std::size_t) index >= result.audible.size())
                result.audible.resize ((std::size_t) index + 1, 0);
            result.audible[(std::size_t) index] = 1;
        }
        return result;
    }

    bool allows (int trackIndex) const noexcept
    {
        return ! filterOn || (trackIndex >= 0 && (std::size_t) trackIndex < audible.size() && audible[(std::size_t) trackIndex] != 0);
    }
};
