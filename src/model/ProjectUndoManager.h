#pragma once

#include "model/MusicProject.h"
#include "model/SelectionAnchor.h"
#include "model/SharedSongState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Reaper;

/** The undo history of one MusicProject: each step holds the whole song, held to the ranges of its
    file, and undoing swaps it with the current state, so the same step can be redone by swapping
    back. A step holds the song's own fields and its tracks as records that every step holding the
    same track unchanged shares, so a step costs the memory of the tracks its edit changed; a
    track is compared field by field before it is shared, never assumed unchanged.

    Each step also keeps the selection it was taken with: an undo or redo brings back the selection
    of the state it brings back.

    Steps reach their document through this manager, not by a pointer of their own, so that a
    history moved along with its document keeps working on that document. Message thread only. */
class ProjectUndoManager
{
public:
    static constexpr int kMaxUnitsToKeep = 30000;      // a unit is about 1 KiB of the song as a file
    static constexpr int kMinTransactionsToKeep = 50;

    explicit ProjectUndoManager (MusicProject& owner);

    /** Records the owner's current state as one step named description ("edit" when empty), first
        writing an AI-edit backup copy when the description asks for one. */
    void captureSnapshot (const juce::String& description);

    /** Takes back the step just recorded, as if it had never been taken, when the song is still
        the song it holds: an edit that changed nothing leaves no step (and keeps the steps to
        redo). Only the step of the edit now ending counts: after an undo, a redo or any other
        step, nothing happens. True when a step was dropped. */
    bool dropStepIfUnchanged();
    /** The tracks the edit now ending changed since its step was recorded (see
        dropStepIfUnchanged for which step counts), or nothing when there is no such step. Only the
        tracks the song's list noted as written are compared, when its notes were cleared before
        the step was taken (SongTracks::forgetWrites, at the end of every edit and every undo):
        the cost is the edited tracks', not the song's. */
    std::optional<std::vector<SharedSongState::ChangedTrack>> tracksChangedByCurrentStep() const;
    /** For tests: from now on every call of tracksChangedByCurrentStep also compares every track
        and calls `onMissed` with a description of each changed track the notes left out (an
        empty function ends the audit). */
    static void auditWriteNotes (std::function<void (const juce::String&)> onMissed);
    /** Takes back the edit now ending with its step: the song and the selection are as the step
        holds them and the steps to redo stay. False when there is no such step. */
    bool takeBackCurrentStep();

    /** Opens the step of an in-place gesture (changes that carry no step of their own: an effect
        editor's moves, a volume or pan slider): the first call records the song as one step, later
        calls with the same description add nothing until endInPlaceStep() or any other step; another
        description starts a step of its own. True when this call opened a step. */
    bool beginInPlaceStep (const juce::String& description);
    /** Closes the open in-place step, if any (dropped when it changed nothing): the next in-place
        change starts a step of its own. True when one was open. */
    bool endInPlaceStep();
    /** Notes a change of the open in-place step at `nowMs`, made with a mouse button down or not. */
    void noteInPlaceChange (double nowMs, bool mouseDown) noexcept;
    /** Closes the open in-place step once its gesture has ended: the mouse button of a drag is up,
        or a run of changes made without the mouse (keys, wheel, MIDI learn) has paused for
        `pauseMs`. True when it closed one: the caller then fans the change out once. */
    bool endSettledInPlaceStep (double nowMs, bool mouseDown, double pauseMs);

    /** beginInPlaceStep on the song's history (none: nothing to do). */
    static void beginInPlaceStepOf (MusicProject& song, const juce::String& description);

    /** When the description contains "ai" (any case), writes the song into the project's backup
        folder as "<time>-<description>.tesk". Failures are ignored. */
    void maybeWriteBackupSnapshot (const MusicProject& project, const juce::String& description) const;

    /** The data folder's backups/<project segment>, the same folder the backup manager uses. */
    juce::File getBackupDirectory() const;

    /** Offers records that hold the song as it is now (the ones another holder, such as the audio
        engine, made of it): the next step shares those that still hold its tracks unchanged, so
        the first step after a song opens copies no more than later ones. */
    void offerRecordsOfCurrentSong (const std::vector<SharedSongState::TrackRecord>& records);

    /** The steps the history drops (the oldest beyond its size, the steps to redo that a new step
        replaces, a cleared history, the history itself) and the states an undo or a redo leaves
        behind are destroyed by `reaperToUse`, off the thread that drops them; null destroys them in
        place. The reaper must outlive this history. */
    void setReaper (Reaper* reaperToUse) noexcept { reaper = reaperToUse; }

    /** Called by the document when it is moved: later undo and redo act on the new owner. */
    void setOwner (MusicProject& newOwner) noexcept { owner = &newOwner; }
    MusicProject& getOwner() const noexcept { return *owner; }

    juce::UndoManager& getHistory() noexcept { return history; }
    const juce::UndoManager& getHistory() const noexcept { return history; }

    juce::File backupProjectFile;                  // the file last loaded from or saved to
    juce::String backupProjectName { "Untitled" }; // names the backup folder

    /** The selection that goes with the song as it is now, kept up to date by the view that shows
        the song. A step takes it with the song; an undo or redo puts here the selection that went
        with the state it brings back. */
    SelectionAnchor selection;

private:
    class SnapshotSwapAction;

    /** One side of a step: the song, its tracks shared with the other steps that hold them
        unchanged, and the selection that went with it. */
    struct SongState
    {
        SharedSongState song;
        SelectionAnchor selection;
    };

    /** Puts `state` into the owner and leaves the owner's previous state, held to the ranges of its
        file, in `state`. */
    void swapState (SongState& state);
    /** Hands a state no step holds any more to the reaper, or destroys it here. */
    void retire (SongState&& state) noexcept;
    /** The step of the edit now ending, or null. */
    const SnapshotSwapAction* currentStep() const;
    /** Reports a track the write notes left out to the audit, unless it differs from the step's
        record only by the ranges the record was held to. */
    void auditMissedTrack (const SharedSongState::ChangedTrack& track) const;
    /** The records of `tracks` still held by someone. */
    static std::vector<SharedSongState::TrackRecord> lockedRecords (const std::vector<std::weak_ptr<const MusicTrack>>& tracks);

    MusicProject* owner;
    std::vector<std::weak_ptr<const MusicTrack>> recentTracks;    // the state the history saw last (taken or brought back)
    std::vector<std::weak_ptr<const MusicTrack>> offeredTracks;   // offered by another holder of the song
    bool inPlaceStepOpen = false;
    juce::String inPlaceDescription;
    double lastInPlaceChangeMs = 0.0;
    bool lastInPlaceChangeByMouse = false;
    Reaper* reaper = nullptr;   // declared before the history: its steps reach it while they are destroyed
    juce::UndoManager history { kMaxUnitsToKeep, kMinTransactionsToKeep };

    JUCE_DECLARE_NON_COPYABLE (ProjectUndoManager)
};
