// MainComponent: the song as a whole (the unsaved-changes question, new, open, save, the backup
// context, backups and their restore) and the song a crash left behind.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/AudioFileWarnings.h"
#include "main/SongFileProgress.h"
#include "model/SongTextParts.h"

#include <exception>
#include <optional>
#include <tuple>
#include <utility>

namespace
{
    constexpr const char* kUntitled = "Untitled";
    constexpr const char* kCrashRecoveryLabel = "crash-recovery";
    constexpr const char* kBeforeRestoreLabel = "before-restore";

    /** A large copy is read on a worker, as an open reads a song: the window stays free. */
    bool readRecoveredSong (juce::Component& over, const juce::File& file, MusicProject& song)
    {
        juce::String error;
        bool read = false;
        SongFileProgress::read (over, file, [&] (const std::function<void (double)>& onProgress)
        {
            read = ProjectManager::readSongFile (file, song, error, onProgress);
        });
        return read;
    }

    /** The name the backups and undo copies file the song under: its file's name, else "Untitled". */
    juce::String displayNameOf (const juce::File& file)
    {
        return file.existsAsFile() ? file.getFileNameWithoutExtension() : juce::String (kUntitled);
    }

    bool usesPluginInstruments (const MusicProject& song)
    {
        return std::any_of (song.tracks.begin(), song.tracks.end(),
                            [] (const MusicTrack& track) { return track.instrument.namesPlugin(); });
    }

    void showOpenFailure (juce::Component* parent, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Project Open Failed", "プロジェクトを開けませんでした"),
                                                message, {}, parent);
    }
}

void MainComponent::syncBackupContext()
{
    const auto& file = projectManager.currentFile;
    backupManager.setProjectContext (file, displayNameOf (file));
}

void MainComponent::settleLiveChangesIntoSong()
{
    // A running take belongs to this song: it goes into it (and its file is closed) before anyone
    // asks whether the song is saved, or replaces it.
    setRecordingEnabled (false);

    // Tweaks made in a plug-in's own window reach the song only when its state is read. Until a
    // load's rebuild is done the processors still hold the previous song's plug-ins, which the
    // engine's captures leave out.
    const auto tracks = audioEngine.captureTrackPluginStates (project, false);
    if (audioEngine.captureMasterFxState (project) || tracks)
        publishSongText();
}

void MainComponent::retireSong (MusicProject song, std::vector<SharedSongState::TrackRecord> records)
{
    // A change message of its history still waiting would otherwise reach it once it is gone.
    if (auto* history = song.getUndoManager())
        history->getHistory().dispatchPendingMessages();
    songReaper.dispose (std::make_pair (std::move (song), std::move (records)));
}

void MainComponent::retireHandedSong (SongTextPublisher::Handed song)
{
    if (song.song != nullptr)
        songReaper.dispose (std::move (song));
}

void MainComponent::takeBaselineSong (SongTextPublisher::Handed song, juce::int64 hash)
{
    retireHandedSong (std::exchange (baselineSong, std::move (song)));
    baselineSongHash = hash;
}

bool MainComponent::hasUnsavedChanges()
{
    // Judged by the song-text worker's hashes of the song as it stands: nothing is serialised here.
    if (inPlaceEditsDueMs > 0.0)
    {
        inPlaceEditsDueMs = 0.0;
        publishSongText();
    }
    if (! songTextPublisher.handedOverSinceSaved())
        return false;
    // Until the worker's hash of the newest song comes, the song is compared record by record
    // with the song whose hash is the saved state: a large song's text is not waited for.
    if (! songTextPublisher.isIdle() && baselineSong.song != nullptr
        && backupManager.getChangeState().baselineHash == baselineSongHash)
        return ! SongTextPublisher::sameText (songTextPublisher.lastHandedOver(), baselineSong);
    songTextPublisher.waitUntilDelivered();
    return backupManager.hasUnsavedChanges();
}

