#include "app/foundation/TemporarySiblings.h"

#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TemporarySiblings
{
    namespace
    {
        // Removes the file at `path` when no writer holds it.
        void removeWhenAbandoned (const juce::String& path)
        {
            const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return;
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                // Still the file of that name: not renamed into place meanwhile.
                struct stat opened {}, named {};
                if (::fstat (fd, &opened) == 0 && ::lstat (path.toRawUTF8(), &named) == 0
                    && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
                    ::unlink (path.toRawUTF8());
            }
            ::close (fd);
        }
    }

    juce::String pathFor (const juce::File& target)
    {
        // Files are written from several threads at once (saves, the recent files, copies, backups):
        // each draws its names from a generator of its own.
        thread_local std::mt19937_64 names { std::random_device{}() };
        return target.getSiblingFile ("." + target.getFileName() + "."
                                      + juce::String::toHexString ((juce::int64) names())
                                      + ".tmp").getFullPathName();
    }

    bool isNameFor (const juce::String& name, const juce::File& target)
    {
        const auto prefix = "." + target.getFileName() + ".";
        if (! name.startsWith (prefix) || ! name.endsWith (".tmp"))
            return false;
        const auto middle = name.substring (prefix.length(), name.length() - 4);
        return middle.isNotEmpty() && middle.length() <= 16 && middle.containsOnly ("0123456789abcdef");
    }

    void removeAbandoned (const juce::File& file)
    {
        const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;
        for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, ".*.tmp", juce::File::findFiles))
            if (isNameFor (entry.getFile().getFileName(), target))
                removeWhenAbandoned (entry.getFile().getFullPathName());
    }
}
