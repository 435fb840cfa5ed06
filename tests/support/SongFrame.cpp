/*
 * Finds what an edit did to a song beyond what it was meant to do. Songs are turned into JSON
 * trees, compare() walks two of them together and returns a flat list of changes, each with a path
 * of segments and a readable text. outside() then drops the changes that a Names set covers, and
 * describe() folds a list of changes into a short report. Covering is decided by the paths, not
 * the texts; a list entry's segment is known by its leading "[", which both the matching and the
 * folding rely on.
 */
#include "support/SongFrame.h"

#include <map>
#include <set>

namespace SongFrame
{
    namespace
    {
        using Kind = Change::Kind;

        juce::String leafText (const juce::var& value)
        {
            // Cuts to 57 characters plus three dots, so a shown value is at most 60 long. This is
            // for display; values() compares the full texts.
            auto text = juce::JSON::toString (value, true);
            return text.length() > 60 ? text.substring (0, 57) + "..." : text;
        }

        /** What an entry of the list under `key` is called. */
        juce::String nounFor (const juce::String& key)
        {
            static const std::map<juce::String, juce::String> nouns {
                { "tracks", "track" }, { "clips", "clip" }, { "notes", "note" }, { "audioClips", "audio clip" },
                { "videoClips", "video clip" }, { "tabs", "tab" }, { "markers", "marker" }, { "rows", "drum row" },
                { "steps", "step" }, { "fxChain", "insert" }, { "masterFxChain", "master insert" },
                { "automationLanes", "automation lane" }, { "points", "point" }, { "trackIndices", "track index" },
            };
            const auto found = nouns.find (key);
            // An unlisted key still gets a usable label: "regions" would give "regions entry".
            return found != nouns.end() ? found->second : key + " entry";
        }

        /** How a reader knows an entry: a note by its pitch and start, anything else by its name. */
        juce::String entryLabel (const juce::String& listKey, const juce::var& value, const juce::String& fallback)
        {
            const auto noun = nounFor (listKey);
            // The id or "#index" is kept in brackets because pitches, starts and names can repeat,
            // as in: note 60 at 480 (n1).
            if (listKey == "notes" && value.isObject())
                return noun + " " + value["pitch"].toString() + " at " + value["startTick"].toString() + " (" + fallback + ")";
            if (value.isObject() && value.hasProperty ("name"))
                return noun + " \"" + value["name"].toString() + "\" (" + fallback + ")";
            return noun + " " + fallback;
        }

        /** The entries' ids when every entry is an object with an id of its own, else nothing. */
        bool idsOf (const juce::Array<juce::var>& list, juce::StringArray& ids)
        {
            ids.clear();
            std::set<juce::String> seen;
            for (const auto& value : list)
            {
                if (! value.isObject() || ! value.hasProperty ("id"))
                    return false;
                const auto id = value["id"].toString();
                // An empty or repeated id could not pick out one partner in the other list, so the
                // whole list falls back to comparison by position.
                if (id.isEmpty() || ! seen.insert (id).second)
                    return false;
                ids.add (id);
            }
            return true;
        }

        // Walks two trees depth first and collects the differences. One path is shared by the
        // whole recursion: a method adds its segment before going down and removes it after, so
        // the path must be back to its old length on return. note() stores a copy of it.
        class Comparer
        {
        public:
            std::vector<Change> changes;

            void values (const juce::var& a, const juce::var& b, juce::StringArray& path, const juce::String& where)
            {
                // Goes deeper only when both sides are objects or both are arrays. A change of
                // type, such as an object replaced by a number, is reported below as one change.
                if (auto* objectA = a.getDynamicObject(), * objectB = b.getDynamicObject(); objectA != nullptr && objectB != nullptr)
                {
                    objects (*objectA, *objectB, path, where);
                    return;
                }
                if (a.isArray() && b.isArray())
                {
                    lists (*a.getArray(), *b.getArray(), path, where);
                    return;
                }
                const auto before = leafText (a), after = leafText (b);
                // The full texts are compared, since two values over 60 characters that differ
                // after the 57th would look alike in before and after.
                if (juce::JSON::toString (a, true) != juce::JSON::toString (b, true))
                    note (Kind::changed, path, where + ": " + before + " -> " + after);
            }

        private:
            void note (Kind kind, const juce::StringArray& path, const juce::String& text)
            {
                changes.push_back ({ kind, path, text });
            }

