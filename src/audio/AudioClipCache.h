#pragma once

#include "model/SharedSongState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class MusicProject;
class TransportState;

/** One audio file decoded whole into memory: one channel for a mono file, else its first two. */
struct CachedAudioFile
{
    juce::AudioBuffer<float> buffer;
    double sampleRate = 0.0;
    juce::Time modificationTime;
};

/** The decoded files that the song's audio clips play, by path. Refreshed on the message thread
    after every edit; an unchanged file (same path and modification time) is never decoded twice.
    Entries are shared: a value the audio thread still plays stays alive until the message thread
    lets go of it. */
class AudioClipCache
{
public:
    AudioClipCache();

    /** Rebuilds the cache for the clips of the song: decodes new or changed files (without holding
        the lock) and drops files no clip uses. Missing, empty and unreadable files get no entry. */
    void refresh (const MusicProject& project);

    /** The entry for exactly this path, or null. */
    std::shared_ptr<const CachedAudioFile> get (const juce::String& path) const;

    /** Fills in the source rate (when 1000 Hz or less) and length (when below 1 sample) of clips
        from their decoded files. */
    void backfillSourceInfo (MusicProject& project) const;

    /** The files whose decode found no memory since the last call: their clips stay silent. A file
        is named again only after it decoded or left the song; every refresh tries it again.
        Message thread. */
    juce::StringArray takeFilesWithoutMemory();

    /** Decodes a whole file (no modification time set); null when no reader opens it or, with
        `outOfMemory` set, when the memory for it could not be had. */
    static std::shared_ptr<CachedAudioFile> decodeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                        bool* outOfMemory = nullptr);

private:
    std::set<juce::String> filesWithoutMemory;   // named already, still failing
    juce::StringArray newlyWithoutMemory;

    juce::AudioFormatManager formatManager;
    mutable juce::CriticalSection lock;
    std::map<juce::String, std::shared_ptr<const CachedAudioFile>> files;
};

/** An audio clip as the audio thread plays it, with its decoded file. */
struct ClipSource
{
    int startTick = 0;
    int lengthTick = 0;
    double sourceSampleRate = 0.0;
    std::shared_ptr<const CachedAudioFile> file;   // never null, never empty
};

namespace AudioClipMixer
{
    /** Message thread: the playable clips of every track of the song, in order. */
    std::vector<std::vector<ClipSource>> resolve (const std::vector<SharedSongState::TrackRecord>& tracks, const AudioClipCache& cache);

    /** Audio thread: adds the clips sounding in the block that starts at startTick into the
        buffer, placed by the transport's tempo and resampled to the device rate by linear
        interpolation; nothing while the transport is stopped or the playhead is held. */
    void mixTrack (juce::AudioBuffer<float>& buffer, const std::vector<ClipSource>& clips,
                   const TransportState& transport, int startTick, int numSamples, double sampleRate);

    /** Adds the part of one clip that sounds in a block: the clip plays `source` from its first
        frame, from clipStart for clipLength frames of the time line (stopping early where the file
        ends), resampled by `ratio` (source rate over output rate) with linear interpolation; a mono
        source feeds every channel. The block covers numSamples frames from blockStart. */
    void mixClip (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& source, double ratio,
                  double clipStart, double clipLength, double blockStart, int numSamples);
}
