/*
 * Builds the list of window states for the mixing side of the interface, each an entry with a
 * name, what it needs from the command line, and a lambda that sets the state up. Calling views()
 * stages nothing: the lambdas run later, with the main window passed in. The usual path through
 * one is to change the project in place, call projectChanged(), pick a track, and then open the
 * editor, page or menu to be shown. Two helpers hold the effect settings and insert slots that
 * several entries share.
 */
#include "viewstaging/UiViews.h"

#include "main/MainComponent.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/ToolbarComponent.h"

namespace
{
    /** Selects the first track and gives it, and the master bus, effects set away from their
        defaults: bands boosted and cut, a compressor working past its threshold. */
    InspectorComponent& shapeEffects (MainComponent& main)
    {
        auto& song = main.getProject();
        // The loop runs over addresses, so the values land in the song's own track and master
        // settings and not in copies. front() needs a song with at least one track; on an empty
        // list its behaviour is undefined.
        for (auto* eq : { &song.tracks.front().eq, &song.masterEq })
        {
            eq->eqEnabled = true;
            eq->lowGainDb = 4.5f;
            eq->lowFreq = 120.0f;
            eq->midGainDb = -6.0f;
            eq->midFreq = 800.0f;
            eq->midQ = 1.4f;
            eq->highGainDb = 3.0f;
            eq->highFreq = 9000.0f;
        }
        for (auto* comp : { &song.tracks.front().comp, &song.masterComp })
        {
            comp->enabled = true;
            comp->thresholdDb = -30.0f;
            comp->ratio = 6.0f;
            comp->makeupGainDb = 4.0f;
        }
        auto& track = song.tracks.front();
        track.reverb = { true, 0.7f, 0.4f, 1.0f, 0.3f, "Hall" };
        track.delay = { true, 312.5f, 0.5f, 0.35f, "Long" };
        // Comes after the last edit, so whatever it refreshes sees the finished settings. Index 0
        // is the same track that front() returned, which the editors opened "ForSelectedTrack"
        // then work on.
        main.projectChanged();
        main.setSelectedTrackIndex (0);
        // Handing back the inspector lets an entry chain the editor call onto the edits; the
        // workspace and lower panel entries drop the result and use the edits alone.
        return *main.getInspector();
    }

    /** Two insert effects on the first track, as a song file names them. */
    void addTwoInserts (MainComponent& main)
    {
        auto& chain = main.getProject().tracks.front().fxChain;
        // The third field is the bypass flag: the saturator is on, the widener switched off.
        // push_back keeps inserts the song already has, so these two land after them.
        chain.push_back ({ "Tape Saturator", "Tape Saturator", false, {} });
        chain.push_back ({ "Stereo Widener", "Stereo Widener", true, {} });
        main.projectChanged();
    }
}

