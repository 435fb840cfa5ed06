#pragma once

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

    /** The bytes of one copy, prepared from the song's text on any thread. */
    struct Copy
    {
        std::string bytes;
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

private:
    void replace (std::unique_ptr<Copy> fresh);

    std::string targetPath, temporaryPath;
    std::unique_ptr<Copy> live;
    std::vector<std::unique_ptr<Copy>> retired;
    std::atomic<Copy*> current { nullptr };
    mutable std::atomic<int> writers { 0 };

    JUCE_DECLARE_NON_COPYABLE (CrashSaveCopy)
};
