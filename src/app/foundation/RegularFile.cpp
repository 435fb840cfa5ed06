#include "app/foundation/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile
{
    bool isRegular (const juce::File& file)
    {
        struct stat info {};
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool readBounded (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
    {
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;

        struct stat info {};
        bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode);
        bytes.reset();
        if (ok && info.st_size > 0)
            bytes.ensureSize ((size_t) juce::jmin ((juce::int64) info.st_size, maxBytes));
        size_t filled = 0;
        while (ok && (juce::int64) filled < maxBytes)
        {
            const auto wanted = (size_t) juce::jmin ((juce::int64) 1 << 20, maxBytes - (juce::int64) filled);
            if (bytes.getSize() < filled + wanted)
                bytes.ensureSize (filled + wanted, false);
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, wanted);
            if (got < 0)
                ok = false;
            else if (got == 0)
                break;
            else
                filled += (size_t) got;
        }
        ::close (fd);
        bytes.setSize (ok ? filled : 0);
        return ok;
    }
}
