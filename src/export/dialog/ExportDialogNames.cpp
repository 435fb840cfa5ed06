// ExportDialogComponent: which tab is exported, the song built from it, and the names of exports.
#include "export/dialog/ExportDialogComponent.h"

#include "app/foundation/L10n.h"
#include "main/MainComponent.h"

#include <algorithm>

// Builds the one-tab song an export works on and derives export names from the tab selector. Item
// IDs in the selector are tab positions plus one, so refreshTabSelector has to fill the box from
// the current tabs before the index and stem read from it refer to the right tab. Quick-export
// names start from the tab's stem, while getSongStem prefers the project's file name and falls
// back to the tab.
MusicProject makeActiveTabExportProject (const MusicProject& source, int tabIndex)
{
    MusicProject result (source);
    std::vector<int> chosen;
    juce::String tabName = L10n::text ("Session", "セッション");

    const auto trackCount = (int) source.tracks.size();
    if (source.tabs.empty())
    {
        for (int i = 0; i < trackCount; ++i)
            chosen.push_back (i);
    }
    else
    {
        const auto wanted = tabIndex < 0 ? source.activeTabIndex : tabIndex;
        const auto& tab = source.tabs[(size_t) juce::jlimit (0, (int) source.tabs.size() - 1, wanted)];
        tabName = tab.name;
        // With three tracks, indices {2, 7, 2, 0} give chosen {2, 0}: 7 is out of range and the
        // second 2 is a repeat.
        for (const auto index : tab.trackIndices)
            if (index >= 0 && index < trackCount && std::find (chosen.begin(), chosen.end(), index) == chosen.end())
                chosen.push_back (index);
    }

    result.tracks.clear();
    ProjectTab tab;
    tab.id = juce::Uuid().toString();
    tab.name = tabName;
    for (const auto index : chosen)
    {
        // Read before the push, so it is the track's position in the new list; source track 2
        // chosen first becomes index 0.
        tab.trackIndices.push_back ((int) result.tracks.size());
        result.tracks.push_back (source.tracks[(size_t) index]);
    }

    result.tabs = { tab };
    result.activeTabIndex = 0;
    return result;
}

//==============================================================================
void ExportDialogComponent::refreshTabSelector()
{
    const auto& project = owner.getProject();
    tabBox.clear (juce::dontSendNotification);

    const auto prefix = L10n::text ("Tab: ", "書き出すタブ: ");
    for (int i = 0; i < (int) project.tabs.size(); ++i)
    {
        const auto name = project.tabs[(size_t) i].name.trim();
        tabBox.addItem (prefix + (name.isNotEmpty() ? name : L10n::tabName (i + 1)), i + 1);
    }
    if (project.tabs.empty())
        tabBox.addItem (prefix + L10n::text ("Session", "セッション"), 1);

    const auto active = project.activeTabIndex;
    // There is at least one item here, so the clamp holds: active tab 5 with three items selects
    // ID 3.
    tabBox.setSelectedId (active < 0 ? 1 : juce::jmin (active, tabBox.getNumItems() - 1) + 1, juce::dontSendNotification);
}

int ExportDialogComponent::getSelectedTabIndex() const
{
    const auto id = tabBox.getSelectedId();
    // No selection (ID 0) counts as the first tab; ID 3 gives index 2.
    return id < 2 ? 0 : id - 1;
}

juce::String ExportDialogComponent::getSongStem() const
{
    if (const auto& file = owner.getProjectManager().currentFile; file != juce::File())
        return sanitiseFileStem (file.getFileNameWithoutExtension());
    return getSelectedExportTabStem();
}

juce::String ExportDialogComponent::getSelectedExportTabStem() const
{
    const auto& project = owner.getProject();
    if (! project.tabs.empty())
    {
        // Clamped at both ends, because the box may hold IDs from an earlier tab list: ID 5 with
        // three tabs gives index 2.
        const auto index = juce::jmin (juce::jmax (tabBox.getSelectedId(), 1), (int) project.tabs.size()) - 1;
        if (const auto name = project.tabs[(size_t) index].name.trim(); name.isNotEmpty())
            return sanitiseFileStem (name);
    }

    if (const auto& file = owner.getProjectManager().currentFile; file.existsAsFile())
        return sanitiseFileStem (file.getFileNameWithoutExtension());

    return L10n::text ("Session", "セッション");
}

juce::File ExportDialogComponent::buildQuickExportFile() const
{
    auto folder = getLastExportDirectory();
    if (! folder.isDirectory())
        folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Brindlestave Exports");
    // A folder that cannot be made is reported by the export's own check.
    folder.createDirectory();

    const auto stem = getSelectedExportTabStem() + "_" + clock().formatted ("%Y%m%d_%H%M%S");
    const auto extension = "." + currentExtension();

    auto file = folder.getChildFile (stem + extension);
    // The time in the name has one-second resolution, so a taken name gets "_2", then "_3", until
    // a free one is found.
    for (int n = 2; file.exists(); ++n)
        file = folder.getChildFile (stem + "_" + juce::String (n) + extension);
    return file;
}
