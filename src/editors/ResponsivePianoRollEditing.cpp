/*
 * Turns mouse input over the note area into edits of the song and keeps the selection pointing at
 * the right notes. A press opens one gesture edit and either picks up the note under the pointer
 * or creates one; drag events then write lengths, velocities or positions through that edit, and
 * finishing ends it. The press has to come first, since it sets the mode, the pressed note and the
 * original values that the drag reads. Selected notes are held as track, clip and note indices
 * with their ids beside them, so they can be found again after indices shift.
 */
#include "editors/NoteGridComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "model/ClipPlacement.h"
#include "model/TickMath.h"
#include "model/TrackLookup.h"

#include <algorithm>
#include <optional>

namespace
{
    // Lower bound for a resize drag, applied after snapping, so dragging far down leaves a short
    // note rather than one of zero or negative length.
    constexpr int kMinResizedLength = 240;
    constexpr int kNewNoteVelocity = 100;
    /** Pixels a press may wander before a drag counts, so a click's jitter edits nothing. */
    constexpr float kDragThreshold = 4.0f;
}

// Each index is checked before it is used to reach the next level, so negative or outdated indices
// give false instead of an out-of-range access. Code that holds on to indices across edits has to
// ask here before reading a note.
bool ResponsivePianoRollComponent::isValidNote (int trackIndex, int clipIndex, int noteIndex) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (trackIndex, (int) tracks.size()))
        return false;
    const auto& clips = tracks[(size_t) trackIndex].clips;
    return juce::isPositiveAndBelow (clipIndex, (int) clips.size())
        && juce::isPositiveAndBelow (noteIndex, (int) clips[(size_t) clipIndex].notes.size());
}

void ResponsivePianoRollComponent::setSelectedNotes (std::set<SelectedNote> notes)
{
    selectedNotes = std::move (notes);
    // The ids are read through the new selection, so this has to come after the assignment.
    rememberSelectedNoteIds();
    repaint();
}

