/*
 * Renders a song offline and writes it to disk, either as one mix or as a file per track. Both
 * exports work on a sanitised copy and run the same chain: validate, render, crop to the tick
 * range, measure and write. A mix stops at its first failure, whereas stems carry on with the next
 * track and gather the messages of all of them. Plug-ins come from the host passed in, which an
 * export can build for itself from a snapshot of the live host's list.
 */
#include "export/AudioExporter.h"

#include "audio/PluginHost.h"
#include "export/AudioFileWriter.h"
#include "export/ExportMessages.h"
#include "export/OfflineRender.h"
#include "model/MusicProject.h"

#include <algorithm>
#include <cmath>

namespace
{
    using Msg = L10n::ExportMsg;

    void appendLine (juce::String* text, const juce::String& line)
    {
        if (text != nullptr)
            appendExportLine (*text, line);
    }
}

AudioExporter::PluginHostSnapshot AudioExporter::capturePluginHostSnapshot (PluginHost* host)
{
    PluginHostSnapshot snapshot;
    if (host != nullptr)
        snapshot.types = host->knownPluginList.getTypes();
    return snapshot;
}

std::unique_ptr<PluginHost> AudioExporter::createOfflinePluginHost (const PluginHostSnapshot& snapshot)
{
    // Without known plug-ins there is nothing to load, and callers may pass the null result
    // straight on as the host.
    if (snapshot.types.isEmpty())
        return nullptr;

    auto host = std::make_unique<PluginHost> (false);
    // Set before the list is filled, because each addType can announce a change to the list.
    host->writesListFile = false;
    for (const auto& type : snapshot.types)
        host->knownPluginList.addType (type);
    host->knownPluginList.scanFinished();
    return host;
}

AudioExporter::MixLevels AudioExporter::MixLevels::of (const juce::AudioBuffer<float>& buffer)
{
    MixLevels levels;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const auto* samples = buffer.getReadPointer (channel);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs (samples[i]);
            levels.peak = std::max (levels.peak, magnitude);
            // Full scale itself counts: samples 0.5, -1.0 and 1.2 give a peak of 1.2 and two
            // clipped samples. An empty buffer leaves both at zero.
            levels.clippedSamples += magnitude >= 1.0f ? 1 : 0;
        }
    }
    return levels;
}

bool AudioExporter::exportAudio (const MusicProject& original, const juce::File& outputFile, const Settings& settings,
                                 PluginHost* host, std::function<void (double)> progress, juce::String* errorOut,
                                 MixLevels* levels)
{
    const auto project = original.sanitizedCopy();

    const auto invalid = validateAudioExportRequest (project, outputFile, settings);
    if (invalid.isNotEmpty())
    {
        if (errorOut != nullptr)
            *errorOut = invalid;
        return false;
    }

    juce::AudioBuffer<float> mix;
    juce::String warnings, failure;
    // Track -1 with the master stage on renders the whole mix; exportStems passes a track index
    // and false instead. The render fills progress from 0 to 0.85 and the writer continues from
    // there.
    if (! renderBuffer (project, mix, settings, host, -1, true, progress, 0.0, 0.85, &warnings, &failure))
    {
        if (errorOut != nullptr && errorOut->isEmpty())
            *errorOut = failure.isNotEmpty() ? failure : Msg::renderFailed();
        return false;
    }

    // Cropping comes before measuring, so a loud passage outside the range does not count towards
    // the levels.
    cropBufferToTickRange (mix, project, settings);
    if (levels != nullptr)
        *levels = MixLevels::of (mix);

    juce::String writeError;
    if (! writeBuffer (mix, outputFile, settings, progress, 0.85, 1.0, &writeError))
    {
        if (errorOut != nullptr)
            *errorOut = writeError.isNotEmpty() ? writeError : Msg::audioFileNotWritten();
        return false;
    }

    // Text in errorOut can therefore accompany a success. Only the return value tells whether the
    // export worked.
    if (errorOut != nullptr)
        *errorOut = warnings;
    return true;
}

