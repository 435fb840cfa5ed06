/*
 * Supplies a table of named interface states, each with the "song" tag and a function that brings
 * the main window into that state: playback with looping on, an open menu, or the inspector with
 * and without a selected track.
 */
#include "main/UiViews.h"

#include "main/MainComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/ToolbarComponent.h"

namespace MixingViews
{
    std::vector<UiView> views()
    {
        return {
            { "toolbar", "song", [] (MainComponent& main)
              {
                  auto& transport = main.getTransport();
                  // Clicked only while looping is off, so a loop already on is left alone.
                  if (! transport.isLoopEnabled())
                      main.getToolbar()->loopButton.triggerClick();
                  transport.play();
                  main.getToolbar()->updateTransportDisplay();
              } },
            { "toolbar-menu-edit", "song", [] (MainComponent& main)
              {
                  // Indices start at 0: this is the second track.
                  main.setSelectedTrackIndex (1);
                  main.setSelectedClipIndex (0);
                  main.getToolbar()->showEditMenu();
              } },
            { "toolbar-menu-view", "song", [] (MainComponent& main) { main.getToolbar()->showViewMenu(); } },
            { "inspector", "song", [] (MainComponent& main) { main.setSelectedTrackIndex (0); } },
            { "inspector-no-track", "song", [] (MainComponent& main) { main.setSelectedTrackIndex (-1); } },
        };
    }
}
