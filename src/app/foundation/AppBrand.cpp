/*
 * Works out where the program's files live, creates folders and files private to the user, and
 * copies data over from earlier product names. The paths build on each other: the environment
 * gives the XDG folders, these give the data and settings folders, and the file functions add
 * their names to those. Nothing is cached, so a changed variable takes effect at the next call.
 * The private helpers use POSIX calls directly, because permissions have to be right from the
 * moment a file or folder is created.
 */
#include "app/foundation/AppBrand.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Earlier product names whose files are taken over; the first two, searched before these,
    // also hand over their whole folders.
    constexpr const char* kLaterLegacyNames[] = { "Calvorine", "Kestrelmoor", "Pelund", "Larchmeadow",
                                                  "Tobbernook" };
    // Looked for one by one in the folders of kLaterLegacyNames; the first name in that list that
    // has a file supplies it.
    constexpr const char* kLibraryFiles[] = { "recent-files.json", "instrument-templates.json",
                                              "recent-instruments.json", "vst-collections.json",
                                              "plugin-list.xml", "plugin-usage.xml" };

    juce::String environment (const char* name)
    {
        return juce::SystemStats::getEnvironmentVariable (name, {});
    }

    juce::File homeFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    }

    // An XDG base folder: the variable when it holds an absolute path, else the fallback under HOME.
    juce::File xdgFolder (const char* variable, const char* fallbackUnderHome)
    {
        auto value = environment (variable).trim();
        if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
            return juce::File (value);
        return homeFolder().getChildFile (fallbackUnderHome);
    }

    // An existing destination wins, even if it is empty or older. That makes repeated calls
    // harmless and lets the order of the calls decide which source is used.
    void copyFileIfMissing (const juce::File& source, const juce::File& destination)
    {
        if (destination.existsAsFile() || ! source.existsAsFile())
            return;
        destination.getParentDirectory().createDirectory();
        source.copyFileTo (destination);
    }

    bool writePrivateBytes (const juce::File& file, const void* bytes, size_t size)
    {
        const auto path = file.getFullPathName().toStdString();
        // O_EXCL makes the call fail if the name exists in any form, a link included. With the
        // mode given here, the file is never open to other users, not even before its first byte.
        const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;

        const auto* data = static_cast<const char*> (bytes);
        size_t written = 0;
        // A write may take fewer bytes than asked: if 6 of 10 are taken, the next round starts at
        // byte 6 with 4 left. An interrupted call is repeated; a result of 0 ends the loop instead
        // of spinning.
        while (written < size)
        {
            const auto n = ::write (fd, data + written, size - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            written += (size_t) n;
        }
        // Closing can report a write error that came late, so it counts towards success. Deleting
        // on failure is right because O_EXCL has shown that this call created the file.
        const bool closed = ::close (fd) == 0;
        const bool ok = written == size && closed;
        if (! ok)
            file.deleteFile();
        return ok;
    }
}

namespace AppBrand
{
    juce::File appDataRoot()
    {
        auto overridden = environment (kDataFolderVariable);
        // A relative value is taken from the working directory; an absolute one stands as it is.
        if (overridden.isNotEmpty())
            return juce::File::getCurrentWorkingDirectory().getChildFile (overridden);
        return xdgDataHome().getChildFile (kAppName);
    }

    juce::File logFile() { return appDataRoot().getChildFile ("brindlestave.log"); }

    juce::File xdgDataHome()   { return xdgFolder ("XDG_DATA_HOME", ".local/share"); }
    juce::File xdgConfigHome() { return xdgFolder ("XDG_CONFIG_HOME", ".config"); }

    juce::File settingsFolder() { return xdgConfigHome().getChildFile (kAppName); }

    juce::File settingsFile()
    {
        auto options = makeSettingsOptions();
        // The name comes from the options but the folder from settingsFolder(); the options'
        // folderName plays no part in this path.
        return settingsFolder().getChildFile (options.applicationName + options.filenameSuffix);
    }

    juce::String serviceBaseUrl()
    {
        auto overridden = environment (kServiceUrlVariable).trim();
        return overridden.isNotEmpty() ? overridden : juce::String (kDefaultServiceUrl);
    }