bool AudioExporter::exportStems (const MusicProject& original, const juce::File& folder, const Settings& settings,
                                 PluginHost* host, std::function<void (double)> progress, juce::String* errorOut,
                                 std::vector<StemLevels>* levels)
{
    const auto project = original.sanitizedCopy();
    const auto extension = Settings::extensionFor (settings.format);

    // Validation creates the folder: the probe file itself is never written.
    const auto invalid = validateAudioExportRequest (project, folder.getChildFile ("validation." + extension), settings);
    if (invalid.isNotEmpty())
    {
        if (errorOut != nullptr)
            *errorOut = invalid;
        return false;
    }

    if (! folder.exists())
        folder.createDirectory();
    // Checked in place of createDirectory's result, which also catches a path that is taken by an
    // ordinary file.
    if (! folder.isDirectory())
    {
        if (errorOut != nullptr)
            *errorOut = Msg::couldNotOpenStemsFolder();
        return false;
    }

    const auto count = std::max<size_t> (1, project.tracks.size());
    if (progress)
        progress (0.0);

    bool allWritten = true;
    for (size_t i = 0; i < project.tracks.size(); ++i)
    {
        // Each stem is written whole or not at all: a cancel stops before the next one starts.
        if (settings.isCancelled())
        {
            allWritten = false;
            appendLine (errorOut, Msg::exportCancelled());
            break;
        }

        // Each stem gets an equal share of the progress. With 4 tracks the second one covers 0.25
        // to 0.5, so a finished render at 0.85 is reported as 0.25 + 0.25 * 0.85 = 0.4625.
        const auto low = (double) i / (double) count, high = (double) (i + 1) / (double) count;
        // Captures progress, low and high by reference, so it must not be called after this pass
        // of the loop. Without a callback it stays empty.
        const std::function<void (double)> forward = ! progress ? std::function<void (double)>()
                                                                 : [&] (double v) { progress (juce::jlimit (0.0, 1.0, low + (high - low) * v)); };

        juce::AudioBuffer<float> stem;
        juce::String warnings, failure;
        if (! renderBuffer (project, stem, settings, host, (int) i, false, forward, 0.0, 0.85, &warnings, &failure))
        {
            allWritten = false;
            appendLine (errorOut, failure);
            // Stems written earlier stay on disk, and the remaining tracks are still tried.
            continue;
        }

        cropBufferToTickRange (stem, project, settings);
        appendLine (errorOut, warnings);

        const auto file = folder.getChildFile (stemFileName ((int) i + 1, project.tracks[i].name, extension));
        juce::String writeError;
        if (! writeBuffer (stem, file, settings, forward, 0.85, 1.0, &writeError))
        {
            allWritten = false;
            appendLine (errorOut, writeError);
            continue;
        }
        // Added only after a successful write, so the list can be shorter than the track list.
        // Match entries by file name, not by track index.
        if (levels != nullptr)
            levels->push_back ({ file.getFileName(), MixLevels::of (stem) });
    }

    // Reported after failures and a cancel too, so 1.0 means that the work has ended, not that it
    // succeeded.
    if (progress)
        progress (1.0);
    return allWritten;
}

juce::String stemFileName (int number, const juce::String& trackName, const juce::String& extension)
{
    // Trimmed after the filter, since removed characters can leave blanks at the ends. A name
    // written wholly in Japanese keeps nothing and takes the fallback.
    auto name = trackName.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_ ").trim();
    if (name.isEmpty())
        name = Msg::trackStemFallback (number);
    // Track 3 named "Bass (L) 2" becomes "03_Bass_L_2.wav". The number keeps tracks with equal
    // names from overwriting each other, and from 100 on it simply takes three digits.
    return juce::String (number).paddedLeft ('0', 2) + "_" + name.replace (" ", "_") + "." + extension;
}