bool MainComponent::confirmSaveOrDiscardUnsavedChanges()
{
    settleLiveChangesIntoSong();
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

bool MainComponent::newProject()
{
    // A drag still under way must not write into the song that replaces this one.
    endEditGestures();
    if (! confirmSaveOrDiscardUnsavedChanges())
        return false;

    // The new song takes the place of this one, which goes to the reaper.
    MusicProject fresh;
    fresh.loopEnabled = project.loopEnabled;
    fresh.snapGridTicks = project.snapGridTicks;
    auto records = audioEngine.getPublishedTracks();
    auto previous = std::exchange (project, std::move (fresh));
    projectManager.newProject (project);
    selectedTrackIndex = project.tracks.empty() ? -1 : 0;
    selectedClipIndex = selectedTrackIndex >= 0 && ! project.tracks.front().clips.empty() ? 0 : -1;
    projectChanged();
    // Once the engine let go of its copies too.
    retireSong (std::move (previous), std::move (records));
    switchToTab (project.activeTabIndex);
    takePublishedSongAsSaved();
    refreshAgentComposeStatus();
    return true;
}

bool MainComponent::openProject()
{
    // A drag still under way must not write into the song that replaces this one.
    endEditGestures();
    if (! confirmSaveOrDiscardUnsavedChanges())
        return false;

    // A cancelled chooser leaves no message and shows nothing.
    const auto chosen = projectManager.chooseProjectToOpen();
    return chosen != juce::File() && readAndAdoptSong (chosen);
}

bool MainComponent::openProjectFile (const juce::File& file)
{
    // A drag still under way must not write into the song that replaces this one.
    endEditGestures();
    return confirmSaveOrDiscardUnsavedChanges() && readAndAdoptSong (file);
}

bool MainComponent::readAndAdoptSong (const juce::File& file)
{
    MusicProject loaded;
    // The engine's copies of the tracks and their strips are made by the thread that reads them.
    ReadyTracks ready;
    ready.destination = { 0, audioEngine.getSampleRate(), audioEngine.getBlockSize() };
    try
    {
        const auto makeReady = [&ready] (MusicProject& song)
        {
            // Short of memory here, adopting the song copies the tracks itself (or says it could not).
            try
            {
                for (auto& track : song.tracks)
                    ready.add (track);
            }
            catch (const std::exception&)
            {
                ready.records.clear();
                ready.strips.clear();
            }
        };
        if (! projectManager.readProjectFile (file, loaded, makeReady))
        {
            if (projectManager.lastError.isNotEmpty())
                showOpenFailure (this, projectManager.lastError);
            return false;
        }
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("openProjectFile failed: ") + e.what());
        showOpenFailure (this, e.what());
        return false;
    }
    catch (...)
    {
        juce::Logger::writeToLog ("openProjectFile failed with unknown error.");
        showOpenFailure (this, L10n::text ("An unknown error occurred while opening the project.",
                                           "プロジェクトを開く際に不明なエラーが発生しました。"));
        return false;
    }
    offerReadyTracks (ready);
    return adoptLoadedSong (std::move (loaded), file);
}

bool MainComponent::adoptLoadedSong (MusicProject loaded, const juce::File& file)
{
    // What adopting changes, kept to be put back should it fail half way.
    std::vector<SharedSongState::TrackRecord> previousRecords;
    auto previousSong = std::move (project);
    const auto previousFile = projectManager.currentFile;
    const auto previousChanges = backupManager.getChangeState();
    const auto previousHosting = pluginHostingEnabled;
    const auto previousSignature = lastRoutingSignature;
    const auto previousSelection = std::make_pair (selectedTrackIndex, selectedClipIndex);

    try
    {
        previousRecords = audioEngine.getPublishedTracks();
        project = std::move (loaded);
        // No edit is under way and nothing holds a track of the new song: its list notes writes
        // afresh, so that a later hand-over compares only the tracks written since (SongTracks).
        project.tracks.forgetWrites();
        projectManager.takeOpenedFile (project, file);

        // A song that plays plug-ins gets them for this run of the program, whatever the saved choice.
        if (usesPluginInstruments (project))
        {
            pluginHostingEnabled = true;
            audioEngine.setPluginHostingEnabled (true);
            if (pluginHost.knownPluginList.getNumTypes() == 0)
                pluginHost.loadPluginList();
        }

        // The processors still play the previous song: rebuild them, and take nothing from them
        // into the loaded song until that rebuild is done, which also puts the file among the
        // recent ones (a song that never opens must not come back at the next start).
        lastRoutingSignature.clear();
        projectLoadPending = true;
        projectChanged();
        refreshAgentComposeStatus();
        AudioFileWarnings::showRefusedFiles (this, project);
        takePublishedSongAsSaved();
        retireSong (std::move (previousSong), std::move (previousRecords));
        return true;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Opening the song failed; the open song stays: ") + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("Opening the song failed with an unknown error; the open song stays.");
    }

    project = std::move (previousSong);
    projectManager.currentFile = previousFile;
    pluginHostingEnabled = previousHosting;
    audioEngine.setPluginHostingEnabled (previousHosting);
    lastRoutingSignature = previousSignature;
    projectLoadPending = false;
    std::tie (selectedTrackIndex, selectedClipIndex) = previousSelection;
    try { projectChanged(); }
    catch (...) {}
    backupManager.restoreChangeState (previousChanges);
    showOpenFailure (this, L10n::text ("The project could not be opened (the program ran short of memory or met an error). "
                                       "The open project is unchanged.",
                                       "プロジェクトを開けませんでした（メモリ不足またはエラー）。開いているプロジェクトはそのままです。"));
    return false;
}

