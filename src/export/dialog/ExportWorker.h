#pragma once

#include "export/dialog/ExportDialogComponent.h"

#include <atomic>
#include <memory>

/** One export on a thread of its own ("ExportWorker"), with its own copies of the song, the
    request and the known plug-ins: it never touches the main component. The dialog reads
    `progress` and the result while it runs and deletes it once the thread has ended. */
class ExportDialogComponent::ExportWorker : public juce::Thread
{
public:
    /** What a run ended with; `finished` is set last, together with the rest. */
    struct Result
    {
        bool finished = false;
        bool succeeded = false;
        /** Stems were wanted and the mix was written before they failed or were cancelled. */
        bool mixWritten = false;
        /** The error after a failure, the warnings after a success (may be empty). */
        juce::String message;
        /** What the written mix measures (nothing for a MIDI file). */
        AudioExporter::MixLevels levels;
        /** What each written stem measures. */
        std::vector<AudioExporter::StemLevels> stemLevels;
    };

    ExportWorker (bool midiMode, MusicProject project, juce::File outputFile, AudioExporter::Settings settings,
                  AudioExporter::PluginHostSnapshot snapshot);
    ~ExportWorker() override;

    void run() override;

    /** The folder of the stems of a mix written to `mixFile`: "<name>_stems" beside it. */
    static juce::File stemsFolderFor (const juce::File& mixFile);

    Result getResult() const;

    const bool midiMode;
    const juce::File outputFile;
    /** Set by the message thread to stop the export; the engine sees it as the request's cancel flag. */
    const std::shared_ptr<std::atomic<bool>> cancelRequested = std::make_shared<std::atomic<bool>> (false);
    /** 0..1: the mix up to 0.7 and the stems beyond when stems are wanted; a MIDI file jumps to 1. */
    std::atomic<double> progress { 0.0 };

private:
    bool exportAudioFiles (juce::String& message, bool& mixWritten, AudioExporter::MixLevels& levels,
                           std::vector<AudioExporter::StemLevels>& stemLevels);

    const MusicProject project;
    AudioExporter::Settings settings;
    const AudioExporter::PluginHostSnapshot snapshot;

    juce::CriticalSection resultLock;
    Result result;

    JUCE_DECLARE_NON_COPYABLE (ExportWorker)
};
