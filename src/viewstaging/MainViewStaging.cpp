#include "viewstaging/UiViews.h"

#include "app/foundation/L10n.h"
#include "audio/TrackProcessor.h"
#include "editors/ArrangementComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/MidiReferenceGeneratorComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AudioFileWarnings.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "main/MidiReferenceGeneratorWindow.h"
#include "main/SongFileProgress.h"
#include "main/TemplateManageContent.h"
#include "main/UpdatePromptText.h"
#include "viewstaging/OpenDialogs.h"

#include <cstdlib>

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

    /** The Standard MIDI File named on the program's command line, or none. */
    juce::File midiFileFromCommandLine()
    {
        for (const auto& token : juce::StringArray::fromTokens (juce::JUCEApplicationBase::getCommandLineParameters(), true))
        {
            const auto path = token.unquoted();
            if (juce::File::isAbsolutePath (path) && (path.endsWithIgnoreCase (".mid") || path.endsWithIgnoreCase (".midi")))
                return juce::File (path);
        }
        return {};
    }

    /** Presses button `result` of the open box titled `title`; false when no such box is open. */
    bool answerBox (const juce::String& title, int result)
    {
        bool answered = false;
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        {
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            {
                if (box->getName() == title)
                {
                    box->exitModalState (result);
                    answered = true;
                }
            }
        }
        return answered;
    }

    /** True while a box titled `title` is open. */
    bool isBoxOpen (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (box->getName() == title)
                    return true;
        return false;
    }

    /** Answers the box titled `title` with `result` as soon as it is open, however long the work
        before it takes. */
    void answerWhenOpen (const juce::String& title, int result)
    {
        if (! answerBox (title, result))
            juce::Timer::callAfterDelay (20, [title, result] { answerWhenOpen (title, result); });
    }

    /** True once the main window has `size`. A window manager placing the window can put back the
        size it opened at after the staging set another: then the size is asked for again. */
    bool holdsSize (MainComponent& main, juce::Rectangle<int> size)
    {
        auto* window = main.getTopLevelComponent();
        if (window->getLocalBounds() == size)
            return true;
        window->setSize (size.getWidth(), size.getHeight());
        return false;
    }

    /** Makes the imports open `file` in place of asking for one. */
    void chooseForImports (MainComponent& main, const juce::File& file)
    {
        main.setImportFileChooser ([file] (const ImportFileRequest&, std::function<void (const juce::File&)> onChosen) { onChosen (file); });
    }
}

namespace MainViewStaging
{
    namespace
    {
        /** The first track of the song whose instrument is a plug-in; -1 when none is. */
        int firstPluginTrack (MusicProject& song)
        {
            for (int i = 0; i < (int) song.tracks.size(); ++i)
                if (song.tracks[(size_t) i].instrument.kind == "vst3")
                    return i;
            return -1;
        }

        /** Adds the plug-in "--ui-input=" named to the host's known list. */
        void makeInputPluginKnown (PluginHost& host)
        {
            juce::PluginDescription description;
            if (host.resolvePluginDescription (UiViews::inputFile().getFullPathName(), description, {}))
                host.knownPluginList.addType (description);
        }

        /** The song's first video clip, or null. */
        const VideoClip* firstVideoClip (const MusicProject& song)
        {
            for (const auto& track : song.tracks)
                if (! track.videoClips.empty())
                    return &track.videoClips.front();
            return nullptr;
        }
    }

