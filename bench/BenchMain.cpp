#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

// Like the tests, the benchmarks run with HOME, the XDG folders, TMPDIR and the data folder in a
// temporary folder of their own: the engine's settings and the exports' files never reach the
// real user's.
int main (int argc, char** argv)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("brindlestave-bench-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return 1;
    const juce::File root (pattern);
    TestSupport::pointEnvironmentAt (root);

    {
        // The main component's benchmark needs the message loop.
        juce::ScopedJuceInitialiser_GUI juceRuntime;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    root.deleteRecursively();
    return 0;
}
