/*
 * Turns mouse input on the piano roll grid into edits of the open song. A press picks a drag mode
 * from the tool, the modifier keys and what lies under the pointer, and stores what was grabbed.
 * Drag steps for moving and resizing work out the result anew from those stored values, while
 * velocity and paint steps build on the step before. The song is first touched through
 * changeInGesture, so that all steps of one drag share an undo step. On release, finishGesture
 * must run before resetGesture, because it still needs the mode and the grabbed note.
 */
#include "editors/NoteGridComponent.h"

#include "editors/PianoRollComponent.h"
#include "model/TickMath.h"

namespace
{
    // On Windows and Linux JUCE treats Ctrl as the command key, so both tests agree there; on
    // macOS either key counts.
    bool commandOrCtrl (const juce::ModifierKeys& mods)
    {
        return mods.isCommandDown() || mods.isCtrlDown();
    }
}

// The order of the tests matters: the middle button pans even over the chord panel, and the panel
// takes its presses before a tool can act on notes beneath it.
void NoteGridComponent::mouseDown (const juce::MouseEvent& event)
{
    grabKeyboardFocus();
    gesture.reset();
    axisLock = 0;

    if (event.mods.isMiddleButtonDown())
    {
        panning = true;
        lastPanPosition = event.getPosition();
        return;
    }
    if (showChordPanel && getChordPanelBounds().contains (event.getPosition()))
    {
        handleChordPanelPress (event.getPosition());
        return;
    }

    const auto shift = event.mods.isShiftDown();
    if (event.mods.isRightButtonDown())
    {
        // Stale indices go first, so that the test for an already selected note compares against
        // notes that still exist.
        purgeInvalidSelections();
        if (const auto hit = findNoteAtMultiTrack (event.x, event.y); hit.trackIndex >= 0)
        {
            // A right-click on a note that is already selected keeps the whole selection, so the
            // menu's commands apply to all of it.
            if (! isNoteSelected (hit))
            {
                if (! shift)
                    clearSelection();
                addToSelection (hit);
            }
            repaint();
            showNoteContextMenu (event);
        }
        else
        {
            showEmptyContextMenu (event);
        }
        return;
    }

    switch (currentTool)
    {
        case NoteEditTool::Select:
        {
            const auto hit = findNoteAtMultiTrack (event.x, event.y);
            if (hit.trackIndex < 0)
            {
                if (! shift)
                    clearSelection();
                dragMode = NoteDragMode::RubberBand;
                pressPosition = event.getPosition();
                rubberBand = {};
            }
            else if (commandOrCtrl (event.mods))
            {
                dragMode = NoteDragMode::Velocity;
                dragRef = hit;
                const auto& tracks = context.getProject().tracks;
                grabVelocity = tracks[(size_t) hit.trackIndex].clips[(size_t) hit.clipIndex].notes[(size_t) hit.noteIndex].velocity;
                velocityLastY = event.y;
                // Without Shift only the pressed note changes velocity; with Shift the notes
                // selected before change along with it.
                if (! shift)
                    clearSelection();
                addToSelection (hit);
                repaint();
            }
            else
            {
                startNoteDrag (hit, event);
            }
            break;
        }
        case NoteEditTool::Pencil:
        {
            // A press on an existing note drags it just as the Select tool does; a new note is
            // drawn only where the track has none.
            const auto track = getActiveTrackIndex();
            if (const auto hit = findNoteAtTrack (track, event.x, event.y); hit.trackIndex >= 0)
                startNoteDrag (hit, event);
            else if (juce::isPositiveAndBelow (track, (int) context.getProject().tracks.size()))
                placeNoteWithPencil (event);
            break;
        }
        case NoteEditTool::Eraser:
            if (const auto hit = findNoteAtMultiTrack (event.x, event.y); hit.trackIndex >= 0)
            {
                // Erasing happens on the press alone, as one undo step; no drag mode is set, so
                // dragging on erases nothing more.
                editNotes ([&] (MusicProject&) { eraseNote (hit); });
                repaint();
            }
            break;
    }
}

