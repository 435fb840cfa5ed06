/*
 * Keeps all secrets as properties of one JSON object in a file. Each change reads the whole
 * object, alters it and writes it back, with the mutex held throughout so that changes from two
 * threads cannot overwrite each other. When readAll gives nothing, changes are refused, so a file
 * that could not be understood is not replaced.
 */
#include "ai/secrets/PrivateFileSecretBackend.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SafeJson.h"

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    constexpr juce::int64 kMaxFileBytes = 4 * 1024 * 1024;

    void logProblem (const juce::File& file, const juce::String& problem)
    {
        juce::Logger::writeToLog ("[Secrets] " + file.getFullPathName() + ": " + problem);
    }
}

PrivateFileSecretBackend::PrivateFileSecretBackend (juce::File target)
    : file (std::move (target))
{
}

juce::File PrivateFileSecretBackend::defaultFile()
{
    return AppBrand::settingsFolder().getChildFile ("Brindlestave.secrets");
}

std::optional<juce::var> PrivateFileSecretBackend::readAll() const
{
    const auto path = file.getFullPathName().toStdString();
    // With O_NOFOLLOW, opening a link fails and ends in the error branch below.
    const int fd = ::open (path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
    {
        // Only a missing file counts as empty, which lets the first store create it.
        if (errno == ENOENT)
            return juce::var (new juce::DynamicObject());
        logProblem (file, "cannot be opened (" + juce::String (std::strerror (errno)) + ")");
        return std::nullopt;
    }

    struct stat info {};
    // Checks the opened descriptor rather than the path, so the answers concern the very file that
    // is read below.
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_uid != ::getuid()
        || info.st_size > kMaxFileBytes)
    {
        ::close (fd);
        logProblem (file, "is not a small regular file of this user; it is left alone");
        return std::nullopt;
    }
    // For example, mode 0644 masked with 077 gives 044, so the file is set to 0600.
    if ((info.st_mode & 077) != 0)
        ::fchmod (fd, 0600);

    std::string bytes ((size_t) info.st_size, '\0');
    size_t done = 0;
    // One read may return fewer bytes than asked for, and a signal may interrupt it, so reading
    // goes on until the size is reached or nothing more comes.
    while (done < bytes.size())
    {
        const auto n = ::read (fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    ::close (fd);
    bytes.resize (done);

    auto parsed = SafeJson::parse (juce::String::fromUTF8 (bytes.data(), (int) bytes.size()));
    if (parsed.getDynamicObject() == nullptr)
    {
        logProblem (file, "does not hold a JSON object; it is left alone");
        return std::nullopt;
    }
    return parsed;
}

bool PrivateFileSecretBackend::writeAll (const juce::var& object) const
{
    file.getParentDirectory().createDirectory();
    // A sibling is on the same file system, which rename needs; the random part keeps two writers
    // from sharing a temporary file.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".tmp-" + juce::Uuid().toString());
    if (! AppBrand::writePrivateFile (temporary, juce::JSON::toString (object, true)))
    {
        logProblem (file, "could not be written");
        return false;
    }
    if (std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        // The temporary file holds the secrets too, so it must not stay behind.
        temporary.deleteFile();
        logProblem (file, "could not be replaced");
        return false;
    }
    return true;
}

bool PrivateFileSecretBackend::store (const juce::String& key, const juce::String& value)
{
    std::lock_guard<std::mutex> lock (mutex);
    auto all = readAll();
    if (! all.has_value())
        return false;
    all->getDynamicObject()->setProperty (key, value);
    return writeAll (*all);
}

juce::String PrivateFileSecretBackend::load (const juce::String& key)
{
    std::lock_guard<std::mutex> lock (mutex);
    if (! file.exists())
        return {};
    auto all = readAll();
    return all.has_value() ? all->getProperty (key, {}).toString() : juce::String();
}

bool PrivateFileSecretBackend::remove (const juce::String& key)
{
    std::lock_guard<std::mutex> lock (mutex);
    // Without a file there is nothing to remove, and none is created.
    if (! file.exists())
        return true;
    auto all = readAll();
    if (! all.has_value())
        return false;
    // Spares a rewrite of the file when nothing would change.
    if (! all->hasProperty (key))
        return true;
    all->getDynamicObject()->removeProperty (key);
    return writeAll (*all);
}

juce::String PrivateFileSecretBackend::describeLocation() const
{
    return L10n::withSuffix ("A file only you can read: ", "あなただけが読めるファイル: ", file.getFullPathName());
}
