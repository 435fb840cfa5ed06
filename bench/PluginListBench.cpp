// The settings page's plug-in list over a large known list: typing one character into the search
// re-filters and repaints the rows, and Refresh (or the end of a scan) copies and sorts the list
// again. Goal: each at most 5 ms with 2,000 known plug-ins, so typing keeps up with the keys.
#include "BenchMainComponent.h"
#include "main/MainComponent.h"
#include "settings/PluginListComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    void fillKnownList (PluginHost& host, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            juce::PluginDescription d;
            d.name = "Plugin " + juce::String (i);
            d.manufacturerName = "Maker " + juce::String (i % 37);
            d.category = i % 3 == 0 ? "Synth" : "Fx|Delay";
            d.isInstrument = i % 3 == 0;
            d.pluginFormatName = "VST3";
            d.fileOrIdentifier = "/usr/lib/vst3/Plugin" + juce::String (i) + ".vst3";
            d.uniqueId = d.deprecatedUid = i + 1;
            host.knownPluginList.addType (d);
        }
    }
}

static void BM_PluginListSearchKeystroke (benchmark::State& state)
{
    MainComponent main (BenchMainComponent::options());
    fillKnownList (main.getPluginHost(), (int) state.range (0));
    PluginListComponent list (main);
    list.setSize (900, 600);

    const juce::String queries[] = { "m", "ma", "mak", "maker 1", "" };
    int typed = 0;
    for (auto _ : state)
    {
        list.getSearchEditor().setText (queries[typed++ % 5], false);
        list.rebuildFilteredRows();
    }
}

static void BM_PluginListRefresh (benchmark::State& state)
{
    MainComponent main (BenchMainComponent::options());
    fillKnownList (main.getPluginHost(), (int) state.range (0));
    PluginListComponent list (main);

    for (auto _ : state)
        list.refreshPlugins();
}

BENCHMARK (BM_PluginListSearchKeystroke)->Arg (2000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PluginListRefresh)->Arg (2000)->Unit (benchmark::kMillisecond);
