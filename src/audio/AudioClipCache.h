#pragma once

#include "audio/AudioFileCheck.h"
#include "model/SharedSongState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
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
    New and changed files are decoded on the cache's own worker thread, never on the message thread:
    their clips stay silent until onFilesDecoded says they joined the cache. The decoded files of
    all clips together stay within one budget of memory; a file that would pass it is refused and
    named. Entries are shared: a value the audio thread still plays stays alive until the message
    thread lets go of it. */
class AudioClipCache
{
public:
    /** How a file's decode ended. */
    enum class Decoded { ok, unreadable, outOfMemory, overBudget, stopped };

    AudioClipCache();
    ~AudioClipCache();

    /** Takes the clips of the song: unchanged decoded files stay, files no clip uses go, and new or
        changed files are handed to the worker (missing, empty and unreadable files get no entry).
        A refused file is handed over again only once it changed, or (over the budget) once the
        room for it grew. Message thread. */
    void refresh (const MusicProject& project);

    /** Called on the message thread whenever files handed to the worker were decoded (or refused),
        so that their clips can be published. */
    std::function<void()> onFilesDecoded;

    /** True while files wait for their decode or are decoded. Message thread. */
    bool isDecoding() const noexcept { return outstandingDecodes > 0; }

    /** The entry for exactly this path, or null. Any thread. */
    std::shared_ptr<const CachedAudioFile> get (const juce::String& path) const;

    /** Fills in the source rate (when 1000 Hz or less) of clips from their decoded files, and their
        length (when below 1 sample, or longer than what the file holds: a header may claim more). */
    void backfillSourceInfo (MusicProject& project) const;

    /** The files whose decode found no memory, and those that would pass the budget, since the
        last call: their clips stay silent. A file is named again only after it decoded or left the
        song; every refresh tries a file that found no memory again. Message thread. */
    juce::StringArray takeFilesWithoutMemory();
    juce::StringArray takeFilesOverBudget();

    /** The memory the decoded files may take together: AudioFileCheck::kMaxDecodedBytes unless
        lowered (tests). Any thread. */
    void setBudgetBytes (juce::int64 bytes) { budgetBytes.store (bytes); }
    juce::int64 getBudgetBytes() const noexcept { return budgetBytes.load(); }

    /** Decodes a whole file (no modification time set) within `budget` bytes, checking
        `shouldStop` as it goes; null when no reader opens it, or the outcome says why. A compressed
        file's length is what decodes, not what its header claims. */
    static std::shared_ptr<CachedAudioFile> decodeFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                        Decoded* outcome = nullptr,
                                                        juce::int64 budget = AudioFileCheck::kMaxDecodedBytes,
                                                        const std::function<bool()>& shouldStop = {});

    /** The memory a decoded file takes. */
    static juce::int64 bytesOf (const CachedAudioFile& file);

private:
    struct Wanted
    {
        juce::String path;
        juce::Time modified;
    };

    /** A file decoded in vain, until it changes or (over the budget) the room grows past `room`. */
    struct Refusal
    {
        juce::Time modified;
        Decoded outcome = Decoded::unreadable;
        juce::int64 room = 0;   // the budget left when it was refused
    };

    void decodeQueuedFiles();
    void take (const Wanted& file, std::shared_ptr<CachedAudioFile> entry, Decoded outcome, juce::int64 room);
    void noteFailure (const juce::String& path, Decoded outcome);
    bool isStillRefused (const Wanted& file) const;

    // Message thread.
    std::map<juce::String, juce::Time> wanted;               // the files of the last refresh
    std::map<juce::String, Refusal> refused;
    std::set<juce::String> filesWithoutMemory, filesOverBudget;   // named already, still failing
    juce::StringArray newlyWithoutMemory, newlyOverBudget;
    int outstandingDecodes = 0;

    // Shared with the worker.
    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<Wanted> queue;                  // guarded by queueLock
    Wanted decoding;                           // guarded by queueLock
    std::vector<Wanted> decodedOnTheirWay;     // guarded by queueLock: posted, not yet taken
    bool stopping = false;                     // guarded by queueLock
    std::atomic<bool> abandonDecoding { false };
    std::atomic<juce::int64> budgetBytes { AudioFileCheck::kMaxDecodedBytes };
    std::atomic<juce::int64> usedBytes { 0 };  // entries in the cache and decoded ones on their way
    std::shared_ptr<std::atomic<bool>> alive;

    juce::AudioFormatManager formatManager;    // the worker's
    mutable juce::CriticalSection lock;
    std::map<juce::String, std::shared_ptr<const CachedAudioFile>> files;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (AudioClipCache)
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
