// ExportDialogComponent: the checks before a run, its start on the ExportWorker thread, the 20 Hz
// poll, cancelling, the end of a run with its messages, and playback paused around it.
#include "export/dialog/ExportDialogComponent.h"

#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/L10n.h"
#include "export/ExportMessages.h"
#include "export/dialog/ExportWorker.h"
#include "main/FileBox.h"
#include "main/MainComponent.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
    using Msg = L10n::ExportMsg;
    using Format = AudioExporter::Settings::Format;

    // Carries an export from the request to its closing message. startExport derives the settings
    // and checks them, then beginRun pauses playback and starts a worker thread on its own copy of
    // the song; the timer polls the worker until its result is finished, and finishExport releases
    // it, restores playback and reports. A non-null worker marks a run as active, which blocks a
    // second start, and cancelling merely sets a flag on it. endRunningExport is the blocking
    // route for teardown. Whichever route ends the run also posts the callback held in afterRun.
    constexpr int kPollHz = 20;
    constexpr int kJoinWaitMs = 5000;
    constexpr int kTeardownWaitMs = 30000;

    juce::String runningStatus (bool midi, const juce::File& outputFile)
    {
        return (midi ? L10n::text ("Exporting MIDI... ", "MIDIを書き出しています... ")
                     : L10n::text ("Rendering audio... ", "オーディオをレンダリングしています... "))
             + outputFile.getFileName();
    }

    /** The path a file is reached by once symbolic links among its folders are resolved: writing
        "linked/take.wav" replaces the take in the folder the link points at. */
    juce::String resolvedPath (const juce::File& file)
    {
        const auto folder = file.getParentDirectory();
        // Only the folder is resolved, since realpath fails on a path that does not exist and the
        // output file may still be new. Given a null buffer it allocates the result, which is why
        // it is freed below. If the folder cannot be resolved, the path is used as it stands.
        if (char* real = realpath (folder.getFullPathName().toRawUTF8(), nullptr))
        {
            const auto resolved = juce::File (juce::String::fromUTF8 (real)).getChildFile (file.getFileName());
            std::free (real);
            return resolved.getFullPathName();
        }
        return file.getFullPathName();
    }

    /** The first of `targets` that is the source of an audio or video clip of the song; empty when none. */
    juce::String findClipSourceAmong (const MusicProject& song, const juce::Array<juce::File>& targets)
    {
        // The targets are resolved once up front, so that each clip then costs a single lookup of
        // its own path.
        juce::StringArray written;
        for (const auto& target : targets)
            written.add (resolvedPath (target));

        const auto check = [&written] (const juce::String& source) -> juce::String
        {
            // A juce::File has to be made from an absolute path, so an empty or relative source is
            // passed over.
            if (! juce::File::isAbsolutePath (source))
                return {};
            // Both sides are compared resolved, but the hit is returned as the song spells it,
            // because it ends up in the message to the user.
            return written.contains (resolvedPath (juce::File (source))) ? source : juce::String();
        };

        for (const auto& track : song.tracks)
        {
            for (const auto& clip : track.audioClips)
                if (const auto hit = check (clip.filePath); hit.isNotEmpty())
                    return hit;
            for (const auto& clip : track.videoClips)
                if (const auto hit = check (clip.filePath); hit.isNotEmpty())
                    return hit;
        }
        return {};
    }
}

//==============================================================================
ExportDialogComponent::~ExportDialogComponent()
{
    stopTimer();
    endRunningExport();
}

void ExportDialogComponent::startExport (const juce::File& outputFile, bool allowStems)
{
    if (worker != nullptr)
        return;

    // This copy serves the settings and the checks; beginRun makes a fresh one once the plug-in
    // states are captured.
    const auto exportProject = makeActiveTabExportProject (owner.getProject(), getSelectedTabIndex());
    juce::String rangeNote;
    auto settings = settingsFromControls (exportProject, allowStems, rangeNote);

    // Refusing here, ahead of beginRun, leaves playback running and the remembered output file
    // unchanged.
    if (const auto problem = checkRequest (exportProject, outputFile, settings); problem.isNotEmpty())
    {
        refuseExport (problem);
        return;
    }

    beginRun (outputFile, std::move (settings), rangeNote);
}

