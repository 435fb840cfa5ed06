#pragma once

#include "ai/account/AuthManager.h"
#include "app/foundation/CrashSaveCopy.h"
#include "app/foundation/DelayedCalls.h"
#include "app/foundation/Reaper.h"
#include "audio/AudioEngine.h"
#include "audio/AudioRecorder.h"
#include "audio/MidiEngine.h"
#include "audio/MidiLearnManager.h"
#include "audio/MidiRecorder.h"
#include "audio/MidiSequencer.h"
#include "audio/PluginHost.h"
#include "audio/TransportState.h"
#include "editors/EditContext.h"
#include "editors/EditTool.h"
#include "editors/WindowRequests.h"
#include "main/ImportFileChooser.h"
#include "main/ImportedTracksJob.h"
#include "main/KeyBindings.h"
#include "main/MidiImportJob.h"
#include "main/SongTextPublisher.h"
#include "model/BackupManager.h"
#include "model/InstrumentTemplateManager.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"
#include "model/RecentInstrumentsManager.h"
#include "model/SelectionAnchor.h"
#include "model/VstCollectionManager.h"
#include "settings/BackupBrowserComponent.h"
#include "settings/UpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AIPanelComponent;
class AiPanelResizeHandleComponent;
class AiWorkspaceComponent;
class DrumSequencerComponent;
class DrumSequencerWindow;
class EffectsWorkspaceComponent;
class ExportDialogComponent;
class InspectorComponent;
class FileBox;
class KeyboardFocusKeeper;
class LowerPanelComponent;
class MidiReferenceGeneratorWindow;
class MixerWorkspaceComponent;
class ModalScrimComponent;
class PanelDockWindow;
class PianoRollComponent;
class PianoRollWindow;
class ResponsivePianoRollComponent;
class ResponsivePianoRollWindow;
class StatusBarComponent;
class TimelineComponent;
class ToolbarComponent;
class VideoPreviewWindow;
class WelcomeTipsCard;

/** The content of the main window and the hub of the program: it owns the open song, every engine
    and manager, every panel and window, and every panel calls back into it. It is the editors'
    EditContext (each edit takes its road: undo step, change, projectChanged()) and carries out
    their window requests. Message thread only, except where noted. */
