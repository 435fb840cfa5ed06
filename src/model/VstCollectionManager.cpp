/*
 * Keeps named lists of saved instruments, converts them to and from JSON, and describes them as
 * text for the AI prompt. Loading passes from the file's root object through
 * VstCollection::fromVar to VstEntry::fromVar, which fill in missing ids and names; saving follows
 * the same nesting through toVar. The collections vector is shared by every method and open to
 * callers, so a pointer into it lasts only until collections are added, removed or loaded.
 */
#include "model/VstCollectionManager.h"

#include "app/foundation/AppBrand.h"
#include "model/JsonKeys.h"
#include "model/LibraryFile.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kId;
    using JsonKeys::kInstrument;
    using JsonKeys::kName;
    using JsonKeys::kVersion;
    // These names are part of the file format: after a change, values stored under the old name
    // read as absent.
    const juce::Identifier kLabel ("label"), kEntries ("entries"), kCollections ("collections");

    juce::File collectionsFile()
    {
        return AppBrand::appDataRoot().getChildFile ("vst-collections.json");
    }

    juce::String freshId()
    {
        return juce::Uuid().toString();
    }

    // addCollection and renameCollection both pass names through here, so the form they compare is
    // the form they store: "  Keys " becomes "Keys".
    juce::String collectionName (const juce::String& name)
    {
        const auto trimmed = name.trim();
        return trimmed.isEmpty() ? juce::String ("Collection") : trimmed;
    }

    // The existing entry picks the test. If it has a plug-in id, only the ids count, so a second
    // preset of the same plug-in is a duplicate.
    bool holdsSameInstrument (const VstEntry& existing, const VstEntry& added)
    {
        const auto& a = existing.instrument;
        const auto& b = added.instrument;
        if (a.pluginId.isNotEmpty())
            return a.pluginId == b.pluginId;
        return a.kind == b.kind && a.preset == b.preset;
    }
}

//==============================================================================
juce::var VstEntry::toVar() const
{
    // The returned var takes over this object by reference count, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kLabel, label);
    object->setProperty (kInstrument, instrument.toVar());
    return object;
}

VstEntry VstEntry::fromVar (const juce::var& value)
{
    VstEntry entry;
    // Null for a value that is not an object. The entry then goes back without an id, and
    // VstCollection::addEntry supplies one.
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return entry;

    entry.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    entry.label = VarHelper::getString (object, kLabel, {}, BoundedText::kMaxNameLength);
    entry.instrument = MusicInstrument::fromVar (object->getProperty (kInstrument));
    // The new id exists in memory only, so it differs on each load until the collections are
    // saved.
    if (entry.id.isEmpty())
        entry.id = freshId();
    if (entry.label.isEmpty())
        entry.label = entry.instrument.preset.isNotEmpty() ? entry.instrument.preset : entry.instrument.kind;
    return entry;
}

//==============================================================================
void VstCollection::addEntry (const VstEntry& entry)
{
    for (const auto& existing : entries)
        if (holdsSameInstrument (existing, entry))
            return;

    // The id is set on the stored copy; the caller's entry stays without one.
    entries.push_back (entry);
    if (entries.back().id.isEmpty())
        entries.back().id = freshId();
}

bool VstCollection::removeEntry (const juce::String& entryId)
{
    const auto found = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.id == entryId; });
    if (found == entries.end())
        return false;
    entries.erase (found);
    return true;
}

juce::var VstCollection::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kEntries, VarHelper::toVarArray (entries));
    return object;
}

VstCollection VstCollection::fromVar (const juce::var& value)
{
    VstCollection collection;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return collection;

    collection.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    collection.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength).trim();
    if (collection.id.isEmpty())
        collection.id = freshId();
    if (collection.name.isEmpty())
        collection.name = "Collection";
    // Going through addEntry drops duplicates found in the file, keeping the first, and gives an
    // id to entries that lack one.
    for (const auto& entry : VarHelper::getArray<VstEntry> (object, kEntries))
        collection.addEntry (entry);
    return collection;
}

//==============================================================================
VstCollectionManager::VstCollectionManager()
{
    ensureDefault();
}

void VstCollectionManager::ensureDefault()
{
    if (collections.empty())
        collections.push_back ({ freshId(), "Default", {} });
}

VstCollection* VstCollectionManager::addCollection (const juce::String& name)
{
    const auto wanted = collectionName (name);
    // Asking for "default" finds "Default" and returns it without a save.
    for (auto& collection : collections)
        if (collection.name.equalsIgnoreCase (wanted))
            return &collection;

    collections.push_back ({ freshId(), wanted, {} });
    saveToAppData();
    // Points into the vector, so use it before the next add, removal or load.
    return &collections.back();
}

bool VstCollectionManager::removeCollection (const juce::String& id)
{
    const auto found = std::find_if (collections.begin(), collections.end(), [&] (const auto& c) { return c.id == id; });
    if (found == collections.end())
        return false;
    collections.erase (found);
    // Must come before the save: removing the last collection then stores a fresh "Default"
    // instead of an empty list.
    ensureDefault();
    saveToAppData();
    return true;
}

bool VstCollectionManager::renameCollection (const juce::String& id, const juce::String& name)
{
    const auto found = std::find_if (collections.begin(), collections.end(), [&] (const auto& c) { return c.id == id; });
    if (found == collections.end())
        return false;
    const auto newName = collectionName (name);
    // The comparison is case-sensitive, so "Keys" to "keys" is saved, while an identical name
    // skips the write and still reports success.
    if (found->name != newName)
    {
        found->name = newName;
        saveToAppData();
    }
    return true;
}

bool VstCollectionManager::loadFromAppData()
{
    const auto root = LibraryFile::read (collectionsFile(), [] (const juce::var& v) { return v.isObject() && v[kCollections].isArray(); });
    auto* object = root.getDynamicObject();
    // A failed read leaves the collections in memory untouched.
    if (object == nullptr)
        return false;

    collections = VarHelper::getArray<VstCollection> (object, kCollections);
    // A file with an empty array loads successfully but still needs its "Default".
    ensureDefault();
    return true;
}

bool VstCollectionManager::saveToAppData() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty (kVersion, 1);
    root->setProperty (kCollections, VarHelper::toVarArray (collections));
    return LibraryFile::write (collectionsFile(), root);
}

juce::String VstCollectionManager::buildPromptSection() const
{
    const auto hasEntries = [] (const VstCollection& c) { return ! c.entries.empty(); };
    if (std::none_of (collections.begin(), collections.end(), hasEntries))
        return {};

    juce::String section = "\n## Available VST Collections (user-saved instrument lists)\n"
                           "Use `collectionEntryId` in ADD_TRACK to apply a saved instrument from a collection.\n"
                           "Format: {\"action\":\"ADD_TRACK\",\"details\":{\"collectionEntryId\":\"<entryId>\",\"name\":\"...\",\"role\":\"...\"}}\n\n";
    for (const auto& collection : collections)
    {
        if (! hasEntries (collection))
            continue;
        section << "### Collection: \"" << collection.name << "\"\n";
        for (const auto& entry : collection.entries)
        {
            section << "  - entryId=\"" << entry.id << "\" label=\"" << entry.label << "\"";
            // The plug-in id wins over the preset; with neither, the line ends after the label.
            if (entry.instrument.pluginId.isNotEmpty())
                section << " plugin=" << entry.instrument.pluginId;
            else if (entry.instrument.preset.isNotEmpty())
                section << " preset=" << entry.instrument.preset;
            section << "\n";
        }
    }
    return section;
}
