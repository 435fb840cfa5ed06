// MainComponent: the 20 Hz tick (playback follow-up and the stop past the song's end, the scrim
// under the modal panels, in-place edits reaching the backups, automatic backups, autosave) and
// the crash save.
#include "main/MainComponent.h"

#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/ModalScrimComponent.h"
#include "main/StatusBarComponent.h"
#include "main/VideoPreviewWindow.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/SongLimits.h"

#include <utility>

namespace
{
    constexpr double kInPlacePublishDelayMs = 500.0;
    /** The pause that ends a run of in-place changes made without the mouse. */
    constexpr double kInPlaceRunPauseMs = 500.0;
    constexpr double kPluginStateCheckMs = 1000.0;
    // The copy on disk costs the tracks changed since it was last written (a journal beside it),
    // so it can follow the song this closely at any size.
    constexpr double kCrashCopyIntervalMs = 1000.0;

    /** The song's text the parts of a crash copy hold, one after another. */
    std::string joined (const CrashSaveCopy::Parts& parts)
    {
        size_t size = 0;
        for (const auto& part : parts)
            size += part->size();
        std::string text;
        text.reserve (size);
        for (const auto& part : parts)
            text += *part;
        return text;
    }

    /** The latest end of a MIDI clip among the active tab's tracks; 0 when there is none. */
    int songEndTick (const MusicProject& project)
    {
        juce::int64 end = 0;
        for (const auto index : project.getActiveTabTrackIndices())
        {
            if (index < 0 || index >= (int) project.tracks.size())
                continue;
            for (const auto& clip : project.tracks[(size_t) index].clips)
                end = juce::jmax (end, (juce::int64) clip.startTick + clip.lengthTick);
        }
        return (int) juce::jmin (end, (juce::int64) std::numeric_limits<int>::max());
    }
}

void MainComponent::timerCallback()
{
    if (transport.isPlaying())
        followPlayback();

    updateModalScrim();
    publishInPlaceEdits();
    // An in-place gesture is one undo step, fanned out once when it has ended.
    if (auto* history = project.getUndoManager();
        history != nullptr && history->endSettledInPlaceStep (clock(), juce::Desktop::getInstance().getNumDraggingMouseSources() > 0,
                                                              kInPlaceRunPauseMs))
        projectChanged();
    fanOutRecordedNotesWhenDue();
    notePluginStateChanges();
    maybeStartAutoBackup();
    maybeStartAutosave();
    keepCrashCopyOnDisk();

    if (statusBar != nullptr)
        statusBar->update();
}

void MainComponent::followPlayback()
{
    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
    if (timeline != nullptr)
        timeline->refresh();
    // A hidden or minimised editor window catches up on the first tick it shows again.
    if (midiEditorWindowRoll != nullptr && midiEditorWindowRoll->isShowing())
        midiEditorWindowRoll->refresh();
    if (midiEditorPage != nullptr && workspaceView == WorkspaceView::midiEditor)
        midiEditorPage->refresh();
    if (lowerPanel != nullptr && lowerPanel->isVisible() && lowerPanel->getSelectedTab() == 0)
        lowerPanel->getPianoRoll().refreshPlayhead();

    syncVideoPreviewToTransport();

    // One beat past the end of the song, playback stops at its end (not while looping or recording).
    if (transport.isRecording() || transport.isLoopEnabled())
        return;

    // A candidate's preview is measured on its own song, and ends (giving the engine back to the
    // open song) where it stops.
    const auto& playing = generatedPreviewActive ? previewProject : project;
    const auto end = songEndTick (playing);
    if (end > 0 && (juce::int64) transport.getPlayheadTick() > (juce::int64) end + playing.ppq)
    {
        if (generatedPreviewActive)
        {
            stopPlayback();
            return;
        }
        transport.pause();
        transport.seek (end);
        audioEngine.panicAllNotesOff();
        if (videoPreviewWindow != nullptr)
            videoPreviewWindow->stopVideo();
        if (toolbar != nullptr)
            toolbar->updateTransportDisplay();
    }
}