class MainComponent : public juce::Component,
                      public juce::Timer,
                      public juce::DragAndDropContainer,
                      public EditContext,
                      public WindowRequests,
                      public BackupBrowserComponent::Listener,
                      public AuthManager::Listener
{
public:
    /** The arrangement's edit tools, in the order of the keys 1 to 7. */
    using EditTool = ::EditTool;

    /** The page of the centre area. */
    enum class WorkspaceView { arrangement = 0, mixer, effects, midiEditor, aiWorkspace };

    /** How the hub is built: the program passes none; tests and benchmarks replace the parts of
        the outside world. */
    struct Options
    {
        /** The only audio device type used (tests pass one without devices); none: the system's. */
        std::unique_ptr<juce::AudioIODeviceType> audioDeviceType;
        /** The program's command line; "--ui-shot" keeps the welcome card and the no-output warning away. */
        juce::String commandLine = juce::JUCEApplicationBase::getCommandLineParameters();
        /** Milliseconds of a monotonic clock, read by the 20 Hz timer (autosave interval). */
        std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
        /** Opens an address in the web browser (the welcome card's Log In). */
        std::function<bool (const juce::URL&)> launchBrowser = [] (const juce::URL& url) { return url.launchInDefaultBrowser(); };
        /** Writes an autosave; runs on the autosave worker. */
        std::function<AtomicFile::Outcome (const juce::File&, const juce::String&, ProjectManager::WriteTicket)> writeAutosave =
            [] (const juce::File& file, const juce::String& text, ProjectManager::WriteTicket ticket)
            { return AtomicFile::write (file, text, ticket); };
        /** Warns after start when no audio output device is available. */
        bool warnWithoutAudioOutput = true;
        /** Asks the program to end, as the desktop's own quit does (the question about unsaved
            changes comes from there). */
        std::function<void()> requestQuit = []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        };
    };

    /** Dims the whole window and swallows its clicks while track processors are rebuilt, with an
        animated "Loading" text. */
    class LoadingOverlay : public juce::Component,
                           public juce::Timer
    {
    public:
        LoadingOverlay();

        /** Covers `parent`, in front of everything, with the dots starting again from none. */
        void show (juce::Component& parent);
        void hide();

        int getAnimationTick() const noexcept { return animationTick; }
        /** "Loading" followed by zero to three dots. */
        juce::String getText() const;

        void paint (juce::Graphics&) override;
        void timerCallback() override;

    private:
        int animationTick = 0;
    };

    /** The program's hub: the system's audio devices and the program's command line. */
    MainComponent();
    explicit MainComponent (Options options);
    ~MainComponent() override;

    /** The live main component, read by the crash handler; null when there is none. */
    static std::atomic<MainComponent*> instanceForCrashSave;
    /** Writes the open song's ready copy into the crash-recovery file. Async-signal-safe. */
    static void emergencySaveOnCrash();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** The window's own keys (the song's shortcuts) take the keyboard, as the program's choice: a
        field finished its typing, or the view that held the keys went. */
    void giveKeysToWindow();
    /** The 20 Hz tick: playback follow-up, scrim, automatic backups, autosave, status bar. */
    void timerCallback() override;
    void authStateChanged() override;

    //==============================================================================
    // What the panels read and change.
    MusicProject& getProject() noexcept override                 { return project; }
    ProjectManager& getProjectManager() noexcept                 { return projectManager; }
    BackupManager& getBackupManager() noexcept                   { return backupManager; }
    AudioEngine& getAudioEngine() noexcept                       { return audioEngine; }
    PluginHost& getPluginHost() noexcept                         { return pluginHost; }
    UpdateManager& getUpdateManager() noexcept                   { return updateManager; }
    TransportState& getTransport() noexcept override             { return transport; }
    AudioRecorder& getAudioRecorder() noexcept                   { return audioRecorder; }
    MidiEngine& getMidiEngine() noexcept                         { return midiEngine; }
    MidiSequencer& getMidiSequencer() noexcept                   { return midiSequencer; }
    MidiRecorder& getMidiRecorder() noexcept                     { return midiRecorder; }
    MidiLearnManager& getMidiLearnManager() noexcept             { return midiLearnManager; }
    InstrumentTemplateManager& getTemplateManager() noexcept     { return templateManager; }
    RecentInstrumentsManager& getRecentInstruments() noexcept    { return recentInstruments; }
    VstCollectionManager& getVstCollections() noexcept           { return vstCollections; }
    const KeyBindings& getKeyBindings() const noexcept           { return keyBindings; }
    AuthManager& getAuthManager() noexcept                       { return authManager; }

    int getSelectedTrackIndex() const noexcept override          { return selectedTrackIndex; }
    int getSelectedClipIndex() const noexcept override           { return selectedClipIndex; }
    /** The editors' zoom values (the program-wide ones the arrangement and the piano rolls share). */
    EditorZoom getZoom() const override;
    void setZoom (const EditorZoom& zoom) override;
    /** The instrument of an "instrument-drag" under way, stored by the instrument browser. */
    MusicInstrument& getPendingDragInstrument() noexcept override { return pendingDragInstrument; }
    bool isPluginHostingEnabled() const noexcept                 { return pluginHostingEnabled; }
    EditTool getEditTool() const noexcept override               { return editTool; }
    int getRangeStartTick() const noexcept override              { return rangeStartTick; }
    int getRangeEndTick() const noexcept override                { return rangeEndTick; }
    /** True while a rebuild runs or one asked for during it waits for its retry. */
    bool isRebuildInProgress() const noexcept                    { return rebuildInProgress.load() || rebuildRetriesPending.load() > 0; }
    WorkspaceView getWorkspaceView() const noexcept              { return workspaceView; }
    bool isInspectorCollapsed() const noexcept                   { return inspectorCollapsed; }
    int getLowerPanelHeight() const noexcept                     { return lowerPanelHeight; }
    /** The lower panel's smallest height, docked or in its window. */
    static constexpr int kMinLowerPanelHeight = 260;
    int getAIPanelWidth() const noexcept                         { return aiPanelWidth; }
    bool isAIPanelDetached() const noexcept                      { return aiPanelDockWindow != nullptr; }
    bool isLowerPanelDetached() const noexcept                   { return lowerPanelDockWindow != nullptr; }
    bool isRecordAudioInputEnabled() const noexcept              { return recordAudioInput; }
    int getAutosaveIntervalMinutes() const noexcept              { return autosaveIntervalMinutes; }
    const juce::String& getStatusMessage() const noexcept        { return statusMessage; }

    ToolbarComponent* getToolbar() const noexcept                { return toolbar.get(); }
    InspectorComponent* getInspector() const noexcept            { return inspector.get(); }
    StatusBarComponent* getStatusBar() const noexcept            { return statusBar.get(); }
    TimelineComponent* getTimeline() const noexcept              { return timeline.get(); }
    LowerPanelComponent* getLowerPanel() const noexcept          { return lowerPanel.get(); }
    MixerWorkspaceComponent* getMixerPage() const noexcept       { return mixerPage.get(); }
    EffectsWorkspaceComponent* getEffectsPage() const noexcept   { return effectsPage.get(); }
    AiWorkspaceComponent* getAiWorkspacePage() const noexcept    { return aiWorkspacePage.get(); }
    PianoRollComponent* getMidiEditorPage() const noexcept       { return midiEditorPage.get(); }
    PianoRollComponent* getMidiEditorWindowRoll() const noexcept { return midiEditorWindowRoll; }
    PianoRollWindow* getMidiEditorWindow() const noexcept        { return midiEditorWindow.get(); }
    AIPanelComponent* getAIPanel() const noexcept                { return aiPanel.get(); }
    AiPanelResizeHandleComponent* getAIPanelResizeHandle() const noexcept { return aiPanelResizeHandle.get(); }
    PanelDockWindow* getAIPanelDockWindow() const noexcept       { return aiPanelDockWindow.get(); }
    PanelDockWindow* getLowerPanelDockWindow() const noexcept    { return lowerPanelDockWindow.get(); }
    BackupBrowserComponent* getBackupBrowser() const noexcept    { return backupBrowser.get(); }
    ExportDialogComponent* getExportDialog() const noexcept      { return exportDialog.get(); }
    WelcomeTipsCard* getWelcomeCard() const noexcept             { return welcomeCard.get(); }
    ModalScrimComponent* getModalScrim() const noexcept          { return modalScrim.get(); }
    LoadingOverlay& getLoadingOverlay() noexcept                 { return loadingOverlay; }
    DrumSequencerComponent* getDrumSequencer() const noexcept    { return drumSequencer; }
    ResponsivePianoRollComponent* getResponsivePianoRoll() const noexcept { return responsivePianoRoll; }
    DrumSequencerWindow* getDrumSequencerWindow() const noexcept { return drumSequencerWindow.get(); }
    ResponsivePianoRollWindow* getResponsivePianoRollWindow() const noexcept { return responsivePianoRollWindow.get(); }
    VideoPreviewWindow* getVideoPreviewWindow() const noexcept   { return videoPreviewWindow.get(); }
    /** The floating window of a workspace page while it exists, or null. */
    juce::DocumentWindow* getWorkspaceWindow (WorkspaceView view) const;
    /** Opens addresses in the web browser (the welcome card's Log In). */
    bool launchBrowser (const juce::URL& url) const              { return browserLauncher (url); }
    /** Asks the program to end (the Quit command). */
    void requestQuit() const                                      { quitRequester(); }

    //==============================================================================
    // Start-up.
    /** Reads the twelve key bindings from the settings file. */
    void loadKeyBindings();
    /** Reads the recorder, autosave, hosting, MIDI-filter and MIDI-input settings, and the backup
        interval and limit. */
    void loadPersistedMidiSettings();
    /** Opens the newest recent project that still exists, but only while the open song is the
        untouched start-up song: a song from the command line or a crash recovery stays. The program
        calls it once the command line and the recovery offer were handled. */
    void reopenMostRecentProject();
    /** Shows the welcome card (Log In only while signed out), in front, without taking the focus. */
    void showWelcomeCard();

    //==============================================================================
    // Change fan-out and selection.
    /** Carries a change of the song to backups, transport, audio thread, processors and views. */
    void projectChanged() override;
    /** The song was changed in place with no undo step and no rebuild (an effect editor's move):
        within half a second the backup bookkeeping and the crash handler's copy take it in. */
    void songEditedInPlace() override;
    /** The playhead was moved by a seek: the views that show it follow. A seek is not an edit: no
        undo step, no fan-out. */
    void playheadMoved() override;
    void stopSoundingNotes() override;
    /** What decides which processors exist: hosting, the tracks with their instruments and the
        effect slots of the tracks and the master. */
    juce::String buildAudioRoutingSignature() const;
    /** Live MIDI goes to the selected track (a plug-in on channel 1, else the track's channel). */
    void updateMidiMonitoringTarget();
    void setSelectedTrackIndex (int index) override;
    void setSelectedClipIndex (int index) override;
    /** Follows the selected track and clip to where a change moved them, then clamps the selection
        into the active tab's tracks and the selected track's clips. */
    void normalizeSelection();
    /** After an undo or redo: takes the selection that went with the state it brought back, unless
        the user chose a selection since the last change and it is still in the song. */
    void takeSelectionOfRestoredState();
    void setEditTool (EditTool tool) override;
    void setRange (int startTick, int endTick) override;
    void applyLiveTrackVolume (int trackIndex, float volume) override;
    void setStatusMessage (const juce::String& text) override;
    /** "Composed with ..." for a song the assistant composed; clears that note otherwise. */
    void refreshAgentComposeStatus();
    /** What the status bar's MIDI monitor says, in the order the states are decided. */
    enum class MidiMonitorState { off = 0, input, selectTrack, trackMuted, soloOtherTrack, ready };
    MidiMonitorState getMidiMonitorState() const;
    juce::String getMidiMonitorStatusText() const;
    juce::Colour getMidiMonitorStatusColour() const;
    /** Copies the live plug-in programs and states of the tracks into the song, when the strips
        were built for it (see AudioEngine::captureTrackPluginStates). */
    void capturePluginProgramStateFromProcessors() { audioEngine.captureTrackPluginStates (project, false); }
    /** Copies only the states of the plug-ins that reported a change since they were last read;
        true when there was any. */
    bool captureChangedPluginStates() { return audioEngine.captureTrackPluginStates (project, true); }
    /** Whether the worker has serialised the song as it stood at the last change (the crash copy
        and the backup bookkeeping hold it). */
    bool isSongTextPublished() const noexcept { return songTextPublisher.isIdle(); }
    /** Blocks until the crash copy handed to the disk has been written. */
    void waitForCrashCopyOnDisk() { crashSaveCopy.waitForDisk(); }
    /** True from an autosave's start until its result reached the message thread. */
    bool isAutosaveRunning() const noexcept { return autosaveRunning.load(); }
    /** The worker that frees the songs, track lists and undo steps that left the window. */
    Reaper& getSongReaper() noexcept { return songReaper; }

    //==============================================================================
    // Processor rebuilds.
    /** Rebuilds the track processors on a later turn of the message loop behind the loading
        overlay, then refreshes the views and runs `onComplete` (may be empty). A request during a
        rebuild is retried 150 ms later. */
    void rebuildProcessorsAsync (std::function<void()> onComplete);
    /** The road of an edit that gives tracks other instruments: an undo step named `name`, the
        change, then a processor rebuild, which fans the song out; `onRebuilt` runs after it. An
        edit the song's rules refuse is taken back as EditContext::edit does, with no rebuild. */
    void editThenRebuild (const juce::String& name, const std::function<void (MusicProject&)>& change,
                          std::function<void()> onRebuilt);

    //==============================================================================
    // Timer and video.
    /** Keeps the video preview at the transport's position. */
    void syncVideoPreviewToTransport();

    //==============================================================================
    // Layout, panel sizes, docking and workspaces.
    /** Shows the centre page of the current workspace view only. */
    void updateWorkspaceVisibility();
    void setLowerPanelHeight (int height);
    void setAIPanelWidth (int width);
    void setLowerPanelTab (int tab);
    void setInspectorCollapsed (bool collapsed);
    void switchWorkspace (WorkspaceView view);
    void showWorkspaceWindow (WorkspaceView view);
    void toggleAIPanelDetached();
    void toggleLowerPanelDetached();

    //==============================================================================
    // Workspace actions of the mixer, effects and assistant overview pages.
    /** The request a genre preset puts into the assistant's prompt: the first of "orchestra",
        "lo-fi", "edm" and "jazz" the id contains (any case), else a generic one. */
    static juce::String aiPromptForPreset (const juce::String& presetId);
    /** Switches the assistant to Compose and fills its prompt for the preset; sends nothing. */
    void applyAIPromptPreset (const juce::String& presetId);
    /** Opens the selected track's built-in editor: "eq", "comp" or "compressor", "reverb", "delay". */
    void showSelectedTrackEffectEditor (const juce::String& effectId);
    /** Opens the master's built-in editor: "master_eq" or "master_compressor". */
    void showMasterEffectEditor (const juce::String& effectId);
    /** Repaints the effects pages of the main area and of a window of their own. */
    void refreshEffectsWorkspace();

    //==============================================================================
    // Project, backup, tab and preview commands.
    /** Asks Save / Discard / Cancel when the song has unsaved changes; true lets the caller go on. */
    bool confirmSaveOrDiscardUnsavedChanges();
    bool confirmUnsavedChangesBeforeRestore() override;
    /** Whether the open song differs from its last saved or loaded state: once the song-text
        worker has the song as it stands, unless nothing was handed to it since it was saved. */
    bool hasUnsavedChanges();
    bool newProject();
    bool openProject();
    /** Loads a ".tesk" file into the open song after asking about unsaved changes; false when the
        user cancelled or the file did not load (reported to the user; the song stays as it was). */
    bool openProjectFile (const juce::File& file);
    /** Writes the song to its file, or asks for one; false when cancelled or failed (reported). */
    bool saveProject();
    bool saveProjectAs();
    /** Points the backup manager at the open song's file and name ("Untitled" without a file). */
    void syncBackupContext();
    void showBackupHistory();
    juce::File captureAIPreApplyBackup (const juce::String& label);
    bool restoreFromBackupFile (const juce::File& file);
    void switchToTab (int index) override;
    void createNewTab (const juce::String& name) override;
    void deleteTab (int index, bool removeExclusiveTracks, bool pushUndo) override;
    void closeOtherTabs (int keepIndex) override;
    void renameTab (int index, const juce::String& name) override;
    void previewGeneratedProject (const MusicProject& generated, const juce::String& previewId);
    void restoreMainProjectAudioAfterPreview();
    bool isGeneratedPreviewActive (const juce::String& previewId) const;

    /** Replaces the open song with the song a crash left behind, after asking about unsaved
        changes. The recovered song has no file and counts as unsaved, and a copy of it is kept
        among the backups. True only when it was loaded and that copy was written, so that the
        recovery file may go. */
    bool recoverFromCrashFile (const juce::File& file);
    /** Keeps the song of a recovery file the user did not want among the backups; true when the
        copy was written, so that the file may go. */
    bool keepCrashFileInBackups (const juce::File& file);

    //==============================================================================
    // Recording and transport.
    void togglePlayPause() override;
    void stopPlayback();
    void setRecordingEnabled (bool enabled);
    bool ensureRecordingTarget();
    juce::File buildAudioRecordingOutputFile() const;
    bool flushRecordingTake();
    void setAutosaveIntervalMinutes (int minutes);
    void setRecordAudioInputEnabled (bool enabled);
    void setRecordOverdubMode (bool overdub);

    //==============================================================================
    // Keys and forwarders.
    void setKeyBindings (const KeyBindings& bindings);
    void saveKeyBindings();
    void timelineScrollBy (int dx, int dy) override;
    void timelineHandleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void showMidiExportDialog();
    void showAudioExportDialog();
    void quickAudioExport();

    //==============================================================================
    // Editor windows and plug-in editors.
    void showMidiEditorWindow (int focusTick) override;
    void showDrumSequencerWindow (int trackIndex) override;
    void showResponsivePianoRollWindow() override;
    void showVideoPreviewWindow (const juce::String& path) override;
    void showMidiReferenceGeneratorWindow() override;
    bool openPluginEditorForTrack (int trackIndex, bool showAlerts, bool allowRebuild) override;

    //==============================================================================
    // Settings, shortcut sheet and updates.
    /** Opens the settings dialog at a page (0 audio and MIDI, 1 plug-ins, 2 general, 3 shortcuts);
        `onClosed` runs when it has gone. */
    void showSettingsDialog (int page, std::function<void()> onClosed);
    void showAudioSettingsDialog();
    void showShortcutList();
    void checkForAppUpdates (bool silent);
    void promptToInstallUpdate();
    /** Shows a demonstration update as available in the toolbar. */
    void debugStageUpdateAvailable();
    /** For window snapshots: an install runs (or, with `pastCancel`, is replacing the installed
        program), and its badge is pressed. */
    void debugStageUpdateInstalling (bool pastCancel);

    //==============================================================================
    // Tracks, instruments, clips and import.
    void addTrack (const juce::String& name, const juce::String& role, const juce::String& instrumentName);
    /** A track as addTrack makes it (the built-in synthesiser unless a scanned plug-in fits the
        instrument's name), not yet in the song. */
    MusicTrack newTrack (const juce::String& name, const juce::String& role, const juce::String& instrumentName) const;
    /** Appends a built track to the song and the active tab and selects it, as one edit. False
        (with a warning, nothing changed) when the song holds as many tracks as it may. */
    bool appendTrack (MusicTrack track, const juce::String& undoDescription = "edit");
    void addTrackWithInstrument (const MusicInstrument& instrument) override;
    void applyInstrumentToTrack (int trackIndex, const MusicInstrument& instrument) override;
    void setPluginHostingEnabled (bool enabled);
    /** Gives plug-ins to the tracks of `target` whose ids are listed (the tracks a compose result
        added or gave an instrument): a plug-in named by words gets its identifier, a built-in sound
        a scanned plug-in by role or name. Other tracks stay as they are, and a plug-in that cannot
        be found stays referenced. Returns how many tracks changed; pushes no undo step. */
    int autoAssignVstInstrumentsForAiTracks (MusicProject& target, const juce::StringArray& trackIds);
    void capturePluginStateForExport();
    int addClipToTrack (int trackIndex, int startTick, int lengthTicks, const juce::String& name);
    int addClipToSelectedTrackAt (int startTick, int lengthTicks, const juce::String& name);
    void showAudioImportDialog();
    void showVideoImportDialog();
    void showMidiImportDialog();
    /** Reads the file into a song on a worker (behind a progress window with Cancel when it is
        large), then asks how it joins the open song. Files asked for while one is read are read
        after it, in turn. */
    void showMidiImportDialogFromFile (const juce::File& file) override;
    /** Replaces the reader of the MIDI imports (the views hold a reading with a stand-in). */
    void setMidiFileReader (MidiImportJob::Reader reader);
    /** Adds the tracks of a generated song (a candidate, a variation) as a new tab at the same
        bars and beats; the song keeps its tempo. False when nothing was added (no tracks, or the
        song would pass its limits, which the user is told). */
    bool importGeneratedProjectAsNewTab (const MusicProject& generated, const juce::String& label);
    void addTrackInstrumentToCollection (int trackIndex, std::optional<juce::Point<int>> screenPosition) override;
    /** Replaces the desktop's file chooser of the MIDI, audio and video imports. */
    void setImportFileChooser (ImportFileChooser chooser);
    /** Asks through the chooser set for tests, or the desktop's own. */
    void chooseImportFile (const ImportFileRequest& request, std::function<void (const juce::File&)> onChosen);

    //==============================================================================
    // Track and instrument dialogs.
    void showTrackAddMenu() override;
    void showAddTrackDialog() override;
    void showChangeInstrumentDialog (int trackIndex, bool newTrack) override;
    void showTemplateManagementDialog();

    //==============================================================================
    // Note edits.
    bool quantizeSelectedClipNotes() override;
    bool quantizeShownClipNotes() override;
    /** The main selection's clip (the one the editors show), without a box: the assistant's scope
        of the selected clip. */
    bool quantizeSelectedClipNotes (int gridTicks, int amountPercent, bool quantizeLengths, int meterNumerator, int meterDenominator);
    /** The Quantize box, then the quantise of the clips drawn selected in the lanes, or of the
        clip the editors show when `shownClip`. */
    bool quantizeThroughTheBox (bool shownClip);
    bool quantizeClipNotes (int trackIndex, int clipIndex, int gridTicks, int amountPercent, bool quantizeLengths,
                            int meterNumerator, int meterDenominator, int rangeFrom, int rangeTo);
    bool quantizeActiveTabNotes (int gridTicks, int amountPercent, bool quantizeLengths, int meterNumerator,
                                 int meterDenominator, int rangeFrom, int rangeTo);
    bool shiftClipNotes (int trackIndex, int clipIndex, int deltaTicks, int rangeFrom, int rangeTo);
    bool shiftActiveTabNotes (int deltaTicks, int rangeFrom, int rangeTo);

    //==============================================================================
    // What the commands add for their callers.
    /** Ends a running take and copies the live plug-in and master-effect states into the song (not
        while a load's rebuild is pending), so that a question about unsaved changes sees them all. */
    void settleLiveChangesIntoSong();
    /** Hands a song that left the window (with its undo history) and the engine's copies of its
        tracks to the reaper: freeing millions of notes must not hold the window. */
    void retireSong (MusicProject song, std::vector<SharedSongState::TrackRecord> records);
    /** Hands a song the song-text worker had to the reaper: it may be the last holder of the tracks
        of a song that left the window. */
    void retireHandedSong (SongTextPublisher::Handed song);
    /** Makes `song`, whose text has `hash`, the song the saved state is compared with; the one
        before goes to the reaper. */
    void takeBaselineSong (SongTextPublisher::Handed song, juce::int64 hash);
    /** Writes the song as it stands as the "before-restore" copy, before a backup's restore
        replaces it; the pruning that follows keeps `keep`. False when it could not be written. */
    bool writeCopyBeforeRestore (const juce::File& keep);
    /** The version of the update known to be available; empty when none is known. */
    juce::String getPendingUpdateVersion() const;
    bool isUpdateCheckRunning() const noexcept                   { return updateCheckRunning; }

    //==============================================================================
    // Edit gestures.
    /** Ends the mouse gesture of the arrangement, every note grid and the falling-note view as a
        release would; called before the song is replaced or rolled back (undo, redo, new, open,
        backup restore, tab switch). */
    void endEditGestures();

