#include "app/foundation/CrashCopyJournal.h"

#include "app/foundation/AtomicFile.h"

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The journal: a header naming the base (its size and hash), then blocks, each the parts it
    // adds, the list of where the text's parts lie, a checksum and an end mark.
    constexpr char kHeaderMark[4] = { 'B', 'J', '1', 'H' };
    constexpr char kBlockMark[4] = { 'B', 'J', '1', 'B' };
    constexpr char kEndMark[4] = { 'B', 'J', '1', 'E' };
    constexpr std::uint64_t kHeaderBytes = 4 + 8 + 8;
    constexpr std::uint64_t kSpanBytes = 3 * 8;
    // A text below this size is always written whole: it costs little, and the target alone holds it.
    constexpr std::uint64_t kWholeBelowBytes = 4u << 20;

    std::uint64_t fnv (std::uint64_t hash, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        return hash;
    }

    constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ull;

    void putNumber (std::string& out, std::uint64_t value)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back ((char) ((value >> (8 * i)) & 0xff));
    }

    /** Reads numbers and marks from a journal's bytes; a read past the end fails and stays failed. */
    struct Reader
    {
        const char* data;
        std::uint64_t size, position = 0;
        bool failed = false;

        std::uint64_t number()
        {
            if (failed || size - position < 8)
            {
                failed = true;
                return 0;
            }
            std::uint64_t value = 0;
            for (int i = 0; i < 8; ++i)
                value |= (std::uint64_t) (unsigned char) data[position + (std::uint64_t) i] << (8 * i);
            position += 8;
            return value;
        }

        bool mark (const char (&expected)[4])
        {
            if (failed || size - position < 4 || std::memcmp (data + position, expected, 4) != 0)
                return ! (failed = true);
            position += 4;
            return true;
        }

        bool skip (std::uint64_t bytes)
        {
            if (failed || size - position < bytes)
                return ! (failed = true);
            position += bytes;
            return true;
        }
    };

    bool writeBlock (int fd, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto n = ::write (fd, data, size);
            if (n <= 0)
                return false;
            data += n;
            size -= (size_t) n;
        }
        return true;
    }

    std::uint64_t hashOfFile (const juce::File& file)
    {
        juce::FileInputStream in (file);
        auto hash = kFnvStart;
        juce::HeapBlock<char> buffer (1 << 20);
        for (;;)
        {
            const auto n = in.read (buffer.get(), 1 << 20);
            if (n <= 0)
                return hash;
            hash = fnv (hash, buffer.get(), (size_t) n);
        }
    }
}

CrashCopyJournal::CrashCopyJournal (const juce::File& targetFile)
    : target (targetFile), journal (journalFor (targetFile))
{
}

juce::File CrashCopyJournal::journalFor (const juce::File& target)
{
    return target.getSiblingFile (target.getFileName() + ".journal");
}

bool CrashCopyJournal::keep (const Parts& text)
{
    std::uint64_t total = 0, fresh = 0;
    for (const auto& part : text)
    {
        total += part->size();
        if (onDisk.count (part.get()) == 0)
            fresh += part->size();
    }
    if (! baseOnDisk || total < kWholeBelowBytes || appendedBytes + fresh > baseBytes / 2)
        return writeWhole (text);
    return append (text);
}

bool CrashCopyJournal::keepUnchanged (const Parts& text)
{
    std::uint64_t total = 0;
    for (const auto& part : text)
        total += part->size();
    if (total < kWholeBelowBytes)
    {
        remove();
        return true;
    }
    if (! baseOnDisk || appendedBytes > baseBytes / 2)
    {
        // Written as the song stands now; until the journal says so it would be offered back.
        journal.deleteFile();
        target.deleteFile();
        if (! writeWhole (text))
            return false;
    }
    return append (text, true);
}

void CrashCopyJournal::remove()
{
    target.deleteFile();
    journal.deleteFile();
    baseOnDisk = false;
    onDisk.clear();
    held.clear();
}

bool CrashCopyJournal::writeWhole (const Parts& text)
{
    baseOnDisk = false;
    onDisk.clear();
    held.clear();

    const auto temporary = target.getSiblingFile (target.getFileName() + ".writing");
    auto hash = kFnvStart;
    std::uint64_t offset = 0;
    {
        temporary.deleteFile();
        juce::FileOutputStream out (temporary);
        for (const auto& part : text)
        {
            if (! out.write (part->data(), part->size()))
                break;
            hash = fnv (hash, part->data(), part->size());
            onDisk.emplace (part.get(), Span { 0, offset, part->size() });
            offset += part->size();
        }
        out.flush();
        if (out.getStatus().failed() || (juce::int64) offset != out.getPosition())
        {
            onDisk.clear();
            temporary.deleteFile();
            return false;
        }
    }
    if (! AtomicFile::replaceWith (temporary, target))
    {
        onDisk.clear();
        temporary.deleteFile();
        return false;
    }

    // A journal left from the previous base no longer matches it; it goes all the same.
    journal.deleteFile();
    baseOnDisk = true;
    baseBytes = offset;
    baseHash = hash;
    journalBytes = 0;
    appendedBytes = 0;
    held = text;
    return true;
}