            static juce::String join (const juce::String& where, const juce::String& part)
            {
                return where.isEmpty() ? part : where + " > " + part;
            }

            // Two passes: the first finds removed keys and descends into shared ones, the second
            // finds keys present in b alone. Properties are matched by name, so their order does
            // not count.
            void objects (juce::DynamicObject& a, juce::DynamicObject& b, juce::StringArray& path, const juce::String& where)
            {
                for (const auto& property : a.getProperties())
                {
                    const auto key = property.name.toString();
                    path.add (key);
                    if (! b.hasProperty (property.name))
                        note (Kind::removed, path, join (where, key) + " removed");
                    else
                        values (property.value, b.getProperty (property.name), path, join (where, key));
                    path.remove (path.size() - 1);
                }
                for (const auto& property : b.getProperties())
                    if (! a.hasProperty (property.name))
                    {
                        const auto key = property.name.toString();
                        path.add (key);
                        note (Kind::added, path, join (where, key) + " added: " + leafText (property.value));
                        path.remove (path.size() - 1);
                    }
            }

            void lists (const juce::Array<juce::var>& a, const juce::Array<juce::var>& b, juce::StringArray& path, const juce::String& where)
            {
                // The last segment is the property holding the list, which decides the nouns; it
                // must be read before entry segments are added.
                const auto key = path.isEmpty() ? juce::String() : path[path.size() - 1];
                // An entry is told under the list's owner: track "Drums" > clip "Beat", not > clips >.
                const auto parent = where.contains (" > ") ? where.upToLastOccurrenceOf (" > ", false, false) : juce::String();
                const auto inParent = [&parent] (const juce::String& part) { return parent.isEmpty() ? part : parent + " > " + part; };
                juce::StringArray idsA, idsB;
                // Matching by id needs usable ids on both sides. An empty list counts as usable,
                // so filling one with entries that have ids reports them by id. Two empty lists
                // take the branch below, whose loop runs zero times.
                const bool keyed = idsOf (a, idsA) && idsOf (b, idsB) && ! (idsA.isEmpty() && idsB.isEmpty());
                if (! keyed)
                {
                    // By position, an entry inserted at the front shifts the rest: [1, 2] to [0,
                    // 1, 2] gives #0 as 1 -> 0, #1 as 2 -> 1 and #2 added.
                    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
                    {
                        const auto label = "#" + juce::String (i);
                        path.add ("[" + label + "]");
                        const auto here = inParent (entryLabel (key, i < a.size() ? a[i] : b[i], label));
                        if (i >= b.size())
                            note (Kind::removed, path, here + " removed");
                        else if (i >= a.size())
                            note (Kind::added, path, here + " added");
                        else
                            values (a[i], b[i], path, here);
                        path.remove (path.size() - 1);
                    }
                    return;
                }

                // The ids found in both lists, in each list's own order.
                juce::StringArray keptInA, keptInB;
                for (int i = 0; i < a.size(); ++i)
                {
                    const auto& id = idsA[i];
                    path.add (entry (id));
                    // Labelled from the old side, so a renamed track appears under its former
                    // name.
                    const auto here = inParent (entryLabel (key, a[i], id));
                    if (const auto j = idsB.indexOf (id); j < 0)
                        note (Kind::removed, path, here + " removed");
                    else
                    {
                        keptInA.add (id);
                        values (a[i], b[j], path, here);
                    }
                    path.remove (path.size() - 1);
                }
                for (int j = 0; j < b.size(); ++j)
                {
                    const auto& id = idsB[j];
                    if (idsA.contains (id))
                    {
                        keptInB.add (id);
                        continue;
                    }
                    path.add (entry (id));
                    note (Kind::added, path, inParent (entryLabel (key, b[j], id)) + " added");
                    path.remove (path.size() - 1);
                }
                // Only shared ids are compared, so adding or removing entries is not mistaken for
                // a move. From a, b, c to c, a: b is removed, then a, c against c, a reports a new
                // order.
                if (keptInA != keptInB)
                {
                    path.add (order);
                    note (Kind::reordered, path, where + ": order changed");
                    path.remove (path.size() - 1);
                }
            }
        };

        // anyEntry accepts any list entry. newEntry accepts one only as the last segment of an
        // added change, so a pattern ending in it allows new entries but not edits inside old ones
        // or their removal. Other patterns must equal the segment exactly.
        bool segmentMatches (const juce::String& pattern, const juce::String& segment, bool lastOfAddedChange)
        {
            if (pattern == anyEntry)
                return segment.startsWithChar ('[');
            if (pattern == newEntry)
                return segment.startsWithChar ('[') && lastOfAddedChange;
            return pattern == segment;
        }
    }

