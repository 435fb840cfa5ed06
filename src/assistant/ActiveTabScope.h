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
}
