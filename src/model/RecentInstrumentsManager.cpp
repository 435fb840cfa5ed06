/*
 * Keeps a most-recently-used list of instruments in memory and carries it to and from a JSON file
 * in the app data folder. Recording and loading both tell instruments apart by the entry's key, so
 * the list holds no key twice. Recording changes memory alone; the file follows when the list is
 * saved, and loading replaces the list.
 */
#include "model/RecentInstrumentsManager.h"

#include "app/foundation/AppBrand.h"
#include "model/JsonKeys.h"
#include "model/LibraryFile.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kInstrument;
    using JsonKeys::kVersion;
    const juce::Identifier kUsedAt ("usedAt"), kUseCount ("useCount"),
        kRecents ("recents");

    // Capping the count keeps the increment in recordUsage() far from int overflow.
    constexpr int kMaxUseCount = 1000000;

    juce::File recentsFile()
    {
        return AppBrand::appDataRoot().getChildFile ("recent-instruments.json");
    }
}

juce::String RecentInstrumentEntry::key() const
{
    // A plug-in id hides the preset, so two presets of one plug-in share an entry.
    return instrument.pluginId.isNotEmpty() ? instrument.pluginId : instrument.kind + ":" + instrument.preset;
}

juce::var RecentInstrumentEntry::toVar() const
{
    // The returned var takes over this reference-counted object, so nothing here deletes it.
    auto* object = new juce::DynamicObject();
    object->setProperty (kInstrument, instrument.toVar());
    object->setProperty (kUsedAt, usedAt);
    object->setProperty (kUseCount, useCount);
    return object;
}

RecentInstrumentEntry RecentInstrumentEntry::fromVar (const juce::var& value)
{
    RecentInstrumentEntry entry;
    if (auto* object = value.getDynamicObject())
    {
        entry.instrument = MusicInstrument::fromVar (object->getProperty (kInstrument));
        entry.usedAt = VarHelper::getInt64 (object, kUsedAt, 0);
        entry.useCount = VarHelper::getInt (object, kUseCount, 0);
    }
    // Damaged or absent values are pulled into range: a missing count reads as 0 and becomes 1, a
    // negative time becomes 0.
    entry.usedAt = std::max<juce::int64> (0, entry.usedAt);
    entry.useCount = juce::jlimit (1, kMaxUseCount, entry.useCount);
    return entry;
}

//==============================================================================
void RecentInstrumentsManager::recordUsage (const MusicInstrument& instrument)
{
    if (instrument.kind == "builtin_synth" && instrument.preset.isEmpty())
        return;

    RecentInstrumentEntry used { instrument, juce::Time::currentTimeMillis(), 1 };
    const auto key = used.key();
    const auto existing = std::find_if (entries.begin(), entries.end(), [&] (const auto& e) { return e.key() == key; });
    if (existing != entries.end())
    {
        // Both values must be read before the erase, which invalidates `existing`.
        used.instrument = existing->instrument;
        used.useCount = std::min (existing->useCount + 1, kMaxUseCount);
        entries.erase (existing);
    }

    entries.insert (entries.begin(), std::move (used));
    if ((int) entries.size() > kMaxEntries)
        entries.resize ((size_t) kMaxEntries);
}

bool RecentInstrumentsManager::loadFromAppData()
{
    const auto root = LibraryFile::read (recentsFile(), [] (const juce::var& v) { return v.isObject() && v[kRecents].isArray(); });
    const auto* list = root[kRecents].getArray();
    if (list == nullptr)
        return false;

    // Cleared once the file has proved usable, so a failed load leaves the current list in place.
    entries.clear();
    juce::StringArray keys;
    for (const auto& element : *list)
    {
        // Counts accepted entries, not elements read, so skipped duplicates take no place. The
        // first of two equal keys wins, which is the newer one in a file saved from this list.
        if ((int) entries.size() >= kMaxEntries)
            break;
        auto entry = RecentInstrumentEntry::fromVar (element);
        const auto key = entry.key();
        if (key == "builtin_synth:" || keys.contains (key))
            continue;
        keys.add (key);
        entries.push_back (std::move (entry));
    }
    return true;
}

bool RecentInstrumentsManager::saveToAppData() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty (kVersion, 1);
    root->setProperty (kRecents, VarHelper::toVarArray (entries));
    return LibraryFile::write (recentsFile(), root);
}