    juce::var savedForm (const MusicProject& song)
    {
        return song.sanitizedCopy().toVar();
    }

    // Compares the whole JSON texts, so the order of properties counts here, unlike in compare().
    bool same (const juce::var& a, const juce::var& b)
    {
        return juce::JSON::toString (a, true) == juce::JSON::toString (b, true);
    }

    std::vector<Change> compare (const juce::var& before, const juce::var& after)
    {
        Comparer comparer;
        juce::StringArray path;
        comparer.values (before, after, path, {});
        // A plain return would copy the member, hence the explicit move; comparer is not used
        // again.
        return std::move (comparer.changes);
    }

    // Returns itself so calls can be chained. An empty path would cover every change, as covers()
    // finds no segment to reject.
    Names& Names::add (std::initializer_list<juce::String> path)
    {
        paths.emplace_back();
        for (const auto& part : path)
            paths.back().add (part);
        return *this;
    }

    Names& Names::add (const Names& other)
    {
        paths.insert (paths.end(), other.paths.begin(), other.paths.end());
        return *this;
    }

    bool Names::covers (const Change& change) const
    {
        for (const auto& pattern : paths)
        {
            // A pattern is a prefix: "tracks" alone covers every change below the track list,
            // while a pattern longer than the change's path cannot match it.
            if (pattern.size() > change.path.size())
                continue;
            bool matches = true;
            for (int i = 0; i < pattern.size() && matches; ++i)
                matches = segmentMatches (pattern[i], change.path[i],
                                          change.kind == Change::Kind::added && i == change.path.size() - 1);
            if (matches)
                return true;
        }
        return false;
    }

    juce::String Names::describe() const
    {
        juce::StringArray lines;
        for (const auto& path : paths)
            lines.add (path.joinIntoString ("."));
        return lines.isEmpty() ? juce::String ("nothing") : lines.joinIntoString (", ");
    }

    // Keeps the order of the changes; an empty result means the names cover them all.
    std::vector<Change> outside (const std::vector<Change>& changes, const Names& names)
    {
        std::vector<Change> left;
        for (const auto& change : changes)
            if (! names.covers (change))
                left.push_back (change);
        return left;
    }

    juce::String describe (const std::vector<Change>& changes, int limit)
    {
        // Entries added to or removed from one list are told together: "clip "Beat" > 40 notes removed".
        struct Run
        {
            juce::String text;
            int count = 0;
        };
        std::vector<Run> runs;
        // Holds indices into runs, which stay valid when the vector grows; pointers would not.
        std::map<juce::String, size_t> runOfList;
        for (const auto& change : changes)
        {
            const auto last = change.path.isEmpty() ? juce::String() : change.path[change.path.size() - 1];
            // Other kinds of change, and added or removed properties, each keep a line of their
            // own.
            const bool listEntry = last.startsWithChar ('[') && (change.kind == Kind::added || change.kind == Kind::removed);
            if (! listEntry)
            {
                runs.push_back ({ change.text, 1 });
                continue;
            }
            auto listPath = change.path;
            listPath.remove (listPath.size() - 1);
            // The sign keeps additions and removals in one list as separate runs.
            const auto key = listPath.joinIntoString ("/") + (change.kind == Kind::added ? "+" : "-");
            if (const auto found = runOfList.find (key); found != runOfList.end())
            {
                auto& run = runs[found->second];
                // Three entries are named and the rest only counted. The first text already names
                // the list's owner, so later ones add just the part after the last " > ": 40
                // removed notes give three labels and "... (40 in all)".
                if (++run.count <= 3)
                    run.text << "; " << change.text.fromLastOccurrenceOf (" > ", false, false);
                continue;
            }
            runOfList[key] = runs.size();
            runs.push_back ({ change.text, 1 });
        }

        juce::StringArray lines;
        for (const auto& run : runs)
        {
            // The limit counts runs, not changes: 12 runs with a limit of 10 give ten lines and
            // "... and 2 more".
            if (lines.size() == limit)
            {
                lines.add ("... and " + juce::String ((int) runs.size() - limit) + " more");
                break;
            }
            lines.add (run.count > 3 ? run.text + "; ... (" + juce::String (run.count) + " in all)" : run.text);
        }
        return lines.joinIntoString ("\n");
    }
}