bool CrashCopyJournal::append (const Parts& text, bool unchanged)
{
    std::string block;
    if (journalBytes == 0)
    {
        block.append (kHeaderMark, 4);
        putNumber (block, baseBytes);
        putNumber (block, baseHash);
    }
    const auto blockStart = journalBytes + block.size();
    block.append (kBlockMark, 4);
    const auto literalCountAt = block.size();
    putNumber (block, 0);
    const auto literalStart = journalBytes + block.size();

    // The parts the disk lacks, each once, then where every part of the text lies.
    std::unordered_map<const std::string*, Span> added;
    std::uint64_t literalBytes = 0;
    for (const auto& part : text)
        if (! unchanged && onDisk.count (part.get()) == 0 && added.count (part.get()) == 0)
        {
            added.emplace (part.get(), Span { 1, literalStart + literalBytes, part->size() });
            block.append (*part);
            literalBytes += part->size();
        }
    for (int i = 0; i < 8; ++i)
        block[literalCountAt + (size_t) i] = (char) ((literalBytes >> (8 * i)) & 0xff);

    putNumber (block, unchanged ? 0 : text.size());
    for (const auto& part : unchanged ? Parts() : text)
    {
        const auto found = onDisk.find (part.get());
        const auto& span = found != onDisk.end() ? found->second : added.at (part.get());
        putNumber (block, span.inJournal);
        putNumber (block, span.offset);
        putNumber (block, span.length);
    }
    const auto checkedFrom = (size_t) (blockStart - journalBytes) + 4;
    putNumber (block, fnv (kFnvStart, block.data() + checkedFrom, block.size() - checkedFrom));
    block.append (kEndMark, 4);

    const auto path = journal.getFullPathName().toStdString();
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (journalBytes == 0 ? O_TRUNC : O_APPEND), 0600);
    const auto written = fd >= 0 && writeBlock (fd, block.data(), block.size()) && ::fdatasync (fd) == 0;
    if (fd >= 0)
        ::close (fd);
    if (! written)
    {
        baseOnDisk = false;   // the next text is written whole
        return false;
    }

    journalBytes += block.size();
    appendedBytes += literalBytes;
    for (const auto& part : text)
        if (added.count (part.get()) != 0)
        {
            onDisk.emplace (part.get(), added.at (part.get()));
            held.push_back (part);
        }
    return true;
}

bool CrashCopyJournal::fold (const juce::File& target)
{
    const auto journal = journalFor (target);
    juce::MemoryBlock bytes;
    if (! journal.existsAsFile() || ! journal.loadFileAsData (bytes))
        return true;

    Reader reader { static_cast<const char*> (bytes.getData()), (std::uint64_t) bytes.getSize() };
    reader.mark (kHeaderMark);
    const auto baseBytes = reader.number();
    const auto baseHash = reader.number();
    if (reader.failed || ! target.existsAsFile() || (std::uint64_t) target.getSize() != baseBytes || hashOfFile (target) != baseHash)
        return journal.deleteFile();

    // The last whole block tells where the newest text lies, or (without parts) that nothing is
    // to be recovered.
    std::vector<Span> newest;
    bool found = false;
    for (;;)
    {
        if (! reader.mark (kBlockMark))
            break;
        const auto checkedFrom = reader.position;
        const auto literalBytes = reader.number();
        const auto literalStart = reader.position;
        reader.skip (literalBytes);
        const auto count = reader.number();
        if (reader.failed || count > (reader.size - reader.position) / kSpanBytes)
            break;
        std::vector<Span> spans ((size_t) count);
        bool inside = true;
        for (auto& span : spans)
        {
            span.inJournal = reader.number();
            span.offset = reader.number();
            span.length = reader.number();
            const auto limit = span.inJournal == 0 ? baseBytes : literalStart + literalBytes;
            inside = inside && span.inJournal <= 1 && span.offset <= limit && span.length <= limit - span.offset
                     && (span.inJournal == 0 || span.offset >= kHeaderBytes);
        }
        const auto checkedTo = reader.position;
        const auto checksum = reader.number();
        if (! reader.mark (kEndMark) || ! inside
            || checksum != fnv (kFnvStart, reader.data + checkedFrom, (size_t) (checkedTo - checkedFrom)))
            break;
        newest = std::move (spans);
        found = true;
    }
    if (! found)
        return journal.deleteFile();
    if (newest.empty())
        return target.deleteFile() && journal.deleteFile();

    const auto temporary = target.getSiblingFile (target.getFileName() + ".folding");
    {
        temporary.deleteFile();
        juce::FileInputStream base (target);
        juce::FileOutputStream out (temporary);
        juce::HeapBlock<char> buffer (1 << 20);
        bool ok = base.openedOk() && out.openedOk();
        for (const auto& span : newest)
        {
            if (! ok)
                break;
            if (span.inJournal != 0)
            {
                ok = out.write (reader.data + span.offset, (size_t) span.length);
                continue;
            }
            ok = base.setPosition ((juce::int64) span.offset);
            for (auto left = span.length; ok && left > 0;)
            {
                const auto chunk = (int) std::min<std::uint64_t> (left, 1 << 20);
                ok = base.read (buffer.get(), chunk) == chunk && out.write (buffer.get(), (size_t) chunk);
                left -= (std::uint64_t) chunk;
            }
        }
        out.flush();
        if (! ok || out.getStatus().failed())
        {
            temporary.deleteFile();
            return false;
        }
    }
    if (! AtomicFile::replaceWith (temporary, target))
    {
        temporary.deleteFile();
        return false;
    }
    return journal.deleteFile();
}
