#include "main/UiViews.h"

#include "app/foundation/L10n.h"
#include "main/MainComponent.h"
#include "main/UpdatePromptText.h"

namespace
{
    using SafeMain = juce::Component::SafePointer<MainComponent>;

    /** Runs a question that waits for its answer after the staging has returned. */
    void askLater (MainComponent& main, std::function<void (MainComponent&)> question)
    {
        juce::MessageManager::callAsync ([safeMain = SafeMain (&main), question = std::move (question)]
        {
            if (safeMain != nullptr)
                question (*safeMain);
        });
    }

    /** Answers the box titled `title` with `button` as soon as it is open (polled for a while). */
    void answerWhenOpen (const juce::String& title, int button, int attemptsLeft = 100)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        {
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            {
                if (box->getName() == title)
                {
                    box->exitModalState (button);
                    return;
                }
            }
        }
        if (attemptsLeft > 0)
            juce::Timer::callAfterDelay (20, [title, button, attemptsLeft] { answerWhenOpen (title, button, attemptsLeft - 1); });
    }
}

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
            { "unsaved-changes", "song", [] (MainComponent& main)
              {
                  auto& song = main.getProject();
                  song.pushUndoSnapshot ("tempo");
                  song.tempoBpm = 96.0f;
                  main.projectChanged();
                  askLater (main, [] (MainComponent& m) { m.confirmSaveOrDiscardUnsavedChanges(); });
              } },
            { "quantize", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (1);   // the bass line's clip
                  main.setSelectedClipIndex (0);
                  askLater (main, [] (MainComponent& m) { m.quantizeSelectedClipNotes(); });
              } },
            { "update-offer", "song", [] (MainComponent& main)
              {
                  main.debugStageUpdateAvailable();
                  main.promptToInstallUpdate();
              } },
            { "update-progress", "song", [] (MainComponent& main)
              {
                  main.setStatusMessage (UpdatePromptText::progress (0.46, "Downloading"));
              } },
            { "inspector-rail", "song", [] (MainComponent& main) { main.setInspectorCollapsed (true); } },
            // A real check against the update server the shooting script starts ("update-server"):
            // the offer, and the offer accepted ending in the failure of a checksum mismatch.
            { "update-check-offer", "update-server", [] (MainComponent& main) { main.checkForAppUpdates (false); } },
            { "update-check-failed", "update-server", [] (MainComponent& main)
              {
                  main.checkForAppUpdates (false);
                  answerWhenOpen (L10n::text ("Update Available", "アップデートがあります"), 1);
              } },
        };
    }
}