void MainComponent::updateModalScrim()
{
    if (modalScrim == nullptr)
        return;

    const bool exportShown = exportDialog != nullptr && exportDialog->isVisible();
    const bool wanted = exportShown || (backupBrowser != nullptr && backupBrowser->isVisible());
    if (wanted == modalScrim->isVisible())
        return;

    modalScrim->setVisible (wanted);
    if (! wanted)
        return;

    modalScrim->setBounds (getLocalBounds());
    modalScrim->toFront (false);
    for (juce::Component* panel : { (juce::Component*) exportDialog.get(), (juce::Component*) backupBrowser.get() })
        if (panel != nullptr && panel->isVisible())
            panel->toFront (false);
}

//==============================================================================
void MainComponent::songEditedInPlace()
{
    if (auto* history = project.getUndoManager())
        history->noteInPlaceChange (clock(), juce::Desktop::getInstance().getNumDraggingMouseSources() > 0);

    // A slider drag edits many times a second: the song is serialised at most twice a second.
    if (inPlaceEditsDueMs <= 0.0)
        inPlaceEditsDueMs = clock() + kInPlacePublishDelayMs;
}

void MainComponent::publishInPlaceEdits()
{
    if (inPlaceEditsDueMs <= 0.0 || clock() < inPlaceEditsDueMs)
        return;
    inPlaceEditsDueMs = 0.0;
    publishSongText();
}

void MainComponent::notePluginStateChanges()
{
    // Until a load's rebuild is done the processors still hold the previous song's plug-ins: no
    // state is read from them meanwhile.
    const auto now = clock();
    if (projectLoadPending || now < nextPluginStateCheckMs)
        return;
    nextPluginStateCheckMs = now + kPluginStateCheckMs;
    if (captureChangedPluginStates())
        publishSongText();
}

void MainComponent::maybeStartAutoBackup()
{
    // The copy is the song's text the worker made for the crash copy: nothing is serialised here,
    // and the file is written on a worker. Only a text of the song as it stands will do.
    auto parts = crashSaveCopy.readyParts();
    if (! songTextPublisher.isIdle() || parts.empty())
        return;
    const auto file = backupManager.claimDueAutoBackup();
    if (file == juce::File())
        return;
    backupWriter.post ([parts = std::move (parts), file, safeThis = SafeThis (this), this]
    {
        const auto bytes = joined (parts);
        const bool written = AtomicFile::writeBytes (file, bytes.data(), bytes.size(), AtomicFile::reserveWriteTicket())
                             == AtomicFile::Outcome::written;
        if (written)
            backupManager.pruneAfter (file);
        else
            juce::MessageManager::callAsync ([safeThis]
            {
                if (safeThis != nullptr)
                    safeThis->backupManager.autoBackupFailed();
            });
    });
}

void MainComponent::maybeStartAutosave()
{
    const auto now = clock();
    if (lastAutosaveMs <= 0.0)
        lastAutosaveMs = now;   // the first interval starts at the first tick

    if (autosaveIntervalMinutes <= 0 || now - lastAutosaveMs < autosaveIntervalMinutes * 60000.0
        || autosaveRunning.load() || transport.isRecording() || ! songTextPublisher.isIdle() || ! backupManager.hasUnsavedChanges())
        return;

    lastAutosaveMs = now;
    const auto target = projectManager.prepareAutosaveTarget (project);
    if (target == juce::File())
        return;

    // The ticket is taken with the copy: a save made while the worker runs is newer, and an
    // autosave that writes after it changes nothing. The song-text worker's copy is the song as
    // it stands (it is idle), the tab shown included.
    auto parts = crashSaveCopy.readyParts();
    if (parts.empty())
        return;
    const auto ticket = ProjectManager::reserveWriteTicket();
    autosaveRunning.store (true);
    autosavingSong = songTextPublisher.lastHandedOver();

    const bool launched = juce::Thread::launch ([parts = std::move (parts), target, ticket, writer = autosaveWriter, safeThis = SafeThis (this),
                                                 limit = SongLimits::maxFileBytes()]
    {
        // A song too large to be opened again is never written over its file.
        const auto bytes = joined (parts);
        const auto fits = (juce::int64) bytes.size() <= limit;
        const auto text = fits ? juce::String::fromUTF8 (bytes.data(), (int) bytes.size()) : juce::String();
        const auto outcome = fits ? writer (target, text, ticket) : AtomicFile::Outcome::failed;
        juce::MessageManager::callAsync ([outcome, hash = BackupManager::hashOfSongText (text), target, safeThis]
        {
            if (safeThis != nullptr)
                safeThis->finishAutosave (outcome, hash, target);
        });
    });
    if (! launched)
        finishAutosave (AtomicFile::Outcome::failed, 0, target);
}

