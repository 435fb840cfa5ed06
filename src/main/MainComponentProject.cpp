// MainComponent: the song's file (the unsaved-changes question, open, save, the backup context),
// its tabs as the panels read them, and the song a crash left behind.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"

namespace
{
    constexpr const char* kUntitled = "Untitled";
    constexpr const char* kCrashRecoveryLabel = "crash-recovery";

    bool readRecoveredSong (const juce::File& file, MusicProject& song)
    {
        return file.existsAsFile() && file.getSize() <= ProjectManager::kMaxProjectFileBytes
            && song.fromJson (file.loadFileAsString());
    }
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

bool MainComponent::confirmSaveOrDiscardUnsavedChanges()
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

bool MainComponent::confirmUnsavedChangesBeforeRestore()
{
    return confirmSaveOrDiscardUnsavedChanges();
}

bool MainComponent::openProjectFile (const juce::File& file)
{
    if (! confirmSaveOrDiscardUnsavedChanges())
        return false;

    endNoteGridGestures();
    if (! projectManager.loadProjectFromFile (project, file))
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Project Open Failed", "プロジェクトを開けませんでした"),
                                                projectManager.lastError, {}, this);
        return false;
    }

    // The processors still play the previous song: rebuild them, and take nothing from them
    // into the loaded song until that rebuild is done.
    lastRoutingSignature.clear();
    projectLoadPending = true;
    projectChanged();
    backupManager.resetBaseline (project);
    return true;
}

bool MainComponent::saveProject()
{
    if (! projectLoadPending)
        capturePluginProgramStateFromProcessors();
    audioEngine.captureMasterFxState (project);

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

const ProjectTab& MainComponent::getTab (int index) const
{
    static const ProjectTab none;
    if (project.tabs.empty())
        return none;
    return project.tabs[(size_t) (index >= 0 && index < (int) project.tabs.size() ? index : 0)];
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
    if (! confirmSaveOrDiscardUnsavedChanges())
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
    endNoteGridGestures();
    project = recovered;
    projectManager.currentFile = juce::File();
    project.setUndoBackupProjectFile ({});
    project.setUndoBackupProjectName (kUntitled);
    // Rebuilt like a loaded song, but never made the saved state by a load's pending rebuild.
    lastRoutingSignature.clear();
    projectLoadPending = false;
    projectChanged();

    return writeCrashRecoveryBackup (project);
}

bool MainComponent::keepCrashFileInBackups (const juce::File& file)
{
    MusicProject song;
    return readRecoveredSong (file, song) && writeCrashRecoveryBackup (song);
}