// Records everything the drag steps measure against. The hit must be a valid reference, since its
// indices are used unchecked.
void NoteGridComponent::startNoteDrag (const NoteRef& hit, const juce::MouseEvent& event)
{
    // The start handle is tested first, so it wins where both handles cover the point.
    dragMode = isOnStartHandle (hit, event.x) ? NoteDragMode::ResizeStart
             : isOnResizeHandle (hit, event.x) ? NoteDragMode::ResizeEnd
                                               : NoteDragMode::Move;
    dragRef = hit;
    pressPosition = event.getPosition();
    const auto& tracks = context.getProject().tracks;
    const auto& clip = tracks[(size_t) hit.trackIndex].clips[(size_t) hit.clipIndex];
    const auto& note = clip.notes[(size_t) hit.noteIndex];
    grabAbsStart = TickMath::clampTick ((std::int64_t) clip.startTick + note.startTick);
    grabPitch = note.pitch;
    grabLength = note.durationTick;
    const auto pointerTick = xToTick (event.x);
    // The distance in ticks from the grabbed edge to the pointer, so the edge doesn't jump to the
    // pointer on the first step. For a note at 480 with length 240, a press at tick 715 gives 715
    // - 480 - 240 = -5. Moving needs no offset, as dragMove works from the pixels travelled.
    grabOffsetTicks = dragMode == NoteDragMode::ResizeStart ? pointerTick - grabAbsStart
                    : dragMode == NoteDragMode::ResizeEnd   ? TickMath::saturatingAdd (pointerTick, -(std::int64_t) grabAbsStart - grabLength)
                                                            : 0;

    if (! event.mods.isShiftDown() && ! isNoteSelected (hit))
        clearSelection();
    addToSelection (hit);
    // Must come before origNotes is filled: the drag steps pair the two lists by position, and a
    // selection that shrank afterwards would break the pairing.
    purgeInvalidSelections();

    origNotes.clear();
    for (const auto& ref : selection)
    {
        if (! isValidRef (ref))
        {
            // A placeholder of length 0 keeps the positions aligned; the drag steps skip entries
            // whose length is not positive.
            origNotes.push_back ({});
            continue;
        }
        const auto& c = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        const auto& n = c.notes[(size_t) ref.noteIndex];
        origNotes.push_back ({ TickMath::clampTick ((std::int64_t) c.startTick + n.startTick), n.pitch, n.durationTick });
    }
    repaint();
}

void NoteGridComponent::placeNoteWithPencil (const juce::MouseEvent& event)
{
    const auto tick = snapTick (xToTick (event.x), snapTicks);
    const auto pitch = yToPitch (event.y);
    // placeNewNoteAt takes no undo step of its own, so the gesture's step has to be taken before
    // it.
    changeInGesture();

    NoteRef added;
    if (! placeNewNoteAt (getActiveTrackIndex(), tick, pitch, added))
        return;
    clearSelection();
    addToSelection (added);

    // Looked up only after the note is placed, because that may have added a clip, and a reference
    // taken earlier could then dangle.
    const auto& clip = context.getProject().tracks[(size_t) added.trackIndex].clips[(size_t) added.clipIndex];
    const auto& note = clip.notes[(size_t) added.noteIndex];
    if (commandOrCtrl (event.mods))
    {
        dragMode = NoteDragMode::PaintRun;
        paintCellTick = tick;
        paintCellPitch = pitch;
    }
    else
    {
        // The new note is held by its end, so dragging on after the press sets its length.
        dragMode = NoteDragMode::ResizeEnd;
        dragRef = added;
        grabAbsStart = clip.startTick + note.startTick;
        grabPitch = note.pitch;
        grabLength = note.durationTick;
        grabOffsetTicks = TickMath::saturatingAdd (xToTick (event.x), -(std::int64_t) grabLength - grabAbsStart);
        origNotes = { { grabAbsStart, grabPitch, grabLength } };
    }
    pressPosition = event.getPosition();
    repaint();
}