AudioExporter::Settings ExportDialogComponent::settingsFromControls (const MusicProject& exportProject, bool allowStems,
                                                                     juce::String& rangeNote) const
{
    AudioExporter::Settings settings;
    // None of the audio choices apply to MIDI, so the defaults are returned and rangeNote stays
    // empty.
    if (midiMode)
        return settings;

    const auto formatId = formatBox.getSelectedId();
    // The cast ties the item IDs to the order of the Format enum: ID 2 is the value 1 and ID 6 the
    // value 5. ID 1, or no selection, means WAV. Reordering either side would export in the wrong
    // format.
    settings.format = formatId >= 2 && formatId <= 6 ? (Format) (formatId - 1) : Format::wav;
    const auto rateId = sampleRateBox.getSelectedId();
    settings.sampleRate = rateId == 2 ? 48000.0 : rateId == 3 ? 96000.0 : 44100.0;
    settings.bitDepth = bitDepthBox.getSelectedId() == 2 ? 24 : 16;
    const auto bitrateId = bitrateBox.getSelectedId();
    // IDs 1 to 4 give 128, 192, 256 and 320 kbps; anything else falls back to 192.
    settings.bitrateKbps = bitrateId >= 1 && bitrateId <= 4 ? 64 * bitrateId + 64 : 192;
    // The toggle counts only when the caller allows stems, so a caller can force a plain mix
    // whatever the toggle shows.
    settings.exportStems = allowStems && stemsToggle.getToggleState();

    if (rangeBox.isVisible() && rangeBox.getSelectedId() == 2)
    {
        // The song's stored loop points, not the transport's.
        const auto& song = owner.getProject();
        // The loop is used when it ends after it starts and starts before the limit, which is the
        // tab's song end but at least four quarter notes. At 480 ticks per quarter and a song end
        // of 1000 the limit is 1920: a loop from 1500 to 3000 is taken, one starting at 1920 is
        // not. Otherwise the range fields keep their defaults and rangeNote carries the reason to
        // the status line.
        const auto start = song.loopStartTick, end = song.loopEndTick;
        if (end <= start)
            rangeNote = L10n::text ("No loop range is set — exporting the whole song.",
                                    "ループ範囲が未設定のため曲全体を書き出します。");
        else if (start >= juce::jmax (4 * exportProject.ppq, exportProject.getSongEndTick()))
            rangeNote = L10n::text ("The loop range is past the end of this tab's song — exporting the whole song.",
                                    "ループ範囲がこのタブの曲の外にあるため曲全体を書き出します。");
        else
        {
            settings.rangeStartTick = start;
            settings.rangeEndTick = end;
        }
    }
    return settings;
}

juce::String ExportDialogComponent::checkRequest (const MusicProject& exportProject, const juce::File& outputFile,
                                                  const AudioExporter::Settings& settings) const
{
    if (midiMode)
    {
        if (PromptMeasures::noteCount (exportProject) == 0)
            return Msg::noMidiNotes();
        if (outputFile == juce::File())
            return Msg::noOutputFile();
        const auto folder = outputFile.getParentDirectory();
        // exists() is also true for a plain file of that name, hence the separate isDirectory()
        // check that follows.
        if (! folder.exists() && ! folder.createDirectory())
            return Msg::couldNotCreateFolder (folder.getFullPathName());
        if (! folder.isDirectory())
            return Msg::folderNotAvailable (folder.getFullPathName());
    }
    else if (const auto problem = validateAudioExportRequest (exportProject, outputFile, settings); problem.isNotEmpty())
    {
        return problem;
    }

    // Writing over a recording the song plays would destroy it while the song still points at it.
    juce::Array<juce::File> targets { outputFile };
    // Stems are written next to the mix under names of their own, so each is a target too. Folder,
    // numbering from 1 and extension have to agree with what the worker writes, or the check would
    // look at the wrong paths.
    if (settings.exportStems)
    {
        const auto folder = ExportWorker::stemsFolderFor (outputFile);
        const auto extension = AudioExporter::Settings::extensionFor (settings.format);
        for (size_t i = 0; i < exportProject.tracks.size(); ++i)
            targets.add (folder.getChildFile (stemFileName ((int) i + 1, exportProject.tracks[i].name, extension)));
    }
    // The search covers the whole live song rather than the one-tab copy, so a clip used only in
    // another tab is protected as well.
    if (const auto source = findClipSourceAmong (owner.getProject(), targets); source.isNotEmpty())
        return L10n::text ("The export would overwrite a file the song plays:\n",
                           "書き出すと、曲で使用中のファイルが上書きされます:\n")
             + source + L10n::text ("\n\nChoose another file name.", "\n\n別のファイル名を選んでください。");

    return {};
}

