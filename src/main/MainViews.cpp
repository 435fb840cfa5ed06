#include "main/UiViews.h"

#include "app/foundation/L10n.h"
#include "main/MainComponent.h"

namespace MainViews
{
    std::vector<UiView> views()
    {
        return {
            { "main", "song", [] (MainComponent&) {} },
            { "welcome-card", "song", [] (MainComponent& main) { main.showWelcomeCard(); } },
            { "loading-overlay", "song", [] (MainComponent& main)
              {
                  // Held at three dots, so every shot reads the same.
                  auto& overlay = main.getLoadingOverlay();
                  overlay.show (main);
                  for (int tick = 0; tick < 3; ++tick)
                      overlay.timerCallback();
                  overlay.stopTimer();
              } },
            { "status-message", "song", [] (MainComponent& main)
              {
                  const auto file = main.getProjectManager().currentFile;
                  main.setStatusMessage (L10n::text ("Autosaved: ", "自動保存: ")
                                         + (file == juce::File() ? juce::String ("Untitled.tesk") : file.getFileName()));
              } },
        };
    }
}