// Leaves the undo step to the caller. The reference must be valid and must not be an element of
// the selection itself, since that list is changed while the reference is still being read.
void NoteGridComponent::eraseNote (const NoteRef& ref)
{
    auto& notes = context.getProject().tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes;
    notes.erase (notes.begin() + ref.noteIndex);
    removeFromSelection (ref);
    // Later notes in the same clip move down one place, so their references follow: with notes 2,
    // 5 and 7 selected, erasing 5 leaves 2 and 6. The erased note must already be out of the
    // selection, or note 6, renumbered to 5, could be mistaken for it.
    for (auto& selected : selection)
        if (selected.trackIndex == ref.trackIndex && selected.clipIndex == ref.clipIndex && selected.noteIndex > ref.noteIndex)
            --selected.noteIndex;
    // The hashed index still holds the old note numbers, so membership tests would fail without
    // this.
    rebuildSelectionIndex();
    purgeInvalidSelections();
}

//==============================================================================
void NoteGridComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (panning || event.mods.isMiddleButtonDown())
    {
        if (auto* roll = findParentComponentOfClass<PianoRollComponent>())
        {
            // Old position minus new: dragging 10 pixels to the right asks for a scroll of -10, so
            // the content follows the pointer.
            const auto delta = lastPanPosition - event.getPosition();
            roll->scrollByPixels (delta.x, delta.y);
        }
        lastPanPosition = event.getPosition();
        return;
    }

    const auto isNoteDrag = dragMode == NoteDragMode::Move || dragMode == NoteDragMode::ResizeEnd || dragMode == NoteDragMode::ResizeStart;
    // Rubber band and paint run hold no grabbed note and are exempt. The size check keeps
    // origNotes from being read past its end; velocity drags don't use that list.
    if (isNoteDrag || dragMode == NoteDragMode::Velocity)
    {
        // The song may have changed since the press: a drag only goes on with the notes it grabbed.
        if (! isValidRef (dragRef) || (isNoteDrag && origNotes.size() != selection.size()))
        {
            resetGesture();
            repaint();
            return;
        }
    }
    // Keeps a slightly shaky click from editing. Once the gesture has changed the song the
    // threshold no longer applies, so the notes also follow the pointer back to where it was
    // pressed.
    if (isNoteDrag && ! gestureChanged() && pressPosition.getDistanceFrom (event.getPosition()) < 4.0f)
        return;

    switch (dragMode)
    {
        case NoteDragMode::Move:        dragMove (event); break;
        case NoteDragMode::ResizeEnd:   dragResizeEnd (event); break;
        case NoteDragMode::ResizeStart: dragResizeStart (event); break;
        case NoteDragMode::RubberBand:  dragRubberBand (event); break;
        case NoteDragMode::Velocity:    dragVelocity (event); break;
        case NoteDragMode::PaintRun:    dragPaintRun (event); break;
        case NoteDragMode::None:        break;
    }
}

