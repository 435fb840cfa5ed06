#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

// Tick arithmetic of the song document. Sums are formed in 64 bits and brought back into range,
// so no combination of stored values can overflow an int.
namespace TickMath
{
    inline constexpr int kMaxTick = 536870911;   // 2^29 - 1: the largest tick a song stores
    inline constexpr int kIntMax = std::numeric_limits<int>::max();

    /** A position: 0..kMaxTick. */
    constexpr int clampTick (std::int64_t tick) noexcept
    {
        return (int) std::clamp<std::int64_t> (tick, 0, kMaxTick);
    }

    /** A length or duration: 1..kMaxTick. */
    constexpr int clampLength (std::int64_t length) noexcept
    {
        return (int) std::clamp<std::int64_t> (length, 1, kMaxTick);
    }

    /** A 64-bit sum held at the int limits. */
    constexpr int saturateToInt (std::int64_t value) noexcept
    {
        return (int) std::clamp<std::int64_t> (value, std::numeric_limits<int>::min(), kIntMax);
    }

    /** a + b, held at the int limits instead of overflowing. */
    constexpr int saturatingAdd (std::int64_t a, std::int64_t b) noexcept
    {
        return saturateToInt (a + b);
    }
}
