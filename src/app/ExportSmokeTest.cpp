/*
 * Exports built-in songs in several ways, reads each result back and turns the findings into a
 * text report and an exit code. runExportSmokeTest starts runChecks on a worker thread, which
 * passes one Report through the check functions in a fixed order; the cap and range checks measure
 * against the WAV file that the format check leaves in the folder. Each check deletes its old
 * output first, so a leftover from an earlier run cannot pass for a new result.
 */
#include "app/ExportSmokeTest.h"

#include "app/CommandLine.h"
#include "app/SmokeTestSongs.h"
#include "export/AudioExporter.h"
#include "export/FfmpegAacCodec.h"
#include "export/MidiExporter.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

namespace
{
    using Settings = AudioExporter::Settings;

    struct FormatStep
    {
        const char* label;
        Settings::Format format;
    };

    constexpr FormatStep kFormats[] = { { "WAV", Settings::wav }, { "AIFF", Settings::aiff }, { "FLAC", Settings::flac },
                                        { "OGG", Settings::ogg }, { "MP3", Settings::mp3 }, { "AAC", Settings::m4a } };

    // Limits the search for a signal, not the reported length: at 44100 Hz it covers about 90
    // seconds.
    constexpr juce::int64 kMaxSamplesScanned = 4000000;

    juce::String yesNo (bool value) { return value ? "yes" : "no"; }

    juce::String errorPart (const juce::String& error)
    {
        return error.isNotEmpty() ? " error=" + error : juce::String();
    }

    class Report
    {
    public:
        explicit Report (const juce::File& folder)
        {
            text << "Brindlestave export smoke test\nOutput: " << folder.getFullPathName() << "\n\n";
        }

        // One failure keeps allPassed false for the rest of the run; skip() adds a line without
        // touching it.
        void check (const juce::String& name, bool passed, const juce::String& detail)
        {
            allPassed = allPassed && passed;
            text << name << ": " << (passed ? "PASS" : "FAIL") << detail << "\n";
        }

        void skip (const juce::String& line) { text << line << "\n"; }

        juce::String text;
        bool allPassed = true;
    };

    Settings smokeSettings (Settings::Format format)
    {
        Settings settings;
        settings.format = format;
        settings.sampleRate = 44100.0;
        settings.bitDepth = 16;
        settings.bitrateKbps = 192;
        return settings;
    }

    /** What a reader finds in an audio file. */
    struct Measurement
    {
        // readable is set from the header data alone, so readable without signal means either
        // silence or samples that could not be read. samples is the full length in the file, even
        // when less of it was scanned.
        bool readable = false;
        bool signal = false;
        juce::int64 samples = 0;
    };

    Measurement measureWithReader (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        Measurement result;
        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->sampleRate <= 0.0)
            return result;

        result.readable = true;
        result.samples = reader->lengthInSamples;
        const auto length = (int) std::min (reader->lengthInSamples, kMaxSamplesScanned);
        // At least one channel is allocated, even if the reader reports none.
        juce::AudioBuffer<float> samples ((int) std::max (1u, reader->numChannels), length);
        if (! reader->read (&samples, 0, length, 0, true, true))
            return result;

