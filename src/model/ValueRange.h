#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

/** The closed range a field of a song record keeps: the records state their ranges once with these,
    and the loader, the editors, the engine and the export clamp with them. */
template <typename T>
struct ValueRange
{
    T min;
    T max;

    /** The value held to the range; for floating point, NaN counts as 0 first (as a JSON null). */
    constexpr T clamp (T value) const noexcept
    {
        if constexpr (std::is_floating_point_v<T>)
            if (value != value)
                value = T {};
        return std::clamp (value, min, max);
    }

    constexpr bool contains (T value) const noexcept { return min <= value && value <= max; }
};

/** A value that is either "none" (-1) or within 0..highest: every negative value means none. */
struct OptionalIndexRange
{
    int highest;

    constexpr int clamp (int value) const noexcept { return value < 0 ? -1 : std::min (value, highest); }
};