bool MainComponent::saveProject()
{
    return writeSong (false);
}

bool MainComponent::saveProjectAs()
{
    return writeSong (true);
}

bool MainComponent::writeSong (bool asNewFile)
{
    capturePluginProgramStateFromProcessors();
    audioEngine.captureMasterFxState (project);

    const auto saved = asNewFile ? projectManager.saveProjectAs (project, this)
                                 : projectManager.saveProject (project, this);
    if (saved || ! asNewFile)
        syncBackupContext();

    if (saved)
    {
        publishSongText();
        takePublishedSongAsSaved();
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
void MainComponent::showBackupHistory()
{
    if (exportDialog != nullptr && exportDialog->isVisible())
        exportDialog->setVisible (false);
    if (backupBrowser != nullptr)
        backupBrowser->showForCurrentProject();
}

juce::File MainComponent::captureAIPreApplyBackup (const juce::String& label)
{
    syncBackupContext();
    captureChangedPluginStates();
    return backupManager.writeAIPreApplySnapshot (project, label);
}

bool MainComponent::restoreFromBackupFile (const juce::File& file)
{
    // A drag still under way must not write into the song that replaces this one.
    endEditGestures();
    // A running take belongs to the song it was recorded into, not to the restored one.
    setRecordingEnabled (false);

    // A large backup is read on a worker behind a progress window, as an open reads a song.
    MusicProject restored;
    juce::String error;
    bool loaded = false;
    SongFileProgress::read (*this, file, [&] (const std::function<void (double)>&)
    {
        loaded = backupManager.loadBackupProject (file, restored, &error);
    });
    if (! loaded)
    {
        if (error.isNotEmpty())
            juce::Logger::writeToLog ("Backup restore failed: " + error);
        return false;
    }

    syncBackupContext();
    // The restored song becomes the baseline while the song's file still holds the state before
    // it, so the copy being restored must survive the pruning of the "before-restore" copy.
    if (! writeCopyBeforeRestore (file))
        juce::Logger::writeToLog ("The copy of the song before the restore could not be written.");

    // The song's file stays: a later save writes the restored state over it.
    auto records = audioEngine.getPublishedTracks();
    auto previous = std::exchange (project, std::move (restored));
    // As an opened song: its list notes writes afresh.
    project.tracks.forgetWrites();
    project.setUndoBackupProjectFile (projectManager.currentFile);
    project.setUndoBackupProjectName (displayNameOf (projectManager.currentFile));
    selectedTrackIndex = selectedClipIndex = -1;
    lastRoutingSignature.clear();
    projectLoadPending = true;
    projectChanged();
    retireSong (std::move (previous), std::move (records));
    takePublishedSongAsSaved();
    return true;
}

bool MainComponent::writeCopyBeforeRestore (const juce::File& keep)
{
    // The copy is on disk whole before the restored song takes this one's place: killed at any
    // moment, the program leaves that copy, or this song still open with its crash copy. A large
    // song's copy is written on a worker while the window's thread draws a progress window.
    const auto target = backupManager.manualCopyFile (kBeforeRestoreLabel);
    if (target == juce::File())
        return false;

    // The song-text worker's text when it has the song as it stands; else the tracks are shared
    // with the engine's copies here and their text is made on the worker.
    publishSongText();
    auto parts = songTextPublisher.deliveredNewestText() ? crashSaveCopy.readyParts() : ProjectManager::SongTextParts();
    std::optional<SharedSongState> song;
    juce::int64 bytes = 0;
    if (parts.empty())
    {
        song = SharedSongState::of (project, audioEngine.getPublishedTracks(), true);
        bytes = SharedSongState::approximateFileBytes (song->fields);
        for (const auto& track : song->tracks)
            bytes += SharedSongState::approximateFileBytes (*track);
    }
    for (const auto& part : parts)
        bytes += (juce::int64) part->size();

    auto outcome = AtomicFile::Outcome::failed;
    SongFileProgress::keepCopy (*this, target, bytes, [&] (const std::function<void (double)>& onProgress)
    {
        try
        {
            if (song.has_value())
            {
                std::vector<SongTextParts::Part> tracks;
                tracks.reserve (song->tracks.size());
                for (const auto& track : song->tracks)
                    tracks.push_back (SongTextParts::ofTrack (*track));
                parts = SongTextParts::assemble (song->fields, tracks).parts;
            }
            outcome = AtomicFile::writePieces (target, parts, ProjectManager::reserveWriteTicket(), onProgress);
        }
        catch (const std::exception&)
        {
            outcome = AtomicFile::Outcome::failed;
        }
    });
    if (outcome == AtomicFile::Outcome::failed)
        return false;
    backupManager.pruneAfter (target, keep);
    return true;
}

//==============================================================================
bool MainComponent::writeCrashRecoveryBackup (const MusicProject& song, juce::int64 bytes)
{
    // A large song's text is made and written on a worker behind the song's progress box, as its
    // read was: `song` is one no other code touches meanwhile.
    backupManager.setProjectContext ({}, kUntitled);
    const auto target = backupManager.manualCopyFile (kCrashRecoveryLabel);
    bool written = false;
    if (target != juce::File())
        SongFileProgress::keepCopy (*this, target, bytes, [&] (const std::function<void (double)>&)
        {
            written = ProjectManager::atomicWriteTextFile (target, song.toJson());
        });
    if (written)
        backupManager.pruneAfter (target);
    syncBackupContext();
    return written;
}

bool MainComponent::recoverFromCrashFile (const juce::File& file)
{
    if (! confirmSaveOrDiscardUnsavedChanges())
        return false;

    MusicProject recovered;
    if (! readRecoveredSong (*this, file, recovered))
    {
        showOpenFailure (this, L10n::text ("The recovered project could not be read.",
                                           "復元するプロジェクトを読み込めませんでした。"));
        return false;
    }

    // Kept among the backups, as it will stand open, before it takes the open song's place: while
    // nothing else reads or changes it (a rebuild writes into the open song).
    settleSongShape (recovered);
    const auto kept = writeCrashRecoveryBackup (recovered, file.getSize());

    // The recovered song belongs to no file: the recovery file is about to go, and saving must ask
    // where to. Its baseline stays the song it replaces, so it counts as unsaved.
    endEditGestures();
    auto records = audioEngine.getPublishedTracks();
    auto previous = std::exchange (project, std::move (recovered));
    projectManager.currentFile = juce::File();
    project.setUndoBackupProjectFile ({});
    project.setUndoBackupProjectName (kUntitled);
    // Rebuilt like a loaded song, but never made the saved state by a load's pending rebuild.
    lastRoutingSignature.clear();
    projectLoadPending = false;
    projectChanged();
    retireSong (std::move (previous), std::move (records));
    syncBackupContext();
    return kept;
}

bool MainComponent::keepCrashFileInBackups (const juce::File& file)
{
    MusicProject song;
    return readRecoveredSong (*this, file, song) && writeCrashRecoveryBackup (song, file.getSize());
}
