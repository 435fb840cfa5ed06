#include "main/UiViews.h"

#include "assistant/AIPanelComponent.h"
#include "main/MainComponent.h"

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
        };
    }
}