void ExportDialogComponent::refuseExport (const juce::String& message)
{
    // The status line takes the message with its line breaks turned into spaces; the box keeps
    // them.
    setStatus (message.replace ("\n", " "));
    showBox (juce::MessageBoxIconType::WarningIcon, L10n::text ("Export Not Started", "書き出し未開始"), message);
}

void ExportDialogComponent::beginRun (const juce::File& outputFile, AudioExporter::Settings settings,
                                      const juce::String& rangeNote)
{
    pausePlaybackForExport();
    // The live plug-in states go into the song first, so that the export renders them as heard.
    owner.capturePluginStateForExport();
    // Built again because the copy that startExport checked was made before the plug-in states
    // were captured.
    auto exportProject = makeActiveTabExportProject (owner.getProject(), getSelectedTabIndex());

    // Remembered whatever the outcome.
    lastOutputFile = outputFile;
    saveSettings();

    progressValue = 0.0;
    progressBar.setVisible (true);
    // A loop range that does not apply is said for the whole run.
    setStatus (rangeNote.isNotEmpty() ? rangeNote : runningStatus (midiMode, outputFile));
    updateControlState (true);
    resized();

    // Taken here, before the worker thread starts, and left empty for MIDI or when plug-in hosting
    // is off.
    auto snapshot = ! midiMode && owner.isPluginHostingEnabled()
                      ? AudioExporter::capturePluginHostSnapshot (&owner.getPluginHost())
                      : AudioExporter::PluginHostSnapshot();

    // Song, settings and snapshot are moved in, so the locals are spent after this. Because the
    // worker owns its data, releaseWorker can let it go on alone.
    worker = std::make_unique<ExportWorker> (midiMode, std::move (exportProject), outputFile, std::move (settings),
                                             std::move (snapshot));
    worker->startThread();
    startTimerHz (kPollHz);
}

//==============================================================================
void ExportDialogComponent::timerCallback()
{
    // Without a worker there is nothing to poll, so a stray tick just ends the timer.
    if (worker == nullptr)
    {
        stopTimer();
        return;
    }

    progressValue = juce::jlimit (0.0, 1.0, worker->progress.load());
    progressBar.repaint();

    // The run ends here, on the message thread, at the first tick that sees the finished flag, so
    // finishExport may touch components freely.
    if (worker->getResult().finished)
        finishExport();
}

void ExportDialogComponent::finishExport()
{
    stopTimer();
    if (worker == nullptr)
        return;

    // Whatever the messages below need is copied out first, as the worker is gone after
    // releaseWorker.
    const auto result = worker->getResult();
    // A cancel that came too late to stop the export counts as a success, and the file is reported
    // as usual.
    const bool cancelled = worker->cancelRequested->load() && ! result.succeeded;
    // With a callback waiting, playback is not resumed and no box is shown, since a box would pop
    // up in the middle of a quit.
    const bool quitting = afterRun != nullptr;
    const auto stemsFolder = ExportWorker::stemsFolderFor (worker->outputFile);

    // A finished result can be seen slightly before the thread itself has exited, so a short wait
    // is allowed for.
    releaseWorker (kJoinWaitMs);
    restorePlaybackAfterExport (! quitting);
    updateControlState (false);
    progressBar.setVisible (false);
    progressValue = cancelled ? 0.0 : 1.0;

    // Stems that failed or were cancelled after the mix was written: say what is on disk.
    const auto stemsNote = L10n::text ("The mix was written to:\n", "ミックスは書き出されました:\n") + lastOutputFile.getFullPathName()
                         + L10n::text ("\n\nThe stems in this folder are incomplete:\n", "\n\n次のフォルダーのステムは不完全です:\n")
                         + stemsFolder.getFullPathName();

    if (cancelled)
    {
        // Cancelling during the stems leaves a complete mix on disk, so the user is told what is
        // there instead of just that the run was cancelled.
        if (result.mixWritten)
        {
            setStatus (L10n::text ("Export cancelled: the mix was written, the stems in ", "書き出しをキャンセルしました: ミックスは書き出し済み、")
                       + stemsFolder.getFileName()
                       + L10n::text (" are incomplete.", " のステムは不完全です。"));
            if (! quitting)
                showBox (juce::MessageBoxIconType::WarningIcon, L10n::text ("Export Cancelled", "書き出しキャンセル"), stemsNote);
        }
        else
        {
            setStatus (Msg::exportCancelled());
        }
    }
    else if (result.succeeded)
    {
        addRecentExport (lastOutputFile);
        const bool stemClipped = std::any_of (result.stemLevels.begin(), result.stemLevels.end(),
                                              [] (const AudioExporter::StemLevels& stem) { return stem.levels.clipped(); });
        // The first matching case wins: warnings, then a clipped mix, then a clipped stem. A path
        // of 70 characters is shown as "..." and its last 59.
        setStatus ((result.message.isNotEmpty() ? L10n::text ("Exported with warnings: ", "警告付きで書き出しました: ")
                    : result.levels.clipped()   ? L10n::text ("Exported, the mix clipped: ", "書き出しました（クリップあり）: ")
                    : stemClipped               ? L10n::text ("Exported, a stem clipped: ", "書き出しました（ステムにクリップあり）: ")
                                                : L10n::text ("Exported: ", "書き出しました: "))
                   + trimPathLabel (lastOutputFile.getFullPathName(), 62));
        statusShowsSuccess = true;
        statusIsMidi = midiMode;
        // The panel is hidden before the box appears; the box is attached to the parent component,
        // which does not depend on the panel being visible.
        setVisible (false);
        if (! quitting)
            showCompletion (lastOutputFile, result.levels, result.stemLevels, result.message);
    }
    else
    {
        // With no mix on disk the status is cleared and the box alone carries the error.
        if (result.mixWritten)
            setStatus (L10n::text ("The mix was written, but the stems in ", "ミックスは書き出されましたが、")
                       + stemsFolder.getFileName() + L10n::text (" are incomplete.", " のステムは不完全です。"));
        else
            setStatus ({});
        if (! quitting)
            showBox (juce::MessageBoxIconType::WarningIcon, L10n::text ("Export Failed", "書き出し失敗"),
                     result.mixWritten ? stemsNote + "\n\n" + result.message : result.message);
    }
    resized();

    // The exchange empties afterRun so that the callback runs once, and posting it lets this
    // method return first, as the callback may go on to tear the dialog down.
    if (afterRun != nullptr)
        juce::MessageManager::callAsync (std::exchange (afterRun, nullptr));
}

