// A reply streaming into a long conversation, with the real main component and no audio device:
// 150 user messages and their answers fill the transcript to its display limit, then every tick
// adds a piece of reply and draws the transcript again (its text, and the user-message bubbles
// behind it), as the panel's 100 ms tick does on the window's thread.
// Goal: at most 2 ms a tick.
#include "BenchMainComponent.h"
#include "assistant/AIPanelComponent.h"

#include <benchmark/benchmark.h>

static void BM_StreamingTickInALongConversation (benchmark::State& state)
{
    auto main = BenchMainComponent::withSong (MusicProject());
    auto& panel = *main->getAIPanel();
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
    for (int i = 0; i < 150; ++i)
    {
        panel.addChatMessage ("user", "Make the chorus of part " + juce::String (i) + " brighter and add a counter melody.");
        panel.addChatMessage ("assistant", juce::String::repeatedString ("Done: the strings answer the lead. ", 10));
    }
    panel.addChatMessage ("user", "Now write a bridge that modulates up a whole step.");
    panel.beginStreamingAssistantMessage();

    auto* transcript = panel.findChildWithID ("chatDisplay");
    const auto area = transcript->getBounds();
    juce::Image image (juce::Image::ARGB, juce::jmax (1, panel.getWidth()), juce::jmax (1, panel.getHeight()), true);
    int piece = 0;
    for (auto _ : state)
    {
        // A tick's worth of streamed text (a few words a delta), rendered once, then painted.
        for (int delta = 0; delta < 2; ++delta)
            panel.appendStreamingAssistantText ("bar " + juce::String (++piece) + " climbs, ");
        panel.renderStreamingTranscript();
        juce::Graphics g (image);
        g.reduceClipRegion (area);
        panel.paintEntireComponent (g, true);
    }
}
// 300 ticks: half a minute of a reply, some 8000 characters.
BENCHMARK (BM_StreamingTickInALongConversation)->Unit (benchmark::kMillisecond)->Iterations (300);
