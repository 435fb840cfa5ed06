#include "app/foundation/CrashSaveCopy.h"

#include "app/foundation/AtomicFile.h"
#include "app/foundation/CrashLog.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

CrashSaveCopy::CrashSaveCopy (const juce::File& targetFile)
    : target (targetFile),
      targetPath (targetFile.getFullPathName().toStdString()),
      temporaryPath (targetPath + ".tmp")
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
    fresh->bytes = std::make_shared<const std::string> (std::move (bytes));
    return fresh;
}

void CrashSaveCopy::publish (std::unique_ptr<Copy> prepared)
{
    replace (std::move (prepared));
    CrashLog::refreshLocalTimeOffset();
}

void CrashSaveCopy::clear()
{
    replace (nullptr);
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
    ++writers;
    const auto* copy = current.load();
    bool written = false;

    if (copy != nullptr)
    {
        const auto fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            const char* data = copy->bytes->data();
            auto remaining = copy->bytes->size();
            while (remaining > 0)
            {
                const auto n = ::write (fd, data, remaining);
                if (n <= 0)
                    break;
                data += n;
                remaining -= (std::size_t) n;
            }
            const auto closed = ::close (fd) == 0;
            written = remaining == 0 && closed && ::rename (temporaryPath.c_str(), targetPath.c_str()) == 0;
            if (! written)
                ::unlink (temporaryPath.c_str());
        }
    }

    --writers;
    return written;
}

void CrashSaveCopy::keepOnDisk()
{
    if (live == nullptr)
        return;
    writtenToDisk = true;
    diskWriter.post ([bytes = live->bytes, file = target]
    {
        AtomicFile::writeText (file, juce::String::fromUTF8 (bytes->data(), (int) bytes->size()));
    });
}

void CrashSaveCopy::removeFromDisk()
{
    if (! writtenToDisk)
        return;
    writtenToDisk = false;
    diskWriter.post ([file = target] { file.deleteFile(); });
}
