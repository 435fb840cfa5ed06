/*
 * Keeps the newest copy of a text in a target file with a journal beside it, so that saving a
 * large text again costs little more than its changed bytes. A kept text comes in parts: a plan
 * finds which stretches already lie in the target or the journal, and a block is appended with the
 * rest and a list of where everything lies. Small texts, and a journal grown past half its base,
 * lead to a whole rewrite that starts over. fold() works from the two files alone, before any
 * writer runs, and turns the last whole block back into a plain target. The target must not change
 * while a journal refers to it, and after a failed write the next large text is written whole.
 */
#include "app/foundation/CrashCopyJournal.h"

#include "app/foundation/AtomicFile.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // The journal: a header naming the base (its size and hash), then blocks, each the parts it
    // adds, the list of where the text's parts lie, a checksum and an end mark.
    constexpr char kHeaderMark[4] = { 'B', 'J', '1', 'H' };
    constexpr char kBlockMark[4] = { 'B', 'J', '1', 'B' };
    constexpr char kEndMark[4] = { 'B', 'J', '1', 'E' };
    // Mark, base size and base hash, 20 bytes. fold() refuses a journal span that starts inside
    // them.
    constexpr std::uint64_t kHeaderBytes = 4 + 8 + 8;
    // One entry of a block's list: where the piece lies (0 the target, 1 the journal), its offset
    // and its length.
    constexpr std::uint64_t kSpanBytes = 3 * 8;
    // A text below this size is always written whole: it costs little, and the target alone holds it.
    constexpr std::uint64_t kWholeBelowBytes = 4u << 20;
    // A changed part below this size is appended whole: finding what it shares saves little.
    constexpr std::uint64_t kDiffFromBytes = 64u << 10;
    // A part in more pieces than this is appended whole, so that the list of pieces every block
    // repeats stays short while one track is edited at many places.
    constexpr size_t kMostPieces = 1024;
    // Marks a planned piece among the bytes the block itself appends.
    constexpr std::uint64_t kFreshInThisBlock = 2;

    /** How many bytes `a` and `b` share at their start. */
    size_t sharedHead (const std::string& a, const std::string& b)
    {
        // Whole chunks are compared first, then single bytes inside the chunk that differs. With a
        // first difference at byte 5000 of two long strings, one chunk matches and the byte loop
        // walks the other 904.
        const auto size = std::min (a.size(), b.size());
        constexpr size_t kChunk = 4096;
        size_t at = 0;
        while (at + kChunk <= size && std::memcmp (a.data() + at, b.data() + at, kChunk) == 0)
            at += kChunk;
        while (at < size && a[at] == b[at])
            ++at;
        return at;
    }

    /** How many bytes `a` and `b` share at their end, at most `limit`. */
    size_t sharedTail (const std::string& a, const std::string& b, size_t limit)
    {
        // `limit` must not exceed the length of either string, or the indexes counted back from
        // the ends would wrap below zero.
        constexpr size_t kChunk = 4096;
        size_t length = 0;
        while (length + kChunk <= limit
               && std::memcmp (a.data() + a.size() - length - kChunk, b.data() + b.size() - length - kChunk, kChunk) == 0)
            length += kChunk;
        while (length < limit && a[a.size() - length - 1] == b[b.size() - length - 1])
            ++length;
        return length;
    }

    // FNV-1a. The hash so far is passed in, so hashing a text in pieces gives the same result as
    // in one go: writeWhole() hashes by part, hashOfFile() by buffer, and the two must agree.
    std::uint64_t fnv (std::uint64_t hash, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ bytes[i]) * 0x100000001b3ull;
        return hash;
    }

    constexpr std::uint64_t kFnvStart = 0xcbf29ce484222325ull;

    // Lowest byte first whatever the machine's own order: 258 becomes 2, 1 and six zeros.
    // Reader::number() is its counterpart.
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
            // The cast through unsigned char keeps a byte of 0x80 or more from being sign-extended
            // over the higher bytes.
            for (int i = 0; i < 8; ++i)
                value |= (std::uint64_t) (unsigned char) data[position + (std::uint64_t) i] << (8 * i);
            position += 8;
            return value;
        }

        bool mark (const char (&expected)[4])
        {
            // The assignment inside the return sets `failed` and yields false in one step.
            if (failed || size - position < 4 || std::memcmp (data + position, expected, 4) != 0)
                return ! (failed = true);
            position += 4;
            return true;
        }

        bool skip (std::uint64_t bytes)
        {
            // Compared with what is left rather than as position + bytes, which a damaged, huge
            // length could overflow. `position` never passes `size`, so the subtraction cannot
            // wrap.
            if (failed || size - position < bytes)
                return ! (failed = true);
            position += bytes;
            return true;
        }
    };

    bool writeBlock (int fd, const char* data, size_t size)
    {
        // write() may take fewer bytes than asked, so the loop goes on with the remainder.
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

    // What a whole rewrite and a fold write before they rename it over the target; a kill in
    // between leaves it behind, as large as the text.
    juce::File rewriteOf (const juce::File& target)
    {
        // A sibling, since AtomicFile::replaceWith needs the finished file in the target's folder.
        return target.getSiblingFile (target.getFileName() + ".writing");
    }

    juce::File foldOf (const juce::File& target)
    {
        return target.getSiblingFile (target.getFileName() + ".folding");
    }

    std::uint64_t hashOfFile (const juce::File& file)
    {
        juce::FileInputStream in (file);
        auto hash = kFnvStart;
        juce::HeapBlock<char> buffer (1 << 20);
        for (;;)
        {
            // The end of the file and a read error both stop here, so an unreadable file yields
            // the hash of whatever was read; fold() then compares that with the header's.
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
    // Derived from the target's name alone, so that fold() finds the journal without any state
    // from the run that wrote it.
    return target.getSiblingFile (target.getFileName() + ".journal");
}

bool CrashCopyJournal::keep (const Parts& text)
{
    std::uint64_t total = 0;
    for (const auto& part : text)
        total += part->size();
    if (! baseOnDisk || total < kWholeBelowBytes)
        return writeWhole (text);
    const auto plan = planFor (text);
    // The journal may hold up to half the size of its base. With a base of 10 MiB and 4 MiB
    // appended, a plan with 2 MiB of fresh bytes would make 6, more than 5, so the text is written
    // whole.
    if (appendedBytes + plan.freshBytes > baseBytes / 2)
        return writeWhole (text);
    return append (text, plan);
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
    // The empty plan yields a block without pieces, which tells fold() to recover nothing. The
    // base stays, and so do `last` and `lastPieces`, so a later keep() can still build on them.
    return append (text, {}, true);
}

void CrashCopyJournal::remove()
{
    // The target goes first: a journal without its target is dropped by fold(), whereas a target
    // left alone would count as a complete copy.
    target.deleteFile();
    journal.deleteFile();
    baseOnDisk = false;
    last.clear();
    lastPieces.clear();
}

// Appends to `out` the spans covering `length` bytes from `start` of the part that `pieces` make
// up. From pieces of 100 and 10 bytes, start 95 and length 10 give the last 5 bytes of the first
// and the first 5 of the second.
void CrashCopyJournal::addSlice (Pieces& out, const Pieces& pieces, std::uint64_t start, std::uint64_t length)
{
    std::uint64_t at = 0;
    for (const auto& piece : pieces)
    {
        if (length == 0)
            return;
        const auto end = at + piece.length;
        if (end > start)
        {
            const auto skipped = start - at;
            const Span slice { piece.inJournal, piece.offset + skipped, std::min (piece.length - skipped, length) };
            // Slices that touch in the same file become one span, which keeps the list short.
            if (! out.empty() && out.back().inJournal == slice.inJournal && out.back().offset + out.back().length == slice.offset)
                out.back().length += slice.length;
            else
                out.push_back (slice);
            start += slice.length;
            length -= slice.length;
        }
        at = end;
    }
}

CrashCopyJournal::Plan CrashCopyJournal::planFor (const Parts& text) const
{
    // Parts are recognised by the address of their string, not by content, so a string must not
    // change once it was kept.
    std::unordered_map<const std::string*, size_t> lastIndex;
    for (size_t i = 0; i < last.size(); ++i)
        lastIndex.emplace (last[i].get(), i);
    std::unordered_map<const std::string*, size_t> freshIndex;   // a fresh part the text holds twice is appended once

    Plan plan;
    const auto addFresh = [&plan] (std::string_view bytes)
    {
        // The offset counts from the block's first fresh byte, as the block's place in the journal
        // is not known yet: fresh pieces of 100 and 40 bytes get offsets 0 and 100. append() turns
        // them into journal offsets.
        const Span span { kFreshInThisBlock, plan.freshBytes, bytes.size() };
        plan.fresh.push_back (bytes);
        plan.freshBytes += bytes.size();
        return span;
    };
    // Parts are paired by their place while the text has as many as the one before.
    const auto paired = text.size() == last.size();
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto* part = text[i].get();
        if (const auto found = lastIndex.find (part); found != lastIndex.end())
        {
            plan.parts.push_back (lastPieces[found->second]);
            continue;
        }
        if (const auto found = freshIndex.find (part); found != freshIndex.end())
        {
            // Each turn of the loop adds exactly one entry to plan.parts, so the index in the text
            // is also the index there.
            plan.parts.push_back (plan.parts[found->second]);
            continue;
        }
        freshIndex.emplace (part, i);

        Pieces pieces;
        if (paired && part->size() >= kDiffFromBytes && last[i]->size() >= kDiffFromBytes)
        {
            const auto& before = *last[i];
            const auto head = sharedHead (before, *part);
            // The tail may not reach into the head. From "aaa" to "aaaa" the head is 3 and the
            // limit 0, leaving one fresh byte; without the limit the two would add up to more than
            // the part.
            const auto tail = sharedTail (before, *part, std::min (before.size(), part->size()) - head);
            Pieces after;
            // Ten new bytes inserted at 60000 into a part of 100000 give the old bytes 0 to 60000,
            // the ten fresh ones, then the old 40000 from 60000 on.
            addSlice (pieces, lastPieces[i], 0, head);
            addSlice (after, lastPieces[i], before.size() - tail, tail);
            if (pieces.size() + 1 + after.size() <= kMostPieces)
            {
                // A pure deletion is all head and tail and needs no fresh bytes.
                if (head + tail < part->size())
                    pieces.push_back (addFresh (std::string_view (*part).substr (head, part->size() - head - tail)));
                pieces.insert (pieces.end(), after.begin(), after.end());
            }
            else
            {
                pieces.clear();
            }
        }
        // Still empty when the part had no partner, when either of the two was too small to
        // compare, or when it would fall into too many pieces.
        if (pieces.empty())
            pieces = { addFresh (*part) };
        plan.parts.push_back (std::move (pieces));
    }
    return plan;
}

bool CrashCopyJournal::writeWhole (const Parts& text)
{
    // Forgotten before anything is written, so that every early return leaves a state in which
    // keep() writes whole again.
    baseOnDisk = false;
    last.clear();
    lastPieces.clear();

    const auto temporary = rewriteOf (target);
    auto hash = kFnvStart;
    std::uint64_t offset = 0;
    std::vector<Pieces> pieces;
    {
        // A FileOutputStream continues at the end of an existing file, so leftovers of a killed
        // write would otherwise stand before the text.
        temporary.deleteFile();
        juce::FileOutputStream out (temporary);
        for (const auto& part : text)
        {
            if (! out.write (part->data(), part->size()))
                break;
            hash = fnv (hash, part->data(), part->size());
            pieces.push_back ({ Span { 0, offset, part->size() } });
            offset += part->size();
        }
        out.flush();
        if (out.getStatus().failed() || (juce::int64) offset != out.getPosition())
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

    // A journal left from the previous base no longer matches it; it goes all the same.
    journal.deleteFile();
    baseOnDisk = true;
    baseBytes = offset;
    baseHash = hash;
    journalBytes = 0;
    appendedBytes = 0;
    last = text;
    lastPieces = std::move (pieces);
    return true;
}

bool CrashCopyJournal::append (const Parts& text, const Plan& plan, bool unchanged)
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
    putNumber (block, plan.freshBytes);
    // An offset in the journal file, not in the block. In the first block it is 32: the header's
    // 20 bytes, the mark's 4 and the size's 8.
    const auto freshStart = journalBytes + block.size();
    for (const auto& bytes : plan.fresh)
        block.append (bytes.data(), bytes.size());

    // Where every piece of the text lies, the fresh ones now at their place in the journal.
    auto placed = plan.parts;
    size_t count = 0;
    for (auto& pieces : placed)
        for (auto& piece : pieces)
        {
            if (piece.inJournal == kFreshInThisBlock)
                piece = Span { 1, freshStart + piece.offset, piece.length };
            ++count;
        }
    // Zero is kept for "nothing to recover". A kept text that gets here is at least
    // kWholeBelowBytes long, so it has pieces.
    putNumber (block, unchanged ? 0 : count);
    if (! unchanged)
        for (const auto& pieces : placed)
            for (const auto& piece : pieces)
            {
                putNumber (block, piece.inJournal);
                putNumber (block, piece.offset);
                putNumber (block, piece.length);
            }
    // The checksum covers everything between the block's mark and itself, as fold() reads it. It
    // starts at 24 in the first block, behind the header, and at 4 in later ones.
    const auto checkedFrom = (size_t) (blockStart - journalBytes) + 4;
    putNumber (block, fnv (kFnvStart, block.data() + checkedFrom, block.size() - checkedFrom));
    block.append (kEndMark, 4);

    const auto path = journal.getFullPathName().toStdString();
    // The first block truncates whatever an older journal left; later ones append. The offsets in
    // the spans hold only while `journalBytes` equals the file's real length.
    const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (journalBytes == 0 ? O_TRUNC : O_APPEND), 0600);
    const auto written = fd >= 0 && writeBlock (fd, block.data(), block.size()) && ::fdatasync (fd) == 0;
    if (fd >= 0)
        ::close (fd);
    if (! written)
    {
        // The journal may now end in half a block, and fold() would never read past it to a later
        // one.
        baseOnDisk = false;   // the next text is written whole
        return false;
    }

    journalBytes += block.size();
    appendedBytes += block.size();
    if (! unchanged)
    {
        last = text;
        lastPieces = std::move (placed);
    }
    return true;
}