    juce::PropertiesFile::Options makeSettingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = kAppName;
        options.filenameSuffix = ".settings";
        options.folderName = kAppName;
        options.osxLibrarySubFolder = "Application Support";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.doNotSave = false;
        // A change waits 3000 ms before it is saved, so changes close together share one write.
        options.millisecondsBeforeSaving = 3000;
        return options;
    }

    juce::File privateTempFolder()
    {
        auto runtime = environment ("XDG_RUNTIME_DIR").trim();
        // The runtime folder must exist already; it is not created here. If it is missing, or the
        // subfolder cannot be made private, the data folder's "tmp" is tried.
        if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        {
            auto folder = juce::File (runtime).getChildFile ("brindlestave");
            if (createPrivateFolder (folder))
                return folder;
        }

        auto folder = appDataRoot().getChildFile ("tmp");
        return createPrivateFolder (folder) ? folder : juce::File();
    }

    bool writePrivateFile (const juce::File& file, const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        return writePrivateBytes (file, utf8.data(), utf8.size());
    }

    bool writePrivateFile (const juce::File& file, const juce::MemoryBlock& data)
    {
        return writePrivateBytes (file, data.getData(), data.getSize());
    }

    bool createPrivateFolder (const juce::File& folder)
    {
        // Missing parents get the usual permissions; only the last folder is made with 0700.
        folder.getParentDirectory().createDirectory();
        const auto path = folder.getFullPathName().toStdString();
        // An existing entry is no failure yet: the checks below decide whether it can be used.
        if (::mkdir (path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;

        struct stat info {};
        // lstat() looks at the entry itself, so a link to a folder fails the directory test. The
        // owner must match because a folder's owner can change its mode at will.
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
            return false;
        // A folder found with 0755, say, is narrowed to 0700; if that fails, the folder is
        // refused.
        if ((info.st_mode & 0777) != 0700 && ::chmod (path.c_str(), 0700) != 0)
            return false;
        return true;
    }

    void migrateLegacyDirectoryContentsIfNeeded (const juce::File& source, const juce::File& target)
    {
        // Checked before the target is created, so a missing source leaves no empty folder behind.
        if (! source.isDirectory())
            return;
        target.createDirectory();

        // Hidden entries are included: the iterator skips them only when asked to.
        for (const auto& entry : juce::RangedDirectoryIterator (source, false, "*",
                                                                juce::File::findFilesAndDirectories))
        {
            auto item = entry.getFile();
            auto destination = target.getChildFile (item.getFileName());
            // Compared at the top level only: if the target already has a folder of this name, the
            // source's folder is skipped whole and not merged into it.
            if (destination.exists())
                continue;
            if (item.isDirectory())
                item.copyDirectoryTo (destination);
            else
                item.copyFileTo (destination);
        }
    }

    void migrateLegacySettingsIfNeeded()
    {
        const auto data = appDataRoot();
        data.createDirectory();

        const auto library = xdgDataHome();
        const auto settingsTarget = data.getChildFile ("Brindlestave.settings");
        const auto authTarget = data.getChildFile ("Brindlestave.auth");

        // Since nothing is overwritten, the first name with a file wins, and these two come before
        // the later ones. The settings and account files are copied separately because they change
        // their names; the folder copy would bring them over under the old ones.
        for (auto* name : { "Dovemarle", "Harrowfell" })
        {
            auto legacy = library.getChildFile (name);
            copyFileIfMissing (legacy.getChildFile (juce::String (name) + ".settings"), settingsTarget);
            copyFileIfMissing (legacy.getChildFile (juce::String (name) + ".auth"), authTarget);
            migrateLegacyDirectoryContentsIfNeeded (legacy, data);
        }

        for (auto* name : kLaterLegacyNames)
        {
            auto legacy = library.getChildFile (name);
            copyFileIfMissing (legacy.getChildFile (juce::String (name) + ".settings"), settingsTarget);
            copyFileIfMissing (legacy.getChildFile (juce::String (name) + ".auth"), authTarget);
        }

        // Files outside, names inside: each file is searched for on its own, so two files may come
        // from different products. One already brought in by the folder copies above stays.
        for (auto* fileName : kLibraryFiles)
            for (auto* name : kLaterLegacyNames)
                copyFileIfMissing (library.getChildFile (name).getChildFile (fileName), data.getChildFile (fileName));

        const auto backups = data.getChildFile ("backups");
        // Backups from several products gather in one folder. Where two share an entry name, the
        // source copied first keeps it. One product also kept backups in a hidden folder under the
        // home folder.
        migrateLegacyDirectoryContentsIfNeeded (library.getChildFile ("Calvorine").getChildFile ("backups"), backups);
        migrateLegacyDirectoryContentsIfNeeded (homeFolder().getChildFile (".kestrelmoor").getChildFile ("backups"), backups);
        for (auto* name : { "Kestrelmoor", "Pelund", "Larchmeadow", "Tobbernook" })
            migrateLegacyDirectoryContentsIfNeeded (library.getChildFile (name).getChildFile ("backups"), backups);
    }

    juce::File instrumentThumbnailFile (const juce::String& instrumentId)
    {
        // Characters not allowed in file names are dropped, so an id such as "a/b" becomes
        // "ab.png" and stays inside this folder.
        return appDataRoot().getChildFile ("instrument-thumbnails")
                            .getChildFile (juce::File::createLegalFileName (instrumentId) + ".png");
    }

    juce::String redactPathForPrompt (const juce::String& path)
    {
        const auto trimmed = path.trim();
        if (trimmed.isEmpty())
            return {};

        // Resolving the path first also drops a trailing slash: "/music/demo/" gives "demo".
        const auto name = juce::File::getCurrentWorkingDirectory().getChildFile (path).getFileName();
        if (name.isNotEmpty())
            return name;

        // The root folder has no name and gets here: for "/" the separator is at 0, also the last
        // position, so the text is returned as it stands.
        const int separator = juce::jmax (trimmed.lastIndexOfChar ('\\'), trimmed.lastIndexOfChar ('/'));
        if (separator < 0 || separator == trimmed.length() - 1)
            return trimmed;
        return trimmed.substring (separator + 1);
    }
}
