#pragma once

#include "app/foundation/CrashSaveCopy.h"
#include "app/foundation/LatestJobWorker.h"
#include "model/SharedSongState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

/** Turns the open song into its file text on a worker thread, so that an edit never waits for a
    large song to be serialised. The message thread hands over the song's own fields and its
    tracks as shared records (only the tracks an edit changed are copied); the worker writes the
    text of the tracks it has not written before and puts the song's text together from the parts
    (SongTextParts). Songs handed over while the worker is busy replace each other: only the newest
    is serialised. Each copy goes to the crash handler's copy at once, and its hash (for the backup
    bookkeeping) reaches the message thread in the order the songs were handed over. */
class SongTextPublisher
{
public:
    /** `saved` marks the hash of the song marked saved (markLastAsSaved). */
    using HashReceiver = std::function<void (juce::int64 textHash, bool saved)>;

    /** `crashCopy` must outlive this object; `onHash` is called on the message thread only. */
    SongTextPublisher (CrashSaveCopy& crashCopy, HashReceiver onHash);
    ~SongTextPublisher();

    /** Message thread: hands the song to the worker, copying the tracks changed since the last one;
        a song the same as the last one, shown at the same tab, is not handed over again.
        `recordsOfTheSong`, when given, are records another holder made of the song (held to the
        ranges of the song file): a track one of them holds unchanged is shared, not copied. */
    void publish (const MusicProject& song, const std::vector<SharedSongState::TrackRecord>& recordsOfTheSong = {});
    /** Message thread: the same for a song that differs from the one handed over last only in the
        tab it shows; the message thread copies nothing. */
    void publishShownTab (const MusicProject& song);

    /** Message thread: the song handed over last counts as saved. Its hash reaches `onHash` marked
        saved before the hash of any song handed over after it, even when a newer song took its
        turn at the worker; the hashes of the songs handed over before it no longer come. */
    void markLastAsSaved();
    /** Message thread: whether another song was handed over since the one marked saved (another
        tab shown is no other song), or none was ever marked. */
    bool handedOverSinceSaved() const noexcept { return savedSong == nullptr || savedSong != lastSong; }

    /** A song handed over, as songs are compared without their text: its records and its text
        around the tracks (the tab shown aside). */
    struct Handed
    {
        std::shared_ptr<const SharedSongState> song;
        std::string frame;
    };
    /** Message thread: the song handed over last (none before the first). */
    Handed lastHandedOver() const { return { lastSong, lastFrame }; }
    /** Message thread: the song marked saved last (none before the first mark). */
    Handed savedHandedOver() const { return { savedSong, savedFrame }; }
    /** Whether two songs handed over have the same file text, the tab shown aside, without
        writing it: the same text around the tracks, and tracks that are the same records or equal
        field by field. Any thread. */
    static bool sameText (const Handed& a, const Handed& b);

    /** Message thread: whether the newest song handed over has reached the message thread. */
    bool isIdle() const noexcept { return delivered == requested; }
    /** Message thread: waits until it has, without the worker's rest. */
    void waitUntilDelivered();
    /** Message thread: whether the newest song handed over reached the message thread serialised
        (then the crash handler's copy is its text). */
    bool deliveredNewestText() const noexcept { return isIdle() && deliveredHash.has_value(); }
    /** Message thread: counts the songs that reached the message thread (from 1). */
    std::uint64_t deliveredCount() const noexcept { return delivered; }

private:
    class TrackTexts;
    struct SavedMark;

    /** What the worker made of one song, waiting for the message thread. */
    struct Result
    {
        std::uint64_t generation = 0;
        bool made = false;
        juce::int64 hash = 0;
        std::uint64_t savedGeneration = 0;         // the song marked saved when it was handed over
        std::optional<juce::int64> savedHash;      // and its hash, once made
    };

    /** Hands `song`, shown at `shownTab`, to the worker to serialise. */
    void serialise (std::shared_ptr<const SharedSongState> song, int shownTab);
    /** Message thread: passes on what the worker finished, in order. */
    void deliverFinished();
    void deliver (const Result& result);

    CrashSaveCopy& crashCopy;
    HashReceiver onHash;
    std::shared_ptr<bool> alive;                          // message thread: false once destroyed
    std::uint64_t requested = 0, delivered = 0;           // message thread
    std::optional<juce::int64> deliveredHash;             // message thread: of the song delivered last
    std::shared_ptr<const SharedSongState> lastSong;      // message thread: the song handed over last
    std::string lastFrame;                                // message thread: its text around the tracks
    std::uint64_t lastWriteEpoch = 0;                     // message thread: the write epoch of its list of tracks (SongTracks)
    int lastShownTab = -1;                                // message thread: the tab it was handed over at
    std::shared_ptr<const SharedSongState> savedSong;     // message thread: the song marked saved
    std::string savedFrame;                               // message thread: its text around the tracks
    std::uint64_t savedGeneration = 0;                    // message thread: and its generation
    std::shared_ptr<SavedMark> pendingMark;               // message thread: the mark whose hash has not come
    std::shared_ptr<TrackTexts> trackTexts;               // used on the worker only
    std::mutex finishedLock;
    std::vector<Result> finished;                         // guarded by finishedLock
    // Rests as long as each song took before the next: while the user edits a large track without
    // pause, the worker takes at most half a core, and the newest song still comes.
    LatestJobWorker worker { LatestJobWorker::AtEnd::dropWaitingJob, 1.0 };

    JUCE_DECLARE_NON_COPYABLE (SongTextPublisher)
};