// Measures from the press rather than from the previous event, so rounding never adds up.
void NoteGridComponent::dragMove (const juce::MouseEvent& event)
{
    // At 0.08 pixels per tick, 40 pixels give 500 ticks, which a snap of 120 then rounds to 480.
    // The lower bound on the zoom avoids a division by zero.
    auto dTick = (std::int64_t) std::llround ((double) (event.x - pressPosition.x) / juce::jmax (0.001f, pixelsPerTick));
    auto dPitch = yToPitch (event.y) - yToPitch (pressPosition.y);

    // The axis is chosen at the first step with Shift held and stays until Shift is released: 1
    // allows time only, 2 pitch only. A tie goes to time.
    if (event.mods.isShiftDown())
    {
        if (axisLock == 0)
            axisLock = std::abs (event.x - pressPosition.x) < std::abs (event.y - pressPosition.y) ? 2 : 1;
        if (axisLock == 2)
            dTick = 0;
        else
            dPitch = 0;
    }
    else
    {
        axisLock = 0;
    }
    if (! event.mods.isAltDown())
        dTick = roundToStep (dTick, juce::jmax (1, snapTicks));

    // The selection moves as one block: no note before its clip's start or past the song's end,
    // no pitch out of 0..127.
    auto& tracks = context.getProject().tracks;
    // The tightest limit of any selected note binds them all, which keeps their spacing. In a clip
    // starting at 0, notes at 240 and 960 can go back by at most 240; pitches 60 and 120 can rise
    // by at most 7.
    std::int64_t minTick = std::numeric_limits<std::int64_t>::min(), maxTick = std::numeric_limits<std::int64_t>::max();
    int lowest = 127, highest = 0;
    for (size_t i = 0; i < selection.size(); ++i)
    {
        const auto& ref = selection[i];
        if (origNotes[i].length <= 0 || ! isValidRef (ref))
            continue;
        const auto clipStart = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].startTick;
        minTick = std::max (minTick, -(std::int64_t) (origNotes[i].absStart - juce::jmax (0, clipStart)));
        maxTick = std::min (maxTick, (std::int64_t) TickMath::kMaxTick - origNotes[i].absStart);
        lowest = juce::jmin (lowest, origNotes[i].pitch);
        highest = juce::jmax (highest, origNotes[i].pitch);
    }
    // Limiting comes after snapping, so a block stopped by a limit may have moved by less than a
    // whole grid step.
    dTick = std::max (minTick, std::min (maxTick, dTick));
    dPitch = juce::jlimit (-lowest, 127 - highest, dPitch);

    // A zero move takes no undo step at first, but after a change it must be written, or the notes
    // could not return to where they began.
    if (! gestureChanged() && dTick == 0 && dPitch == 0)
        return;
    changeInGesture();
    for (size_t i = 0; i < selection.size(); ++i)
    {
        const auto& ref = selection[i];
        if (origNotes[i].length <= 0 || ! isValidRef (ref))
            continue;
        auto& clip = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        auto& note = clip.notes[(size_t) ref.noteIndex];
        // A note stays in its clip even when moved past the clip's end; the clip is grown on
        // release.
        note.startTick = juce::jmax (0, TickMath::clampTick (origNotes[i].absStart + dTick) - clip.startTick);
        note.pitch = juce::jlimit (0, 127, origNotes[i].pitch + dPitch);
    }
    repaint();
}

void NoteGridComponent::dragResizeEnd (const juce::MouseEvent& event)
{
    const auto minLength = event.mods.isAltDown() ? 1 : juce::jmax (1, snapTicks / 2);
    const auto step = juce::jmax (1, snapTicks);
    const std::int64_t h = (std::int64_t) grabAbsStart + grabLength;
    const std::int64_t t = xToTick (event.x);
    // Snaps the change in length, not the end itself, so notes off the grid keep their offset.
    // With the end at 400 and a snap of 120, pulling the edge to 530 rounds 130 to 120 and gives
    // 520. Alt follows the pointer tick by tick.
    const auto newEnd = event.mods.isAltDown() ? t - grabOffsetTicks : h + roundToStep (t - grabOffsetTicks - h, step);

    if (! gestureChanged() && newEnd == h)
        return;
    auto& tracks = changeInGesture().tracks;
    for (size_t i = 0; i < selection.size(); ++i)
    {
        const auto& ref = selection[i];
        if (origNotes[i].length <= 0 || ! isValidRef (ref))
            continue;
        const auto length = origNotes[i].length;
        auto& note = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes[(size_t) ref.noteIndex];
        // All selected notes change by the same amount. With no change the old length is kept as
        // it was; otherwise a 30-tick note at snap 120 would grow to the minimum of 60.
        note.durationTick = newEnd == h ? length : TickMath::clampLength (std::max<std::int64_t> (minLength, length + newEnd - h));
    }
    repaint();
}

