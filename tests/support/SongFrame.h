#pragma once

#include "model/MusicProject.h"

#include <initializer_list>
#include <vector>

// The frame of an edit: the song's saved form compared part by part (tracks, clips, notes and
// tabs matched by their ids, every other list entry by its place), so that a test can say which
// track, clip, note or field an edit moved and hold that against what the edit names.
namespace SongFrame
{
    /** What a save writes, as an object tree. */
    juce::var savedForm (const MusicProject& song);
    /** Whether two saved forms hold the same song. */
    bool same (const juce::var& a, const juce::var& b);

    /** One difference between two saved forms. */
    struct Change
    {
        enum class Kind { changed, added, removed, reordered };
        Kind kind = Kind::changed;
        /** The keys and list entries down to what changed, e.g. "tracks", "[<track id>]", "clips",
            "[<clip id>]", "notes", "[<note id>]", "pitch". An entry of a list without ids is
            "[#<index>]"; a list whose entries kept but changed their order ends in "#order". */
        juce::StringArray path;
        /** The same for a reader, with the names: track "Drums" > clip "Beat" > note 42 at 0 >
            velocity: 70 -> 90. */
        juce::String text;
    };

    std::vector<Change> compare (const juce::var& before, const juce::var& after);

    /** A list entry of a path by its id. */
    inline juce::String entry (const juce::String& id) { return "[" + id + "]"; }
    /** Any entry of a list. */
    inline const char* const anyEntry = "[*]";
    /** An entry the edit added to its list. */
    inline const char* const newEntry = "[+]";
    /** The order of a list's entries. */
    inline const char* const order = "#order";

    /** The parts of the song an edit may change, each a path in the form of Change::path that
        covers everything under it. */
    class Names
    {
    public:
        Names& add (std::initializer_list<juce::String> path);
        Names& add (const Names& other);
        bool covers (const Change& change) const;
        bool empty() const noexcept { return paths.empty(); }
        juce::String describe() const;

    private:
        std::vector<juce::StringArray> paths;
    };

    /** The changes the names do not cover. */
    std::vector<Change> outside (const std::vector<Change>& changes, const Names& names);

    /** The changes for a reader, one a line, runs of entries added to or removed from one list
        told as one line, at most `limit` lines. */
    juce::String describe (const std::vector<Change>& changes, int limit = 12);
}
