#include "app/foundation/CrashSaveCopy.h"

#include "app/foundation/CrashLog.h"

#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
    long callingThread() noexcept
    {
        return (long) ::syscall (SYS_gettid);
    }

    /** Raises `value` to at least `floor`. */
    void raiseTo (std::atomic<std::uint64_t>& value, std::uint64_t floor) noexcept
    {
        for (auto known = value.load(); known < floor && ! value.compare_exchange_weak (known, floor);)
        {
        }
    }

    void sleepAMillisecond() noexcept
    {
        const timespec millisecond { 0, 1000000 };
        ::nanosleep (&millisecond, nullptr);
    }
}

/** Both the disk writer and the crash handler replace the target. The handler writes the newest
    copy, so the last word is its own: it waits for a change of the disk writer under way, and the
    disk writer makes no change for a copy older than the one the handler wrote. Each says what it
    does before it looks at what the other does, so one of them always sees the other. */
struct CrashSaveCopy::DiskTurns
{
    std::atomic<bool> changing { false };              // the disk writer is changing the target
    std::atomic<long> changingThread { 0 };
    std::atomic<std::uint64_t> crashWrote { 0 };       // the generation the handler wrote last
};

CrashSaveCopy::CrashSaveCopy (const juce::File& targetFile)
    : target (targetFile),
      targetPath (targetFile.getFullPathName().toStdString()),
      temporaryPath (temporaryFor (targetFile).getFullPathName().toStdString()),
      journalPath (CrashCopyJournal::journalFor (targetFile).getFullPathName().toStdString()),
      disk (std::make_shared<CrashCopyJournal> (targetFile)),
      turns (std::make_shared<DiskTurns>())
{
    CrashLog::setEmergencySave (this);
}

CrashSaveCopy::~CrashSaveCopy()
{
    CrashLog::clearEmergencySave (this);
    current = nullptr;
}

std::unique_ptr<CrashSaveCopy::Copy> CrashSaveCopy::prepare (const juce::String& projectText)
{
    // One pass over the bytes (a song's text runs to megabytes): every LF not after a CR gets one.
    std::string bytes;
    const auto* text = projectText.toRawUTF8();
    const auto size = projectText.getNumBytesAsUTF8();
    bytes.reserve (size);
    for (size_t start = 0; start < size;)
    {
        const auto* found = static_cast<const char*> (std::memchr (text + start, '\n', size - start));
        const auto end = found != nullptr ? (size_t) (found - text) : size;
        bytes.append (text + start, end - start);
        if (found == nullptr)
            break;
        if (end == 0 || text[end - 1] != '\r')
            bytes.push_back ('\r');
        bytes.push_back ('\n');
        start = end + 1;
    }
    auto fresh = std::make_unique<Copy>();
    fresh->parts.push_back (std::make_shared<const std::string> (std::move (bytes)));
    return fresh;
}

void CrashSaveCopy::publish (std::unique_ptr<Copy> prepared)
{
    const auto generation = prepared != nullptr ? prepared->generation : 0;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (live == nullptr || prepared == nullptr || live->generation <= generation)
            replace (std::move (prepared));
    }
    settle (generation);
    CrashLog::refreshLocalTimeOffset();
}

void CrashSaveCopy::clear()
{
    const std::lock_guard<std::mutex> guard (lock);
    replace (nullptr);
}

void CrashSaveCopy::promise (std::uint64_t generation) noexcept
{
    promised = generation;
}

void CrashSaveCopy::settle (std::uint64_t generation) noexcept
{
    raiseTo (settled, generation);
}

void CrashSaveCopy::makesCopiesOnThisThread() noexcept
{
    copyingThread = callingThread();
}

CrashSaveCopy::Parts CrashSaveCopy::readyParts() const
{
    return readyCopy().first;
}

std::pair<CrashSaveCopy::Parts, std::uint64_t> CrashSaveCopy::readyCopy() const
{
    const std::lock_guard<std::mutex> guard (lock);
    if (live == nullptr)
        return {};
    return { live->parts, live->generation };
}

void CrashSaveCopy::replace (std::unique_ptr<Copy> fresh)
{
    current = fresh.get();

    // A writer counts itself in before it reads `current`; once the new copy is published, a
    // count of zero means no writer can still hold the old one.
    if (writers.load() == 0)
        retired.clear();
    else
        retired.push_back (std::move (live));

    live = std::move (fresh);
}

bool CrashSaveCopy::writeNow() const noexcept
{
    // A crash just after an edit: the worker is making that song's copy (the texts of the tracks
    // the edit changed), unless the crash struck the worker itself.
    if (copyingThread.load() != callingThread())
        for (int waited = 0; settled.load() < promised.load() && waited < kPromiseWaitMs; ++waited)
            sleepAMillisecond();

    ++writers;
    const auto* copy = current.load();
    bool written = false;

    if (copy != nullptr)
    {
        raiseTo (turns->crashWrote, copy->generation);
        if (turns->changingThread.load() != callingThread())
            for (int waited = 0; turns->changing.load() && waited < kPromiseWaitMs; ++waited)
                sleepAMillisecond();

        const auto fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            bool complete = true;
            for (const auto& part : copy->parts)
            {
                const char* data = part->data();
                auto remaining = part->size();
                while (remaining > 0)
                {
                    const auto n = ::write (fd, data, remaining);
                    if (n <= 0)
                        break;
                    data += n;
                    remaining -= (std::size_t) n;
                }
                complete = complete && remaining == 0;
            }
            const auto closed = ::close (fd) == 0;
            written = complete && closed && ::rename (temporaryPath.c_str(), targetPath.c_str()) == 0;
            if (written)
                ::unlink (journalPath.c_str());   // it names the target's earlier content
            else
                ::unlink (temporaryPath.c_str());
        }
    }

    --writers;
    return written;
}

juce::File CrashSaveCopy::temporaryFor (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + ".tmp");
}

void CrashSaveCopy::keepOnDisk()
{
    auto [parts, generation] = readyCopy();
    if (parts.empty())
        return;
    writtenToDisk = true;
    postToDisk (generation, [parts = std::move (parts)] (CrashCopyJournal& journal) { journal.keep (parts); });
}

void CrashSaveCopy::keepUnchangedOnDisk()
{
    auto [parts, generation] = readyCopy();
    if (parts.empty())
        return;
    writtenToDisk = true;
    postToDisk (generation, [parts = std::move (parts)] (CrashCopyJournal& journal) { journal.keepUnchanged (parts); });
}

void CrashSaveCopy::removeFromDisk()
{
    if (! writtenToDisk)
        return;
    writtenToDisk = false;
    postToDisk (readyCopy().second, [] (CrashCopyJournal& journal) { journal.remove(); });
}

void CrashSaveCopy::postToDisk (std::uint64_t generation, std::function<void (CrashCopyJournal&)> change)
{
    diskWriter.post ([generation, change = std::move (change), journal = disk, turns = turns]
    {
        turns->changingThread = callingThread();
        turns->changing = true;
        if (generation >= turns->crashWrote.load())
            change (*journal);
        turns->changing = false;
    });
}
