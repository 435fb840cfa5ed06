#include "model/ProjectUndoManager.h"

#include "app/foundation/Reaper.h"
#include "model/BackupNaming.h"
#include "model/MusicProject.h"
#include "model/ProjectManager.h"
#include "model/TrackEquality.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

/** One undo step: the song on the other side of the step. */
class ProjectUndoManager::SnapshotSwapAction : public juce::UndoableAction
{
public:
    SnapshotSwapAction (ProjectUndoManager& managerToUse, SongState song, std::int64_t bytes, std::uint64_t writeEpoch)
        : manager (managerToUse),
          state (std::move (song)),
          writeEpochWhenTaken (writeEpoch),
          // Fixed at creation: the framework's running total must see the same size when the step is dropped.
          sizeInUnits ((int) std::clamp<std::int64_t> (bytes / 1024, 1, std::numeric_limits<int>::max()))
    {
    }

    // A dropped step may be the last holder of copies of large tracks.
    ~SnapshotSwapAction() override { manager.retire (std::move (state)); }

    bool perform() override
    {
        // The first perform comes from pushing the step, before the caller makes its edit.
        if (! performedOnce)
        {
            performedOnce = true;
            return true;
        }
        manager.swapState (state);
        return true;
    }

    bool undo() override
    {
        manager.swapState (state);
        return true;
    }

    int getSizeInUnits() override { return sizeInUnits; }

    /** The tracks of `song` that differ from the ones the step holds; with `onlyTracksWrittenTo`
        only those the song's list noted as written are compared. */
    std::vector<SharedSongState::ChangedTrack> changedTracksOf (const MusicProject& song, bool onlyTracksWrittenTo) const
    {
        return SharedSongState::changedTracks (state.song, song, onlyTracksWrittenTo);
    }

    /** Whether the song's notes of written tracks cover the edit since the step was taken: they were
        last cleared before it (SongTracks::getWriteEpoch). */
    bool writeNotesCoverStepOf (const MusicProject& song) const noexcept
    {
        return writeEpochWhenTaken != 0 && song.tracks.getWriteEpoch() == writeEpochWhenTaken;
    }

    bool isFirstPerformed() const noexcept { return performedOnce; }

    /** Whether the step holds `song` as it is now, before its first undo. */
    bool holdsTheSongOf (const MusicProject& song) const
    {
        if (! performedOnce || state.song.tracks.size() != song.tracks.size())
            return false;
        for (size_t i = 0; i < song.tracks.size(); ++i)
            if (! TrackEquality::same (*state.song.tracks[i], song.tracks[i]))
                return false;
        return songFieldsText (state.song.fields) == songFieldsText (song) && tabsText (state.song.fields) == tabsText (song);
    }

private:
    /** The song's own fields as the file writes them. */
    static juce::String songFieldsText (const MusicProjectSongFields& fields)
    {
        MusicProject alone;
        static_cast<MusicProjectSongFields&> (alone) = fields;
        alone.tracks.clear();
        return alone.toJson();
    }

    /** The tabs as the file writes them: the song's text above leaves out the indices of a
        song without tracks. */
    static juce::String tabsText (const MusicProjectSongFields& fields)
    {
        juce::Array<juce::var> tabs;
        for (const auto& tab : fields.tabs)
            tabs.add (tab.toVar());
        return juce::JSON::toString (juce::var (tabs), true) + juce::String (fields.activeTabIndex);
    }

    ProjectUndoManager& manager;
    SongState state;
    const std::uint64_t writeEpochWhenTaken;
    const int sizeInUnits;
    bool performedOnce = false;
};

namespace
{
    std::function<void (const juce::String&)> writeNoteAudit;
}

//==============================================================================
ProjectUndoManager::ProjectUndoManager (MusicProject& ownerToUse)
    : owner (&ownerToUse)
{
}

void ProjectUndoManager::captureSnapshot (const juce::String& description)
{
    inPlaceStepOpen = false;
    const auto name = description.isEmpty() ? juce::String ("edit") : description;
    maybeWriteBackupSnapshot (*owner, name);

    // The step shares what the history saw last and what was offered since; it counts what the
    // history did not hold before (the whole song for a first step, else the tracks edited since).
    const auto heldBefore = lockedRecords (recentTracks);
    auto candidates = lockedRecords (offeredTracks);
    candidates.insert (candidates.end(), heldBefore.begin(), heldBefore.end());
    SongState state { SharedSongState::of (*owner, candidates, true), selection };

    std::unordered_set<const MusicTrack*> held;
    for (const auto& record : heldBefore)
        held.insert (record.get());
    auto bytes = SharedSongState::approximateFileBytes (static_cast<const MusicProjectSongFields&> (*owner));
    for (const auto& record : state.song.tracks)
        if (held.count (record.get()) == 0)
            bytes += SharedSongState::approximateFileBytes (*record);
    recentTracks.assign (state.song.tracks.begin(), state.song.tracks.end());

    history.beginNewTransaction (name);
    history.perform (new SnapshotSwapAction (*this, std::move (state), bytes, owner->tracks.getWriteEpoch()));
}

