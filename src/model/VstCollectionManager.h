#pragma once

#include "model/MusicInstrument.h"

#include <vector>

/** A saved instrument in a collection. */
struct VstEntry
{
    juce::String id;       // 32 hexadecimal digits when made here
    juce::String label;    // shown in lists and in the prompt
    MusicInstrument instrument;

    juce::var toVar() const;
    static VstEntry fromVar (const juce::var& value);
};

/** A named list of saved instruments. */
struct VstCollection
{
    juce::String id;
    juce::String name;
    std::vector<VstEntry> entries;   // insertion order

    /** Appends a copy unless an entry already holds the same plug-in (or, for an entry without a
        plug-in id, the same kind and preset); an entry without an id gets a fresh one. */
    void addEntry (const VstEntry& entry);
    bool removeEntry (const juce::String& id);

    juce::var toVar() const;
    static VstCollection fromVar (const juce::var& value);
};

/** The user's instrument collections ("vst-collections.json"); there is always at least one.
    Adding, removing and renaming collections save at once; after changing a collection's entries
    the caller calls saveToAppData(). A copyable value; message thread only. */
class VstCollectionManager
{
public:
    /** One empty collection named "Default". */
    VstCollectionManager();

    /** Adds an empty "Default" collection when there is none (not saved here). */
    void ensureDefault();
    /** The collection with that name (compared ignoring case, blanks trimmed, "Collection" for an
        empty name), created and saved when there is none. */
    VstCollection* addCollection (const juce::String& name);
    bool removeCollection (const juce::String& id);
    bool renameCollection (const juce::String& id, const juce::String& name);

    bool loadFromAppData();
    bool saveToAppData() const;

    /** The Markdown section of the AI prompt listing every entry by id; empty text when no
        collection has an entry. */
    juce::String buildPromptSection() const;

    std::vector<VstCollection> collections;
};
