#include "model/ProjectUndoManager.h"

#include "model/BackupNaming.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace
{
    int textBytes (const juce::String& text)
    {
        return (int) text.getNumBytesAsUTF8();
    }

    /** About the bytes of the song as a file: what the history counts its steps in. */
    std::int64_t approximateFileBytes (const MusicProjectFields& song)
    {
        constexpr std::int64_t kSong = 2048, kTrack = 1800, kClip = 150, kNote = 95, kMediaClip = 250, kSlot = 150;
        constexpr std::int64_t kDrumRow = 32 * 40, kMarker = 40, kPoint = 30;
        const auto stateBytes = [] (const juce::MemoryBlock& state) { return (std::int64_t) state.getSize() * 4 / 3; };

        auto bytes = kSong + textBytes (song.agentMetadata.prompt) + textBytes (song.agentMetadata.engine)
                     + textBytes (song.agentMetadata.model) + kMarker * (std::int64_t) song.markers.size();
        for (const auto& slot : song.masterFxChain)
            bytes += kSlot + stateBytes (slot.state);
        for (const auto& track : song.tracks)
        {
            bytes += kTrack + textBytes (track.name) + stateBytes (track.instrument.state)
                     + kMediaClip * (std::int64_t) (track.audioClips.size() + track.videoClips.size())
                     + kDrumRow * (std::int64_t) track.drumPattern.rows.size();
            for (const auto& slot : track.fxChain)
                bytes += kSlot + stateBytes (slot.state);
            for (const auto& lane : track.automationLanes)
                bytes += kPoint * (std::int64_t) lane.points.size();
            for (const auto& clip : track.clips)
                bytes += kClip + textBytes (clip.name) + kNote * (std::int64_t) clip.notes.size();
        }
        return bytes;
    }
}

/** One undo step: the song on the other side of the step. */
class ProjectUndoManager::SnapshotSwapAction : public juce::UndoableAction
{
public:
    SnapshotSwapAction (ProjectUndoManager& managerToUse, MusicProjectFields song)
        : manager (managerToUse),
          snapshot (std::move (song)),
          // Fixed at creation: the framework's running total must see the same size when the step is dropped.
          sizeInUnits ((int) std::clamp<std::int64_t> (approximateFileBytes (snapshot) / 1024, 1, std::numeric_limits<int>::max()))
    {
    }

    bool perform() override
    {
        // The first perform comes from pushing the step, before the caller makes its edit.
        if (! performedOnce)
        {
            performedOnce = true;
            return true;
        }
        swapProjectSnapshot (manager.getOwner(), snapshot);
        return true;
    }

    bool undo() override
    {
        swapProjectSnapshot (manager.getOwner(), snapshot);
        return true;
    }

    int getSizeInUnits() override { return sizeInUnits; }

private:
    ProjectUndoManager& manager;
    MusicProjectFields snapshot;
    const int sizeInUnits;
    bool performedOnce = false;
};

//==============================================================================
ProjectUndoManager::ProjectUndoManager (MusicProject& ownerToUse)
    : owner (&ownerToUse)
{
}

void ProjectUndoManager::captureSnapshot (const juce::String& description)
{
    inPlaceStepOpen = false;
    const auto name = description.isEmpty() ? juce::String ("edit") : description;
    auto snapshot = owner->sanitizedCopy();
    maybeWriteBackupSnapshot (snapshot, name);

    history.beginNewTransaction (name);
    history.perform (new SnapshotSwapAction (*this, std::move (static_cast<MusicProjectFields&> (snapshot))));
}

bool ProjectUndoManager::beginInPlaceStep (const juce::String& description)
{
    // A history cleared under an open step (a song loaded) holds no step to add to.
    if (inPlaceStepOpen && description == inPlaceDescription && history.canUndo())
        return false;
    captureSnapshot (description);
    inPlaceStepOpen = true;
    inPlaceDescription = description;
    return true;
}

bool ProjectUndoManager::endInPlaceStep() noexcept
{
    return std::exchange (inPlaceStepOpen, false);
}

void ProjectUndoManager::noteInPlaceChange (double nowMs, bool mouseDown) noexcept
{
    lastInPlaceChangeMs = nowMs;
    lastInPlaceChangeByMouse = mouseDown;
}

bool ProjectUndoManager::endSettledInPlaceStep (double nowMs, bool mouseDown, double pauseMs) noexcept
{
    if (! inPlaceStepOpen || mouseDown)
        return false;
    if (! lastInPlaceChangeByMouse && nowMs - lastInPlaceChangeMs < pauseMs)
        return false;
    return endInPlaceStep();
}

void ProjectUndoManager::beginInPlaceStepOf (MusicProject& song, const juce::String& description)
{
    if (auto* history = song.getUndoManager())
        history->beginInPlaceStep (description);
}

void ProjectUndoManager::swapProjectSnapshot (MusicProject& project, MusicProjectFields& snapshot)
{
    project.sanitizeInPlace();
    std::swap (static_cast<MusicProjectFields&> (project), snapshot);
}

void ProjectUndoManager::maybeWriteBackupSnapshot (const MusicProject& project, const juce::String& description) const
{
    if (! description.containsIgnoreCase ("ai"))
        return;

    const auto folder = getBackupDirectory();
    if (! folder.createDirectory())
        return;

    auto label = BackupNaming::sanitizePathSegment (description);
    if (label.isEmpty())
        label = "snapshot";
    ProjectManager::atomicWriteTextFile (folder.getChildFile (BackupNaming::timestampPrefix() + "-" + label + ".tesk"),
                                         project.toJson());
}

juce::File ProjectUndoManager::getBackupDirectory() const
{
    return BackupNaming::backupsRoot().getChildFile (BackupNaming::folderSegment (backupProjectName, backupProjectFile));
}
