#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

/** Counters of a block-by-block audio benchmark: the real-time factor (audio time over processing
    time), the worst block and the 99th percentile block in microseconds. The budget of one block is
    its own duration (10667 us for 512 samples at 48 kHz). */
namespace BlockTimes
{
    inline void report (benchmark::State& state, std::vector<double> blockSeconds, double secondsPerBlock)
    {
        if (blockSeconds.empty())
            return;

        const auto total = std::accumulate (blockSeconds.begin(), blockSeconds.end(), 0.0);
        std::sort (blockSeconds.begin(), blockSeconds.end());
        state.counters["realtime_factor"] = secondsPerBlock * (double) blockSeconds.size() / total;
        state.counters["worst_block_us"] = blockSeconds.back() * 1.0e6;
        state.counters["p99_block_us"] = blockSeconds[blockSeconds.size() * 99 / 100] * 1.0e6;
    }
}