    std::vector<UiView> views()
    {
        return {
            { "main", "song", [] (MainComponent&) {} },
            { "smallest-window", "song", [] (MainComponent& main)
              {
                  main.getTopLevelComponent()->setSize (1024, 720);
                  main.setSelectedTrackIndex (0);
              },
              [] (MainComponent& main) { return holdsSize (main, { 1024, 720 }); } },
            { "wide-window", "song", [] (MainComponent& main)
              {
                  // A window filling a 1920 x 1200 screen.
                  main.getTopLevelComponent()->setBounds (0, 0, 1920, 1200);
                  main.setSelectedTrackIndex (0);
              },
              [] (MainComponent& main) { return holdsSize (main, { 1920, 1200 }); } },
            { "smallest-window-mixer", "song", [] (MainComponent& main)
              {
                  main.getTopLevelComponent()->setSize (1024, 720);
                  main.switchWorkspace (MainComponent::WorkspaceView::mixer);
              },
              [] (MainComponent& main) { return holdsSize (main, { 1024, 720 }); } },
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
            { "midi-import-question", "song+midi", [] (MainComponent& main) { main.showMidiImportDialogFromFile (midiFileFromCommandLine()); } },
            { "midi-imported", "song+midi", [] (MainComponent& main)
              {
                  main.showMidiImportDialogFromFile (midiFileFromCommandLine());
                  answerWhenOpen (L10n::text ("Import MIDI", "MIDIのインポート"), 2);   // Add to New Tab, once the file is read
              },
              [] (MainComponent&) { return isBoxOpen (L10n::text ("MIDI Imported", "MIDIをインポートしました")); } },
            { "midi-import-progress", "song", [] (MainComponent& main)
              {
                  // A sparse file large enough for the progress window, read by a stand-in that
                  // stops part way until it is cancelled.
                  const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Piano Etudes Complete.mid");
                  file.getParentDirectory().createDirectory();
                  if (juce::FileOutputStream out (file); out.openedOk())
                  {
                      out.setPosition (MidiImportJob::kProgressShownFromBytes);
                      out.writeByte (0);
                  }
                  main.setMidiFileReader ([] (const juce::File&, MusicProject&, juce::String&, juce::String&, const MidiImportWatch& watch)
                  {
                      watch.onProgress (0.42);
                      while (! watch.shouldStop())
                          juce::Thread::sleep (20);
                      return false;
                  });
                  main.showMidiImportDialogFromFile (file);
              } },
            { "audio-import-failed", "song", [] (MainComponent& main)
              {
                  // A text file under an audio file's name, as a damaged download would be.
                  const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Interview.m4a");
                  file.replaceWithText ("not audio");
                  chooseForImports (main, file);
                  main.showAudioImportDialog();
              } },
            { "audio-import-refused", "song", [] (MainComponent& main)
              {
                  // A 4 KB WAV whose header claims 4 GB of audio, as a cut-off download would.
                  const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Field Recording.wav");
                  juce::MemoryOutputStream wav;
                  wav.write ("RIFF\xfc\xff\xff\xffWAVEfmt \x10\x00\x00\x00\x01\x00\x02\x00\x44\xac\x00\x00"
                             "\x10\xb1\x02\x00\x04\x00\x10\x00" "data\xf0\xff\xff\xff", 44);
                  wav.writeRepeatedByte (0, 4000);
                  file.replaceWithData (wav.getData(), wav.getDataSize());
                  chooseForImports (main, file);
                  main.showAudioImportDialog();
              } },
            { "audio-without-memory", "song", [] (MainComponent& main)
              {
                  AudioFileWarnings::showFilesWithoutMemory (&main, { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                                          .getChildFile ("Orchestra Stems 96k.wav").getFullPathName() });
              } },
            { "opening-large-song", "song", [] (MainComponent& main)
              {
                  // A sparse file large enough for the progress window, read by a stand-in that
                  // stops part way until the picture is taken.
                  const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Symphony Sketches.tesk");
                  file.getParentDirectory().createDirectory();
                  if (juce::FileOutputStream out (file); out.openedOk())
                  {
                      out.setPosition (SongFileProgress::kShownFromBytes);
                      out.writeByte (0);
                  }
                  const ProjectManager::ReadWithProgress read = [] (const std::function<void (double)>& onProgress)
                  {
                      if (onProgress)
                          onProgress (0.42);
                      juce::Thread::sleep (4000);
                  };
                  SongFileProgress::read (main, file, read);
              } },
            { "saving-large-song", "song", [] (MainComponent& main)
              {
                  // A write by a stand-in that stops part way until the picture is taken.
                  const ProjectManager::WriteWithProgress write = [] (const std::function<void (double)>& onProgress)
                  {
                      if (onProgress)
                          onProgress (0.64);
                      juce::Thread::sleep (4000);
                  };
                  SongFileProgress::write (main, juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Symphony Sketches.tesk"),
                                           SongFileProgress::kShownFromBytes, write);
              } },
            { "keeping-copy-before-restore", "song", [] (MainComponent& main)
              {
                  // The copy a restore writes first, by a stand-in that stops part way.
                  const ProjectManager::WriteWithProgress write = [] (const std::function<void (double)>& onProgress)
                  {
                      if (onProgress)
                          onProgress (0.37);
                      juce::Thread::sleep (4000);
                  };
                  SongFileProgress::keepCopy (main, juce::File::getSpecialLocation (juce::File::tempDirectory)
                                                  .getChildFile ("20261216-231500-120-manual-before-restore.tesk"),
                                              SongFileProgress::kShownFromBytes, write);
              } },
            { "video-import-no-track", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (-1);
                  main.showVideoImportDialog();
              } },
            { "no-collections", "song", [] (MainComponent& main)
              {
                  main.getVstCollections().collections.clear();
                  main.addTrackInstrumentToCollection (0, {});
              } },
            { "collection-menu", "song", [] (MainComponent& main)
              {
                  auto& collections = main.getVstCollections().collections;
                  for (const auto* name : { "Film Strings", "ライブセット", "Drum Machines" })
                  {
                      VstCollection collection;
                      collection.id = juce::Uuid().toString();
                      collection.name = juce::String::fromUTF8 (name);
                      collections.push_back (collection);
                  }
                  // The menu opens where a click over the second track's lane opens it.
                  main.addTrackInstrumentToCollection (1, main.localPointToGlobal (juce::Point<int> (520, 250)));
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
                  main.setSelectedTrackIndex (1);   // the bass line's clip, chosen in the lanes
                  main.setSelectedClipIndex (0);
                  main.getTimeline()->getArrangement().setSelectedClips ({ { 1, 0 } });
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
            // The badge pressed while an install runs, and while it replaces the installed program.
            { "update-in-progress", "song", [] (MainComponent& main) { main.debugStageUpdateInstalling (false); } },
            { "update-past-cancel", "song", [] (MainComponent& main) { main.debugStageUpdateInstalling (true); } },
            // An install is done: the restart waits for the user's answer.
            { "update-installed", "song", [] (MainComponent& main)
              {
                  {
                      const juce::ScopedLock sl (UpdateManager::pending().lock);
                      UpdateManager::pending().executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
                  }
                  main.checkForAppUpdates (false);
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
            { "plugin-editor", "song+synth", [] (MainComponent& main)
              {
                  // The instrument becomes known, then its track opens the editor through a rebuild.
                  makeInputPluginKnown (main.getPluginHost());
                  main.openPluginEditorForTrack (firstPluginTrack (main.getProject()), true, true);
              } },
            { "generic-editor", "song+gain", [] (MainComponent& main)
              {
                  // The effect in the first track's first slot, shown as an effect slot shows it.
                  TrackFxSlot slot;
                  slot.pluginId = UiViews::inputFile().getFullPathName();
                  slot.pluginName = "Fixture Gain";
                  main.getProject().tracks.front().fxChain.push_back (slot);
                  main.rebuildProcessorsAsync ([safeMain = juce::Component::SafePointer<MainComponent> (&main)]
                  {
                      if (safeMain == nullptr)
                          return;
                      if (auto* strip = safeMain->getAudioEngine().getTrackProcessor (0))
                          if (auto plugin = strip->getPluginChain().getSlot (0))
                              safeMain->getPluginHost().showPluginEditor (&plugin->getInstance(), "Fixture Gain", {}, {});
                  });
              } },
            { "play-waiting-for-song", "song+gain", [] (MainComponent& main)
              {
                  // A song whose first track has the effect in its first slot, named by its file, is
                  // opened while the effect is held as it loads (the fixture's switch, which the
                  // scan of it beside the window inherits): the engine waits for the song's strips,
                  // and play pressed meanwhile waits with it.
                  const auto temporary = juce::File::getSpecialLocation (juce::File::tempDirectory);
                  const auto hold = temporary.getChildFile ("fixture-gain-held");
                  hold.create();
                  ::setenv ("BRINDLESTAVE_FIXTURE_GAIN_HOLD_FILE", hold.getFullPathName().toRawUTF8(), 1);
                  auto song = main.getProject();
                  TrackFxSlot slot;
                  slot.pluginId = UiViews::inputFile().getFullPathName();
                  slot.pluginName = "Fixture Gain";
                  song.tracks.front().fxChain.push_back (slot);
                  const auto file = temporary.getChildFile ("Waiting Song.tesk");
                  if (ProjectManager::atomicWriteTextFile (file, song.toJson()) && main.openProjectFile (file))
                      main.getTransport().play();
              },
              [] (MainComponent& main) { return main.getTransport().isPlaying() && main.getAudioEngine().isWaitingForSong(); } },
            { "plugin-manager", "song+synth", [] (MainComponent& main)
              {
                  makeInputPluginKnown (main.getPluginHost());
                  main.getPluginHost().showPluginManagerDialog (&main);
              } },
            { "plugin-not-loaded", "song", [] (MainComponent& main)
              {
                  main.openPluginEditorForTrack (firstPluginTrack (main.getProject()), true, false);
              } },
            { "mixer-window", "song", [] (MainComponent& main) { main.showWorkspaceWindow (MainComponent::WorkspaceView::mixer); } },
            { "effects-window", "song", [] (MainComponent& main) { main.showWorkspaceWindow (MainComponent::WorkspaceView::effects); } },
            { "ai-window", "song", [] (MainComponent& main) { main.showWorkspaceWindow (MainComponent::WorkspaceView::aiWorkspace); } },
            { "detached-panels", "song", [] (MainComponent& main)
              {
                  main.toggleAIPanelDetached();
                  main.toggleLowerPanelDetached();
              } },
            { "midi-editor", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (firstPluginTrack (main.getProject()));
                  main.setSelectedClipIndex (0);
                  main.showMidiEditorWindow (-1);
              } },
            { "drum-sequencer", "song", [] (MainComponent& main)
              {
                  // Playing, with the playhead on the sixth sixteenth.
                  main.getTransport().seek (5 * main.getProject().ppq / 4);
                  main.getTransport().play();
                  main.showDrumSequencerWindow (0);
                  if (auto* sequencer = main.getDrumSequencer())
                      sequencer->updatePlayhead();
              } },
            { "video-preview", "song", [] (MainComponent& main)
              {
                  // A quarter of a second into the song's video clip.
                  if (const auto* clip = firstVideoClip (main.getProject()))
                  {
                      main.getTransport().seek (clip->startTick + main.getProject().ppq / 2);
                      main.showVideoPreviewWindow (clip->filePath);
                  }
              } },
            { "add-track", "song", [] (MainComponent& main)
              {
                  // Without templates (in memory only: the library file keeps them).
                  auto& templates = main.getTemplateManager();
                  while (templates.removeTemplate (0)) {}
                  main.showAddTrackDialog();
              } },
            { "add-track-templates", "song", [] (MainComponent& main) { main.showAddTrackDialog(); } },
            { "change-instrument", "song", [] (MainComponent& main)
              {
                  if (main.getProject().tracks.size() < 2)
                      return;
                  main.getProject().tracks[1].instrument = InstrumentSelection::makeBuiltInInstrumentChoice (33);
                  main.showChangeInstrumentDialog (1, false);
              } },
            { "change-instrument-new-track", "song", [] (MainComponent& main)
              {
                  main.showChangeInstrumentDialog ((int) main.getProject().tracks.size(), true);
              } },
            { "templates", "song", [] (MainComponent& main) { main.showTemplateManagementDialog(); } },
            { "template-form", "song", [] (MainComponent& main)
              {
                  main.showTemplateManagementDialog();
                  if (auto* content = OpenDialogs::findContent<TemplateManageContent>())
                      content->showAddEditForm (0);
              } },
            { "variation-generator", "song+midi", [] (MainComponent& main)
              {
                  // The fixture MIDI file as the reference, eight candidates, the second previewing
                  // and the third imported.
                  chooseForImports (main, midiFileFromCommandLine());
                  main.showMidiReferenceGeneratorWindow();
                  for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                      if (auto* window = dynamic_cast<MidiReferenceGeneratorWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                          if (auto* page = dynamic_cast<MidiReferenceGeneratorComponent*> (window->getContentComponent()))
                          {
                              page->chooseReference();
                              page->generateCandidates (false);
                              page->generateCandidates (true);
                              page->importCandidate (2);
                              page->previewCandidate (1);
                          }
              } },
        };
    }
}
