#pragma once

#include <juce_core/juce_core.h>

namespace L10n
{
    /** The export's user-facing messages, in the interface language at the moment they are built. */
    struct ExportMsg
    {
        // Validation.
        static juce::String noContent();
        static juce::String invalidSampleRate();
        static juce::String compressedRateUnsupported();
        static juce::String mp3Unsupported();
        static juce::String invalidBitrate();
        static juce::String noOutputFile();
        static juce::String invalidBitDepth();
        static juce::String noParentFolder();
        static juce::String couldNotCreateFolder (const juce::String& path);
        static juce::String folderNotAvailable (const juce::String& path);

        // Render and file writing.
        static juce::String renderFailed();
        static juce::String exportCancelled();
        static juce::String songTooLongToRender();
        static juce::String audioFileNotWritten();
        static juce::String couldNotOpenOutput();
        static juce::String couldNotCreateWriter();
        static juce::String writerFailed();
        static juce::String couldNotReplaceOutput();
        static juce::String couldNotMoveExport();
        /** The AAC encoder's failure: the tool's name and the detail (its output, or one of the three below). */
        static juce::String encoderFailed (const juce::String& detail);
        static juce::String encoderNotStarted();
        static juce::String encoderTimedOut();
        static juce::String encoderExitedWithError();

        // The end of a run.
        /** The completion box's title and its first line. */
        static juce::String exportComplete();
        static juce::String exportedTo (const juce::String& path);
        /** The mix reached full scale: its peak in dBFS and how many samples reached it. */
        static juce::String mixClipped (float peakDb, juce::int64 clippedSamples);
        /** A stem reached full scale: its file name, its peak in dBFS and how many samples reached it. */
        static juce::String stemClipped (const juce::String& fileName, float peakDb, juce::int64 clippedSamples);
        /** What to do about stems that clipped, after their lines. */
        static juce::String stemsClippedAdvice();
        /** The completion box's title when it shows warnings or clipping. */
        static juce::String exportCompleteWithWarnings();
        static juce::String showFile();

        // Stems.
        static juce::String couldNotOpenStemsFolder();
        static juce::String trackStemFallback (int n);

        // Plug-ins of the render.
        static juce::String instrumentPluginFailedForTrack (const juce::String& trackName);
        /** An audio file there was no memory to load: its clips are silent in the export. */
        static juce::String audioFileWithoutMemory (const juce::String& trackName, const juce::String& fileName);
        static juce::String audioFileOverBudget (const juce::String& trackName, const juce::String& fileName);
        static juce::String instrumentPluginUnavailableForTrack (const juce::String& trackName, const juce::String& reason);
        static juce::String couldNotRestoreFxState (const juce::String& pluginName);
        static juce::String skippedFx (const juce::String& pluginName, const juce::String& reason);
        static juce::String pluginNotAvailable();
        static juce::String pluginFailedToLoad();

        // MIDI files.
        static juce::String noMidiNotes();
        static juce::String noMidiOutputFile();
        static juce::String noMidiParentFolder();
        static juce::String couldNotCreateMidiFolder (const juce::String& path);
        static juce::String couldNotOpenMidiOutput();
        static juce::String failedWriteMidi();
    };
}

/** Adds a line to a text of lines joined with "\n" (an empty line adds nothing). */
void appendExportLine (juce::String& text, const juce::String& line);
