/*
 * Builds the window states that show the settings dialog, shortcut capture, skipped plugins and
 * backup history. A lambda first puts in place what the dialog will show, such as known plugins, a
 * stored account or backup files, and then opens it. States inside a dialog go one step further:
 * once it is open, OpenDialogs::findContent() looks up its content, the page is fetched by the
 * index the dialog was opened on, and that page is driven directly. Those lookups are checked for
 * null, so a failed one leaves the dialog as it opened.
 */
#include "viewstaging/UiViews.h"

#include "main/ClearedShortcuts.h"
#include "main/MainComponent.h"
#include "main/SkippedPluginFiles.h"
#include "settings/GeneralSettingsPage.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/PluginSettingsPage.h"
#include "settings/SettingsComponent.h"
#include "settings/ShortcutsSettingsPage.h"
#include "viewstaging/OpenDialogs.h"

namespace SettingsViewStaging
{
    namespace
    {
        /** Writes `count` backups of the open song, a minute apart, the last one newest; with
            `brokenNewest` the newest one holds text that is no song. */
        void writeBackups (MainComponent& main, int count, bool brokenNewest)
        {
            auto& backups = main.getBackupManager();
            // The clock starts an hour back and moves on a minute before each file is dated. With
            // a count of 3 the backups are 59, 58 and 57 minutes old, so the last written is the
            // newest and, at these small counts, none lies in the future.
            auto time = juce::Time::getCurrentTime() - juce::RelativeTime::hours (1);
            for (int i = 1; i <= count; ++i)
            {
                // The new backup is found by comparison: the files listed before the snapshot are
                // remembered, and whatever the second listing adds is the one just written. If the
                // snapshot adds no file, nothing is dated in this round.
                juce::Array<juce::File> before;
                for (const auto& entry : backups.listBackupsForCurrentProject())
                    before.add (entry.file);
                backups.writeManualSnapshot (main.getProject(), "take " + juce::String (i));
                time = time + juce::RelativeTime::minutes (1);
                for (const auto& entry : backups.listBackupsForCurrentProject())
                {
                    if (before.contains (entry.file))
                        continue;
                    // Overwriting the text updates the file's modification time, so it has to come
                    // before the staged time is set; the other way round the broken backup would
                    // carry the current time.
                    if (brokenNewest && i == count)
                        entry.file.replaceWithText ("not a song");
                    entry.file.setLastModificationTime (time);
                }
            }
        }

        /** The fixture instrument "--ui-input=" names and the system's effects in the known list. */
        void makePluginsKnown (PluginHost& host, const juce::FileSearchPath& systemFolders)
        {
            juce::PluginDescription description;
            // When the host cannot resolve the input file, the fixture is left out of the list and
            // the folder scan below still runs.
            if (host.resolvePluginDescription (UiViews::inputFile().getFullPathName(), description, {}))
                host.knownPluginList.addType (description);
            host.scanVST3Folders (systemFolders, true, false);
        }
    }