// Each note keeps its own end while its start shifts by as much as the grabbed note's. The results
// are collected first, so that a step which moves no start takes no undo step.
void NoteGridComponent::dragResizeStart (const juce::MouseEvent& event)
{
    const auto minLength = event.mods.isAltDown() ? 1 : juce::jmax (1, snapTicks / 2);
    const auto step = juce::jmax (1, snapTicks);
    const std::int64_t a = grabAbsStart;
    const std::int64_t t = xToTick (event.x);
    const auto newStart = event.mods.isAltDown() ? t - grabOffsetTicks : a + roundToStep (t - grabOffsetTicks - a, step);

    auto& tracks = context.getProject().tracks;
    struct Change
    {
        // Points into the clip's notes, so no note may be added or removed before the changes are
        // written.
        MusicNote* note;
        int startTick, durationTick;
    };
    std::vector<Change> changes;
    bool anyStartChanges = false;
    for (size_t i = 0; i < selection.size(); ++i)
    {
        const auto& ref = selection[i];
        if (origNotes[i].length <= 0 || ! isValidRef (ref))
            continue;
        auto& clip = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex];
        auto& note = clip.notes[(size_t) ref.noteIndex];
        const std::int64_t end = (std::int64_t) origNotes[i].absStart + origNotes[i].length;
        const std::int64_t lo = juce::jmax (0, clip.startTick);
        // The start stops where the minimum length remains: a note from 480 to 720 at snap 120 can
        // start at 660 at the latest. Never letting this fall below the lower bound keeps
        // std::clamp's limits in order.
        const auto hi = std::max (lo, end - minLength);
        const auto start = std::clamp (newStart + origNotes[i].absStart - a, lo, hi);
        const auto startTick = (int) (start - clip.startTick);
        anyStartChanges = anyStartChanges || startTick != note.startTick;
        changes.push_back ({ &note, startTick, TickMath::clampLength (end - start) });
    }
    if (! gestureChanged() && ! anyStartChanges)
        return;
    changeInGesture();
    for (const auto& change : changes)
    {
        change.note->startTick = change.startTick;
        change.note->durationTick = change.durationTick;
    }
    repaint();
}

void NoteGridComponent::dragRubberBand (const juce::MouseEvent& event)
{
    rubberBand = juce::Rectangle<int> (pressPosition, event.getPosition());
    // The selection is rebuilt at each step, so notes the band no longer touches drop out. With
    // Shift it only grows, and notes the band has passed over stay selected.
    if (! event.mods.isShiftDown())
        clearSelection();

    const auto track = getActiveTrackIndex();
    if (juce::isPositiveAndBelow (track, (int) context.getProject().tracks.size()) && isTrackEditableInActiveTab (track))
    {
        const auto left = (float) rubberBand.getX(), right = (float) rubberBand.getRight();
        const auto& clips = context.getProject().tracks[(size_t) track].clips;
        for (size_t c = 0; c < clips.size(); ++c)
            for (size_t n = 0; n < clips[c].notes.size(); ++n)
            {
                const auto& note = clips[c].notes[n];
                const auto top = pitchToY (note.pitch);
                // Touching edges count as a hit, here and in the horizontal test.
                if (top > rubberBand.getBottom() || top + context.getZoom().pianoNoteHeight < rubberBand.getY())
                    continue;
                const auto x = (float) ((std::int64_t) clips[c].startTick + note.startTick) * pixelsPerTick - (float) scrollX;
                // Very short notes count as 4 pixels wide, so they can still be caught: 20 ticks
                // at 0.08 would be only 1.6 pixels.
                const auto w = juce::jmax (4.0f, (float) note.durationTick * pixelsPerTick);
                if (x <= right && x + w >= left)
                    addToSelection ({ track, (int) c, (int) n });
            }
    }
    repaint();
}

// Works from one step to the next, one velocity unit per pixel, with upwards being louder.
void NoteGridComponent::dragVelocity (const juce::MouseEvent& event)
{
    const auto newVelocity = juce::jlimit (1, 127, grabVelocity + (velocityLastY - event.y));
    if (! gestureChanged() && newVelocity == grabVelocity)
        return;
    auto& tracks = changeInGesture().tracks;
    for (const auto& ref : selection)
    {
        if (! isValidRef (ref))
            continue;
        auto& note = tracks[(size_t) ref.trackIndex].clips[(size_t) ref.clipIndex].notes[(size_t) ref.noteIndex];
        // The others shift by the grabbed note's change, each limited by itself, so differences
        // can shrink for good. With 100 grabbed and 120 beside it, 10 pixels up give 110 and 127,
        // and 10 back down give 100 and 117.
        note.velocity = ref == dragRef ? newVelocity : juce::jlimit (1, 127, note.velocity + newVelocity - grabVelocity);
    }
    grabVelocity = newVelocity;
    velocityLastY = event.y;
    repaint();
}