void ExportDialogComponent::releaseWorker (int waitMs)
{
    if (worker == nullptr)
        return;

    // A juce::Thread must not be deleted while its thread is running, so the object is destroyed
    // only after the exit is confirmed.
    if (worker->waitForThreadToExit (waitMs))
    {
        worker.reset();
        return;
    }

    // It holds only its own copies, so it may finish after the dialog has gone.
    juce::Logger::writeToLog ("[Export] The export worker did not end in time; it is left to end on its own.");
    // release() empties the pointer without deleting, so the object stays alive for its thread
    // while the dialog counts as idle again.
    [[maybe_unused]] auto* detached = worker.release();
}

//==============================================================================
void ExportDialogComponent::requestCancelOrClose()
{
    // Hiding this way keeps the status text, whereas cancelClicked clears it.
    if (worker != nullptr)
        cancelRunningExport();
    else
        setVisible (false);
}

void ExportDialogComponent::cancelClicked()
{
    if (worker != nullptr)
    {
        cancelRunningExport();
        return;
    }
    // Reached when no run is active: the button then closes the panel and wipes the last status
    // and progress.
    setStatus ({});
    progressValue = 0.0;
    progressBar.setVisible (false);
    setVisible (false);
}

void ExportDialogComponent::cancelRunningExport()
{
    // Callers check for a worker first. This only asks: the worker stays set, and the dialog busy,
    // until a later tick sees the finished result.
    worker->cancelRequested->exchange (true);
    setStatus (L10n::text ("Cancelling...", "キャンセル中..."));
}

void ExportDialogComponent::cancelExportThen (std::function<void()> onIdle)
{
    if (worker == nullptr)
    {
        // When idle, the callback runs directly, before this call returns; otherwise it is posted
        // after the run.
        onIdle();
        return;
    }
    // There is one slot, so a second call during the same run replaces the first callback.
    afterRun = std::move (onIdle);
    cancelRunningExport();
}

void ExportDialogComponent::endRunningExport()
{
    if (worker == nullptr)
        return;

    // The loop below dispatches messages, timer ticks among them. A tick could call finishExport
    // and release the worker the loop is still using, so polling stops first.
    stopTimer();
    worker->cancelRequested->exchange (true);

    // A quit ends the message loop for good: then the worker can only be waited for.
    auto* messages = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) kTeardownWaitMs;
    // Each pass lasts about 10 ms. runDispatchLoopUntil returns false once a quit has been posted;
    // waiting on the thread instead then keeps the loop from spinning.
    while (worker->isThreadRunning() && juce::Time::getMillisecondCounter() < deadline)
        if (! messages->runDispatchLoopUntil (10))
            worker->waitForThreadToExit (10);

    // The waiting is already done, so no more time is given: a worker still running at this point
    // is let go.
    releaseWorker (0);
    restorePlaybackAfterExport (false);
    updateControlState (false);
    progressBar.setVisible (false);
    progressValue = 0.0;
    if (afterRun != nullptr)
        juce::MessageManager::callAsync (std::exchange (afterRun, nullptr));
}

