#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class MusicProject;
class PluginHost;

/** Gets the song out as audio: the stereo mix, or one file per track ("stems"), rendered offline
    from a sanitised copy of the song by the calling thread and, for a mix of several tracks,
    helper threads of the render's own. Never touches the caller's song, the live engine or its
    processors. Static operations only.

    Progress callbacks are called on the calling thread with 0..1 (the render reports up to 0.85,
    the writer the rest). */
class AudioExporter
{
public:
    /** The options of one export, copied by value into the worker. */
    struct Settings
    {
        enum Format : int { wav = 0, flac = 1, mp3 = 2, aiff = 3, ogg = 4, m4a = 5 };

        Format format = wav;
        double sampleRate = 44100.0;      // 8000..192000; m4a only 44100 or 48000
        int bitDepth = 16;                // wav, flac, aiff: 16, 24 or 32
        int bitrateKbps = 192;            // ogg, m4a: 64..320
        bool exportStems = false;         // read by the export worker only
        double maxSeconds = 0.0;          // above 0 caps the render
        int rangeStartTick = 0;           // the range applies only when start < end
        int rangeEndTick = 0;
        int renderThreads = 0;            // threads that render tracks side by side; 0: one per core
        /** Set to true by another thread to stop the render and the AAC encoder (they then fail). */
        std::shared_ptr<std::atomic<bool>> cancelFlag;

        bool isCancelled() const noexcept { return cancelFlag != nullptr && cancelFlag->load(); }

        /** "wav", "flac", "mp3", "aiff", "ogg" or "m4a"; "wav" for a value out of range. */
        static juce::String extensionFor (Format format);
        /** True for wav, wave, aiff, aif, flac, ogg, oga, mp3 and m4a (blanks, leading dots and case ignored). */
        static bool isSupportedExtension (const juce::String& extension);
        /** The format an extension names, or `fallback` when it names none. */
        static Format formatForExtension (juce::String extension, Format fallback);
    };

    /** How loud a written mix is. */
    struct MixLevels
    {
        float peak = 0.0f;                 // the largest magnitude of any sample, 1 at full scale
        juce::int64 clippedSamples = 0;    // samples (of either channel) at or past full scale

        bool clipped() const noexcept { return clippedSamples > 0; }
        /** The peak in dBFS (-100 for silence). */
        float peakDb() const noexcept { return juce::Decibels::gainToDecibels (peak, -100.0f); }
        /** Measures a rendered buffer. */
        static MixLevels of (const juce::AudioBuffer<float>& buffer);
    };

    /** How loud one written stem is. */
    struct StemLevels
    {
        juce::String fileName;   // the stem's file name in its folder
        MixLevels levels;
    };

    /** The known plug-ins of the live host, copied on the message thread for an export's own host. */
    struct PluginHostSnapshot
    {
        juce::Array<juce::PluginDescription> types;
    };

    /** Message thread: a copy of the host's known list (empty for a null host). */
    static PluginHostSnapshot capturePluginHostSnapshot (PluginHost* host);

    /** Export thread: a host of its own that knows exactly the snapshot's plug-ins and never saves
        its list; null for an empty snapshot (the export then loads no plug-ins). */
    static std::unique_ptr<PluginHost> createOfflinePluginHost (const PluginHostSnapshot& snapshot);

    /** Renders the mix (mute and solo honoured, master effects and master bus applied), crops it to
        the range and writes it. On failure `errorOut` receives the message; on success the render's
        warnings (plug-ins skipped or replaced), empty when there were none, and `levels` (may be
        null) what the mix measures. `host` may be null: no plug-ins are loaded then. */
    static bool exportAudio (const MusicProject& project, const juce::File& outputFile, const Settings& settings,
                             PluginHost* host, std::function<void (double)> progress, juce::String* errorOut,
                             MixLevels* levels = nullptr);

    /** Writes every track alone (whatever its mute and solo, without the master stage) into the
        folder as "NN_name.ext". True only when every stem was written; warnings and errors of all
        stems are appended to `errorOut`, and what each written stem measures to `levels` (may be
        null). */
    static bool exportStems (const MusicProject& project, const juce::File& folder, const Settings& settings,
                             PluginHost* host, std::function<void (double)> progress, juce::String* errorOut,
                             std::vector<StemLevels>* levels = nullptr);
};

/** Empty when the request can be exported, else the message of the first problem. Creates the output
    file's folder when it is missing. */
juce::String validateAudioExportRequest (const MusicProject& project, const juce::File& outputFile,
                                         const AudioExporter::Settings& settings);

/** A name safe as a file name stem: trimmed, "Untitled" when empty, path and shell characters and
    control blanks turned into "_", runs of spaces reduced to one. */
juce::String sanitiseFileStem (const juce::String& name);

/** The file name of the stem of the track at 1-based position `number`: the number padded to two
    digits, "_", the track name reduced to ASCII letters, digits, "-", "_" and spaces (spaces then
    written as "_"; "Track_<number>" when nothing is left), "." and the extension. */
juce::String stemFileName (int number, const juce::String& trackName, const juce::String& extension);
