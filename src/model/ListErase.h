#pragma once

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

/** Removing items from a song's lists by place. */
namespace ListErase
{
    /** Removes the items whose flag is set (flags[i] for items[i]; items past the flags stay),
        keeping the others in their order, in one pass. An item that stays where it is is not
        moved onto itself: a self-move would leave it empty. */
    template <typename Item, typename Flags>
    void eraseFlagged (std::vector<Item>& items, const Flags& flags)
    {
        const auto count = items.size(), flagged = (size_t) std::size (flags);
        size_t kept = 0;
        for (size_t i = 0; i < count; ++i)
        {
            if (i < flagged && flags[i])
                continue;
            if (kept != i)
                items[kept] = std::move (items[i]);
            ++kept;
        }
        items.erase (items.begin() + (std::ptrdiff_t) kept, items.end());
    }
}
