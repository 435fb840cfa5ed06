// What the window waits for when an export starts: the song of the chosen tab, copied for the
// export's worker (twice per start: once for the checks, once after the live plug-in states were
// taken). Goal: at most 50 ms for the 100,000-note song.
#include "support/BenchSongs.h"
#include "export/dialog/ExportDialogComponent.h"

#include <benchmark/benchmark.h>

static void BM_ExportProjectOfTab (benchmark::State& state)
{
    const auto song = BenchSongs::largeSong ((int) state.range (0));
    for (auto _ : state)
    {
        auto exported = makeActiveTabExportProject (song, 0);
        benchmark::DoNotOptimize (exported.tracks.data());
    }
}

BENCHMARK (BM_ExportProjectOfTab)->Arg (5000)->Arg (100000)->Unit (benchmark::kMillisecond)->MinTime (1.0);
