#include "main/MainComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "main/ProjectFileChooser.h"

#include <BinaryData.h>

namespace
{
    constexpr const char* kUntitled = "Untitled";
    constexpr const char* kCrashRecoveryLabel = "crash-recovery";

    bool readRecoveredSong (const juce::File& file, MusicProject& song)
    {
        return file.existsAsFile() && file.getSize() <= ProjectManager::kMaxProjectFileBytes
            && song.fromJson (file.loadFileAsString());
    }

    // What decides which channel strips exist: the tracks and the instruments they play.
    juce::String routingSignature (const MusicProject& song)
    {
        juce::String signature;
        for (const auto& track : song.tracks)
            signature << track.id << '|' << track.instrument.kind << '|' << track.instrument.pluginId << '\n';
        return signature;
    }
}

MainComponent::MainComponent()
    : crashSaveCopy (CrashLog::recoveryFile())
{
    projectManager.chooseFile = ProjectFileChooser::chooseWithSystemDialog;
    pluginHost.loadPluginList();
    audioEngine.pluginHost = &pluginHost;
    audioEngine.pluginHostingEnabled = SettingsFile().getBoolValue ("plugins.hostingEnabled", true);
    sequencer.setTransport (&transport);
    audioEngine.transport = &transport;
    audioEngine.sequencer = &sequencer;
    audioEngine.recorder = &audioRecorder;
    audioEngine.midiEngine = &midiEngine;
    midiEngine.setDeviceManager (&audioEngine.deviceManager);

    projectChanged();
    backupManager.resetBaseline (project);
    setSize (1600, 994);
}

MainComponent::~MainComponent()
{
    // The callback must stop before the objects it reads are destroyed.
    audioEngine.deviceManager.closeAudioDevice();
    midiEngine.disableInput();
    audioEngine.midiEngine = nullptr;
    audioEngine.recorder = nullptr;
    audioEngine.sequencer = nullptr;
    audioEngine.transport = nullptr;
    audioEngine.pluginHost = nullptr;
}

//==============================================================================
void MainComponent::projectChanged()
{
    syncBackupContext();
    backupManager.notifyProjectChanged (project, {});
    project.ensureTabsExist();
    refreshAudio();
    refreshCrashSaveCopy();
    repaint();
}

void MainComponent::refreshAudio()
{
    transport.setTempoBpm (project.tempoBpm);
    transport.setPpq (project.ppq);
    transport.setLoopEnabled (project.loopEnabled);
    transport.setLoopPoints (project.loopStartTick, project.loopEndTick);

    audioEngine.refreshAudioClipCache (project);
    audioEngine.updateProjectSnapshot (project);
    sequencer.updateProjectSnapshot (project);

    const auto signature = routingSignature (project);
    if (signature != lastRoutingSignature)
    {
        audioEngine.rebuildTrackProcessors (project);
        lastRoutingSignature = signature;
    }
    else
    {
        audioEngine.syncTrackStates (project);
    }

    const auto activeTracks = project.getActiveTabTrackIndices();
    sequencer.setActiveTrackIndices (activeTracks);
    audioEngine.setActiveTabTrackIndices (activeTracks);
}

void MainComponent::syncBackupContext()
{
    const auto& file = projectManager.currentFile;
    backupManager.setProjectContext (file, file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String (kUntitled));
}

bool MainComponent::hasUnsavedChanges() const
{
    return backupManager.hasUnsavedChanges (project);
}

bool MainComponent::confirmReplacingUnsavedSong()
{
    if (! hasUnsavedChanges())
        return true;

    const auto answer = juce::AlertWindow::showYesNoCancelBox (juce::MessageBoxIconType::QuestionIcon,
                                                               L10n::text ("Unsaved Changes", "未保存の変更"),
                                                               L10n::text ("There are unsaved changes.", "保存されていない変更があります。"),
                                                               L10n::text ("Save", "保存"),
                                                               L10n::text ("Discard", "破棄"),
                                                               L10n::text ("Cancel", "キャンセル"),
                                                               this);
    if (answer == 1)
        return saveProject();
    return answer == 2;
}

bool MainComponent::openProjectFile (const juce::File& file)
{
    if (! confirmReplacingUnsavedSong())
        return false;

    if (! projectManager.loadProjectFromFile (project, file))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Project Open Failed", "プロジェクトを開けませんでした"),
                                                projectManager.lastError, {}, this);
        return false;
    }

    projectChanged();
    backupManager.resetBaseline (project);
    return true;
}

bool MainComponent::saveProject()
{
    const auto saved = projectManager.saveProject (project, this);
    syncBackupContext();

    if (saved)
    {
        backupManager.resetBaseline (project);
        repaint();
    }
    else if (projectManager.lastError.isNotEmpty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Save Failed", "保存に失敗しました"),
                                                projectManager.lastError, {}, this);
    }
    return saved;
}

//==============================================================================
bool MainComponent::writeCrashRecoveryBackup (const MusicProject& song)
{
    backupManager.setProjectContext ({}, kUntitled);
    const auto written = backupManager.writeManualSnapshot (song, kCrashRecoveryLabel);
    syncBackupContext();
    return written;
}

bool MainComponent::recoverFromCrashFile (const juce::File& file)
{
    if (! confirmReplacingUnsavedSong())
        return false;

    MusicProject recovered;
    if (! readRecoveredSong (file, recovered))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Project Open Failed", "プロジェクトを開けませんでした"),
                                                L10n::text ("The recovered project could not be read.",
                                                            "復元するプロジェクトを読み込めませんでした。"),
                                                {}, this);
        return false;
    }

    // The recovered song belongs to no file: the recovery file is about to go, and saving must ask
    // where to. Its baseline stays the song it replaces, so it counts as unsaved.
    project = recovered;
    projectManager.currentFile = juce::File();
    project.setUndoBackupProjectFile ({});
    project.setUndoBackupProjectName (kUntitled);
    projectChanged();

    return writeCrashRecoveryBackup (project);
}

bool MainComponent::keepCrashFileInBackups (const juce::File& file)
{
    MusicProject song;
    return readRecoveredSong (file, song) && writeCrashRecoveryBackup (song);
}

//==============================================================================
void MainComponent::refreshCrashSaveCopy()
{
    crashSaveCopy.publish (project.toJson());
}

//==============================================================================
void MainComponent::showSettingsDialog (int, std::function<void()>) {}
void MainComponent::debugStageUpdateAvailable() {}
void MainComponent::showAudioExportDialog() {}
void MainComponent::setInspectorCollapsed (bool) {}
void MainComponent::toggleAIPanelDetached() {}
void MainComponent::toggleLowerPanelDetached() {}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgEditor);

    const auto logo = juce::ImageCache::getFromMemory (BinaryData::brindlestavelogo_png, BinaryData::brindlestavelogo_pngSize);
    auto area = getLocalBounds().withSizeKeepingCentre (520, 260);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (logo, area.removeFromTop (140).toFloat(), juce::RectanglePlacement::centred);

    area.removeFromTop (24);
    g.setColour (Theme::textPrimary);
    g.setFont (Theme::fontOptions (26.0f, 1));
    g.drawText (AppBrand::kAppName, area.removeFromTop (36), juce::Justification::centred, false);
    g.setColour (Theme::textFaint);
    g.setFont (Theme::fontOptions (15.0f, 0));
    g.drawText (L10n::text ("Music composition workstation with an AI assistant",
                            "AIアシスタント付き作曲ワークステーション"),
                area.removeFromTop (28), juce::Justification::centred, false);
}
