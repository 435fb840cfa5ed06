#pragma once

#include "editors/EditTool.h"
#include "model/MusicProject.h"

#include <functional>

class TransportState;

namespace juce
{
    class MouseEvent;
    struct MouseWheelDetails;
}

/** The zoom values every editor shares for the program's run (not saved in the song). */
struct EditorZoom
{
    /** The arrangement's horizontal zoom in pixels per tick. */
    float timelinePixelsPerTick = 0.03f;
    /** The height of one arrangement row in pixels. */
    int timelineTrackHeight = 68;
    /** The row height of every piano roll in pixels. */
    int pianoNoteHeight = 14;
};

/** What an editor may read and change: the open song, the transport, the selection, the shared
    zoom and the one road every edit takes. The main component is the program's implementation;
    tests give an editor a plain song and transport of their own. Message thread only. */
class EditContext
{
public:
    virtual ~EditContext() = default;

    virtual MusicProject& getProject() = 0;
    virtual TransportState& getTransport() = 0;

    virtual int getSelectedTrackIndex() const = 0;
    virtual int getSelectedClipIndex() const = 0;
    virtual void setSelectedTrackIndex (int index) = 0;
    virtual void setSelectedClipIndex (int index) = 0;

    /** The arrangement's tool, as the tool strip chose it. */
    virtual EditTool getEditTool() const = 0;
    virtual void setEditTool (EditTool tool) = 0;
    /** The selected time range in ticks, as set (no ordering or clamping; -1 when none). */
    virtual int getRangeStartTick() const = 0;
    virtual int getRangeEndTick() const = 0;
    virtual void setRange (int startTick, int endTick) = 0;

    virtual EditorZoom getZoom() const = 0;
    virtual void setZoom (const EditorZoom& zoom) = 0;
    /** Scrolls the arrangement by pixels; a view that rides on it (the ruler) passes its wheel on. */
    virtual void timelineScrollBy (int dx, int dy) = 0;
    virtual void timelineHandleWheel (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) = 0;

    /** The playhead was moved by a seek: the views that show it follow. Not an edit. */
    virtual void playheadMoved() = 0;
    /** Silences every sounding note at once, as a seek by hand does. */
    virtual void stopSoundingNotes() = 0;

    /** Carries a change of the song to backups, transport, audio thread and views. Editors reach it
        through edit() or an EditGesture; it stays public for the changes that take no undo step. */
    virtual void projectChanged() = 0;
    /** The song was changed in place inside its open in-place undo step (ProjectUndoManager): the
        step stays open while such changes keep coming, and the backups take the change in soon. */
    virtual void songEditedInPlace() = 0;

    virtual void togglePlayPause() = 0;

    /** A fader being dragged: the track's volume (0..2) in the song and its processor, with no
        undo step and no fan-out (the EditGesture around the drag takes them). */
    virtual void applyLiveTrackVolume (int trackIndex, float volume) = 0;

    /** The instrument an instrument drag from the browser carries. */
    virtual MusicInstrument& getPendingDragInstrument() = 0;
    /** Instrument changes: each is one undo step, and the processors are rebuilt for it. A track
        that has the sound already is left as it is. */
    virtual void applyInstrumentToTrack (int trackIndex, const MusicInstrument& instrument) = 0;
    virtual void addTrackWithInstrument (const MusicInstrument& instrument) = 0;

    /** The song's tabs. Showing another tab is no edit of the song; each of the others is one undo
        step. With `removeExclusiveTracks` the tracks that no other tab lists go with their tab. */
    virtual void switchToTab (int index) = 0;
    virtual void createNewTab (const juce::String& name) = 0;
    virtual void deleteTab (int index, bool removeExclusiveTracks, bool pushUndo) = 0;
    virtual void closeOtherTabs (int keepIndex) = 0;
    virtual void renameTab (int index, const juce::String& name) = 0;
    /** A short note to the user in the status bar. */
    virtual void setStatusMessage (const juce::String& text) = 0;

    /** The one road of an edit: an undo step named `name`, the change, the fan-out, in that order.
        An edit that would run two clips of a track into each other (ClipOverlapRule) is taken back
        whole: the song and the selected track and clip are as they were, no undo step stays and
        the status bar says why. False for such an edit. */
    bool edit (const juce::String& name, const std::function<void (MusicProject&)>& change);

    /** The selected track and clip as an edit found them. */
    struct ChosenBefore
    {
        int track = -1, clip = -1;
    };
    ChosenBefore chosenNow() const { return { getSelectedTrackIndex(), getSelectedClipIndex() }; }
    /** Ends the edit of the song's open undo step: takes it back whole when it breaks the song's
        rules (the selection goes back to `chosen`, the status bar says why; false), else drops
        the step when the edit changed nothing. The caller fans the change out. */
    bool endEdit (const ChosenBefore& chosen);
    /** Takes back the song's open undo step whole (the song and the selected track and clip as
        they were, the redo steps kept). The caller fans the change out. */
    void takeBackEdit (const ChosenBefore& chosen);

private:
    /** endEdit's check, before the song's notes of written tracks are cleared. */
    bool keepSongRules (MusicProject& song, const ChosenBefore& chosen);
};

/** One undo step for the edits of one gesture (a drag, a run of painted notes): the step is taken
    at the first change and the song is fanned out once when the gesture ends. A gesture that
    changed nothing leaves no step and no fan-out. Ending twice does nothing; a change after the end
    opens a new step, fanned out at the next end(). A gesture destroyed without end() fans nothing
    out: its owner is going away with the song's views, or fans the change out its own way (a
    processor rebuild). */
class EditGesture
{
public:
    EditGesture (EditContext& context, juce::String name);

    /** Call before each change of the song: the first call takes the undo step. */
    MusicProject& change();
    bool hasChanged() const noexcept { return changed; }
    /** Fans the change out once, when there was one; later calls do nothing. False when the
        gesture's change broke the song's rules and was taken back (EditContext::edit). */
    bool end();
    /** Ends a gesture that came back where it began: its step is taken back whole, so the song is
        as it was even where its way there wrote more than it shows (a stored drum pattern). */
    void takeBack();

private:
    EditContext& context;
    const juce::String name;
    EditContext::ChosenBefore chosen;
    bool changed = false, ended = false;

    JUCE_DECLARE_NON_COPYABLE (EditGesture)
};
