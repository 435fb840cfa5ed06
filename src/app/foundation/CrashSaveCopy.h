#pragma once

#include "app/foundation/LatestJobWorker.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

/** The open song, serialised in advance, kept ready for the crash handler.

    A crash may strike in the middle of an edit or inside the allocator, so the handler must not
    serialise the song itself: the message thread publishes a fresh copy whenever the song changes,
    and writeNow() only writes the bytes already there (open, write, rename), without allocation or
    lock. A copy being written by a crashing thread is never freed under it. */
class CrashSaveCopy
{
public:
    /** `target` is the file writeNow() replaces. The newest copy constructed is the one the crash
        log writes, until it is destroyed. */
    explicit CrashSaveCopy (const juce::File& target);
    ~CrashSaveCopy();

    /** The bytes of one copy, prepared from the song's text on any thread; shared with the
        writer that keeps the copy on disk (keepOnDisk). */
    struct Copy
    {
        std::shared_ptr<const std::string> bytes;
    };

    /** The song's text as the file holds it (line ends written as CR LF). Any thread: a large song
        is converted off the message thread. */
    static std::unique_ptr<Copy> prepare (const juce::String& projectText);

    /** Replaces the ready copy with this text. Message thread. */
    void publish (const juce::String& projectText) { publish (prepare (projectText)); }
    /** Replaces the ready copy with one prepared beforehand. Message thread. */
    void publish (std::unique_ptr<Copy> prepared);

    /** Drops the ready copy, so that a crash writes nothing. Message thread. */
    void clear();

    /** Writes the ready copy to the target through a temporary sibling; false when there is none or
        writing failed. Async-signal-safe. */
    bool writeNow() const noexcept;

    /** Hands the ready copy to a worker that writes it atomically to the target, so that an end
        of the process the handler never sees (kill -9, the out-of-memory killer, a power cut)
        still leaves it behind. Message thread. */
    void keepOnDisk();
    /** Removes the target once the song it held is saved; only a target this object wrote is
        removed (a crash's copy waiting for its question is not). Message thread. */
    void removeFromDisk();
    /** The ready copy's bytes (null without one), shared. Message thread. */
    std::shared_ptr<const std::string> readyText() const { return live != nullptr ? live->bytes : nullptr; }
    /** The size of the ready copy in bytes (0 without one). Message thread. */
    size_t readyBytes() const noexcept { return live != nullptr && live->bytes != nullptr ? live->bytes->size() : 0; }
    /** True when the target is a copy this object wrote. Message thread. */
    bool isOnDisk() const noexcept { return writtenToDisk; }
    /** Blocks until the worker has written or removed what it was given. */
    void waitForDisk() { diskWriter.waitUntilIdle(); }

private:
    void replace (std::unique_ptr<Copy> fresh);

    juce::File target;
    std::string targetPath, temporaryPath;
    bool writtenToDisk = false;              // message thread
    LatestJobWorker diskWriter { LatestJobWorker::AtEnd::runWaitingJob };
    std::unique_ptr<Copy> live;
    std::vector<std::unique_ptr<Copy>> retired;
    std::atomic<Copy*> current { nullptr };
    mutable std::atomic<int> writers { 0 };

    JUCE_DECLARE_NON_COPYABLE (CrashSaveCopy)
};