//==============================================================================
void ExportDialogComponent::pausePlaybackForExport()
{
    auto& transport = owner.getTransport();
    pausedForExport = true;
    // State and position are noted before anything is changed. The toggle is used only while
    // playing, since on a stopped transport it would start playback.
    wasPlayingBeforeExport = transport.isPlaying();
    playheadTickBeforeExport = transport.getPlayheadTick();
    if (wasPlayingBeforeExport)
        owner.togglePlayPause();
    owner.getAudioEngine().stopAllSound();
}

void ExportDialogComponent::restorePlaybackAfterExport (bool resumePlaying)
{
    // Nothing is touched unless a pause is outstanding, so an extra call cannot move the user's
    // playhead.
    if (! pausedForExport)
        return;

    // The saved state is copied and reset before the engine and transport are called, so the pause
    // is already marked as undone by then.
    const bool wasPlaying = wasPlayingBeforeExport;
    const auto tick = playheadTickBeforeExport;
    pausedForExport = wasPlayingBeforeExport = false;
    playheadTickBeforeExport = 0;

    owner.getAudioEngine().stopAllSound();
    owner.getTransport().seek (tick);
    // isPlaying() is asked again because the toggle would stop a transport that has started in the
    // meantime.
    if (resumePlaying && wasPlaying && ! owner.getTransport().isPlaying())
        owner.togglePlayPause();
}

//==============================================================================
void ExportDialogComponent::showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (icon)
                        .withTitle (title)
                        .withMessage (message)
                        .withButton ("OK")
                        .withAssociatedComponent (getParentComponent()),
                    [] (int) {});
}

void ExportDialogComponent::showCompletion (const juce::File& file, const AudioExporter::MixLevels& levels,
                                            const std::vector<AudioExporter::StemLevels>& stemLevels, const juce::String& warnings)
{
    auto message = Msg::exportedTo (file.getFullPathName());
    bool warned = warnings.isNotEmpty();
    if (levels.clipped())
    {
        message << "\n\n" << Msg::mixClipped (levels.peakDb(), levels.clippedSamples);
        warned = true;
    }

    juce::StringArray stemLines;
    // Only stems that clipped get a line; the shared advice follows once, after the last of them.
    for (const auto& stem : stemLevels)
        if (stem.levels.clipped())
            stemLines.add (Msg::stemClipped (stem.fileName, stem.levels.peakDb(), stem.levels.clippedSamples));
    if (! stemLines.isEmpty())
    {
        message << "\n\n" << stemLines.joinIntoString ("\n") << "\n" << Msg::stemsClippedAdvice();
        warned = true;
    }
    if (warnings.isNotEmpty())
        message << "\n\n" << warnings;

    // Clipping in the mix, clipping in a stem or a warning text is each enough to switch both
    // title and icon.
    const auto title = warned ? Msg::exportCompleteWithWarnings() : Msg::exportComplete();
    const auto icon = warned ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    showMessageBox (juce::MessageBoxOptions()
                        .withIconType (icon)
                        .withTitle (title)
                        .withMessage (message)
                        .withButton (Msg::showFile())
                        .withButton ("OK")
                        .withAssociatedComponent (getParentComponent()),
                    [safeThis = SafeThis (this), file] (int result)
                    {
                        // The box is asynchronous and can outlive the dialog, so the pointer is
                        // tested first; the file is captured by value. Result 1 is the first
                        // button added, "Show File".
                        if (result == 1 && safeThis != nullptr)
                            safeThis->revealFile (file);
                    });
}

void ExportDialogComponent::showCompletionForView (const juce::File& outputFile, const AudioExporter::MixLevels& levels,
                                                   const std::vector<AudioExporter::StemLevels>& stemLevels)
{
    // With no warning text, the title and icon depend on the given levels alone.
    showCompletion (outputFile, levels, stemLevels, {});
}

void ExportDialogComponent::showRunningStateForView (const juce::File& outputFile, double progress)
{
    // No worker or timer is created, so isExportRunning() stays false and the bar keeps this
    // value.
    progressValue = progress;
    progressBar.setVisible (true);
    setStatus (runningStatus (false, outputFile));
    updateControlState (true);
    resized();
}
