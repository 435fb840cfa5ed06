#include "app/foundation/AtomicFile.h"

#include "app/foundation/TemporarySiblings.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct TargetState
    {
        std::mutex writing;
        AtomicFile::WriteTicket lastWritten = 0;
    };

    std::atomic<AtomicFile::WriteTicket> nextTicket { 1 };

    std::shared_ptr<TargetState> stateFor (const juce::String& path)
    {
        static std::mutex registryLock;
        static std::map<juce::String, std::shared_ptr<TargetState>> registry;

        const std::lock_guard<std::mutex> lock (registryLock);
        auto& state = registry[path];
        if (state == nullptr)
            state = std::make_shared<TargetState>();
        return state;
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto written = ::write (fd, data, size);
            if (written < 0)
            {
                if (errno == EINTR)
                    continue;
                return false;
            }
            data += written;
            size -= (size_t) written;
        }
        return true;
    }

    // Gives the written file a unique temporary name beside the target: an anonymous file is
    // linked in, a named one was created under its name. The names are random, so they never
    // meet a user's file or another writer's.
    bool nameTemporaryFile (int fd, bool anonymous, const juce::File& target, juce::String& path)
    {
        if (! anonymous)
            return true;
        const auto descriptorPath = "/proc/self/fd/" + juce::String (fd);
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            path = TemporarySiblings::pathFor (target);
            if (::linkat (AT_FDCWD, descriptorPath.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    // An anonymous file in the target's folder where the file system has them, so that a crash
    // while the text is written leaves nothing behind; else a new file under a unique name. The
    // writer holds it locked until it is renamed: an unlocked temporary file was abandoned.
    int openTemporaryFile (const juce::File& target, bool& anonymous, juce::String& path)
    {
        anonymous = true;
        int fd = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            anonymous = false;
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                path = TemporarySiblings::pathFor (target);
                fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd >= 0 || errno != EEXIST)
                    break;
            }
        }
        if (fd >= 0)
            ::flock (fd, LOCK_EX);
        return fd;
    }

    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    bool renameIntoPlace (const juce::String& temporaryPath, const juce::File& target)
    {
        if (::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
            return false;
        syncFolder (target.getParentDirectory());
        return true;
    }

    /** Bytes to write, one piece after another. */
    using Pieces = std::vector<std::pair<const char*, size_t>>;

    /** Hears how much of the pieces is written, from 0 to 1. */
    using Progress = std::function<void (double)>;

    bool writeAllPieces (int fd, const Pieces& pieces, const Progress& onProgress)
    {
        size_t total = 0, written = 0;
        for (const auto& piece : pieces)
            total += piece.second;
        for (const auto& piece : pieces)
        {
            if (! writeAll (fd, piece.first, piece.second))
                return false;
            written += piece.second;
            if (onProgress && total > 0)
                onProgress ((double) written / (double) total);
        }
        return true;
    }

    bool writeReplacement (const juce::File& target, const Pieces& pieces, const Progress& onProgress)
    {
        bool anonymous = false;
        juce::String temporaryPath;
        const int fd = openTemporaryFile (target, anonymous, temporaryPath);
        if (fd < 0)
            return false;

        // A replaced file keeps its permissions.
        struct stat existing {};
        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
            ::fchmod (fd, existing.st_mode & 07777);

        bool ok = writeAllPieces (fd, pieces, onProgress) && ::fsync (fd) == 0;
        ok = ok && nameTemporaryFile (fd, anonymous, target, temporaryPath);
        ok = ok && renameIntoPlace (temporaryPath, target);   // still locked: never taken for abandoned
        ok = (::close (fd) == 0) && ok;
        if (! ok && temporaryPath.isNotEmpty())
            ::unlink (temporaryPath.toRawUTF8());
        return ok;
    }

    /** Replaces `file` with the pieces' bytes under `ticket` (see AtomicFile::writeBytes). */
    AtomicFile::Outcome writeReplacingPieces (const juce::File& file, const Pieces& pieces, AtomicFile::WriteTicket ticket,
                                              const Progress& onProgress)
    {
        if (file == juce::File() || file.isDirectory())
            return AtomicFile::Outcome::failed;

        // Writing through a link replaces the file it points to, not the link.
        const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
        const auto state = stateFor (target.getFullPathName());

        const std::lock_guard<std::mutex> lock (state->writing);
        if (ticket < state->lastWritten)
            return AtomicFile::Outcome::superseded;
        if (! writeReplacement (target, pieces, onProgress))
            return AtomicFile::Outcome::failed;
        state->lastWritten = ticket;
        // What earlier writers of this file, killed before renaming, left beside it.
        TemporarySiblings::removeAbandoned (target);
        return AtomicFile::Outcome::written;
    }
}

AtomicFile::WriteTicket AtomicFile::reserveWriteTicket()
{
    return nextTicket.fetch_add (1);
}

bool AtomicFile::writeText (const juce::File& file, const juce::String& text)
{
    return writeText (file, text, reserveWriteTicket());
}

bool AtomicFile::writeText (const juce::File& file, const juce::String& text, WriteTicket ticket)
{
    return write (file, text, ticket) != Outcome::failed;
}

AtomicFile::Outcome AtomicFile::write (const juce::File& file, const juce::String& text, WriteTicket ticket)
{
    return writeBytes (file, text.toRawUTF8(), text.getNumBytesAsUTF8(), ticket);
}

bool AtomicFile::writeData (const juce::File& file, const juce::MemoryBlock& data)
{
    return writeBytes (file, data.getData(), data.getSize(), reserveWriteTicket()) != Outcome::failed;
}

AtomicFile::Outcome AtomicFile::writeBytes (const juce::File& file, const void* bytes, size_t numBytes, WriteTicket ticket)
{
    return writeReplacingPieces (file, { { static_cast<const char*> (bytes), numBytes } }, ticket, {});
}

AtomicFile::Outcome AtomicFile::writePieces (const juce::File& file, const std::vector<std::shared_ptr<const std::string>>& pieces,
                                             WriteTicket ticket, const std::function<void (double)>& onProgress)
{
    Pieces bytes;
    bytes.reserve (pieces.size());
    for (const auto& piece : pieces)
        bytes.emplace_back (piece->data(), piece->size());
    return writeReplacingPieces (file, bytes, ticket, onProgress);
}

bool AtomicFile::replaceWith (const juce::File& finished, const juce::File& target)
{
    if (finished == juce::File() || target == juce::File() || target.isDirectory())
        return false;

    const int fd = ::open (finished.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;

    // A replaced file keeps its permissions.
    struct stat existing {};
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::fchmod (fd, existing.st_mode & 07777);

    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced && renameIntoPlace (finished.getFullPathName(), target);
}
