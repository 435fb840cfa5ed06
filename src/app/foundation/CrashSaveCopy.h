#pragma once

#include "app/foundation/CrashCopyJournal.h"
#include "app/foundation/LatestJobWorker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/** The open song, serialised in advance, kept ready for the crash handler.

    A crash may strike in the middle of an edit or inside the allocator, so the handler must not
    serialise the song itself: a fresh copy is published whenever the song changes (by the worker
    that serialises it), and writeNow() only writes the bytes already there (open, write, rename),
    without allocation or lock. A copy being written by a crashing thread is never freed under it. */
class CrashSaveCopy
{
public:
    using Parts = CrashCopyJournal::Parts;

    /** `target` is the file writeNow() replaces. The newest copy constructed is the one the crash
        log writes, until it is destroyed. */
    explicit CrashSaveCopy (const juce::File& target);
    ~CrashSaveCopy();

    /** The bytes of one copy in parts, one after another; shared with the writer that keeps the
        copy on disk (keepOnDisk). */
    struct Copy
    {
        Parts parts;
        std::uint64_t generation = 0;   // the song it is, in the order the songs were promised
    };

    /** The song's text as the file holds it (line ends written as CR LF), as one part. Any thread. */
    static std::unique_ptr<Copy> prepare (const juce::String& projectText);

    /** Replaces the ready copy with this text. */
    void publish (const juce::String& projectText) { publish (prepare (projectText)); }
    /** Replaces the ready copy with one prepared beforehand, unless a newer one is ready. Any thread. */
    void publish (std::unique_ptr<Copy> prepared);
    /** Drops the ready copy, so that a crash writes nothing. Message thread. */
    void clear();

    /** Promises the copy of `generation`: until it or a newer one comes (or settle() says none
        will), writeNow() waits for it, a bounded time. Message thread. */
    void promise (std::uint64_t generation) noexcept;
    /** Says that no copy up to `generation` will come beyond those published. Any thread. */
    void settle (std::uint64_t generation) noexcept;
    /** Marks the calling thread as the one that makes the promised copies: writeNow() on it does
        not wait for them. */
    void makesCopiesOnThisThread() noexcept;

    /** Writes the ready copy to the target through a temporary sibling, once the promised copy is
        ready and the disk writer's change under way is done (each up to kPromiseWaitMs), and
        removes the journal kept beside it; false when there is no copy or writing failed. No
        later change of the disk writer for an older copy touches the target. Async-signal-safe. */
    bool writeNow() const noexcept;
    /** The temporary writeNow() writes beside `target` before it renames it over it. */
    static juce::File temporaryFor (const juce::File& target);
    /** How long writeNow() waits for a promised copy. */
    static constexpr int kPromiseWaitMs = 15000;

    /** Hands the ready copy to a worker that brings the target up to it (CrashCopyJournal), so that
        an end of the process the handler never sees (kill -9, the out-of-memory killer, a power
        cut) still leaves it behind. Message thread. */
    void keepOnDisk();
    /** Once the song is saved: leaves nothing on disk to recover, but keeps a large copy there as
        the base the next change is journalled against (CrashCopyJournal::keepUnchanged). Message
        thread. */
    void keepUnchangedOnDisk();
    /** Removes the target; only a target this object wrote is removed (a crash's copy waiting for
        its question is not). Message thread. */
    void removeFromDisk();
    /** The ready copy's parts (empty without one). */
    Parts readyParts() const;
    /** True when the target is a copy this object wrote. Message thread. */
    bool isOnDisk() const noexcept { return writtenToDisk; }
    /** Blocks until the worker has written or removed what it was given. */
    void waitForDisk() { diskWriter.waitUntilIdle(); }

private:
    struct DiskTurns;
    void replace (std::unique_ptr<Copy> fresh);
    /** The ready copy's parts and generation (empty parts without one). */
    std::pair<Parts, std::uint64_t> readyCopy() const;
    /** Has the disk writer change the target to what the copy of `generation` asks, unless the
        crash handler has written a newer copy by then. */
    void postToDisk (std::uint64_t generation, std::function<void (CrashCopyJournal&)> change);

    juce::File target;
    std::string targetPath, temporaryPath, journalPath;
    bool writtenToDisk = false;              // message thread
    std::shared_ptr<CrashCopyJournal> disk;  // used on the disk writer's thread only
    std::shared_ptr<DiskTurns> turns;        // keeps the disk writer and the crash handler apart
    LatestJobWorker diskWriter { LatestJobWorker::AtEnd::runWaitingJob };
    mutable std::mutex lock;                 // guards live and retired; never taken by writeNow()
    std::unique_ptr<Copy> live;
    std::vector<std::unique_ptr<Copy>> retired;
    std::atomic<Copy*> current { nullptr };
    mutable std::atomic<int> writers { 0 };
    std::atomic<std::uint64_t> promised { 0 }, settled { 0 };
    std::atomic<long> copyingThread { 0 };

    JUCE_DECLARE_NON_COPYABLE (CrashSaveCopy)
};
