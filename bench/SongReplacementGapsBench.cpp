// How long the window's thread stalls when another song takes the place of a large open one: a
// song of 100,000 notes opened over it, New, and the restore of a backup of 100,000 notes (counter
// "longestGapMs": the longest gap between ticks of a 10 ms timer on the message thread, from the
// call until the new song is published and its processors are rebuilt; "windowCpuMs": the processor
// time the message thread used meanwhile; "totalMs": the time it all took); and the unsaved-changes
// test right after an edit of the large song (counter "unsavedTestMs", the call alone). The main
// component is off the screen, or in a window of its own with the pointer over it, as when the user
// asked from the window.
// Goal: at most 50 ms over 100,000 notes and 200 ms over 1,000,000 and 3,900,000.
#include "BenchMainComponent.h"
#include "main/MainComponent.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int kReplacingNotes = 100000;

    /** A main component with a large song opened from its file; with `inWindow`, on the desktop with
        the pointer over it. */
    struct LargeSongOpen
    {
        explicit LargeSongOpen (int notes, bool inWindow = false)
        {
            if (inWindow)
                BenchMainComponent::showWithThePointerOver (main);
            const auto large = folder.getChildFile ("Large.tesk");
            large.replaceWithText (BenchSongs::largeSong (notes).toJson());
            replacing.replaceWithText (BenchSongs::largeSong (kReplacingNotes).toJson());
            TestSupport::pumpMessagesUntil ([this] { return BenchMainComponent::settled (main); }, 120000);
            main.openProjectFile (large);
            TestSupport::pumpMessagesUntil ([this] { return BenchMainComponent::settled (main); }, 300000);
        }

        const juce::File folder = TestSupport::freshFolder ("replacement-gaps");
        const juce::File replacing = folder.getChildFile ("Replacing.tesk");
        MainComponent main { BenchMainComponent::options() };
    };
}

// Second argument: 0 opens a song, 1 New, 2 restores a backup. Third: 0 off the screen, 1 in a
// window with the pointer over it.
static void BM_WindowGapWhenASongReplacesALargeOne (benchmark::State& state)
{
    if (! TestSupport::enableInProcessWindows())
    {
        state.SkipWithError ("needs an X display for the main component");
        return;
    }
    LargeSongOpen open ((int) state.range (0), state.range (2) == 1);
    const auto how = state.range (1);
    BenchMainComponent::WindowThreadSpan span;
    for (auto _ : state)
        span = BenchMainComponent::spanOf (open.main, [&open, how]
        {
            if (how == 0)
                open.main.openProjectFile (open.replacing);
            else if (how == 1)
                open.main.newProject();
            else
                open.main.restoreFromBackupFile (open.replacing);
        });
    state.counters["longestGapMs"] = span.longestGapMs;
    state.counters["windowCpuMs"] = span.processorMs;
    state.counters["totalMs"] = span.totalMs;
}
BENCHMARK (BM_WindowGapWhenASongReplacesALargeOne)->ArgsProduct ({ { 100000, 1000000, 3900000 }, { 0, 1, 2 }, { 0, 1 } })
    ->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_UnsavedChangesTestAfterAnEditOfALargeSong (benchmark::State& state)
{
    if (! TestSupport::enableInProcessWindows())
    {
        state.SkipWithError ("needs an X display for the main component");
        return;
    }
    LargeSongOpen open ((int) state.range (0));
    auto& main = open.main;
    double took = 0.0;
    for (auto _ : state)
    {
        main.getProject().pushUndoSnapshot ("Move note");
        main.getProject().tracks[3].clips[5].notes[7].startTick += 15;
        main.projectChanged();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        benchmark::DoNotOptimize (main.hasUnsavedChanges());
        took = juce::Time::getMillisecondCounterHiRes() - start;
    }
    state.counters["unsavedTestMs"] = took;
}
BENCHMARK (BM_UnsavedChangesTestAfterAnEditOfALargeSong)->Arg (100000)->Arg (1000000)->Arg (3900000)->Iterations (1)->Unit (benchmark::kMillisecond);
