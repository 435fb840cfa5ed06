#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/** Keeps a text held in parts (a song's text, a part per track) on disk, so that bringing the
    file up to a newer text costs the bytes that changed, not the whole text: the target is written
    whole (the base), and newer texts are appended to a journal beside it as the bytes the disk
    does not hold yet and the list of where each piece of the text lies; a block without pieces
    says that nothing is to be recovered. A part that replaces the one at its place in the text
    before (an edited track) is kept as the bytes it shares with that one at its start and end,
    where they already lie, and the bytes in between. Once the journal has grown to half the base,
    the next text is written whole again. Readers of the target see the base until fold() makes it
    hold the newest text. Each append is flushed to disk; a torn append is ignored. One thread at a
    time. */
class CrashCopyJournal
{
public:
    using Parts = std::vector<std::shared_ptr<const std::string>>;

    explicit CrashCopyJournal (const juce::File& target);

    /** Brings the disk to `text`; false when a write failed (the disk then holds an earlier text,
        and the next call writes the whole text). */
    bool keep (const Parts& text);
    /** Says that nothing is to be recovered (the song is saved) while keeping a large `text` on
        disk as the base later texts are appended to, so that the first change after a save costs
        what it changed; fold() then removes both. A small text is not kept: both are removed. */
    bool keepUnchanged (const Parts& text);
    /** Removes the target and its journal. */
    void remove();

    /** The journal kept beside `target`. */
    static juce::File journalFor (const juce::File& target);
    /** Makes `target` hold the newest text its journal keeps, and removes the journal; a journal
        that belongs to another content of the target is only removed, and one that says nothing is
        to be recovered removes the target too. Removes the temporaries a write cut short by a kill
        left beside the target. False when the target could not be written (both are then left as
        they were). */
    static bool fold (const juce::File& target);

private:
    /** Where a piece of the text lies on disk. */
    struct Span
    {
        std::uint64_t inJournal = 0;   // 0: in the target, 1: in the journal
        std::uint64_t offset = 0, length = 0;
    };
    using Pieces = std::vector<Span>;
    /** How a text is brought to disk: where each of its parts lies, once the bytes not on disk yet
        (`fresh`, in order) are appended. A fresh piece's offset counts from the first fresh byte. */
    struct Plan
    {
        std::vector<Pieces> parts;
        std::vector<std::string_view> fresh;
        std::uint64_t freshBytes = 0;
    };

    Plan planFor (const Parts& text) const;
    /** Adds to `out` the pieces of `pieces` that hold the bytes [start, start + length) of the
        part they make up, joining pieces that follow each other on disk. */
    static void addSlice (Pieces& out, const Pieces& pieces, std::uint64_t start, std::uint64_t length);
    bool writeWhole (const Parts& text);
    /** Appends `text` as `plan` places it, or with `unchanged` a block without pieces that says
        nothing is to be recovered. */
    bool append (const Parts& text, const Plan& plan, bool unchanged = false);

    juce::File target, journal;
    bool baseOnDisk = false;
    std::uint64_t baseBytes = 0, baseHash = 0, journalBytes = 0, appendedBytes = 0;
    Parts last;                    // the newest text on disk, which holds its parts' addresses
    std::vector<Pieces> lastPieces; // where each of its parts lies

    JUCE_DECLARE_NON_COPYABLE (CrashCopyJournal)
};
