// ProjectManager's atomic text writer.
#include "model/ProjectManager.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // One per target path. The mutex covers both the replacement and lastWritten; tickets start at
    // 1, so the initial 0 never makes a first write look outdated.
    struct TargetState
    {
        std::mutex writing;
        ProjectManager::WriteTicket lastWritten = 0;
    };

    std::atomic<ProjectManager::WriteTicket> nextTicket { 1 };

    std::shared_ptr<TargetState> stateFor (const juce::String& path)
    {
        static std::mutex registryLock;
        static std::map<juce::String, std::shared_ptr<TargetState>> registry;

        // Held only for the lookup, so a slow write to one file does not hold up writes to others.
        // Entries are never removed, so a path keeps the same state.
        const std::lock_guard<std::mutex> lock (registryLock);
        auto& state = registry[path];
        if (state == nullptr)
            state = std::make_shared<TargetState>();
        return state;
    }

    bool writeAll (int fd, const char* data, size_t size)
    {
        // write may take only part of the data: if 4 of 10 bytes go out, the next round sends the
        // remaining 6.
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

    // A new file beside the target that no other writer can be using.
    int createTemporarySibling (const juce::File& target, juce::String& path)
    {
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            // Being in the target's folder keeps the later rename within one file system, which
            // rename needs.
            path = target.getSiblingFile ("." + target.getFileName() + "."
                                          + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())
                                          + ".tmp").getFullPathName();
            // O_EXCL makes an existing name fail with EEXIST, the only error worth another random
            // name.
            const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    // Makes the rename itself durable; a failure here is not reported, as the new content is
    // already in place.
    void syncFolder (const juce::File& folder)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }

    bool replaceAtomically (const juce::File& target, const juce::String& text)
    {
        juce::String temporaryPath;
        const int fd = createTemporarySibling (target, temporaryPath);
        if (fd < 0)
            return false;

        // A replaced file keeps its permissions.
        struct stat existing {};
        if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
            ::fchmod (fd, existing.st_mode & 07777);

        const auto* bytes = text.toRawUTF8();
        // The data is flushed before the rename, so the target's name does not come to point at
        // content still unwritten.
        bool ok = writeAll (fd, bytes, text.getNumBytesAsUTF8()) && ::fsync (fd) == 0;
        // close stands first so that it runs even after a failed write.
        ok = (::close (fd) == 0) && ok;
        ok = ok && ::rename (temporaryPath.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
        if (! ok)
        {
            ::unlink (temporaryPath.toRawUTF8());
            return false;
        }
        syncFolder (target.getParentDirectory());
        return true;
    }
}

ProjectManager::WriteTicket ProjectManager::reserveWriteTicket()
{
    return nextTicket.fetch_add (1);
}

bool ProjectManager::atomicWriteTextFile (const juce::File& file, const juce::String& text)
{
    return atomicWriteTextFile (file, text, reserveWriteTicket());
}

bool ProjectManager::atomicWriteTextFile (const juce::File& file, const juce::String& text, WriteTicket ticket)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    // Writing through a link replaces the file it points to, not the link.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
    const auto state = stateFor (target.getFullPathName());

    const std::lock_guard<std::mutex> lock (state->writing);
    // If ticket 7 was written before ticket 5 arrives, 5 is dropped and counts as success, because
    // newer text is already there.
    if (ticket < state->lastWritten)
        return true;
    if (! replaceAtomically (target, text))
        return false;
    // Set only after success, so a failed newer write does not block an older one.
    state->lastWritten = ticket;
    return true;
}
