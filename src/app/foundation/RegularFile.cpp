/*
 * Opens a path without waiting on it, checks the opened descriptor rather than the path, and reads
 * from that descriptor alone. openRegular is the shared gate: readBounded copies from its
 * descriptor into memory and closes it, while openStream gives it to a RegularFileStream, which
 * closes it when destroyed. readText builds on readBounded, and Source on openStream.
 */
#include "app/foundation/RegularFile.h"

#include "app/foundation/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** A descriptor of a regular file opened without blocking (then switched back to blocking
        reads), or -1 when the file cannot be opened or is no regular file. */
    int openRegular (const juce::File& file, struct stat& info)
    {
        // O_NONBLOCK matters for the open itself: a FIFO with no writer would otherwise hold the
        // call until one appeared.
        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return -1;
        // Asking the descriptor, not the path, ties the answer to the file really opened, even if
        // the name now leads elsewhere.
        if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (fd);
            return -1;
        }
        ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }

    class RegularFileStream : public juce::InputStream
    {
    public:
        RegularFileStream (int descriptor, juce::int64 size) : fd (descriptor), length (size) {}
        ~RegularFileStream() override { ::close (fd); }

        juce::int64 getTotalLength() override { return length; }
        bool isExhausted() override { return position >= length; }
        juce::int64 getPosition() override { return position; }

        int read (void* destination, int maxBytes) override
        {
            if (maxBytes <= 0)
                return 0;
            for (;;)
            {
                // pread takes the offset from position, so setPosition needs no system call and
                // the descriptor's own offset is never used.
                const auto n = ::pread (fd, destination, (size_t) maxBytes, (off_t) position);
                if (n < 0 && errno == EINTR)
                    continue;
                // End of file and a read error both come back as 0 bytes, with position unchanged.
                if (n <= 0)
                    return 0;
                position += n;
                return (int) n;
            }
        }

        bool setPosition (juce::int64 newPosition) override
        {
            // Out-of-range positions are clamped to the size taken at opening, so seeking reports
            // success for any argument.
            position = juce::jlimit ((juce::int64) 0, length, newPosition);
            return true;
        }

    private:
        const int fd;
        const juce::int64 length;
        juce::int64 position = 0;
    };
}

namespace RegularFile
{
    bool isRegular (const juce::File& file)
    {
        struct stat info {};
        // The answer holds for this moment only; openRegular checks again on the descriptor when
        // the file is opened.
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
    }

    bool readBounded (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& bytes)
    {
        bytes.reset();
        struct stat info {};
        const int fd = openRegular (file, info);
        if (fd < 0)
            return false;

        // Room for the size the file has now (and a byte to see it grew), doubled when it grows.
        bool ok = true;
        size_t filled = 0;
        // A 10,000-byte file gets 10,001 bytes: the first read can fill 10,000 and the next, into
        // the spare byte, returns 0 and ends the loop without growing the block.
        bytes.setSize ((size_t) juce::jlimit ((juce::int64) 0, maxBytes, std::max<juce::int64> (info.st_size + 1, 4096)));
        while ((juce::int64) filled < maxBytes)
        {
            // filled is at least 1 and below maxBytes here, so the new size is larger and the next
            // read has room.
            if (filled == bytes.getSize())
                bytes.setSize ((size_t) juce::jmin (maxBytes, (juce::int64) filled * 2));
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + filled, bytes.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                ok = false;
            if (got <= 0)
                break;
            filled += (size_t) got;
        }
        ::close (fd);
        // Cuts the block to what was read; after an error the partial content is dropped too.
        bytes.setSize (ok ? filled : 0);
        return ok;
    }

    juce::String readText (const juce::File& file, juce::int64 maxBytes)
    {
        juce::MemoryBlock bytes;
        // Asking for one byte more tells a file that just fits from one that is too long: with a
        // limit of 100, 100 bytes pass and 101 are refused.
        if (! readBounded (file, maxBytes + 1, bytes) || (juce::int64) bytes.getSize() > maxBytes)
            return {};
        return Utf8Text::fromBytes (bytes.getData(), bytes.getSize());
    }

    std::unique_ptr<juce::InputStream> openStream (const juce::File& file)
    {
        struct stat info {};
        const int fd = openRegular (file, info);
        if (fd < 0)
            return nullptr;
        return std::make_unique<RegularFileStream> (fd, (juce::int64) info.st_size);
    }

    juce::InputStream* Source::createInputStream()
    {
        // The caller takes ownership of the raw pointer, which is null when the file could not be
        // opened.
        return openStream (file).release();
    }

    juce::InputStream* Source::createInputStreamFor (const juce::String& relatedItemPath)
    {
        return openStream (file.getSiblingFile (relatedItemPath)).release();
    }

    juce::int64 Source::hashCode() const
    {
        // As the framework's file source: the path and the time of the last change.
        return file.hashCode() ^ file.getLastModificationTime().toMilliseconds();
    }
}