        // The threshold of 0.0001 is -80 dB relative to full scale, so faint noise such as dither
        // at a lower level does not count as signal. One channel above it is enough.
        for (int c = 0; c < samples.getNumChannels(); ++c)
            result.signal = result.signal || samples.getMagnitude (c, 0, length) > 0.0001f;
        return result;
    }

    /** M4A files are read back through the same ffmpeg that wrote them. */
    Measurement measure (const juce::File& file)
    {
        if (! file.hasFileExtension ("m4a"))
            return measureWithReader (file);

        // The temporary WAV is deleted when this object goes out of scope, which is after the
        // measurement in the return statement. A failed decode yields an empty Measurement, which
        // fails the format check.
        const juce::TemporaryFile decoded (".wav");
        const auto run = FfmpegAacCodec::decodeToWav (file, decoded.getFile());
        return run.exitCode == 0 ? measureWithReader (decoded.getFile()) : Measurement();
    }

    void checkFormats (Report& report, const juce::File& folder, const MusicProject& song)
    {
        for (const auto& step : kFormats)
        {
            // MP3 stays in the table so that the report shows it, but it is neither exported nor
            // counted as a failure.
            if (step.format == Settings::mp3)
            {
                report.skip (juce::String (step.label) + ": SKIP (no system encoder)");
                continue;
            }

            const auto file = folder.getChildFile ("smoke." + Settings::extensionFor (step.format));
            file.deleteFile();
            juce::String error;
            const bool wrote = AudioExporter::exportAudio (song, file, smokeSettings (step.format), nullptr, {}, &error);
            const auto bytes = file.existsAsFile() ? file.getSize() : (juce::int64) 0;
            const auto found = measure (file);

            // All four conditions must hold: the exporter's own success, more than 1024 bytes on
            // disk, a readable header and an audible signal. The exporter's word alone would let a
            // silent or cut-off file pass.
            report.check (step.label, wrote && bytes > 1024 && found.readable && found.signal,
                          " wrote=" + yesNo (wrote) + " bytes=" + juce::String (bytes) + " readable=" + yesNo (found.readable)
                              + " signal=" + yesNo (found.signal) + errorPart (error));
        }
    }

    void checkCapAndRange (Report& report, const juce::File& folder, const MusicProject& song)
    {
        // Relies on checkFormats having run before. Without a readable smoke.wav this is 0, and
        // both checks below fail because neither result can be shorter than that.
        const auto fullSamples = measure (folder.getChildFile ("smoke.wav")).samples;

        auto capped = smokeSettings (Settings::wav);
        capped.maxSeconds = 1.0;
        const auto cappedFile = folder.getChildFile ("smoke-capped.wav");
        cappedFile.deleteFile();
        juce::String error;
        bool ok = AudioExporter::exportAudio (song, cappedFile, capped, nullptr, {}, &error);
        const auto cappedSamples = measure (cappedFile).samples;
        // 1.0 s at 44100 Hz gives 44100 samples. The capped file must match this exactly and the
        // full song must be longer; otherwise the cap would have had nothing to cut.
        const auto expected = (juce::int64) std::llround (capped.maxSeconds * capped.sampleRate);
        report.check ("CAP", ok && fullSamples > cappedSamples && cappedSamples == expected,
                      " cappedSamples=" + juce::String (cappedSamples) + " expected=" + juce::String (expected)
                          + " fullSamples=" + juce::String (fullSamples) + errorPart (error));

        auto ranged = smokeSettings (Settings::wav);
        // Tick positions count from the song's start, with ppq ticks to a quarter note. At 480
        // ticks the range runs from 480 to 1440, which is two quarter notes.
        ranged.rangeStartTick = song.ppq;
        ranged.rangeEndTick = 3 * song.ppq;
        const auto rangedFile = folder.getChildFile ("smoke-ranged.wav");
        rangedFile.deleteFile();
        // The string is shared with the cap check, whose message would otherwise show up in the
        // RANGE line.
        error.clear();
        ok = AudioExporter::exportAudio (song, rangedFile, ranged, nullptr, {}, &error);
        const auto rangedSamples = measure (rangedFile).samples;
        // Only bounds the length: longer than nothing and shorter than the whole song. No exact
        // sample count is asked for, unlike in the cap check.
        report.check ("RANGE", ok && rangedSamples > 0 && rangedSamples < fullSamples,
                      " rangedSamples=" + juce::String (rangedSamples) + " fullSamples=" + juce::String (fullSamples) + errorPart (error));
    }

    void checkMidi (Report& report, const juce::File& folder, const MusicProject& song)
    {
        const auto file = folder.getChildFile ("smoke.mid");
        file.deleteFile();
        juce::String error;
        const bool wrote = MidiExporter::exportMidi (song, file, &error);

        int tracks = 0, noteOns = 0;
        // Opened after the export, so it reads the new file. If opening or parsing fails, both
        // counts stay 0 and the check fails.
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        if (wrote && in.openedOk() && midi.readFrom (in, true))
        {
            tracks = midi.getNumTracks();
            for (int t = 0; t < tracks; ++t)
                for (const auto* holder : *midi.getTrack (t))
                    noteOns += holder->message.isNoteOn() ? 1 : 0;   // a note-on of velocity 0 is a note-off
        }
        // The expected 4 note-ons and the minimum of 2 tracks belong to the song from
        // makeExportSmokeProject; a change to its notes or tracks may need new numbers here.
        report.check ("MIDI", wrote && tracks >= 2 && noteOns == 4,
                      " wrote=" + yesNo (wrote) + " tracks=" + juce::String (tracks) + " noteOns=" + juce::String (noteOns) + errorPart (error));
    }

    /** The tracks of one tab, in the tab's order, as a song of their own with one tab. */
    MusicProject tabOnly (const MusicProject& source, const ProjectTab& tab)
    {
        // Copying the whole project keeps its other settings; only the tracks and tabs are
        // rebuilt. A tab with the indices 2, 0 yields a song holding source tracks 2 and 0, whose
        // single tab has the indices 0, 1.
        auto project = source;
        project.tracks.clear();
        project.tabs = { { tab.id, tab.name, {} } };
        project.activeTabIndex = 0;
        for (const auto index : tab.trackIndices)
        {
            // An index outside the source's tracks is dropped, so it does not raise the stem count
            // that checkStems expects either.
            if (index < 0 || index >= (int) source.tracks.size())
                continue;
            // Must come before the track is appended: the current size is the index the track is
            // about to get.
            project.tabs[0].trackIndices.push_back ((int) project.tracks.size());
            project.tracks.push_back (source.tracks[(size_t) index]);
        }
        return project;
    }

    void checkStems (Report& report, const juce::File& folder)
    {
        const auto song = SmokeTestSongs::makeExportStemsProject();
        for (size_t t = 0; t < song.tabs.size(); ++t)
        {
            const auto tabSong = tabOnly (song, song.tabs[t]);
            const auto expected = (int) tabSong.tracks.size();
            const auto stemsFolder = folder.getChildFile ("stems-tab-" + juce::String ((int) t));
            // The whole folder goes, since the check counts every WAV in it and older stems would
            // be counted as well.
            stemsFolder.deleteRecursively();
            stemsFolder.createDirectory();

            auto settings = smokeSettings (Settings::wav);
            settings.exportStems = true;
            juce::String error;
            const bool wrote = AudioExporter::exportStems (tabSong, stemsFolder, settings, nullptr, {}, &error);
            const auto stems = stemsFolder.getNumberOfChildFiles (juce::File::findFiles, "*.wav");
            report.check ("TAB_STEMS[" + juce::String ((int) t) + "]", wrote && stems == expected,
                          " wrote=" + yesNo (wrote) + " stems=" + juce::String (stems) + " expected=" + juce::String (expected) + errorPart (error));
        }
    }

    int runChecks (const juce::File& folder)
    {
        folder.createDirectory();
        Report report (folder);
        const auto song = SmokeTestSongs::makeExportSmokeProject();

        // Has to stay ahead of checkCapAndRange, which reads the smoke.wav written here.
        checkFormats (report, folder, song);
        checkCapAndRange (report, folder, song);
        checkMidi (report, folder, song);
        checkStems (report, folder);

        folder.getChildFile ("export-smoke-report.txt").replaceWithText (report.text, false, false, "\r\n");
        juce::Logger::writeToLog (report.text);
        return report.allPassed ? 0 : 1;
    }
}

juce::File exportSmokeTestFolder (const juce::String& commandLine)
{
    const auto given = CommandLine::extractExportSmokeTestFolderArg (commandLine);
    // getChildFile returns an absolute path unchanged, so the value may be absolute as well as
    // relative.
    if (given.isNotEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile (given);
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("KestrelmoorExportSmoke");
}

int runExportSmokeTest (const juce::String& commandLine)
{
    const auto folder = exportSmokeTestFolder (commandLine);
    // Starts as failure and changes only once runChecks has returned a result.
    std::atomic<int> exitCode { 1 };
    std::atomic<bool> finished { false };
    // The worker uses these locals by reference, so the function may not return before the join
    // below. finished is set after exitCode, so the loop cannot end before the result is stored.
    std::thread worker ([&]
    {
        exitCode = runChecks (folder);
        finished = true;
    });

    // Keep delivering messages meanwhile: creating a plug-in off the message thread waits for it.
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    // Messages are dispatched in slices of 20 ms, so the end of the worker is noticed soon after.
    // On another thread, or without a message manager, the join alone does the waiting.
    if (messages != nullptr && messages->isThisTheMessageThread())
        while (! finished.load())
            messages->runDispatchLoopUntil (20);

    worker.join();
    return exitCode.load();
}