void MainComponent::finishAutosave (AtomicFile::Outcome outcome, juce::int64 savedHash, const juce::File& target)
{
    autosaveRunning.store (false);
    // The song written may have left the window meanwhile: it is freed off the window's thread.
    auto autosaved = std::exchange (autosavingSong, {});

    // A save made while the worker wrote came first: the file holds it, and it set the baseline.
    // The older copy neither reached the disk nor counts as saved.
    if (outcome == AtomicFile::Outcome::superseded)
    {
        retireHandedSong (std::move (autosaved));
        return;
    }

    // A failure waits a full interval before the next attempt, like a success.
    if (outcome == AtomicFile::Outcome::failed)
    {
        retireHandedSong (std::move (autosaved));
        juce::Logger::writeToLog ("Autosave failed: " + target.getFullPathName());
        setStatusMessage (L10n::text ("Autosave failed: ", "自動保存に失敗: ") + target.getFileName());
        return;
    }

    // Edits made while the worker wrote still count as unsaved.
    backupManager.resetBaselineToHash (savedHash);
    takeBaselineSong (std::move (autosaved), savedHash);
    setStatusMessage (L10n::text ("Autosaved: ", "自動保存: ") + target.getFileName());
    if (toolbar != nullptr)
        toolbar->repaint();
}

void MainComponent::keepCrashCopyOnDisk()
{
    // The copy is on disk while the song differs from its saved state, so that an end the crash
    // handler never sees (kill -9, the out-of-memory killer, a power cut) loses seconds, not the
    // work since the last save. A saved large song keeps it there marked as nothing to recover,
    // so that its first change is journalled rather than written whole.
    const auto changes = backupManager.getChangeState();
    if (! changes.currentHash.has_value())
        return;
    const auto unsaved = changes.currentHash != changes.baselineHash;

    const auto delivered = songTextPublisher.deliveredCount();
    const auto now = clock();
    // A save, or the first change after one, goes to disk at once; later changes once a second.
    const auto savedOrChanged = unsaved != crashCopyOnDiskUnsaved;
    if ((delivered == crashCopyOnDiskCount && ! savedOrChanged) || (! savedOrChanged && now < crashCopyWrittenMs + kCrashCopyIntervalMs))
        return;
    // A crash's copy still waiting for its question at this start is never replaced.
    if (! crashSaveCopy.isOnDisk() && CrashLog::recoveryFile().exists())
        return;

    if (unsaved)
        crashSaveCopy.keepOnDisk();
    else
        crashSaveCopy.keepUnchangedOnDisk();
    crashCopyOnDiskCount = delivered;
    crashCopyOnDiskUnsaved = unsaved;
    crashCopyWrittenMs = now;
}

void MainComponent::emergencySaveOnCrash()
{
    // The copy was serialised by the song-text worker after the last change: writing it takes no
    // lock and allocates nothing, as a crash handler must.
    if (auto* main = instanceForCrashSave.load())
        main->crashSaveCopy.writeNow();
}
