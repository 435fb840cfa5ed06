#include "viewstaging/UiViews.h"

#include "export/dialog/ExportDialogComponent.h"
#include "main/MainComponent.h"

namespace ExportViewStaging
{
    std::vector<UiView> views()
    {
        return {
            { "export-audio", "song", [] (MainComponent& main) { main.showAudioExportDialog(); } },
            { "export-midi", "song", [] (MainComponent& main) { main.showMidiExportDialog(); } },
            { "export-file-box", "song", [] (MainComponent& main)
              {
                  // The box Export opens, with the song's name proposed and selected.
                  main.showAudioExportDialog();
                  if (auto* dialog = main.getExportDialog())
                      if (auto* button = dynamic_cast<juce::Button*> (dialog->findChildWithID ("exportButton")))
                          button->triggerClick();
              } },
            { "export-running", "song", [] (MainComponent& main)
              {
                  // Held at one point of a run, so every shot reads the same.
                  main.showAudioExportDialog();
                  if (auto* dialog = main.getExportDialog())
                      dialog->showRunningStateForView (dialog->getChooserStartFile(), 0.42);
              } },
            { "export-clipped", "song", [] (MainComponent& main)
              {
                  // The box a loud run ends with: the mix and one of its stems reached full scale.
                  main.showAudioExportDialog();
                  if (auto* dialog = main.getExportDialog())
                  {
                      const auto file = dialog->getChooserStartFile();
                      AudioExporter::MixLevels mix;
                      mix.peak = 2.07f;
                      mix.clippedSamples = 5696;
                      AudioExporter::MixLevels stem;
                      stem.peak = 1.15f;
                      stem.clippedSamples = 34;
                      dialog->showCompletionForView (file, mix, { { "03_Drums." + file.getFileExtension().substring (1), stem } });
                  }
              } },
            { "export-not-started", "song", [] (MainComponent& main)
              {
                  // A new tab without tracks has no notes: its MIDI export is refused.
                  auto& song = main.getProject();
                  song.pushUndoSnapshot ("new tab");
                  ProjectTab sketch;
                  sketch.id = juce::Uuid().toString();
                  sketch.name = "Sketch";
                  song.tabs.push_back (sketch);
                  song.activeTabIndex = (int) song.tabs.size() - 1;
                  main.projectChanged();

                  main.showMidiExportDialog();
                  if (auto* dialog = main.getExportDialog())
                      dialog->exportToChosenFile (dialog->getChooserStartFile());
              } },
        };
    }
}
