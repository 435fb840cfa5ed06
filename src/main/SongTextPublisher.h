#pragma once

#include "app/foundation/CrashSaveCopy.h"
#include "app/foundation/LatestJobWorker.h"
#include "model/MusicProject.h"

#include <cstdint>
#include <functional>
#include <memory>

/** Turns the open song into its file text on a worker thread, so that an edit never waits for a
    large song to be serialised. Songs handed over while the worker is busy replace each other:
    only the newest is serialised. Each text reaches the message thread in the order the songs were
    handed over, as its hash (for the backup bookkeeping) and as the crash handler's copy. */
class SongTextPublisher
{
public:
    using HashReceiver = std::function<void (juce::int64 textHash)>;

    /** `crashCopy` must outlive this object; it and `onHash` are used on the message thread only. */
    SongTextPublisher (CrashSaveCopy& crashCopy, HashReceiver onHash);
    ~SongTextPublisher();

    /** Message thread: copies the song and hands the copy to the worker. */
    void publish (const MusicProject& song);
    /** Message thread: the same for a song that differs from the one handed over last only in the
        tab it shows; the worker takes that one with this tab, and the message thread copies nothing. */
    void publishShownTab (const MusicProject& song);
    /** Message thread: whether the newest song handed over has reached the message thread. */
    bool isIdle() const noexcept { return delivered == requested; }
    /** Message thread: the copy of the song handed over last (null before the second song). */
    std::shared_ptr<const MusicProject> latestSong() const noexcept { return lastSong; }
    /** Message thread: counts the songs that reached the message thread (from 1). */
    std::uint64_t deliveredCount() const noexcept { return delivered; }

private:
    /** Hands `song`, shown at `shownTab`, to the worker to serialise. */
    void serialise (std::shared_ptr<const MusicProject> song, int shownTab);
    void deliver (std::uint64_t generation, juce::int64 hash, std::unique_ptr<CrashSaveCopy::Copy> copy);

    CrashSaveCopy& crashCopy;
    HashReceiver onHash;
    std::shared_ptr<bool> alive;                    // message thread: false once destroyed
    std::uint64_t requested = 0, delivered = 0;     // message thread
    std::shared_ptr<const MusicProject> lastSong;   // message thread: the copy handed over last
    // Rests nine times each song's serialising before the next: while the user edits a large song
    // without pause, the worker takes at most a tenth of a core, and the newest song still comes.
    LatestJobWorker worker { LatestJobWorker::AtEnd::dropWaitingJob, 9.0 };

    JUCE_DECLARE_NON_COPYABLE (SongTextPublisher)
};
