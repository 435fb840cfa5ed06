// The candidate cards with the real main component and no audio device: four cards under a
// transcript near its display limit. The hit areas are rebuilt on every paint and mouse event, so
// they must stay cheap once the anchors are known; one paint of the card overlay draws all four.
// Goals: at most 0.5 ms for the hit areas, at most 8 ms for one paint of the overlay. The bubbles
// under 150 user messages of a transcript near its display limit: at most 4 ms a paint.
#include "support/TestSupport.h"
#include "assistant/AIPanelComponent.h"
#include "BenchMainComponent.h"
#include "main/MainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The panel of `main` with a long transcript and four staged cards. */
    AIPanelComponent& panelWithCards (MainComponent& main)
    {
        auto& panel = *main.getAIPanel();
        panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
        panel.addChatMessage ("assistant", juce::String::repeatedString ("Bar by bar notes on the verse. ", 1700));
        for (int i = 0; i < 4; ++i)
            panel.debugStageDemoCandidate();
        return panel;
    }

    std::unique_ptr<MainComponent> makeMain()
    {
        auto main = std::make_unique<MainComponent> (BenchMainComponent::options());
        TestSupport::pumpMessagesUntil ([&main] { return ! main->isRebuildInProgress(); }, 60000);
        return main;
    }
}

static void BM_CandidateHitAreas (benchmark::State& state)
{
    auto main = makeMain();
    auto& panel = panelWithCards (*main);
    panel.buildCandidateHitAreas();
    for (auto _ : state)
        benchmark::DoNotOptimize (panel.buildCandidateHitAreas());
}
BENCHMARK (BM_CandidateHitAreas)->Unit (benchmark::kMicrosecond);

static void BM_PaintCandidateOverlay (benchmark::State& state)
{
    auto main = makeMain();
    auto& panel = panelWithCards (*main);
    auto* overlay = panel.findChildWithID ("candidateOverlay");
    juce::Image image (juce::Image::ARGB, juce::jmax (1, overlay->getWidth()), juce::jmax (1, overlay->getHeight()), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        overlay->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_PaintCandidateOverlay)->Unit (benchmark::kMillisecond);

static void BM_PaintTranscriptBubbles (benchmark::State& state)
{
    auto main = makeMain();
    auto& panel = *main->getAIPanel();
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
    for (int i = 0; i < 150; ++i)
    {
        panel.addChatMessage ("user", "Make the chorus of part " + juce::String (i) + " brighter and add a counter melody.");
        panel.addChatMessage ("assistant", juce::String::repeatedString ("Done: the strings answer the lead. ", 10));
    }
    auto* underlay = panel.findChildWithID ("transcriptUnderlay");
    juce::Image image (juce::Image::ARGB, juce::jmax (1, underlay->getWidth()), juce::jmax (1, underlay->getHeight()), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        underlay->paintEntireComponent (g, true);
    }
}
BENCHMARK (BM_PaintTranscriptBubbles)->Unit (benchmark::kMillisecond);
