#pragma once

#include "model/MusicProject.h"

#include <vector>

// The assistant's edits reach only the active tab (its tracks are
// MusicProject::getActiveTabTrackIndices, valid and without repeats).
namespace ActiveTabScope
{
    /** A copy of the song with every song-level setting, only the listed tracks (in list order)
        and one tab listing them all; that tab keeps the active tab's id and name. */
    MusicProject makeActiveTabScopedProject (const MusicProject& source, const std::vector<int>& indices);

    /** Brings an edited scoped copy back: its song-level settings (not the version, the master
        plug-in chain, the loop switch, the agent metadata or the tabs), its tracks over the target
        tracks of the same id among `indices`, and its other tracks appended. The active tab then
        lists exactly the scoped copy's tracks, in its order; tracks outside it are not touched. */
    void mergeScopedActiveTabProject (MusicProject& target, const MusicProject& scoped, const std::vector<int>& indices);

    /** Whether `index` is one of the active tab's tracks. */
    bool isTrackIndexInActiveTab (const MusicProject& project, int index);
}