private:
    using SafeThis = juce::Component::SafePointer<MainComponent>;

    // Start-up (MainComponent.cpp).
    void buildPanels();
    void installEngineCallbacks();
    void handleRecordedMidi (const juce::MidiMessage& message);
    /** Call before the take changes the song: the first call takes the take's one undo step. */
    MusicProject& changeInTake();
    /** A played note went into the song: the timeline shows it now, the change fan-out follows on
        the timer (at most four times a second) and when the take ends. */
    void recordedNotesChanged();
    void fanOutRecordedNotesWhenDue();
    void applyBackupSettings();
    void scheduleWelcomeCard();
    void scheduleStartupTasks();

    // Fan-out (MainComponentChanges.cpp).
    /** What every song that becomes the open one gets first (its tabs, its tracks' colours). */
    static void settleSongShape (MusicProject& song);
    void refreshAudioAfterChange();
    /** Audio files decoded off the message thread joined the clip cache: their clips are published. */
    void audioClipFilesDecoded();
    void refreshSelectionViews (bool includeTimeline);
    void refreshViewsAfterChange();
    /** Hands the open song to the worker that serialises it for the backup bookkeeping and the
        crash handler's copy; every change of the song must call it. */
    void publishSongText();
    /** The song handed to the song-text worker last counts as saved, its hash made there: a large
        song is never serialised on this thread only to be taken as saved. */
    void takePublishedSongAsSaved();
    /** Hands the engine the records and strips made for tracks about to be moved into the song. */
    void offerReadyTracks (ReadyTracks& ready);

    // Rebuilds (MainComponentRebuild.cpp).
    void runProcessorRebuild (bool hosting, int reopenIndex, std::function<void()> onComplete);
    /** Every plug-in identifier the song stores: instruments, track effects, master effects. */
    static juce::StringArray pluginIdsOfSong (const MusicProject& song);
    /** Names each track's instrument that names a path just scanned by the instrument found there. */
    void nameScannedInstruments (const std::map<juce::String, juce::PluginDescription>& instruments);
    void completeProcessorRebuild (int reopenIndex, bool editedSinceLoad);
    int findTrackWithOpenEditor() const;

    // Timer and autosave (MainComponentTimer.cpp).
    void followPlayback();
    void updateModalScrim();
    void maybeStartAutosave();
    void publishInPlaceEdits();
    /** Reads, at most once a second, the plug-ins that reported a change made in their own windows. */
    void notePluginStateChanges();
    void finishAutosave (AtomicFile::Outcome outcome, juce::int64 savedHash, const juce::File& target);
    /** Keeps the crash copy on disk, written at most every two seconds, while the song is unsaved. */
    void keepCrashCopyOnDisk();
    /** Starts the automatic backup copy when due, written on a worker from the ready song text. */
    void maybeStartAutoBackup();

    // Project files (MainComponentProject.cpp).
    /** A manual backup labelled "crash-recovery" of `song`, kept with the songs that have no file;
        written on a worker behind the song's progress box when large (`bytes`: its file's size). */
    bool writeCrashRecoveryBackup (const MusicProject& song, juce::int64 bytes);
    /** What follows every load into the open song: hosting for its plug-ins, a rebuild, a baseline. */
    /** Reads a song file and makes it the open song, or shows why it cannot be. */
    bool readAndAdoptSong (const juce::File& file);
    /** Makes a song read from `file` the open song, all or nothing: when adopting it fails half
        way, the song, its file and its saved state are what they were before. */
    bool adoptLoadedSong (MusicProject loaded, const juce::File& file);
    bool writeSong (bool asNewFile);

    // Preview (MainComponentPreview.cpp): the song the processors, sequencer and transport play.
    void playThroughEngine (MusicProject& song);

    // Updates (MainComponentUpdates.cpp).
    void installUpdate (const UpdateManager::UpdateInfo& info);

    // Tracks, instruments and import (MainComponentTracks.cpp, MainComponentImport.cpp).
    /** Stores the hosting flag, in the settings file and the engine; turning it off closes the
        plug-in editors and silences the engine. No fan-out: the caller follows with one. */
    void storePluginHostingEnabled (bool enabled);
    /** Records the selection chosen now, by id, for normalizeSelection to follow. */
    void anchorSelection();
    /** True when the keyboard focus lies on a page that shows no clips: the inspector, the
        panel's mixer or effects page. */
    bool keysAreOnAPageWithoutClips() const;
    /** The clip keys pressed now reach the clips drawn selected: the lanes are in view and the
        keys are not on a page that shows no clips. */
    bool clipKeysReachTheLanes() const;
    /** Clamps the selection into the active tab's tracks and the selected track's clips. */
    void limitSelectionToSong();
    /** Appends a track to the song and the active tab and selects it: no undo step, no fan-out. */
    void placeTrack (MusicTrack track);
    /** Adds an empty clip to a valid track where it fits and selects it: no undo step, no fan-out. */
    int placeClip (int trackIndex, int startTick, int lengthTicks, const juce::String& name);
    /** True, after warning the user, when `incoming` more tracks would not fit in the song. */
    bool refuseTracksPastLimit (size_t incoming);
    void importAudioFile (const juce::File& file);
    /** Starts reading the next file that waits, unless one is under way. */
    void startNextMidiImport();
    /** The file under way is in the song or dropped: the next one starts. */
    void endMidiImport();
    /** What the reading of `file` gave: a warning, a question, or the song taken at once. */
    void takeImportedMidi (const juce::File& file, MidiImportJob::Result result);
    /** Prepares the tracks of `imported` on a worker to stand in the song from `firstIndex` on,
        then calls `handOver` with them and ends the import. */
    void prepareImportedMidi (std::shared_ptr<MusicProject> imported, int firstIndex, std::function<void (MusicTrack&)> prepare,
                              std::function<void (ImportedTracksJob::Result)> handOver);
    /** The open song takes the imported song's tracks (moved out of it) and settings. */
    void replaceSongWithImportedMidi (std::shared_ptr<MusicProject> imported, const juce::String& summary);
    /** The imported song's tracks as a new tab, retimed to sound at their own times at the song's
        tempo. */
    void addImportedMidiAsNewTab (std::shared_ptr<MusicProject> imported, const juce::String& summary, const juce::String& label);
    /** True, after warning the user, when the tracks or notes of `incoming` would not fit in the song. */
    bool refuseTracksOf (const MusicProject& incoming);
    /** Moves prepared tracks into the song as a new tab named after `label` (or "Candidate"), in
        one undo step, and selects the first. */
    void placeTracksAsNewTab (std::vector<MusicTrack> tracks, const juce::String& label);
    /** Says what the import did: the song took the file's tempo and metre (replaced), or kept its
        own and the file's notes were retimed to them (a new tab). */
    void showMidiImportedMessage (const MusicProject& imported, const juce::String& summary, bool addedAsNewTab);
    /** Adds the video clip once the worker has read the file; the track is found again by its id. */
    void finishVideoImport (const juce::String& trackId, const juce::File& file, int startTick, double durationMs,
                            const juce::String& error);

    // Editor windows and plug-in editors (MainComponentEditorWindows.cpp, MainComponentPluginEditor.cpp).
    /** Gives the video clips of `path` whose length was unknown the length the preview found. */
    void fillUnknownVideoClipDurations (const juce::String& path, double durationSeconds);
    void showPluginNotLoadedMessage (const MusicTrack& track);

    // The outside world, as the options gave it.
    std::function<double()> clock;
    std::function<bool (const juce::URL&)> browserLauncher;
    std::function<void()> quitRequester;
    std::function<AtomicFile::Outcome (const juce::File&, const juce::String&, ProjectManager::WriteTicket)> autosaveWriter;
    const juce::String commandLine;
    const bool warnWithoutAudioOutput;
    CrashSaveCopy crashSaveCopy;
    std::uint64_t crashCopyOnDiskCount = 0;   // the song text delivered when the copy was last written
    bool crashCopyOnDiskUnsaved = false;      // whether that copy was of a song with unsaved changes
    double crashCopyWrittenMs = 0.0;
    /** True until the song is replaced or changed after start: the start-up reopen may replace it. */
    bool startupSongUntouched = true;

    /** Destroys the songs (and track lists) that left the window and the steps the undo history
        drops, off its thread. Declared before the song: the song's history hands it its steps
        while the song is destroyed. */
    Reaper songReaper;
    // Built in this order, destroyed in reverse: the engines outlive every panel.
    MusicProject project;
    ProjectManager projectManager;
    BackupManager backupManager;
    AudioEngine audioEngine;
    PluginHost pluginHost { true };
    UpdateManager updateManager;
    TransportState transport;
    AudioRecorder audioRecorder;
    MidiEngine midiEngine;
    MidiSequencer midiSequencer;
    MidiRecorder midiRecorder;
    MidiLearnManager midiLearnManager;
    InstrumentTemplateManager templateManager;
    RecentInstrumentsManager recentInstruments;
    VstCollectionManager vstCollections;
    KeyBindings keyBindings;
    AuthManager authManager;
    /** Stopped before the song, the backups and the crash copy it serves are destroyed. */
    SongTextPublisher songTextPublisher { crashSaveCopy, [this] (juce::int64 hash, bool saved)
    {
        if (saved)
        {
            backupManager.resetBaseline (hash);
            takeBaselineSong (songTextPublisher.savedHandedOver(), hash);
        }
        else
            backupManager.notifyProjectHashChanged (hash, {});
    } };
    LatestJobWorker backupWriter { LatestJobWorker::AtEnd::runWaitingJob };   // the automatic backup copies
    /** The song whose hash became the saved state last (saved, opened or autosaved), and that
        hash: the unsaved-changes question compares the newest song with it while the worker's
        hash of the newest song has not come. */
    SongTextPublisher::Handed baselineSong;
    juce::int64 baselineSongHash = 0;
    SongTextPublisher::Handed autosavingSong;   // the song an autosave under way writes

    int selectedTrackIndex = -1;
    int selectedClipIndex = -1;
    /** The selection as last chosen or followed, by id: what normalizeSelection follows. */
    SelectionAnchor selectionAnchor;
    /** Set when a track or clip is chosen (setSelectedTrackIndex, setSelectedClipIndex), cleared by
        a change's fan-out: tells a choice made since the last change from the program's own. */
    bool selectionChosenSinceChange = false;
    MusicInstrument pendingDragInstrument;
    bool pluginHostingEnabled = true;
    EditTool editTool = EditTool::Select;
    int rangeStartTick = -1, rangeEndTick = -1;
    std::atomic<bool> rebuildInProgress { false };
    std::atomic<int> rebuildRetriesPending { 0 };
    /** Notices, retries and checks made later; they go with the component. */
    DelayedCalls delayedCalls;
    /** Set by a load: until its rebuild completes, the processors still belong to the old song. */
    bool projectLoadPending = false;
    WorkspaceView workspaceView = WorkspaceView::arrangement;

    std::unique_ptr<ToolbarComponent> toolbar;
    std::unique_ptr<InspectorComponent> inspector;
    std::unique_ptr<StatusBarComponent> statusBar;
    std::unique_ptr<TimelineComponent> timeline;
    std::unique_ptr<LowerPanelComponent> lowerPanel;
    int lowerPanelHeight = 350;
    bool inspectorCollapsed = false;
    std::unique_ptr<MixerWorkspaceComponent> mixerPage;
    std::unique_ptr<EffectsWorkspaceComponent> effectsPage;
    std::unique_ptr<AiWorkspaceComponent> aiWorkspacePage;
    std::unique_ptr<UpdateManager::UpdateInfo> pendingUpdate;
    bool updateCheckRunning = false, updateInstallRunning = false;
    std::unique_ptr<PianoRollComponent> midiEditorPage;
    PianoRollComponent* midiEditorWindowRoll = nullptr;
    std::unique_ptr<PianoRollWindow> midiEditorWindow;
    DrumSequencerComponent* drumSequencer = nullptr;
    std::unique_ptr<DrumSequencerWindow> drumSequencerWindow;
    ResponsivePianoRollComponent* responsivePianoRoll = nullptr;
    std::unique_ptr<ResponsivePianoRollWindow> responsivePianoRollWindow;
    std::unique_ptr<VideoPreviewWindow> videoPreviewWindow;
    std::unique_ptr<MidiReferenceGeneratorWindow> referenceGeneratorWindow;
    juce::String videoPreviewFile;
    MusicProject previewProject;
    bool generatedPreviewActive = false;
    juce::String generatedPreviewId;
    std::unique_ptr<AIPanelComponent> aiPanel;
    std::unique_ptr<AiPanelResizeHandleComponent> aiPanelResizeHandle;
    int aiPanelWidth = 380;
    std::unique_ptr<BackupBrowserComponent> backupBrowser;
    std::unique_ptr<ExportDialogComponent> exportDialog;
    juce::String lastRoutingSignature;
    juce::String statusMessage;
    bool recordAudioInput = false;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    /** Gives the keys back to the song's window when a box or dialog closes. */
    std::unique_ptr<KeyboardFocusKeeper> focusKeeper;
    std::unique_ptr<WelcomeTipsCard> welcomeCard;
    double lastAutosaveMs = 0.0;
    /** When the pending in-place edits are published (0: none pending). */
    double inPlaceEditsDueMs = 0.0;
    double nextPluginStateCheckMs = 0.0;
    double recordedNotesFanOutDueMs = 0.0;   // 0: no played note waits for the fan-out
    /** The running take's undo step, taken at its first change of the song (changeInTake). */
    std::optional<EditGesture> takeEdit;
    int autosaveIntervalMinutes = 30;
    std::atomic<bool> autosaveRunning { false };
    std::unique_ptr<ModalScrimComponent> modalScrim;
    std::map<WorkspaceView, juce::Component::SafePointer<juce::DocumentWindow>> workspaceWindows;
    std::unique_ptr<PanelDockWindow> aiPanelDockWindow, lowerPanelDockWindow;
    LoadingOverlay loadingOverlay;

    ImportFileChooser importFileChooser;
    std::unique_ptr<FileBox> importFileBox;
    MidiImportJob::Reader midiFileReader { importMidiAsProject };
    std::deque<juce::File> queuedMidiImports;
    bool midiImportUnderway = false;   // from a file's reading until its tracks are in or dropped
    // The last members: the first to go, with their workers.
    std::unique_ptr<MidiImportJob> midiImport;           // the file being read
    std::unique_ptr<ImportedTracksJob> importedTracks;   // the tracks read, being prepared

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
