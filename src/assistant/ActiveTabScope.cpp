/*
 * Cuts chosen tracks out of a song as a small one-tab project and later folds the edited result
 * back in. Both directions take the same index list: the first copies those tracks, the second
 * uses the list to learn which target tracks may be overwritten. Positions differ between the two
 * projects, so tracks are paired by id on the way back.
 */
#include "assistant/ActiveTabScope.h"

#include "app/foundation/L10n.h"

#include <algorithm>
#include <map>

namespace ActiveTabScope
{
    MusicProject makeActiveTabScopedProject (const MusicProject& source, const std::vector<int>& indices)
    {
        MusicProject scoped (source);
        scoped.tracks.clear();

        ProjectTab tab;
        if (! source.tabs.empty())
            tab = source.tabs[(size_t) juce::jlimit (0, (int) source.tabs.size() - 1, source.activeTabIndex)];
        else
            tab.name = L10n::tabName (1);
        tab.trackIndices.clear();

        for (auto index : indices)
        {
            if (index < 0 || index >= (int) source.tracks.size())
                continue;
            // Skipped indices leave no gap, because the tab gets positions in the scoped copy:
            // with 6 source tracks, indices {4, 9, 2} give tracks 4 and 2 and trackIndices {0, 1}.
            tab.trackIndices.push_back ((int) scoped.tracks.size());
            scoped.tracks.push_back (source.tracks[(size_t) index]);
        }

        scoped.tabs = { tab };
        scoped.activeTabIndex = 0;
        return scoped;
    }

    void mergeScopedActiveTabProject (MusicProject& target, const MusicProject& scoped, const std::vector<int>& indices)
    {
        target.ppq = scoped.ppq;
        target.tempoBpm = scoped.tempoBpm;
        target.masterVolume = scoped.masterVolume;
        target.timeSigNumerator = scoped.timeSigNumerator;
        target.timeSigDenominator = scoped.timeSigDenominator;
        target.keyRootNote = scoped.keyRootNote;
        target.scale = scoped.scale;
        target.masterEq = scoped.masterEq;
        target.masterComp = scoped.masterComp;
        target.masterLimiter = scoped.masterLimiter;
        target.masterStereo = scoped.masterStereo;
        target.masterSaturation = scoped.masterSaturation;
        target.loopStartTick = scoped.loopStartTick;
        target.loopEndTick = scoped.loopEndTick;
        target.snapGridTicks = scoped.snapGridTicks;
        target.markers = scoped.markers;

        // Must run before the active tab is looked up below, as clamping to size - 1 needs at
        // least one tab.
        target.ensureTabsExist();

        std::map<juce::String, int> indexById;
        for (auto index : indices)
            if (index >= 0 && index < (int) target.tracks.size())
                indexById.emplace (target.tracks[(size_t) index].id, index);

        // With 5 target tracks and indices {1, 3}, a scoped copy holding track 3, a new track and
        // track 1 gives {3, 5, 1}. A listed track that the copy no longer holds stays in
        // target.tracks but leaves the tab's list.
        std::vector<int> tabIndices;
        for (const auto& track : scoped.tracks)
        {
            const auto found = indexById.find (track.id);
            if (found != indexById.end() && found->second < (int) target.tracks.size())
            {
                target.tracks[(size_t) found->second] = track;
                tabIndices.push_back (found->second);
            }
            else
            {
                target.tracks.push_back (track);
                tabIndices.push_back ((int) target.tracks.size() - 1);
            }
        }

        auto& tab = target.tabs[(size_t) juce::jlimit (0, (int) target.tabs.size() - 1, target.activeTabIndex)];
        tab.trackIndices = std::move (tabIndices);
    }

    bool isTrackIndexInActiveTab (const MusicProject& project, int index)
    {
        const auto indices = project.getActiveTabTrackIndices();
        return std::find (indices.begin(), indices.end(), index) != indices.end();
    }
}
