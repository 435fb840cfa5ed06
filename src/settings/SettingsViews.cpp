/*
 * Lists named states of the program's interface, each with a fixture name and a function that
 * brings the main component into that state. The plugin views first fill the known plugin list and
 * then open the dialog, and the scan view goes on to start a scan in the page it finds there.
 */
#include "main/UiViews.h"

#include "main/MainComponent.h"
#include "settings/PluginSettingsPage.h"
#include "settings/SettingsComponent.h"

namespace SettingsViews
{
    namespace
    {
        /** The settings dialog's content once it is open, or null. */
        SettingsComponent* openSettingsDialog()
        {
            // Looks through JUCE's list of top-level windows and recognises the dialog by its
            // content's type. With no windows open the loop body never runs.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    if (auto* settings = dynamic_cast<SettingsComponent*> (window->getContentComponent()))
                        return settings;
            return nullptr;
        }

        /** The fixture instrument "--ui-input=" names and the system's effects in the known list. */
        void makePluginsKnown (PluginHost& host, const juce::FileSearchPath& systemFolders)
        {
            juce::PluginDescription description;
            // The instrument is added only if its description could be resolved; the folder scan
            // below runs either way.
            if (host.resolvePluginDescription (UiViews::inputFile().getFullPathName(), description, {}))
                host.knownPluginList.addType (description);
            host.scanVST3Folders (systemFolders, true, false);
        }
    }

    std::vector<UiView> views()
    {
        return {
            { "settings", "song", [] (MainComponent& main) { main.showSettingsDialog (0, {}); } },
            { "shortcuts", "song", [] (MainComponent& main) { main.showShortcutList(); } },
            { "settings-audio-midi", "song", [] (MainComponent& main) { main.showSettingsDialog (0, {}); } },
            { "settings-plugins", "song+synth", [] (MainComponent& main)
              {
                  makePluginsKnown (main.getPluginHost(), main.getPluginHost().getRecommendedVST3Folders());
                  main.setSelectedTrackIndex (0);
                  main.showSettingsDialog (1, {});
              } },
            { "settings-plugins-scan", "song+synth", [] (MainComponent& main)
              {
                  // Kept because the same folders are used twice: for the first scan and as the
                  // text of the page's folder field.
                  const auto systemFolders = main.getPluginHost().getRecommendedVST3Folders();
                  makePluginsKnown (main.getPluginHost(), systemFolders);
                  main.showSettingsDialog (1, {});
                  // The dialog has to be open before it can be searched for. If it or its page is
                  // not found, the view stays without a scan.
                  if (auto* settings = openSettingsDialog())
                  {
                      if (auto* page = settings->getPage<PluginSettingsPage> (1))
                      {
                          // The system folders again (known files are scanned anew), so the shot
                          // meets the scan under way.
                          page->getFolderEditor().setText (folderPathToMultilineText (systemFolders), false);
                          page->startScan();
                      }
                  }
              } },
        };
    }
}
