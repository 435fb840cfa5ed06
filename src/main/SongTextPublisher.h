#pragma once

#include "app/foundation/CrashSaveCopy.h"
#include "app/foundation/LatestJobWorker.h"
#include "model/SharedSongState.h"

#include <cstdint>
#include <functional>
#include <memory>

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
    using HashReceiver = std::function<void (juce::int64 textHash)>;

    /** `crashCopy` must outlive this object; `onHash` is called on the message thread only. */
    SongTextPublisher (CrashSaveCopy& crashCopy, HashReceiver onHash);
    ~SongTextPublisher();

    /** Message thread: hands the song to the worker, copying the tracks changed since the last one.
        `recordsOfTheSong`, when given, are records another holder made of the song (held to the
        ranges of the song file): a track one of them holds unchanged is shared, not copied. */
    void publish (const MusicProject& song, const std::vector<SharedSongState::TrackRecord>& recordsOfTheSong = {});
    /** Message thread: the same for a song that differs from the one handed over last only in the
        tab it shows; the message thread copies nothing. */
    void publishShownTab (const MusicProject& song);
    /** Message thread: whether the newest song handed over has reached the message thread. */
    bool isIdle() const noexcept { return delivered == requested; }
    /** Message thread: counts the songs that reached the message thread (from 1). */
    std::uint64_t deliveredCount() const noexcept { return delivered; }

private:
    class TrackTexts;

    /** Hands `song`, shown at `shownTab`, to the worker to serialise. */
    void serialise (std::shared_ptr<const SharedSongState> song, int shownTab);
    void deliver (std::uint64_t generation, bool made, juce::int64 hash);

    CrashSaveCopy& crashCopy;
    HashReceiver onHash;
    std::shared_ptr<bool> alive;                          // message thread: false once destroyed
    std::uint64_t requested = 0, delivered = 0;           // message thread
    std::shared_ptr<const SharedSongState> lastSong;      // message thread: the song handed over last
    std::shared_ptr<TrackTexts> trackTexts;               // used on the worker only
    // Rests as long as each song took before the next: while the user edits a large track without
    // pause, the worker takes at most half a core, and the newest song still comes.
    LatestJobWorker worker { LatestJobWorker::AtEnd::dropWaitingJob, 1.0 };

    JUCE_DECLARE_NON_COPYABLE (SongTextPublisher)
};
