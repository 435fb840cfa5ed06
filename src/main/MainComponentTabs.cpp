// MainComponent: the song's tabs: switching, creating, deleting, closing the others and renaming.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "editors/ArrangementComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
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

    /** Removes tab `index` (one of at least two), with the tracks no other tab lists when asked. An
        active tab after it keeps being active; the removed active tab hands over to the one before.
        The removed tracks are moved into `removed`, for the caller to free where it costs the
        window nothing. */
    void removeTab (MusicProject& song, int index, bool removeExclusiveTracks, std::vector<MusicTrack>& removed)
    {
        auto doomed = removeExclusiveTracks ? tracksOnlyIn (song, index) : std::vector<int>();
        song.tabs.erase (song.tabs.begin() + index);
        if (song.activeTabIndex >= index)
            --song.activeTabIndex;
        song.activeTabIndex = juce::jlimit (0, (int) song.tabs.size() - 1, song.activeTabIndex);

        // Highest first: removing a track renumbers the tracks after it in every tab.
        std::sort (doomed.begin(), doomed.end(), std::greater<int>());
        for (const auto track : doomed)
        {
            removed.push_back (std::move (song.tracks[(size_t) track]));
            song.removeTrackAt (track);
        }
        song.ensureTabsExist();
    }
}

void MainComponent::switchToTab (int index)
{
    // A drag still under way must not write into the tab's tracks once they are out of view.
    endEditGestures();
    project.ensureTabsExist();
    if (project.tabs.empty())
        return;

    // The tab shown is kept with the song (the crash copy has it, the next save writes it), but
    // showing another tab is no change to save: the unsaved-changes test leaves it out.
    project.activeTabIndex = juce::jlimit (0, (int) project.tabs.size() - 1, index);
    // Only the tab shown changed since the song was last handed to the song-text worker, unless
    // in-place edits still wait for theirs: then the whole song goes.
    if (inPlaceEditsDueMs > 0.0)
        publishSongText();
    else
        songTextPublisher.publishShownTab (project);

    audioEngine.setActiveTabTrackIndices (project.getActiveTabTrackIndices());
    // Clips chosen in the tab left behind are out of view: no key may act on them now.
    if (timeline != nullptr)
        timeline->getArrangement().clearClipSelection();
    normalizeSelection();   // a track the tab does not show gives way to its first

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
    const auto remove = [this, index, removeExclusiveTracks] (MusicProject& song)
    {
        std::vector<MusicTrack> removed;
        removeTab (song, index, removeExclusiveTracks, removed);
        songReaper.dispose (std::move (removed));
        selectedTrackIndex = selectedClipIndex = -1;
    };
    if (pushUndo)
    {
        edit ("delete song tab", remove);
        return;
    }
    remove (project);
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

    // One step and one fan-out, however many tabs go.
    edit ("close other song tabs", [this, &keptId] (MusicProject& song)
    {
        std::vector<MusicTrack> removed;
        for (int i = (int) song.tabs.size(); --i >= 0;)
            if (i < (int) song.tabs.size() && song.tabs[(size_t) i].id != keptId)
                removeTab (song, i, true, removed);
        songReaper.dispose (std::move (removed));

        for (int i = 0; i < (int) song.tabs.size(); ++i)
            if (song.tabs[(size_t) i].id == keptId)
                song.activeTabIndex = i;
        selectedTrackIndex = selectedClipIndex = -1;
    });
}

void MainComponent::renameTab (int index, const juce::String& name)
{
    const auto trimmed = name.trim();
    if (index < 0 || index >= (int) project.tabs.size() || trimmed.isEmpty())
        return;

    edit ("rename song tab", [index, &trimmed] (MusicProject& song) { song.tabs[(size_t) index].name = trimmed; });
}
