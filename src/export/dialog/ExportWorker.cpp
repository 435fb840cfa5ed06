/*
 * Carries out one export in the background, either a MIDI file or an audio mix with optional
 * stems. run() picks the path and collects the outcome in local variables, while exportAudioFiles
 * renders the mix first and the stems after it with the same plug-in host. Progress and the cancel
 * request cross threads as atomics; the outcome is copied into the shared result under a lock at
 * the very end, and getResult() reads it under the same lock.
 */
#include "export/dialog/ExportWorker.h"

#include "app/foundation/L10n.h"
#include "audio/PluginHost.h"
#include "export/ExportMessages.h"
#include "export/MidiExporter.h"

namespace
{
    // Share of the progress bar given to the mix when stems follow: a half-done mix shows 0.35,
    // half-done stems show 0.85.
    constexpr double kMixShareWithStems = 0.7;
}

ExportDialogComponent::ExportWorker::ExportWorker (bool midi, MusicProject song, juce::File output,
                                                   AudioExporter::Settings request,
                                                   AudioExporter::PluginHostSnapshot knownPlugins)
    : juce::Thread ("ExportWorker"),
      midiMode (midi),
      outputFile (std::move (output)),
      project (std::move (song)),
      settings (std::move (request)),
      snapshot (std::move (knownPlugins))
{
    // Replaces any flag that came with the request, so that setting cancelRequested on this worker
    // is what the engine sees.
    settings.cancelFlag = cancelRequested;
}

ExportDialogComponent::ExportWorker::~ExportWorker()
{
    // The dialog deletes a worker only once its thread has ended.
    jassert (! isThreadRunning());
}

// Only builds the path. The extension is dropped, so "Song.wav" and "Song.m4a" in one folder share
// "Song_stems".
juce::File ExportDialogComponent::ExportWorker::stemsFolderFor (const juce::File& mixFile)
{
    return mixFile.getParentDirectory().getChildFile (mixFile.getFileNameWithoutExtension() + "_stems");
}

ExportDialogComponent::ExportWorker::Result ExportDialogComponent::ExportWorker::getResult() const
{
    // The caller gets a copy made under the lock. Until the run ends it is the default result,
    // with finished still false.
    const juce::ScopedLock lock (resultLock);
    return result;
}

void ExportDialogComponent::ExportWorker::run()
{
    progress.store (0.0);
    juce::String message;
    bool succeeded = false, mixWritten = false;
    AudioExporter::MixLevels levels;
    std::vector<AudioExporter::StemLevels> stemLevels;

    // Whatever happens in here, the run must end with `finished` set: the dialog waits for it.
    try
    {
        if (midiMode)
        {
            succeeded = MidiExporter::exportMidi (project, outputFile, &message);
            if (! succeeded && message.isEmpty())
                message = L10n::text ("Failed to export MIDI file.", "MIDIファイルの書き出しに失敗しました。");
        }
        else
        {
            // The outputs are passed by reference, so what was filled in before an exception is
            // kept: if the stems throw, mixWritten is still true below.
            succeeded = exportAudioFiles (message, mixWritten, levels, stemLevels);
        }
    }
    catch (const std::exception& e)
    {
        succeeded = false;
        message = e.what();
    }
    catch (...)
    {
        succeeded = false;
        // Emptied so that the general failure text below takes the place of any half-finished
        // message.
        message.clear();
    }
    // Reached after a failure too, and before the result is stored, so a progress of 1 does not
    // mean the result is ready; finished does.
    progress.store (1.0);

    if (! succeeded && message.isEmpty())
        message = L10n::text ("The export could not be completed.", "書き出しを完了できませんでした。");

    // Held to the end of the function, so a reader sees either none of these fields or all of
    // them.
    const juce::ScopedLock lock (resultLock);
    result.succeeded = succeeded;
    // Reported only with a failure; a complete export with stems leaves it false.
    result.mixWritten = mixWritten && ! succeeded;
    result.message = message;
    result.levels = levels;
    result.stemLevels = std::move (stemLevels);
    result.finished = true;
}

bool ExportDialogComponent::ExportWorker::exportAudioFiles (juce::String& message, bool& mixWritten,
                                                             AudioExporter::MixLevels& levels,
                                                             std::vector<AudioExporter::StemLevels>& stemLevels)
{
    // The host and its plug-ins are created and destroyed here, before the run reports its end.
    auto host = AudioExporter::createOfflinePluginHost (snapshot);
    const bool stems = settings.exportStems;
    const auto mixShare = stems ? kMixShareWithStems : 1.0;

    bool ok = AudioExporter::exportAudio (project, outputFile, settings, host.get(),
                                          [this, mixShare] (double p) { progress.store (p * mixShare); }, &message, &levels);

    if (ok && stems)
    {
        // Set before the cancel check, so that a cancel between the two stages still reports the
        // finished mix.
        mixWritten = true;
        if (settings.isCancelled())
        {
            message = L10n::ExportMsg::exportCancelled();
            return false;
        }

        // Kept apart from message, so that a stem failure without a text leaves the mix's message
        // in place.
        juce::String stemMessage;
        ok = AudioExporter::exportStems (project, stemsFolderFor (outputFile), settings, host.get(),
                                         [this] (double p) { progress.store (kMixShareWithStems + (1.0 - kMixShareWithStems) * p); },
                                         &stemMessage, &stemLevels);
        // A success keeps the mix's warnings: the stems render the same plug-ins.
        if (! ok && stemMessage.isNotEmpty())
            message = stemMessage;
    }
    return ok;
}