// Gives an empty string when the indices no longer lead to a note. followSelectedNotes compares
// the result with the remembered id, so a missing note counts as one that moved.
juce::String ResponsivePianoRollComponent::noteIdAt (const SelectedNote& entry) const
{
    if (! isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
        return {};
    return context.getProject().tracks[(size_t) entry.trackIndex].clips[(size_t) entry.clipIndex].notes[(size_t) entry.noteIndex].id;
}

// Records the id now found at each selected position. Entries that lead nowhere get no record, and
// followSelectedNotes then has only their indices to go by.
void ResponsivePianoRollComponent::rememberSelectedNoteIds()
{
    selectedNoteIds.clear();
    for (const auto& entry : selectedNotes)
        if (isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
            selectedNoteIds[entry] = noteIdAt (entry);
}

// Finds the selected notes again by id after the song has changed. With notes A and B at indices 0
// and 1 and B selected, removing A leaves nothing at index 1; the remembered id differs from that
// empty result, so B is looked up and the selection becomes index 0.
void ResponsivePianoRollComponent::followSelectedNotes()
{
    std::optional<std::unordered_map<juce::String, TrackLookup::NotePlace>> placeOf;   // made on the first note that moved
    std::set<SelectedNote> followed;
    for (const auto& entry : selectedNotes)
    {
        const auto known = selectedNoteIds.find (entry);
        // Without a usable id, or with the id still in its old place, the indices are kept as they
        // are, provided they still lead to a note.
        if (known == selectedNoteIds.end() || known->second.isEmpty() || noteIdAt (entry) == known->second)
        {
            if (isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
                followed.insert (entry);
            continue;
        }
        if (! placeOf.has_value())
            placeOf = TrackLookup::notePlacesById (context.getProject());
        // A note whose id is no longer in the song drops out of the selection here.
        if (const auto found = placeOf->find (known->second); found != placeOf->end())
            followed.insert ({ found->second.track, found->second.clip, found->second.note });
    }
    selectedNotes = std::move (followed);
    // The id records are keyed by the indices, which may just have changed, so they are built
    // anew.
    rememberSelectedNoteIds();
}

//==============================================================================
ResponsivePianoRollComponent::NoteHit ResponsivePianoRollComponent::findNoteAt (int x, int y) const
{
    // Only what paintNotes draws can be hit: playable tracks, unmuted clips, the focus.
    const auto& tracks = context.getProject().tracks;
    // Hit testing takes the same reference tick and lane width as painting, so the pointer is
    // compared with the boxes as drawn.
    const auto ref = getReferenceTick();
    const auto lw = getLaneWidth();
    for (const auto t : visibleTracks)
    {
        if (! isTrackPlayableInCurrentView (t))
            continue;
        const auto& clips = tracks[(size_t) t].clips;
        for (int c = 0; c < (int) clips.size(); ++c)
        {
            const auto& clip = clips[(size_t) c];
            if (clip.clipMuted || ! isInFocus (t, c))
                continue;
            for (int n = 0; n < (int) clip.notes.size(); ++n)
            {
                const auto& note = clip.notes[(size_t) n];
                const auto lane = note.pitch - lowestPitch;
                // One pixel on each side of the lane is left out, as in the drawn body. With lanes
                // 20 pixels wide, lane 2 accepts x from 201 to 218.
                if (lane < 0 || lane >= laneCount || x < 161 + lane * lw || x >= 159 + (lane + 1) * lw)
                    continue;
                const auto start = (std::int64_t) clip.startTick + note.startTick;
                NoteBox box;
                // getNoteBox also supplies the minimum height, so a very short note can be hit
                // over the full height at which it is drawn.
                if (getNoteBox (start, start + note.durationTick, ref, box) && (float) y >= box.top && (float) y <= box.top + box.height)
                    return { t, c, n };
            }
        }
    }
    return {};
}

// Later ticks lie higher on the screen, so the end of a note is its top edge. For an end at y 200,
// every y up to 205 counts as the handle; x and the lower part of the note are not looked at, so
// the hit must already come from findNoteAt.
bool ResponsivePianoRollComponent::isOnResizeHandle (const NoteHit& hit, int y) const
{
    if (! isValidNote (hit.trackIndex, hit.clipIndex, hit.noteIndex))
        return false;
    const auto& clip = context.getProject().tracks[(size_t) hit.trackIndex].clips[(size_t) hit.clipIndex];
    const auto& note = clip.notes[(size_t) hit.noteIndex];
    const auto end = TickMath::saturatingAdd ((std::int64_t) clip.startTick + note.startTick, note.durationTick);
    return y <= tickToY (end, getReferenceTick()) + 5;
}

void ResponsivePianoRollComponent::mouseMove (const juce::MouseEvent& event)
{
    auto shape = juce::MouseCursor::NormalCursor;
    if (event.x >= kSidebarWidth && event.y < getKeyboardTop())
        if (const auto hit = findNoteAt (event.x, event.y); hit.isValid())
            shape = isOnResizeHandle (hit, event.y) ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::DraggingHandCursor;
    setMouseCursor (shape);
}

//==============================================================================
void ResponsivePianoRollComponent::pressNoteArea (const juce::MouseEvent& event)
{
    // The edit is opened before it is known what the press does, because createNoteAt changes the
    // song through it at once. Emplacing also discards an edit left from an earlier gesture.
    gestureEdit.emplace (context, "edit");
    pressPosition = event.getPosition();
    const auto hit = findNoteAt (event.x, event.y);
    if (! hit.isValid())
    {
        createNoteAt (event.x, event.y);
        return;
    }

    const SelectedNote pressed { hit.trackIndex, hit.clipIndex, hit.noteIndex };
    const auto& note = context.getProject().tracks[(size_t) hit.trackIndex].clips[(size_t) hit.clipIndex].notes[(size_t) hit.noteIndex];
    const auto shift = event.mods.isShiftDown();
    dragNote = hit;
    dragStartX = event.x;
    dragStartY = event.y;

    // A right press starts a velocity drag and returns before the context's selected track and
    // clip are set. Without shift it reduces the selection to this note, even if the note was part
    // of a group, so changing a group's velocities needs shift.
    if (event.mods.isRightButtonDown())
    {
        noteDragMode = DragMode::Velocity;
        dragOrigVelocity = note.velocity;
        if (! shift)
            selectedNotes.clear();
        selectedNotes.insert (pressed);
        repaint();
        return;
    }

    context.setSelectedTrackIndex (hit.trackIndex);
    context.setSelectedClipIndex (hit.clipIndex);
    // The handle is tested before a move is assumed, as the two areas overlap at the top of the
    // note. Shift can keep other notes selected, but the drag changes only the pressed note's
    // length.
    if (isOnResizeHandle (hit, event.y))
    {
        noteDragMode = DragMode::Resize;
        dragOrigDuration = note.durationTick;
        if (! shift)
            selectedNotes.clear();
        selectedNotes.insert (pressed);
    }
    else
    {
        noteDragMode = DragMode::Move;
        dragOrigStart = note.startTick;
        dragOrigPitch = note.pitch;
        // Pressing a note that is already selected keeps the group for a move.
        if (! shift && selectedNotes.count (pressed) == 0)
            selectedNotes.clear();
        selectedNotes.insert (pressed);
        // Positions are stored in the set's order, skipping invalid entries. dragNotes walks the
        // same set with the same test and pairs the two by counting, so the selection must stay
        // unchanged during the drag.
        origPositions.clear();
        for (const auto& entry : selectedNotes)
            if (isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
            {
                const auto& other = context.getProject().tracks[(size_t) entry.trackIndex].clips[(size_t) entry.clipIndex].notes[(size_t) entry.noteIndex];
                origPositions.push_back ({ other.startTick, other.pitch });
            }
    }
    repaint();
}

void ResponsivePianoRollComponent::createNoteAt (int x, int y)
{
    const auto& project = context.getProject();
    // The lane the user pressed, before a new clip can change the view.
    const auto pitch = juce::jlimit (0, 127, xToPitch (x));
    // A press below tick zero is treated as a press at the start of the song.
    const auto tick = std::max (0, yToTick (y, getReferenceTick()));

    auto track = context.getSelectedTrackIndex();
    // Without a valid selected track the first one is used and becomes the selection. A project
    // with no tracks has nowhere to put a note, so the press only repaints.
    if (! juce::isPositiveAndBelow (track, (int) project.tracks.size()))
    {
        if (project.tracks.empty())
        {
            repaint();
            return;
        }
        track = 0;
        context.setSelectedTrackIndex (0);
    }

    const auto& clips = project.tracks[(size_t) track].clips;
    // A clip covers its start but not its end, so a press exactly on the border of two adjoining
    // clips finds the later one. The end is summed in 64 bits to avoid overflow.
    const auto found = std::find_if (clips.begin(), clips.end(), [tick] (const MusicClip& clip)
                                     { return clip.startTick <= tick && tick < (std::int64_t) clip.startTick + clip.lengthTick; });
    int clipIndex = (int) std::distance (clips.begin(), found);
    // One undo step holds the note, the clip made for it and the drag that sizes it.
    auto& song = changeInGesture();
    if (found == clips.end())
    {
        // The new clip starts on a multiple of four quarter notes and is four such bars long. At
        // 480 ppq a bar is 1920 ticks, so a press at 5000 asks for a clip at 3840 with length
        // 7680. The minimum of 1 keeps the remainder from dividing by zero.
        const auto bar = std::max (1, 4 * song.ppq);
        clipIndex = ClipPlacement::addEmptyClip (song.tracks[(size_t) track], tick - tick % bar, TickMath::clampLength (4 * (std::int64_t) bar), "Clip");
    }
    context.setSelectedClipIndex (clipIndex);
    auto& clip = song.tracks[(size_t) track].clips[(size_t) clipIndex];
    MusicNote note;
    note.id = juce::Uuid().toString();
    note.pitch = pitch;
    // A clip moved past the pressed tick to avoid an overlap takes the note at its own start.
    const auto relative = std::max ((std::int64_t) 0, (std::int64_t) tick - clip.startTick);
    // Note starts are relative to the clip. The upper limit subtracts the clip's start, so the
    // note's absolute start stays within kMaxTick.
    note.startTick = std::min (TickMath::clampTick (snapTick ((int) relative)), TickMath::kMaxTick - clip.startTick);
    note.durationTick = kSnapTicks;
    note.velocity = kNewNoteVelocity;
    clip.notes.push_back (note);

    // The new note is set up as if its handle had been pressed, so the same drag goes on to size
    // it from one grid step.
    noteDragMode = DragMode::Resize;
    dragNote = { track, clipIndex, (int) clip.notes.size() - 1 };
    dragOrigDuration = kSnapTicks;
    dragStartX = x;
    dragStartY = y;
    selectedNotes = { { dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex } };
    // The added note, and perhaps a clip, are not in the cached indices yet.
    rebuildNoteCache();
    repaint();
}

//==============================================================================
void ResponsivePianoRollComponent::dragNotes (const juce::MouseEvent& event)
{
    if (noteDragMode == DragMode::None || ! gestureEdit.has_value())
        return;
    // If the pressed note no longer exists, the indices held by the gesture are useless, so the
    // whole gesture is dropped.
    if (! isValidNote (dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex))
    {
        resetGesture();
        return;
    }
    // The threshold holds only until the edit has changed something. After that every event
    // counts, so a note can be dragged back to within a few pixels of where it started.
    if (! gestureEdit->hasChanged() && pressPosition.getDistanceFrom (event.getPosition()) < kDragThreshold)
        return;

    auto& tracks = changeInGesture().tracks;
    const auto noteAt = [&tracks] (int t, int c, int n) -> MusicNote& { return tracks[(size_t) t].clips[(size_t) c].notes[(size_t) n]; };
    auto& pressed = noteAt (dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex);

    if (noteDragMode == DragMode::Resize)
    {
        // Up lengthens: lengths are 240 ticks or whole multiples of the grid.
        const auto delta = (std::int64_t) ((float) (event.y - dragStartY) / pixelsPerTick);
        // The length is worked out from the value at the press, not from the last event, so
        // rounding does not add up. At 0.1 pixels per tick, 48 pixels upwards turn 480 ticks into
        // 960 before snapping.
        const auto length = snapTick (TickMath::saturateToInt ((std::int64_t) dragOrigDuration - delta));
        pressed.durationTick = TickMath::clampLength (std::max (kMinResizedLength, length));
    }
    else if (noteDragMode == DragMode::Velocity)
    {
        const auto velocity = juce::jlimit (1, 127, dragOrigVelocity + dragStartY - event.y);
        // The others receive the change the pressed note really made, after its limits. Going from
        // 100 to 110 adds 10, which takes a selected note at 120 to 127.
        const auto change = velocity - dragOrigVelocity;
        pressed.velocity = velocity;
        for (const auto& entry : selectedNotes)
            if (! (entry.trackIndex == dragNote.trackIndex && entry.clipIndex == dragNote.clipIndex && entry.noteIndex == dragNote.noteIndex)
                && isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
            {
                auto& other = noteAt (entry.trackIndex, entry.clipIndex, entry.noteIndex);
                other.velocity = juce::jlimit (1, 127, other.velocity + change);
            }
        // This mode works step by step: the new velocity and pointer position become the base for
        // the next event. Without that, the full distance would be added to the other notes again
        // on each event.
        dragOrigVelocity = velocity;
        dragStartY = event.y;
    }
    else
    {
        const auto lw = getLaneWidth();
        // Positions outside the lanes count as the outermost lane. The pitch therefore changes
        // when the pointer crosses a lane border, one semitone per lane.
        const auto laneOf = [this, lw] (int x) { return juce::jlimit (0, std::max (0, laneCount - 1), (x - kSidebarWidth) / lw); };
        const auto laneDelta = laneOf (event.x) - laneOf (dragStartX);
        const auto tickDelta = (std::int64_t) ((float) (event.y - dragStartY) / pixelsPerTick);
        // Starts stay clip-relative, on the clip's own grid, never before the clip or past the song's range.
        const auto place = [&] (const SelectedNote& entry, const OrigNotePos& origin)
        {
            const auto& clip = tracks[(size_t) entry.trackIndex].clips[(size_t) entry.clipIndex];
            auto& note = noteAt (entry.trackIndex, entry.clipIndex, entry.noteIndex);
            // Moving down means earlier, hence the subtraction. Each note is limited by itself, so
            // a group can close up at the edge: starts 0 and 480 moved 240 ticks earlier become 0
            // and 240 before snapping.
            const auto start = snapTick (TickMath::saturateToInt (std::max ((std::int64_t) 0, (std::int64_t) origin.startTick - tickDelta)));
            note.startTick = std::min (TickMath::clampTick (start), TickMath::kMaxTick - clip.startTick);
            note.pitch = juce::jlimit (0, 127, origin.pitch + laneDelta);
        };
        // A group takes its original positions from the recorded list; a single note uses the
        // values stored for the pressed one.
        if (selectedNotes.size() > 1)
        {
            size_t k = 0;
            for (const auto& entry : selectedNotes)
                if (isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex) && k < origPositions.size())
                    place (entry, origPositions[k++]);
        }
        else
        {
            place ({ dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex }, { dragOrigStart, dragOrigPitch });
        }
    }
    // Only the flag is set here. The next paint rebuilds the index once, however many drag events
    // came before it.
    drawIndexStale = true;
    repaint();
}

// Growing the clips comes before the edit is ended, so that the new clip lengths belong to the
// same edit as the notes. The drag state is left in place; resetGesture clears it.
void ResponsivePianoRollComponent::finishGesture()
{
    if (! gestureEdit.has_value())
        return;

    if (noteDragMode == DragMode::Move || noteDragMode == DragMode::Resize)
    {
        // The clips of the notes the drag moved grow to hold them; a clip elsewhere whose notes run
        // past its end (played or imported so) keeps its length.
        if (gestureEdit->hasChanged())
        {
            auto& tracks = gestureEdit->change().tracks;
            const auto grow = [this, &tracks] (int t, int c, int n)
            {
                if (isValidNote (t, c, n))
                    NoteGridComponent::ensureClipLength (tracks[(size_t) t].clips[(size_t) c]);
            };
            grow (dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex);
            for (const auto& entry : selectedNotes)
                grow (entry.trackIndex, entry.clipIndex, entry.noteIndex);
        }
    }
    // A gesture the song's rules refuse is taken back: a note drawn there is gone again, the
    // notes moved back stay selected.
    if (! gestureEdit->end())
        followSelectedNotes();
    // The focus follows the pressed note's clip from here on.
    if (noteDragMode == DragMode::Move || noteDragMode == DragMode::Resize)
        rebuildNoteCache();
}

// Requires an open gesture edit, which pressNoteArea creates and dragNotes checks for.
MusicProject& ResponsivePianoRollComponent::changeInGesture()
{
    return gestureEdit->change();
}

// Clears the drag state and discards the edit without calling end() on it. The selection is left
// alone.
void ResponsivePianoRollComponent::resetGesture()
{
    noteDragMode = DragMode::None;
    dragNote = {};
    gestureEdit.reset();
    origPositions.clear();
}

void ResponsivePianoRollComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (event.x >= kSidebarWidth && event.y < getKeyboardTop())
        if (const auto hit = findNoteAt (event.x, event.y); hit.isValid())
        {
            // A gesture still held refers to notes by index, and erasing shifts the later indices,
            // so it is dropped before the separate edit.
            resetGesture();
            context.edit ("edit", [&hit] (MusicProject& song)
            {
                auto& notes = song.tracks[(size_t) hit.trackIndex].clips[(size_t) hit.clipIndex].notes;
                notes.erase (notes.begin() + hit.noteIndex);
            });
            // Indices after the erased note are now one too high, so the selection is emptied
            // rather than corrected.
            selectedNotes.clear();
            rebuildNoteCache();
        }
    repaint();
}

void ResponsivePianoRollComponent::deleteSelectedNotes()
{
    // The indices must be current before they are used for erasing; otherwise a song changed since
    // the selection was made would lose other notes.
    followSelectedNotes();
    // From the last index down, so erasing keeps the remaining indices valid.
    const std::vector<SelectedNote> doomed (selectedNotes.rbegin(), selectedNotes.rend());
    context.edit ("edit", [this, &doomed] (MusicProject& song)
    {
        for (const auto& entry : doomed)
            if (isValidNote (entry.trackIndex, entry.clipIndex, entry.noteIndex))
            {
                auto& notes = song.tracks[(size_t) entry.trackIndex].clips[(size_t) entry.clipIndex].notes;
                notes.erase (notes.begin() + entry.noteIndex);
            }
    });
    selectedNotes.clear();
    rebuildNoteCache();
    repaint();
}
