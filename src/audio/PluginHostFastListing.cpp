// PluginHost: plug-in files found by walking folders, without loading any plug-in code.
#include "audio/PluginHost.h"

#include <algorithm>

namespace
{
    using Entry = PluginHost::FastPluginFileEntry;

    /** Each path once (ignoring case) across every folder of the call: in each folder, what the
        first search finds, then what the second finds. */
    std::vector<Entry> collect (const juce::FileSearchPath& folders, bool recursive, std::initializer_list<int> searches,
                                const juce::String& pattern, const juce::String& format, bool isVst3)
    {
        std::vector<Entry> entries;
        // Shared by all folders and searches of the call, so overlapping folders list a file once.
        // The key is lower-cased but the entry keeps the path's own spelling: of "/a/Synth.vst3"
        // and "/a/synth.vst3" only the one met first is listed.
        std::set<juce::String> seen;
        for (int i = 0; i < folders.getNumPaths(); ++i)
        {
            const auto folder = folders[i];
            // A folder that is missing, or is really a file, adds nothing and does not stop the
            // walk.
            if (! folder.isDirectory())
                continue;

            for (const auto whatToFind : searches)
                // Symbolic links are followed, but never round a cycle.
                for (const auto& file : folder.findChildFiles (whatToFind, recursive, pattern, juce::File::FollowSymlinks::noCycles))
                    if (seen.insert (file.getFullPathName().toLowerCase()).second)
                        entries.push_back ({ file.getFullPathName(), format, file.getFileNameWithoutExtension(), isVst3 });
        }
        return entries;
    }

    // An entry without a name sorts by its path. std::sort is not stable, so entries with equal
    // keys may come out in either order.
    void sortByNameOrPath (std::vector<Entry>& entries)
    {
        const auto key = [] (const Entry& entry) { return entry.name.isNotEmpty() ? entry.name : entry.path; };
        std::sort (entries.begin(), entries.end(),
                   [&] (const Entry& a, const Entry& b) { return key (a).compareIgnoreCase (key (b)) < 0; });
    }
}

std::vector<PluginHost::FastPluginFileEntry> PluginHost::listVST3PluginFilesFast (const juce::FileSearchPath& folders,
                                                                                  bool recursive) const
{
    // A VST3 plug-in is usually a bundle folder, sometimes a single file.
    auto entries = collect (folders, recursive, { juce::File::findDirectories, juce::File::findFiles }, "*.vst3", "VST3", true);
    sortByNameOrPath (entries);
    return entries;
}

std::vector<PluginHost::FastPluginFileEntry> PluginHost::listVST2PluginFilesFast (const juce::FileSearchPath& folders,
                                                                                  bool recursive) const
{
    // Searches for files only, so a folder whose name ends in ".dll" is not listed. The format
    // label depends on whether a VST2 host is available; isVst3 is false either way.
    auto entries = collect (folders, recursive, { juce::File::findFiles }, "*.dll",
                            isVST2HostAvailable() ? "VST" : "VST2 (unverified)", false);
    sortByNameOrPath (entries);
    return entries;
}

std::vector<PluginHost::FastPluginFileEntry> PluginHost::listAllPluginFilesFast() const
{
    auto entries = listVST3PluginFilesFast (getRecommendedVST3Folders(), true);
    for (auto& entry : listVST2PluginFilesFast (getRecommendedVST2Folders(), true))
        entries.push_back (std::move (entry));

    // Seeded with the walked paths so that a known instrument whose file was already found is not
    // listed twice. The loop below inserts into the same set, so if one unwalked file holds three
    // known instruments, only the first gets an entry.
    std::set<juce::String> seen;
    for (const auto& entry : entries)
        seen.insert (entry.path.toLowerCase());

    for (const auto& description : getInstrumentPlugins())
        if (seen.insert (description.fileOrIdentifier.toLowerCase()).second)
            entries.push_back ({ description.fileOrIdentifier, description.pluginFormatName, description.name,
                                 description.pluginFormatName.containsIgnoreCase ("VST3") });

    // Needed although both walked lists arrive sorted, because they were appended one after the
    // other and the known instruments follow in list order. This compares names alone, without the
    // fallback to the path, so an entry with an empty name comes first.
    std::sort (entries.begin(), entries.end(),
               [] (const Entry& a, const Entry& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    return entries;
}