namespace MixingViewStaging
{
    std::vector<UiView> views()
    {
        // No entry sets isStaged, so it keeps its null default and the picture waits for the
        // settling time alone.
        return {
            { "toolbar", "song", [] (MainComponent& main)
              {
                  auto& transport = main.getTransport();
                  // The click is sent when looping is off, since clicking with it on could switch
                  // it off again. triggerClick() posts the click as a message, so the loop state
                  // changes after this lambda has returned, not on this line.
                  if (! transport.isLoopEnabled())
                      main.getToolbar()->loopButton.triggerClick();
                  transport.play();
                  main.getToolbar()->updateTransportDisplay();
              } },
            { "toolbar-menu-file", "song", [] (MainComponent& main) { main.getToolbar()->showFileMenu(); } },
            { "toolbar-menu-edit", "song", [] (MainComponent& main)
              {
                  // Indexes count from zero: the second track and clip 0. The selection is made
                  // before the menu opens, so the menu meets a selected clip.
                  main.setSelectedTrackIndex (1);
                  main.setSelectedClipIndex (0);
                  main.getToolbar()->showEditMenu();
              } },
            { "toolbar-menu-view", "song", [] (MainComponent& main) { main.getToolbar()->showViewMenu(); } },
            { "inspector", "song", [] (MainComponent& main) { main.setSelectedTrackIndex (0); } },
            { "inspector-no-track", "song", [] (MainComponent& main) { main.setSelectedTrackIndex (-1); } },
            { "eq-editor", "song", [] (MainComponent& main) { shapeEffects (main).showEQEditorForSelectedTrack(); } },
            { "master-eq-editor", "song", [] (MainComponent& main) { shapeEffects (main).showMasterEQEditor(); } },
            { "comp-editor", "song", [] (MainComponent& main) { shapeEffects (main).showCompEditorForSelectedTrack(); } },
            { "master-comp-editor", "song", [] (MainComponent& main) { shapeEffects (main).showMasterCompEditor(); } },
            { "reverb-editor", "song", [] (MainComponent& main) { shapeEffects (main).showReverbEditorForSelectedTrack(); } },
            { "delay-editor", "song", [] (MainComponent& main) { shapeEffects (main).showDelayEditorForSelectedTrack(); } },
            { "mixer", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (1);
                  main.switchWorkspace (MainComponent::WorkspaceView::mixer);
              } },
            { "mixer-inserts", "song", [] (MainComponent& main)
              {
                  // The first track's two inserts (the second switched off) and one on the master.
                  addTwoInserts (main);
                  // addTwoInserts() has already announced its own change, so the master insert
                  // added after it needs a projectChanged() of its own.
                  main.getProject().masterFxChain.push_back ({ "Bus Limiter", "Bus Limiter", false, {} });
                  main.projectChanged();
                  main.setSelectedTrackIndex (0);
                  main.switchWorkspace (MainComponent::WorkspaceView::mixer);
              } },
            { "mixer-compact", "song", [] (MainComponent& main)
              {
                  main.setLowerPanelHeight (260);
                  main.setLowerPanelTab (1);
              } },
            { "effects", "song", [] (MainComponent& main)
              {
                  // Both helpers edit the first track and this one also selects it, so the page
                  // gets the shaped settings and the inserts of one and the same track.
                  shapeEffects (main);
                  addTwoInserts (main);
                  main.switchWorkspace (MainComponent::WorkspaceView::effects);
              } },
            { "effects-master", "song", [] (MainComponent& main)
              {
                  shapeEffects (main);
                  main.switchWorkspace (MainComponent::WorkspaceView::effects);
                  main.getEffectsPage()->setShowingMaster (true);
              } },
            { "lower-panel-effects", "song", [] (MainComponent& main)
              {
                  shapeEffects (main);
                  addTwoInserts (main);
                  main.setLowerPanelTab (2);
              } },
            { "ai-workspace", "song", [] (MainComponent& main) { main.switchWorkspace (MainComponent::WorkspaceView::aiWorkspace); } },
            { "ai-workspace-settings", "song", [] (MainComponent& main)
              {
                  main.switchWorkspace (MainComponent::WorkspaceView::aiWorkspace);
                  main.getAiWorkspacePage()->setSelectedTab (3);
              } },
            { "inspector-fx", "song+gain", [] (MainComponent& main)
              {
                  // Three inserts (the fixture gain on, the same bypassed, one not installed), the EQ
                  // on, the track muted; the inspector widened so its slot rows show.
                  auto& track = main.getProject().tracks.front();
                  const auto gain = UiViews::inputFile().getFullPathName();
                  // Assigning replaces the chain, where addTwoInserts() appends, so the slots are
                  // these three whatever the song held. The first two share the bundle's path as
                  // their plugin id and differ in the bypass flag alone.
                  track.fxChain = { { gain, "Fixture Gain", false, {} }, { gain, "Fixture Gain", true, {} },
                                    { "com.example.vintage-chorus", "Vintage Chorus", false, {} } };
                  track.eq.eqEnabled = true;
                  // The chained assignment switches all three off, so the EQ stands out as the one
                  // that is on, whatever the song stores.
                  track.comp.enabled = track.reverb.enabled = track.delay.enabled = false;
                  track.muted = true;
                  main.projectChanged();
                  main.setSelectedTrackIndex (0);
                  auto& inspector = *main.getInspector();
                  // withSize() keeps the top left corner. The width becomes 820 and the height is
                  // capped but not raised: 900 becomes 640, while 500 stays 500.
                  inspector.setBounds (inspector.getBounds().withSize (820, juce::jmin (inspector.getHeight(), 640)));
                  // At its new width the inspector can reach over its neighbours, so it is raised
                  // above them; false leaves the keyboard focus where it is.
                  inspector.toFront (false);
              } },
            { "inspector-learn-menu", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (0);
                  main.getInspector()->showVolumeLearnMenu();
              } },
            { "no-effect-plugins", "song", [] (MainComponent& main)
              {
                  main.setSelectedTrackIndex (0);
                  main.getInspector()->addFxPlugin();
              } },
            { "effect-not-loaded", "song", [] (MainComponent& main)
              {
                  // Replacing the whole chain makes this plugin slot 0, the slot opened below,
                  // even when the song brings inserts of its own.
                  main.getProject().tracks.front().fxChain = { { "com.example.vintage-chorus", "Vintage Chorus", false, {} } };
                  main.projectChanged();
                  main.setSelectedTrackIndex (0);
                  main.getInspector()->openSelectedTrackFxEditor (0);
              } },
        };
    }
}