void NoteGridComponent::dragPaintRun (const juce::MouseEvent& event)
{
    const auto tick = snapTick (xToTick (event.x), snapTicks);
    const auto pitch = yToPitch (event.y);
    const auto track = getActiveTrackIndex();
    // Adds at most one note per event, and only on leaving the last painted cell for a spot
    // without a note. Cells that a fast pointer skips between two events stay empty.
    if ((tick == paintCellTick && pitch == paintCellPitch) || track < 0 || findNoteAtTrack (track, event.x, event.y).trackIndex >= 0)
        return;
    changeInGesture();
    NoteRef added;
    if (placeNewNoteAt (track, tick, pitch, added))
    {
        // The whole run ends up selected, which also lets the release grow every clip it touched.
        addToSelection (added);
        paintCellTick = tick;
        paintCellPitch = pitch;
        repaint();
    }
}

//==============================================================================
void NoteGridComponent::mouseUp (const juce::MouseEvent& event)
{
    panning = false;
    finishGesture();
    resetGesture();
    updateMouseCursor (event.x, event.y);
    repaint();
}

void NoteGridComponent::mouseMove (const juce::MouseEvent& event)
{
    updateMouseCursor (event.x, event.y);
}

void NoteGridComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The other tools already draw or erase on a press, so a double click must not act a second
    // time.
    if (currentTool != NoteEditTool::Select)
        return;
    resetGesture();
    if (const auto hit = findNoteAtMultiTrack (event.x, event.y); hit.trackIndex >= 0)
    {
        editNotes ([&] (MusicProject&)
        {
            eraseNote (hit);
            clearSelection();
        });
    }
    else if (juce::isPositiveAndBelow (getActiveTrackIndex(), (int) context.getProject().tracks.size()))
    {
        addNoteAndSelect (snapTick (xToTick (event.x), snapTicks), yToPitch (event.y));
    }
    repaint();
}

void NoteGridComponent::finishGesture()
{
    const auto isNoteDrag = dragMode == NoteDragMode::Move || dragMode == NoteDragMode::ResizeEnd || dragMode == NoteDragMode::ResizeStart;
    if (isNoteDrag && gestureChanged())
    {
        if (dragMode != NoteDragMode::Move && isValidRef (dragRef))
        {
            const auto& tracks = context.getProject().tracks;
            // Only a resize sets the length for later new notes; a move leaves it alone.
            lastNoteLength = juce::jmax (1, tracks[(size_t) dragRef.trackIndex].clips[(size_t) dragRef.clipIndex].notes[(size_t) dragRef.noteIndex].durationTick);
        }
        // Growing the clips has to come before endGestureEdit, so that it belongs to the same undo
        // step as the drag.
        growClipsOfSelection();
    }
    else if (dragMode == NoteDragMode::PaintRun)
    {
        growClipsOfSelection();
    }
    endGestureEdit();
}

void NoteGridComponent::endGestureEdit()
{
    // A gesture the song's rules refuse is taken back whole, and the notes it chose with it.
    if (gesture && ! gesture->end())
        chooseNotes (selectionBeforeGesture);
}

// mouseDrag calls this alone when the grabbed notes are gone: the edit is still ended, but no
// clips are grown.
void NoteGridComponent::resetGesture()
{
    dragMode = NoteDragMode::None;
    dragRef = {};
    axisLock = 0;
    endGestureEdit();
    gesture.reset();
    origNotes.clear();
}

// Clearing the mode matters while the button is still held: further left-button drag events find
// None and edit nothing until the next press.
void NoteGridComponent::endGesture()
{
    panning = false;
    finishGesture();
    resetGesture();
    repaint();
}
