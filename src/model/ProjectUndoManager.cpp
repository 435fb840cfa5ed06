#include "model/ProjectUndoManager.h"

#include "model/BackupNaming.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"
#include "app/foundation/SafeJson.h"

/** One undo step: the song on the other side of the step, as project JSON. */
class ProjectUndoManager::SnapshotSwapAction : public juce::UndoableAction
{
public:
    SnapshotSwapAction (ProjectUndoManager& managerToUse, juce::String snapshotText)
        : manager (managerToUse),
          snapshot (std::move (snapshotText)),
          // Fixed at creation: the framework's running total must see the same size when the step is dropped.
          sizeInUnits (std::max (1, (int) (snapshot.getNumBytesAsUTF8() / 1024)))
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
        return swapProjectSnapshot (manager.getOwner(), snapshot);
    }

    bool undo() override
    {
        return swapProjectSnapshot (manager.getOwner(), snapshot);
    }

    int getSizeInUnits() override { return sizeInUnits; }

private:
    ProjectUndoManager& manager;
    juce::String snapshot;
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
    auto snapshot = owner->toJson();
    const auto name = description.isEmpty() ? juce::String ("edit") : description;
    maybeWriteBackupSnapshot (snapshot, name);

    history.beginNewTransaction (name);
    history.perform (new SnapshotSwapAction (*this, std::move (snapshot)));
}

bool ProjectUndoManager::swapProjectSnapshot (MusicProject& project, juce::String& snapshot)
{
    auto current = project.toJson();
    const auto parsed = SafeJson::parse (snapshot);
    if (parsed.isVoid() || ! project.loadFromVarInternal (parsed))
        return false;
    snapshot = std::move (current);
    return true;
}

void ProjectUndoManager::maybeWriteBackupSnapshot (const juce::String& projectJson, const juce::String& description) const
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
                                         projectJson);
}

juce::File ProjectUndoManager::getBackupDirectory() const
{
    return BackupNaming::backupsRoot().getChildFile (BackupNaming::folderSegment (backupProjectName, backupProjectFile));
}
