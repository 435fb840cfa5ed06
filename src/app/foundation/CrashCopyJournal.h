#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/** Keeps a text held in parts (a song's text, a part per track) on disk, so that bringing the
    file up to a newer text costs the parts that changed, not the whole text: the target is written
    whole (the base), and newer texts are appended to a journal beside it as the parts the disk does
    not hold yet and the list of where each part of the text lies; a block without parts says that
    nothing is to be recovered. Once the journal has grown to
    half the base, the next text is written whole again. Readers of the target see the base until
    fold() makes it hold the newest text. Each append is flushed to disk; a torn append is ignored.
    One thread at a time. */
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
        to be recovered removes the target too. False when the target could not be written (both
        are then left as they were). */
    static bool fold (const juce::File& target);

private:
    /** Where a part's bytes lie on disk. */
    struct Span
    {
        std::uint64_t inJournal = 0;   // 0: in the target, 1: in the journal
        std::uint64_t offset = 0, length = 0;
    };

    bool writeWhole (const Parts& text);
    /** Appends `text`, or with `unchanged` a block without parts that says nothing is to be recovered. */
    bool append (const Parts& text, bool unchanged = false);

    juce::File target, journal;
    bool baseOnDisk = false;
    std::uint64_t baseBytes = 0, baseHash = 0, journalBytes = 0, appendedBytes = 0;
    std::unordered_map<const std::string*, Span> onDisk;
    Parts held;   // the parts onDisk names, kept so that their addresses name no other part

    JUCE_DECLARE_NON_COPYABLE (CrashCopyJournal)
};
