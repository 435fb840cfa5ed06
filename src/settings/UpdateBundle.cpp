/*
 * Finds a release's bundle in an unpacked folder, looks for links that lead out of it and copies
 * it as a tree. Both searches walk breadth-first with a queue, while the copy recurses; all three
 * take entries in sorted name order, so the result does not depend on the order the file system
 * reports. The staging and previous folders are named as siblings of the installed bundle, which
 * puts them in the same parent folder.
 */
#include "settings/UpdateBundle.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // lstat describes a link itself, where stat would describe its target. This is why
    // isRealFolder and isRegularExecutable are false for links.
    bool statNoFollow (const juce::File& file, struct stat& info)
    {
        return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
    }

    bool isRealFolder (const juce::File& file)
    {
        struct stat info {};
        return statNoFollow (file, info) && S_ISDIR (info.st_mode);
    }

    bool isRegularExecutable (const juce::File& file)
    {
        struct stat info {};
        return statNoFollow (file, info) && S_ISREG (info.st_mode) && (info.st_mode & S_IXUSR) != 0;
    }

    // The entries of a folder, links included and never followed, sorted by name.
    juce::Array<juce::File> entriesOf (const juce::File& folder)
    {
        auto entries = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*",
                                              juce::File::FollowSymlinks::no);
        entries.sort();
        return entries;
    }

    /** The path with every link resolved, or empty when it leads nowhere (or into a loop). */
    juce::String realPathOf (const juce::File& file)
    {
        char resolved[PATH_MAX];
        return ::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String::fromUTF8 (resolved)
                                                                                      : juce::String();
    }

    bool copyFileWithMode (const juce::File& source, const juce::File& target, mode_t mode)
    {
        if (! source.copyFileTo (target))
            return false;
        // st_mode also carries the file type; the mask keeps the permission, set-ID and sticky
        // bits, so 0100755 becomes 0755.
        return ::chmod (target.getFullPathName().toRawUTF8(), mode & 07777) == 0;
    }

    bool copyLink (const juce::File& source, const juce::File& target)
    {
        char buffer[4096];
        // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
        const auto length = ::readlink (source.getFullPathName().toRawUTF8(), buffer, sizeof (buffer) - 1);
        if (length < 0)
            return false;
        buffer[length] = 0;
        // The link text is copied unchanged, so a relative link resolves from its new place and
        // points within the copy if its target was copied along.
        return ::symlink (buffer, target.getFullPathName().toRawUTF8()) == 0;
    }
}

namespace UpdateBundle
{
    juce::File stagingFolderFor (const juce::File& installedBundle)
    {
        return installedBundle.getSiblingFile (installedBundle.getFileName() + ".staging");
    }

    juce::File previousFolderFor (const juce::File& installedBundle)
    {
        return installedBundle.getSiblingFile (installedBundle.getFileName() + ".previous");
    }

    juce::File findReleaseBundle (const juce::File& extract, const juce::String& executableName)
    {
        std::deque<juce::File> folders { extract };
        while (! folders.empty())
        {
            const auto folder = folders.front();
            folders.pop_front();
            for (const auto& entry : entriesOf (folder))
            {
                // The name is tested before the kind, so the first match ends the search even when
                // it is unusable: a link named *.app gives an empty File, and later candidates are
                // not tried.
                if (entry.getFileName().endsWithIgnoreCase (".app"))
                {
                    const bool usable = isRealFolder (entry) && isRegularExecutable (entry.getChildFile (executableName));
                    return usable ? entry : juce::File();
                }
                // Links fail this test, so a link back to a parent folder cannot make the walk go
                // round forever.
                if (isRealFolder (entry))
                    folders.push_back (entry);
            }
        }
        return {};
    }

    juce::String findLinkLeaving (const juce::File& bundle)
    {
        // Link targets come back fully resolved, so the root must be too; otherwise a link in the
        // path above the bundle would make every inner target look foreign.
        const auto root = realPathOf (bundle);
        if (root.isEmpty())
            return {};

        std::deque<juce::File> folders { bundle };
        while (! folders.empty())
        {
            const auto folder = folders.front();
            folders.pop_front();
            for (const auto& entry : entriesOf (folder))
            {
                struct stat info {};
                if (! statNoFollow (entry, info))
                    continue;
                if (S_ISDIR (info.st_mode))
                {
                    folders.push_back (entry);
                }
                else if (S_ISLNK (info.st_mode))
                {
                    const auto target = realPathOf (entry);
                    // The added slash keeps out neighbours whose names merely begin alike: with
                    // root /a/X.app, the target /a/X.app/f is inside, while /a/X.app.old/f is not.
                    if (target.isEmpty() || ! (target == root || target.startsWith (root + "/")))
                        return entry.getRelativePathFrom (bundle);
                }
            }
        }
        return {};
    }

    bool copyTree (const juce::File& source, const juce::File& target)
    {
        struct stat info {};
        if (! statNoFollow (source, info) || ! S_ISDIR (info.st_mode))
            return false;
        // mkdir fails when the target exists, so the copy never mixes with older content. The
        // folder belongs to its owner alone until the final chmod.
        if (::mkdir (target.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;

        for (const auto& entry : entriesOf (source))
        {
            struct stat entryInfo {};
            const auto destination = target.getChildFile (entry.getFileName());
            if (! statNoFollow (entry, entryInfo))
                return false;

            // Stays false for a socket, pipe or device, which makes the whole copy fail rather
            // than silently leave the entry out.
            bool copied = false;
            if (S_ISDIR (entryInfo.st_mode))
                copied = copyTree (entry, destination);
            else if (S_ISREG (entryInfo.st_mode))
                copied = copyFileWithMode (entry, destination, entryInfo.st_mode);
            else if (S_ISLNK (entryInfo.st_mode))
                copied = copyLink (entry, destination);
            if (! copied)
                return false;
        }

        // The folder's own mode last, so a read-only folder was still writable while it filled.
        return ::chmod (target.getFullPathName().toRawUTF8(), info.st_mode & 07777) == 0;
    }
}