bool CrashCopyJournal::fold (const juce::File& target)
{
    // No writer runs before the start folds: whatever a write left half done is a kill's.
    rewriteOf (target).deleteFile();
    foldOf (target).deleteFile();

    const auto journal = journalFor (target);
    juce::MemoryBlock bytes;
    if (! journal.existsAsFile() || ! journal.loadFileAsData (bytes))
        return true;

    Reader reader { static_cast<const char*> (bytes.getData()), (std::uint64_t) bytes.getSize() };
    reader.mark (kHeaderMark);
    const auto baseBytes = reader.number();
    const auto baseHash = reader.number();
    // The size is compared first, which spares hashing a target that cannot match. On a mismatch
    // the target stays as it is: a kill after a rename but before the journal's deletion leaves a
    // complete new text beside an outdated journal.
    if (reader.failed || ! target.existsAsFile() || (std::uint64_t) target.getSize() != baseBytes || hashOfFile (target) != baseHash)
        return journal.deleteFile();

    // The last whole block tells where the newest text lies, or (without parts) that nothing is
    // to be recovered.
    std::vector<Span> newest;
    // Tells a journal without a whole block, whose target stands as it is, from one whose last
    // block lists no pieces, which removes both files.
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
        // Checked before the vector is sized, so that a damaged count cannot ask for a huge
        // allocation: 100 bytes left allow at most 4 spans.
        if (reader.failed || count > (reader.size - reader.position) / kSpanBytes)
            break;
        std::vector<Span> spans ((size_t) count);
        bool inside = true;
        for (auto& span : spans)
        {
            span.inJournal = reader.number();
            span.offset = reader.number();
            span.length = reader.number();
            // A journal span may point at fresh bytes of this block or an earlier one, but not
            // beyond this block's own.
            const auto limit = span.inJournal == 0 ? baseBytes : literalStart + literalBytes;
            inside = inside && span.inJournal <= 1 && span.offset <= limit && span.length <= limit - span.offset
                     && (span.inJournal == 0 || span.offset >= kHeaderBytes);
        }
        const auto checkedTo = reader.position;
        const auto checksum = reader.number();
        // The end mark comes first in the test: it also fails when any read before it ran past the
        // end.
        if (! reader.mark (kEndMark) || ! inside
            || checksum != fnv (kFnvStart, reader.data + checkedFrom, (size_t) (checkedTo - checkedFrom)))
            break;
        newest = std::move (spans);
        found = true;
    }
    if (! found)
        return journal.deleteFile();
    // If the target cannot be deleted the journal stays, so that the next fold() still knows there
    // is nothing to recover.
    if (newest.empty())
        return target.deleteFile() && journal.deleteFile();

    const auto temporary = foldOf (target);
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
                // At most 1 MiB at a time, the buffer's size: a span of 2.5 MiB takes three reads.
                // A short read counts as a failure.
                const auto chunk = (int) std::min<std::uint64_t> (left, 1 << 20);
                ok = base.read (buffer.get(), chunk) == chunk && out.write (buffer.get(), (size_t) chunk);
                left -= (std::uint64_t) chunk;
            }
        }
        out.flush();
        if (! ok || out.getStatus().failed())
        {
            // Target and journal are untouched up to here, so a later fold() can try again.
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
