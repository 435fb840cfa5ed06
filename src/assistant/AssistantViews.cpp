#include "main/UiViews.h"

#include "assistant/AIPanelComponent.h"
#include "main/MainComponent.h"

/** What the view shots set inside the panel: a running request, which only the request
    pipeline starts otherwise. */
struct AIPanelViewStaging
{
    static void showRunningRequest (AIPanelComponent& panel)
    {
        panel.requestBusy = true;
        panel.startRequestActivityIndicator();
    }
};

namespace AssistantViews
{
    namespace
    {
        /** A view of the docked panel with one section shown. */
        UiView section (const char* name, AIPanelComponent::AssistantTab tab)
        {
            return { name, "song", [tab] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                             panel->selectAssistantTab (tab);
                     } };
        }

        /** A view of the docked Chat section, staged on its panel. */
        UiView chat (const char* name, std::function<void (AIPanelComponent&, MainComponent&)> stage)
        {
            return { name, "song", [stage] (MainComponent& main)
                     {
                         if (auto* panel = main.getAIPanel())
                         {
                             panel->selectAssistantTab (AIPanelComponent::AssistantTab::Chat);
                             stage (*panel, main);
                         }
                     } };
        }

        void stageTranscript (AIPanelComponent& panel, MainComponent&)
        {
            // A long first reply pushes the transcript over its limit, so the trim marker heads it
            // (above the part the shot shows).
            panel.addChatMessage ("assistant", juce::String::repeatedString ("Bar by bar notes on the verse. ", 2000));
            panel.addChatMessage ("user", "Write a calm piano intro in D major, 8 bars.");
            panel.addChatMessage ("assistant", "Added an 8-bar intro to the Piano track: D - Bm - G - A, soft dynamics.");
            panel.addChatMessage ("tool", "add_notes: 42 notes on track 1");
            panel.addChatMessage ("system", "Tempo set to 84 BPM.");
            panel.addChatMessage ("warning", "Two notes were outside the piano's range and were moved an octave.");
            panel.addChatMessage ("error", "The Strings track has no instrument.");
            panel.addChatMessage ("note", "Edits apply to the active tab only.");
            panel.addChatMessage ("user", "Now add a cello line under it.");
            AIUsageInfo usage;
            usage.costUnits = 12.0;
            usage.fiveHoursRemaining = 38;
            usage.fiveHoursLimit = 50;
            panel.appendTokenUsageSummary (0, 0, 0, usage);
        }

        void stageStreaming (AIPanelComponent& panel, MainComponent&)
        {
            panel.addChatMessage ("user", "Arrange the chorus for strings and add a counter-melody.");
            panel.beginStreamingAssistantMessage();
            panel.updateStreamingStatus ("Connecting to model...");
            AIPanelViewStaging::showRunningRequest (panel);
            panel.appendStreamingReasoningText ("The chorus sits in bars 17-24 in G major. Violins take the melody an octave up, "
                                                "violas and cellos hold the chord tones; the counter-melody moves in contrary "
                                                "motion against the tune.");
            panel.appendStreamingAssistantText ("I'll split the chorus across the string section:\n- Violin I: melody, octave up\n- Cello: ");
            panel.renderStreamingTranscript();
        }

        void stageSessionMenu (AIPanelComponent& panel, MainComponent& main)
        {
            panel.addChatMessage ("user", "Sketch a bossa nova groove.");
            panel.handleSessionMenuResult (1);
            panel.addChatMessage ("user", "Make the drums busier.");
            panel.handleSessionMenuResult (1);
            panel.handleSessionMenuResult (101);
            // The menu opens inside the main window, so that the window's snapshot holds it.
            panel.showSessionMenu (&main);
        }
    }

    std::vector<UiView> views()
    {
        using Tab = AIPanelComponent::AssistantTab;
        return {
            section ("assistant-chat", Tab::Chat),
            section ("assistant-templates", Tab::Templates),
            section ("assistant-history", Tab::History),
            section ("assistant-tracks", Tab::TrackList),
            section ("assistant-sounds", Tab::Instruments),
            { "assistant-mode-menu", "song", [] (MainComponent& main)
              {
                  // The menu opens inside the main window, so that the window's snapshot holds it.
                  if (auto* panel = main.getAIPanel())
                      panel->showModeMenu (&main);
              } },
            { "assistant-detached", "song", [] (MainComponent& main) { main.toggleAIPanelDetached(); } },
            { "assistant-narrow", "song", [] (MainComponent& main) { main.setAIPanelWidth (320); } },
            chat ("assistant-transcript", stageTranscript),
            chat ("assistant-streaming", stageStreaming),
            chat ("assistant-session-menu", stageSessionMenu),
        };
    }
}
