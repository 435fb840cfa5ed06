#pragma once

#include "ai/account/AuthManager.h"
#include "app/foundation/CrashSaveCopy.h"
#include "audio/AudioEngine.h"
#include "audio/AudioRecorder.h"
#include "audio/MidiEngine.h"
#include "audio/MidiSequencer.h"
#include "audio/PluginHost.h"
#include "audio/TransportState.h"
#include "model/BackupManager.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** The content of the main window: it owns the open song, its file, its backups and the account
    client, and will own the engines and every panel. Message thread only, except where noted. */
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;

    //==============================================================================
    /** The open song. Edits follow one order: pushUndoSnapshot, change it, then projectChanged(). */
    MusicProject& getProject() { return project; }
    ProjectManager& getProjectManager() { return projectManager; }
    AuthManager& getAuthManager() { return authManager; }
    AudioEngine& getAudioEngine() { return audioEngine; }
    TransportState& getTransport() { return transport; }
    PluginHost& getPluginHost() { return pluginHost; }

    /** Brings everything up to date after the song changed. */
    void projectChanged();

    /** Points the backup manager at the open song's file and name ("Untitled" without a file). */
    void syncBackupContext();

    /** Whether the open song differs from its last saved or loaded state. */
    bool hasUnsavedChanges() const;

    /** Loads a ".tesk" file into the open song after asking about unsaved changes; false when the
        user cancelled or the file did not load (reported to the user; the song stays as it was). */
    bool openProjectFile (const juce::File& file);

    /** Writes the song to its file, or asks for one; false when cancelled or failed (reported). */
    bool saveProject();

    //==============================================================================
    /** Replaces the open song with the song a crash left behind, after asking about unsaved
        changes. The recovered song has no file and counts as unsaved, and a copy of it is kept
        among the backups. True only when it was loaded and that copy was written, so that the
        recovery file may go. */
    bool recoverFromCrashFile (const juce::File& file);

    /** Keeps the song of a recovery file the user did not want among the backups; true when the
        copy was written, so that the file may go. */
    bool keepCrashFileInBackups (const juce::File& file);

    //==============================================================================
    //==============================================================================
    // Commands of panels and dialogs that are not built yet; each does nothing until its panel lands.

    /** Opens the settings dialog at a page (0 audio and MIDI, 1 plug-ins, 2 general, 3 shortcuts);
        `onClose` runs when it closes. */
    void showSettingsDialog (int pageIndex, std::function<void()> onClose);

    /** Shows a demonstration update as available in the toolbar. */
    void debugStageUpdateAvailable();

    /** Opens the export dialog on its audio-export page. */
    void showAudioExportDialog();

    /** Collapses the track inspector to its narrow rail (false restores it). */
    void setInspectorCollapsed (bool collapsed);

    /** Moves the assistant panel into a floating window, or back. */
    void toggleAIPanelDetached();

    /** Moves the lower editor panel into a floating window, or back. */
    void toggleLowerPanelDetached();

private:
    /** Asks Save / Discard / Cancel when the song has unsaved changes; true when it may be replaced. */
    bool confirmReplacingUnsavedSong();

    /** A manual backup labelled "crash-recovery" of `song`, kept with the songs that have no file. */
    bool writeCrashRecoveryBackup (const MusicProject& song);

    /** Serialises the open song for the crash handler; every change of the song must call it. */
    void refreshCrashSaveCopy();

    /** Hands the song to the transport, the engine and the sequencer; rebuilds the channel strips
        when the tracks or their instruments changed, else only updates their settings. */
    void refreshAudio();

    MusicProject project;
    ProjectManager projectManager;
    BackupManager backupManager;
    AudioEngine audioEngine;
    PluginHost pluginHost { true };
    TransportState transport;
    AudioRecorder audioRecorder;
    MidiEngine midiEngine;
    MidiSequencer sequencer;
    AuthManager authManager;
    juce::String lastRoutingSignature;
    CrashSaveCopy crashSaveCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
