/*
 * Gives a table of named views, each pairing a name and a second string with a function that
 * brings a given MainComponent into one state, such as an open dialog or a fixed overlay. Nothing
 * runs while the table is built: a caller picks an entry and hands its function the component to
 * act on. The functions work on the live component and undo nothing, so what one changes in the
 * project or the templates is still there for the next one run on it.
 */
#include "main/UiViews.h"

#include "app/foundation/L10n.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "main/TemplateManageContent.h"

namespace
{
    /** The content of the open template window, or null. */
    TemplateManageContent* openTemplateWindow()
    {
        // Counts down from the number of windows, so three windows are tried as 2, 1, 0 and none
        // skips the loop. Both casts must succeed, which passes over other windows and dialogs
        // with other content.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* content = dynamic_cast<TemplateManageContent*> (dialog->getContentComponent()))
                    return content;
        return nullptr;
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
                  // The ticks are made by hand, so the state does not depend on elapsed time;
                  // stopping the timer afterwards keeps a later tick from moving it on.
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
            { "add-track", "song", [] (MainComponent& main)
              {
                  // Without templates (in memory only: the library file keeps them).
                  auto& templates = main.getTemplateManager();
                  // Asks for index 0 again after each removal and ends when the call returns
                  // false.
                  while (templates.removeTemplate (0)) {}
                  main.showAddTrackDialog();
              } },
            { "add-track-templates", "song", [] (MainComponent& main) { main.showAddTrackDialog(); } },
            { "change-instrument", "song", [] (MainComponent& main)
              {
                  // The code below uses index 1, which needs at least two tracks.
                  if (main.getProject().tracks.size() < 2)
                      return;
                  main.getProject().tracks[1].instrument = InstrumentSelection::makeBuiltInInstrumentChoice (33);
                  main.showChangeInstrumentDialog (1, false);
              } },
            { "change-instrument-new-track", "song", [] (MainComponent& main)
              {
                  main.showChangeInstrumentDialog ((int) main.getProject().tracks.size() - 1, true);
              } },
            { "templates", "song", [] (MainComponent& main) { main.showTemplateManagementDialog(); } },
            { "template-form", "song", [] (MainComponent& main)
              {
                  main.showTemplateManagementDialog();
                  // Looked up only after the dialog call; if no such window is open by then, no
                  // form is shown.
                  if (auto* content = openTemplateWindow())
                      content->showAddEditForm (0);
              } },
        };
    }
}