void ProjectUndoManager::offerRecordsOfCurrentSong (const std::vector<SharedSongState::TrackRecord>& records)
{
    offeredTracks.assign (records.begin(), records.end());
}

std::vector<SharedSongState::TrackRecord> ProjectUndoManager::lockedRecords (const std::vector<std::weak_ptr<const MusicTrack>>& tracks)
{
    std::vector<SharedSongState::TrackRecord> records;
    for (const auto& track : tracks)
        if (auto record = track.lock())
            records.push_back (std::move (record));
    return records;
}

void ProjectUndoManager::swapState (SongState& state)
{
    // The state left behind is held to the ranges of its file, as a taken step is.
    owner->sanitizeAllButTracks();
    SongState previous { SharedSongState::takeOver (*owner, state.song.tracks), selection };

    // A track both states hold unchanged stays as it is; only the others are copied back.
    std::unordered_map<const MusicTrack*, size_t> liveIndexOf;
    for (size_t i = 0; i < previous.song.tracks.size(); ++i)
        liveIndexOf.emplace (previous.song.tracks[i].get(), i);
    std::vector<MusicTrack> tracks;
    tracks.reserve (state.song.tracks.size());
    for (const auto& record : state.song.tracks)
    {
        if (const auto live = liveIndexOf.find (record.get()); live != liveIndexOf.end())
            tracks.push_back (std::move (owner->tracks[live->second]));
        else
            tracks.push_back (*record);
    }

    static_cast<MusicProjectSongFields&> (*owner) = std::move (state.song.fields);
    owner->tracks = std::move (tracks);
    // Every track now lies in new storage: no reference taken before can write to it.
    owner->tracks.forgetWrites();
    owner->sanitizeAllButTracks();
    selection = state.selection;
    recentTracks.assign (state.song.tracks.begin(), state.song.tracks.end());
    retire (std::exchange (state, std::move (previous)));
}

void ProjectUndoManager::retire (SongState&& state) noexcept
{
    if (reaper != nullptr)
        reaper->dispose (std::move (state));
}

const ProjectUndoManager::SnapshotSwapAction* ProjectUndoManager::currentStep() const
{
    juce::Array<const juce::UndoableAction*> actions;
    history.getActionsInCurrentTransaction (actions);
    const auto* step = actions.size() == 1 ? dynamic_cast<const SnapshotSwapAction*> (actions.getFirst()) : nullptr;
    return step != nullptr && step->isFirstPerformed() ? step : nullptr;
}

bool ProjectUndoManager::dropStepIfUnchanged()
{
    const auto* step = currentStep();
    if (step == nullptr || ! step->holdsTheSongOf (*owner))
        return false;
    // Undoing the step swaps in a song equal to the owner's; the selection stays as it is now.
    const auto kept = selection;
    history.undoCurrentTransactionOnly();
    selection = kept;
    inPlaceStepOpen = false;
    return true;
}

std::optional<std::vector<SharedSongState::ChangedTrack>> ProjectUndoManager::tracksChangedByCurrentStep() const
{
    const auto* step = currentStep();
    if (step == nullptr)
        return std::nullopt;
    const bool useNotes = step->writeNotesCoverStepOf (*owner);
    auto changed = step->changedTracksOf (*owner, useNotes);
    if (useNotes && writeNoteAudit)
        for (const auto& missed : step->changedTracksOf (*owner, false))
            if (std::none_of (changed.begin(), changed.end(), [&missed] (const auto& track) { return track.index == missed.index; }))
                auditMissedTrack (missed);
    return changed;
}

void ProjectUndoManager::auditWriteNotes (std::function<void (const juce::String&)> onMissed)
{
    writeNoteAudit = std::move (onMissed);
}

void ProjectUndoManager::auditMissedTrack (const SharedSongState::ChangedTrack& track) const
{
    // The step holds a track held to the ranges of its file: a difference by those alone is no change.
    auto held = owner->tracks[track.index];
    held.sanitize();
    if (track.before != nullptr && TrackEquality::same (*track.before, held))
        return;
    writeNoteAudit ("Track " + juce::String ((int) track.index) + " (\"" + held.name + "\") was changed by the edit \""
                    + history.getCurrentTransactionName() + "\" without being noted as written.");
}

bool ProjectUndoManager::takeBackCurrentStep()
{
    if (currentStep() == nullptr)
        return false;
    history.undoCurrentTransactionOnly();
    inPlaceStepOpen = false;
    return true;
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

bool ProjectUndoManager::endInPlaceStep()
{
    if (! std::exchange (inPlaceStepOpen, false))
        return false;
    dropStepIfUnchanged();
    return true;
}

void ProjectUndoManager::noteInPlaceChange (double nowMs, bool mouseDown) noexcept
{
    lastInPlaceChangeMs = nowMs;
    lastInPlaceChangeByMouse = mouseDown;
}

bool ProjectUndoManager::endSettledInPlaceStep (double nowMs, bool mouseDown, double pauseMs)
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
