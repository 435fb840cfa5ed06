// MainComponent: the song's tabs: switching, creating, deleting, closing the others and renaming.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "main/StatusBarComponent.h"
#include "mixing/InspectorComponent.h"

#include <algorithm>

namespace
{
    bool nameTaken (const std::vector<ProjectTab>& tabs, const juce::String& name)
    {
        return std::any_of (tabs.begin(), tabs.end(), [&name] (const ProjectTab& tab) { return tab.name == name; });
    }

    /** `base`, or `base` followed by " 2", " 3", ... until no tab has the name. */
    juce::String uniqueTabName (const std::vector<ProjectTab>& tabs, const juce::String& base)
    {
        auto name = base;
        for (int n = 2; nameTaken (tabs, name); ++n)
            name = base + " " + juce::String (n);
        return name;
    }

    /** The valid track indices of tab `index` that no other tab lists. */
    std::vector<int> tracksOnlyIn (const MusicProject& song, int index)
    {
        std::vector<int> exclusive;
        for (const auto track : song.tabs[(size_t) index].trackIndices)
        {
            if (track < 0 || track >= (int) song.tracks.size())
                continue;
            bool elsewhere = false;
            for (int other = 0; other < (int) song.tabs.size() && ! elsewhere; ++other)
            {
                const auto& listed = song.tabs[(size_t) other].trackIndices;
                elsewhere = other != index && std::find (listed.begin(), listed.end(), track) != listed.end();
            }
            if (! elsewhere && std::find (exclusive.begin(), exclusive.end(), track) == exclusive.end())
                exclusive.push_back (track);
        }
        return exclusive;
    }
}

void MainComponent::switchToTab (int index)
{
    // A drag still under way must not write into the tab's tracks once they are out of view.
    endEditGestures();
    project.ensureTabsExist();
    if (project.tabs.empty())
        return;

    // The tab shown is kept with the song (the crash copy has it at once, the next save writes
    // it), but showing another tab is no change to save.
    const bool hadUnsavedChanges = hasUnsavedChanges();
    project.activeTabIndex = juce::jlimit (0, (int) project.tabs.size() - 1, index);
    publishSongText();
    if (! hadUnsavedChanges)
        backupManager.resetBaseline (project);

    const auto inTab = project.getActiveTabTrackIndices();
    audioEngine.setActiveTabTrackIndices (inTab);

    if (std::find (inTab.begin(), inTab.end(), selectedTrackIndex) == inTab.end())
    {
        selectedTrackIndex = inTab.empty() ? -1 : inTab.front();
        selectedClipIndex = -1;
    }

    updateMidiMonitoringTarget();
    refreshSelectionViews (true);
    if (responsivePianoRoll != nullptr)
        responsivePianoRoll->refresh();
    if (inspector != nullptr)
        inspector->updateContent();
    if (statusBar != nullptr)
        statusBar->update();
}

void MainComponent::createNewTab (const juce::String& name)
{
    project.ensureTabsExist();
    edit ("create project tab", [this, &name] (MusicProject& song)
    {
        ProjectTab tab;
        tab.id = juce::Uuid().toString();
        const auto trimmed = name.trim();
        tab.name = uniqueTabName (song.tabs, trimmed.isNotEmpty() ? trimmed : L10n::tabName ((int) song.tabs.size() + 1));
        song.tabs.push_back (tab);
        song.activeTabIndex = (int) song.tabs.size() - 1;
        selectedTrackIndex = selectedClipIndex = -1;
    });
}

void MainComponent::deleteTab (int index, bool removeExclusiveTracks, bool pushUndo)
{
    project.ensureTabsExist();
    if (project.tabs.size() < 2)
        return;   // the last tab stays

    index = juce::jlimit (0, (int) project.tabs.size() - 1, index);
    if (pushUndo)
        project.pushUndoSnapshot ("delete song tab");

    auto doomed = removeExclusiveTracks ? tracksOnlyIn (project, index) : std::vector<int>();
    project.tabs.erase (project.tabs.begin() + index);
    if (project.activeTabIndex >= index)
        --project.activeTabIndex;
    project.activeTabIndex = juce::jlimit (0, (int) project.tabs.size() - 1, project.activeTabIndex);

    // Highest first: removing a track renumbers the tracks after it in every tab.
    std::sort (doomed.begin(), doomed.end(), std::greater<int>());
    for (const auto track : doomed)
        project.removeTrackAt (track);

    project.ensureTabsExist();
    selectedTrackIndex = selectedClipIndex = -1;
    projectChanged();
}

void MainComponent::closeOtherTabs (int keepIndex)
{
    if (project.tabs.size() < 2)
        return;

    keepIndex = juce::jlimit (0, (int) project.tabs.size() - 1, keepIndex);
    for (auto& tab : project.tabs)
        if (tab.id.isEmpty())
            tab.id = juce::Uuid().toString();
    const auto keptId = project.tabs[(size_t) keepIndex].id;

    project.pushUndoSnapshot ("close other song tabs");
    for (int i = (int) project.tabs.size(); --i >= 0;)
        if (i < (int) project.tabs.size() && project.tabs[(size_t) i].id != keptId)
            deleteTab (i, true, false);

    for (int i = 0; i < (int) project.tabs.size(); ++i)
        if (project.tabs[(size_t) i].id == keptId)
            project.activeTabIndex = i;
    projectChanged();
}

void MainComponent::renameTab (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (index < 0 || index >= (int) project.tabs.size() || trimmed.isEmpty())
        return;

    edit ("rename song tab", [index, &trimmed] (MusicProject& song) { song.tabs[(size_t) index].name = trimmed; });
}
