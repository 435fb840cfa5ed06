// MainComponent: the 20 Hz tick (playback follow-up and the stop past the song's end, the scrim
// under the modal panels, in-place edits reaching the backups, automatic backups, autosave) and
// the crash save.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/ModalScrimComponent.h"
#include "main/StatusBarComponent.h"
#include "main/VideoPreviewWindow.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/SongLimits.h"

namespace
{
    constexpr double kInPlacePublishDelayMs = 500.0;
    constexpr double kPluginStateCheckMs = 1000.0;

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
    fanOutRecordedNotesWhenDue();
    notePluginStateChanges();
    backupManager.maybeWriteAutoBackup (project);
    maybeStartAutosave();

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
    // Until a load's rebuild is done the processors still hold the previous song's plug-ins.
    const auto now = clock();
    if (projectLoadPending || now < nextPluginStateCheckMs)
        return;
    nextPluginStateCheckMs = now + kPluginStateCheckMs;
    if (captureChangedPluginStates())
        publishSongText();
}

void MainComponent::maybeStartAutosave()
{
    const auto now = clock();
    if (lastAutosaveMs <= 0.0)
        lastAutosaveMs = now;   // the first interval starts at the first tick

    if (autosaveIntervalMinutes <= 0 || now - lastAutosaveMs < autosaveIntervalMinutes * 60000.0
        || autosaveRunning.load() || transport.isRecording() || ! backupManager.hasUnsavedChanges (project))
        return;

    lastAutosaveMs = now;
    const auto target = projectManager.prepareAutosaveTarget (project);
    if (target == juce::File())
        return;

    // The ticket is taken with the copy: a save made while the worker runs is newer, and an
    // autosave that writes after it changes nothing.
    auto copy = std::make_shared<const MusicProject> (project);
    const auto ticket = ProjectManager::reserveWriteTicket();
    autosaveRunning.store (true);

    const bool launched = juce::Thread::launch ([copy, target, ticket, writer = autosaveWriter, safeThis = SafeThis (this),
                                                 limit = SongLimits::maxFileBytes()]
    {
        // A song too large to be opened again is never written over its file.
        const auto text = copy->toJson();
        const auto written = (juce::int64) text.getNumBytesAsUTF8() <= limit && writer (target, text, ticket);
        juce::MessageManager::callAsync ([written, copy, target, safeThis]
        {
            if (safeThis != nullptr)
                safeThis->finishAutosave (written, *copy, target);
        });
    });
    if (! launched)
        finishAutosave (false, *copy, target);
}

void MainComponent::finishAutosave (bool written, const MusicProject& saved, const juce::File& target)
{
    autosaveRunning.store (false);

    // A failure waits a full interval before the next attempt, like a success.
    if (! written)
    {
        juce::Logger::writeToLog ("Autosave failed: " + target.getFullPathName());
        setStatusMessage (L10n::text ("Autosave failed: ", "自動保存に失敗: ") + target.getFileName());
        return;
    }

    // Edits made while the worker wrote still count as unsaved.
    backupManager.resetBaseline (saved);
    setStatusMessage (L10n::text ("Autosaved: ", "自動保存: ") + target.getFileName());
    if (toolbar != nullptr)
        toolbar->repaint();
}

void MainComponent::emergencySaveOnCrash()
{
    // The copy was serialised on the message thread after the last change: writing it takes no
    // lock and allocates nothing, as a crash handler must.
    if (auto* main = instanceForCrashSave.load())
        main->crashSaveCopy.writeNow();
}
