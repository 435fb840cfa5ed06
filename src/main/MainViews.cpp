#include "main/UiViews.h"

#include "app/foundation/L10n.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"

namespace MainViews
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
            { "plugin-editor", "song synth", [] (MainComponent& main)
              {
                  // The instrument becomes known, then its track opens the editor through a rebuild.
                  makeInputPluginKnown (main.getPluginHost());
                  main.openPluginEditorForTrack (firstPluginTrack (main.getProject()), true, true);
              } },
            { "generic-editor", "song gain", [] (MainComponent& main)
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
            { "plugin-manager", "song synth", [] (MainComponent& main)
              {
                  makeInputPluginKnown (main.getPluginHost());
                  main.getPluginHost().showPluginManagerDialog (&main);
              }, { 880, 600 } },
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
            { "drum-sequencer", "song", [] (MainComponent& main) { main.showDrumSequencerWindow (0); } },
            { "falling-notes", "song", [] (MainComponent& main) { main.showResponsivePianoRollWindow(); } },
            { "video-preview", "song", [] (MainComponent& main)
              {
                  // A quarter of a second into the song's video clip.
                  if (const auto* clip = firstVideoClip (main.getProject()))
                  {
                      main.getTransport().seek (clip->startTick + main.getProject().ppq / 2);
                      main.showVideoPreviewWindow (clip->filePath);
                  }
              } },
        };
    }
}