    std::vector<UiView> views()
    {
        // The first argument of showSettingsDialog() is the page to open. The entries that go on
        // to drive a page pass the same index to getPage(): 1 for plugins, 2 for general, 3 for
        // shortcuts. If the order of the pages changes, both numbers must change together.
        return {
            { "settings", "song", [] (MainComponent& main) { main.showSettingsDialog (0, {}); } },
            { "shortcuts", "song", [] (MainComponent& main) { main.showShortcutList(); } },
            { "settings-audio-midi", "song", [] (MainComponent& main) { main.showSettingsDialog (0, {}); } },
            { "settings-plugins", "song+synth", [] (MainComponent& main)
              {
                  // The known list is filled before the dialog opens, so the plugin page has its
                  // entries from the start.
                  makePluginsKnown (main.getPluginHost(), main.getPluginHost().getRecommendedVST3Folders());
                  main.setSelectedTrackIndex (0);
                  main.showSettingsDialog (1, {});
              } },
            { "settings-plugins-scan", "song+synth", [] (MainComponent& main)
              {
                  // Kept in a variable because the folders are used twice: for the first scan
                  // here, and as the text of the page's folder editor below.
                  const auto systemFolders = main.getPluginHost().getRecommendedVST3Folders();
                  makePluginsKnown (main.getPluginHost(), systemFolders);
                  main.showSettingsDialog (1, {});
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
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
            { "settings-plugins-skipped", "song+synth", [] (MainComponent& main)
              {
                  // The end of a scan that put several files on the skip list (a real one depends
                  // on how long each file's child takes to crash, which the shot cannot wait for).
                  makePluginsKnown (main.getPluginHost(), {});
                  main.showSettingsDialog (1, {});
                  juce::StringArray skipped;
                  // The names become paths beside the fixture: with an input of /x/Synth.vst3 the
                  // first is /x/Frozen Synth.vst3. Building a juce::File path does not touch the
                  // disk, so these bundles need not exist.
                  for (const auto* name : { "Frozen Synth", "Crashing Reverb Deluxe", "Old Tape Echo", "Granular Clouds",
                                            "Vintage Bass", "Wide Chorus" })
                      skipped.add (UiViews::inputFile().getParentDirectory().getChildFile (juce::String (name) + ".vst3").getFullPathName());
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
                      if (auto* page = settings->getPage<PluginSettingsPage> (1))
                          page->showScanFinished (1, skipped);
              } },
            { "song-plugin-skipped", "song+synth", [] (MainComponent& main)
              {
                  // The song's instrument on the skip list, as a load that met it says.
                  auto& host = main.getPluginHost();
                  // Has to run before the loop below, which looks up the song's instruments among
                  // the plugins the host knows.
                  makePluginsKnown (host, {});
                  juce::String files;
                  // A fresh description is declared for each track and filled by the lookup;
                  // tracks that name no plugin skip the lookup, and unknown plugins add nothing.
                  // The result is one path per line, repeated when two tracks share an instrument.
                  for (const auto& track : main.getProject().tracks)
                      if (juce::PluginDescription known; track.instrument.namesPlugin()
                                                         && host.findKnownPluginDescription (track.instrument.pluginId, known))
                          files << known.fileOrIdentifier << "\n";
                  // Replaces whatever the skip list held, and must be written before the message
                  // is asked for, which is given the same host.
                  host.getScanSkipListFile().replaceWithText (files);
                  SkippedPluginFiles::showSkippedInSong (&main, main.getProject(), host);
              } },
            { "settings-general", "song", [] (MainComponent& main) { main.showSettingsDialog (2, {}); } },
            { "settings-general-signed-in", "song", [] (MainComponent& main)
              {
                  // A sign-in kept in the account file, as an earlier run leaves it.
                  auto& auth = main.getAuthManager();
                  {
                      // The inner block saves the values and lets go of the settings file before
                      // reloadStoredAccount() is called, so the reload finds them already stored.
                      auto file = auth.createSettingsFile();
                      file->setValue (AuthManager::kTokenKey, "staged-desktop-token");
                      file->setValue (AuthManager::kSnapshotKey, R"({"id":"u-7","email":"aiko@example.com","name":"Aiko"})");
                      file->save();
                  }
                  auth.reloadStoredAccount();
                  auth.updateUsageWindows (12, 40, 300, 1000);
                  main.showSettingsDialog (2, {});
              } },
            { "settings-general-assistant", "song", [] (MainComponent& main)
              {
                  // The page scrolled to its end: the model, generation and display options.
                  main.showSettingsDialog (2, {});
                  // The page's full height is deliberately too far: the viewport limits the
                  // position to the last one that still fills the view. Content 1200 high in a
                  // view 500 high ends up at 700.
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
                      if (auto* page = settings->getPage<GeneralSettingsPage> (2))
                          settings->getPageWrapper (2)->getViewport().setViewPosition (0, page->getHeight());
              } },
            { "settings-shortcuts", "song", [] (MainComponent& main) { main.showSettingsDialog (3, {}); } },
            { "shortcut-capture", "song", [] (MainComponent& main)
              {
                  // The shortcuts page must exist before a capture can start from it. The pointer
                  // to member tells the page which binding is being captured, without a name or an
                  // index.
                  main.showSettingsDialog (3, {});
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
                      if (auto* page = settings->getPage<ShortcutsSettingsPage> (3))
                          page->captureShortcut (&KeyBindings::record);
              } },
            { "shortcut-capture-held", "song", [] (MainComponent& main)
              {
                  // L pressed for Record: Toggle Loop's shortcut, which the user may replace.
                  main.showSettingsDialog (3, {});
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
                      if (auto* page = settings->getPage<ShortcutsSettingsPage> (3))
                          page->captureShortcut (&KeyBindings::record);
                  // By now two dialogs are open, and the search by content type picks the capture
                  // window and not the settings. Calling keyPressed() directly needs neither
                  // keyboard focus nor a real key event.
                  if (auto* capture = OpenDialogs::findContent<KeyCaptureComponent>())
                      capture->keyPressed (juce::KeyPress ('L', {}, 'l'), capture);
              } },
            { "shortcut-capture-fixed", "song", [] (MainComponent& main)
              {
                  // Ctrl+E pressed for Record: Quick Export's fixed key.
                  main.showSettingsDialog (3, {});
                  if (auto* settings = OpenDialogs::findContent<SettingsComponent>())
                      if (auto* page = settings->getPage<ShortcutsSettingsPage> (3))
                          page->captureShortcut (&KeyBindings::record);
                  // The last value of the key press is its text character, 0 here because the Ctrl
                  // combination stands for a command and types no text.
                  if (auto* capture = OpenDialogs::findContent<KeyCaptureComponent>())
                      capture->keyPressed (juce::KeyPress ('E', juce::ModifierKeys::ctrlModifier, 0), capture);
              } },
            { "shortcuts-cleared", "song", [] (MainComponent& main)
              {
                  // What a start says of shortcuts an earlier version stored on keys the program keeps.
                  const KeyBindings::Binding one { '1', 0 }, ctrlE { 'E', juce::ModifierKeys::commandModifier };
                  // Each holder is looked up from the very binding listed beside it, so the
                  // message cannot name a holder that belongs to another key.
                  ClearedShortcuts::show (&main, { { &KeyBindings::record, one, FixedKeys::holderOf (one) },
                                                   { &KeyBindings::loopToggle, ctrlE, FixedKeys::holderOf (ctrlE) } });
              } },
            { "backup-browser", "song", [] (MainComponent& main)
              {
                  writeBackups (main, 3, false);
                  main.showBackupHistory();
              } },
            { "backup-browser-empty", "song", [] (MainComponent& main) { main.showBackupHistory(); } },
            { "backup-browser-failed", "song", [] (MainComponent& main)
              {
                  // Of the two backups the second is the newest and holds the broken text; the
                  // older one stays as the snapshot wrote it.
                  writeBackups (main, 2, true);
                  main.showBackupHistory();
              } },
            { "backup-restore-confirm", "song", [] (MainComponent& main)
              {
                  writeBackups (main, 3, false);
                  main.getBackupManager().resetBaseline (main.getProject());
                  main.showBackupHistory();
                  // No backup is picked here, so the restore acts on whatever the browser has
                  // selected by itself on opening.
                  if (auto* browser = main.getBackupBrowser())
                      browser->restoreSelectedBackup();
              } },
        };
    }
}
