// ArrangementComponent: what the pointer does in the lanes with each edit tool (move, resize,
// split, erase, mute, glue, draw, range, seek, rubber band, pan), hover and double-click.
#include "editors/ArrangementComponent.h"

#include "audio/TransportState.h"
#include "editors/ClipOverlapIndex.h"
#include "editors/TimelineGeometry.h"
#include "model/ClipMerge.h"
#include "model/ClipSplit.h"
#include "model/TickMath.h"

#include <algorithm>
#include <unordered_map>

using namespace TimelineGeometry;

namespace
{
    // Since Ctrl counts as well, a Ctrl-press in the lanes opens the menu before the edit tools
    // see it.
    bool isPopupTrigger (const juce::MouseEvent& e)
    {
        // JUCE on Linux counts only the right button as the popup trigger.
        return e.mods.isPopupMenu() || e.mods.isCtrlDown();
    }

    // Gives the first match in list order, or -1. The end is exclusive: a clip at 960 of length
    // 480 covers 960 to 1439, and 1440 misses it. The 64-bit sum keeps a late start plus a long
    // length from overflowing.
    int audioClipAt (const MusicTrack& track, int tick)
    {
        for (int i = 0; i < (int) track.audioClips.size(); ++i)
        {
            const auto& clip = track.audioClips[(size_t) i];
            if (clip.startTick <= tick && (std::int64_t) tick < (std::int64_t) clip.startTick + clip.lengthTick)
                return i;
        }
        return -1;
    }
}

// Destroying the view in the middle of a seek must not leave the shared transport with its
// playhead held.
ArrangementComponent::~ArrangementComponent()
{
    releasePlayheadHold();
}

int ArrangementComponent::tickAtX (int x) const
{
    // The sum is done in double, so large scroll offsets cannot overflow an int. Because of the
    // truncation, a point less than one tick left of the lanes' origin still gives 0, so callers
    // that need a non-negative tick clamp or test it themselves.
    return truncToInt (pixelsToTicks ((double) x + scrollX - kHeaderWidth));
}

// Clips are tested in list order with an exclusive end, so where one clip ends and the next begins
// the later one is hit. The result indexes the track's clip list and goes stale as soon as that
// list changes.
int ArrangementComponent::hitClipAt (int track, int tick) const
{
    if (! isValidTrack (track) || tick < 0)
        return -1;
    const auto& clips = context.getProject().tracks[(size_t) track].clips;
    for (int i = 0; i < (int) clips.size(); ++i)
        if (clips[(size_t) i].startTick <= tick && (std::int64_t) tick < (std::int64_t) clips[(size_t) i].startTick + clips[(size_t) i].lengthTick)
            return i;
    return -1;
}

// Call this before writing to the song, so that the undo step is taken from the state before the
// change. Only the first label of a gesture counts: a drag that moves a clip in time and then
// drops it on another row stays "move clip", while a pure row change becomes "move clip to track".
MusicProject& ArrangementComponent::changeInGesture (const char* label)
{
    if (! gestureEdit.has_value())
        gestureEdit.emplace (context, label);
    return gestureEdit->change();
}

// A gesture that changed nothing has no gestureEdit, so a plain click leaves no undo step. The
// reset lets the next gesture open a step of its own.
void ArrangementComponent::endGestureEdit()
{
    if (gestureEdit.has_value())
        gestureEdit->end();
    gestureEdit.reset();
}

// The flag limits the release to a hold this component took, and makes a second call harmless.
void ArrangementComponent::releasePlayheadHold()
{
    if (holdingPlayhead)
        context.getTransport().setPlayheadHeld (false);
    holdingPlayhead = false;
}

void ArrangementComponent::seekPlayheadAtX (int x, bool noSnap)
{
    // A seek drag that strays into the header column leaves the playhead at its last place.
    if (x < kHeaderWidth)
        return;
    const auto tick = juce::jmax (0, tickAtX (x));
    context.getTransport().seek (TickMath::clampTick (noSnap ? tick : snapTick (tick)));
    context.playheadMoved();
}

// Wider than isDragActive: it also counts range, seek, pan and volume gestures. A volume drag has
// no flag of its own; its track index serves as one.
bool ArrangementComponent::isGestureActive() const noexcept
{
    return draggingClip || rubberBandActive || pencilDragging || rangeDragging || seekOnPress || seekPending
        || panning || volumeDragTrack >= 0;
}

// There is no mouse event to ask here, so the last position seen by mouseDown or mouseDrag stands
// in for the release point and decides the row a dragged clip lands on.
void ArrangementComponent::endGesture()
{
    finishGesture (lastPointerPosition);
}

// A view hidden in the middle of a press may not see the release, which would leave the playhead
// held and the gesture's edit open.
void ArrangementComponent::visibilityChanged()
{
    if (! isShowing())
        endGesture();
}

//==============================================================================
void ArrangementComponent::mouseDown (const juce::MouseEvent& e)
{
    // Focus brings the keys to keyPressed. JUCE expects a component to be on screen when it grabs
    // focus, hence the test.
    if (isShowing())
        grabKeyboardFocus();
    const auto position = e.getPosition();
    lastPointerPosition = position;

    // Panning is handled first, so it works over headers, clips and empty space alike without
    // touching the selection.
    if (e.mods.isMiddleButtonDown())
    {
        panning = true;
        panLastPosition = position;
        return;
    }
    // The button lies below the last row, where the row lookup finds no track and the press would
    // end as one on the empty area.
    if (position.x < kHeaderWidth && isInAddTrackButton (position))
    {
        windows.showTrackAddMenu();
        return;
    }

    const auto track = getTrackIndexAtY (position.y);
    if (! isValidTrack (track))
    {
        if (isPopupTrigger (e))
            showEmptyAreaMenu();
        return;
    }

    context.setSelectedTrackIndex (track);
    if (position.x < kHeaderWidth)
        pressHeader (e, track);
    else
        pressInLanes (e, track);
}

// The order decides who gets the press: the menu, then a MIDI clip, then an audio clip, then the
// empty lane. Video clips are not tested, so a press on one acts as a press on the empty lane.
void ArrangementComponent::pressInLanes (const juce::MouseEvent& e, int track)
{
    const auto tick = tickAtX (e.x);
    const auto clip = hitClipAt (track, tick);

    if (isPopupTrigger (e))
    {
        if (clip >= 0)
        {
            // The selection narrows to the clip under the pointer before the menu opens, so the
            // clip commands in the menu act on that clip. Over an empty spot the selection stays
            // as it was.
            clipSelection.assign (context.getProject(), { { track, clip } });
            context.setSelectedClipIndex (clip);
            repaint();
        }
        showTrackContextMenu (track);
        return;
    }

    if (clip >= 0)
    {
        pressOnClip (e, track, clip, tick);
        return;
    }
    // An audio clip takes the press whatever the tool: it drops the MIDI clip selection and starts
    // neither a seek nor a rubber band.
    if (tick >= 0 && audioClipAt (context.getProject().tracks[(size_t) track], tick) >= 0)
    {
        context.setSelectedClipIndex (-1);
        clearClipSelection();
        return;
    }
    pressOnEmptyLane (e, track, tick);
}

// Cut, Eraser, Mute and Glue finish their work on the press, each as an edit of its own. Select,
// Pencil and Range all start a drag here, so the pencil draws only on empty lane.
void ArrangementComponent::pressOnClip (const juce::MouseEvent& e, int track, int clip, int tick)
{
    switch (context.getEditTool())
    {
        case EditTool::Cut:
            splitClip (track, clip, tick);
            break;
        case EditTool::Eraser:
            context.edit ("erase clip", [&] (MusicProject& song)
            {
                song.tracks[(size_t) track].clips.erase (song.tracks[(size_t) track].clips.begin() + clip);
                // Erasing shifts every later clip of the track down by one index, so the selection
                // is dropped within the same edit rather than left pointing at a neighbour.
                context.setSelectedClipIndex (-1);
                clipSelection.clear();
            });
            break;
        case EditTool::Mute:
            context.edit ("mute clip", [&] (MusicProject&) { findClip (track, clip)->clipMuted = ! findClip (track, clip)->clipMuted; });
            break;
        case EditTool::Glue:
            glueClip (track, clip);
            break;
        case EditTool::Select:
        case EditTool::Pencil:
        case EditTool::Range:
            startClipDrag (e, track, clip, tick);
            break;
    }
    repaint();
}

void ArrangementComponent::pressOnEmptyLane (const juce::MouseEvent& e, int track, int tick)
{
    switch (context.getEditTool())
    {
        case EditTool::Select:
            // With Shift the list survives, and a rubber band that grows out of this press adds to
            // it.
            if (! e.mods.isShiftDown())
                clipSelection.clear();
            // The press is undecided: it seeks until the pointer has travelled far enough for
            // mouseDrag to turn it into a rubber band.
            seekOnPress = seekPending = true;
            pressPosition = e.getPosition();
            // The hold is taken before the first seek and stays until the release or the switch to
            // a rubber band; holdingPlayhead records that it must be given back.
            context.getTransport().setPlayheadHeld (true);
            holdingPlayhead = true;
            context.stopSoundingNotes();
            seekPlayheadAtX (e.x, e.mods.isAltDown());
            repaint();
            break;
        case EditTool::Pencil:
            createPencilClip (track, tick);
            break;
        case EditTool::Range:
        {
            rangeDragging = true;
            // The anchor stays fixed for the whole drag. The range starts empty, so a click
            // without a drag ends with no clip selected.
            rangeAnchorTick = TickMath::clampTick (snapTick (juce::jmax (0, tick)));
            context.setRange (rangeAnchorTick, rangeAnchorTick);
            repaint();
            break;
        }
        case EditTool::Cut:
        case EditTool::Eraser:
        case EditTool::Mute:
        case EditTool::Glue:
            startRubberBand (e);
            break;
    }
}

void ArrangementComponent::startClipDrag (const juce::MouseEvent& e, int track, int clip, int tick)
{
    context.setSelectedTrackIndex (track);
    context.setSelectedClipIndex (clip);

    // Shift only toggles the clip in the list and starts no drag. The clip has become the main
    // selected clip by then, even when the toggle takes it out of the list.
    if (e.mods.isShiftDown())
    {
        clipSelection.toggle (context.getProject(), track, clip);
        repaint();
        return;
    }

    // The list is what the keys act on: a press on a clip outside it makes the list that clip.
    if (isClipInSelectionList (track, clip))
    {
        // Narrowing the list to this clip waits for the release: a drag must move all the listed
        // clips, and only a click without movement picks out the one.
        pressedInMultiSelection = clipSelection.size() > 1;
    }
    else
    {
        clipSelection.assign (context.getProject(), { { track, clip } });
        pressedInMultiSelection = false;
    }

    // Only the Select tool resizes; with Pencil or Range a press on an edge moves the clip.
    const auto edge = context.getEditTool() == EditTool::Select ? clipHitEdgeX (track, clip, e.x) : 0;
    dragMode = edge > 0 ? ClipDragMode::ResizeEnd : edge < 0 ? ClipDragMode::ResizeStart : ClipDragMode::Move;
    draggingClip = true;
    dragTrack = track;
    dragClip = clip;
    dragAnchorTick = tick;
    const auto& pressed = *findClip (track, clip);
    // Each drag step works from these starting values, not from the last step, so rounding by the
    // snap does not add up.
    dragOriginalStart = pressed.startTick;
    dragOriginalLength = pressed.lengthTick;
    resizeOriginalNotes.clear();
    // Every resize step trims a fresh copy of these notes, so notes cut off by a shorter length
    // come back when the same drag lengthens the clip again.
    if (dragMode != ClipDragMode::Move)
        resizeOriginalNotes = pressed.notes;
    dragMoved = false;
    // The batch is read from the selection list, so this has to follow the list update above.
    beginClipDragBatch (track, clip);
    repaint();
}

void ArrangementComponent::splitClip (int track, int clip, int tick)
{
    const auto& hit = *findClip (track, clip);
    // The cut is relative to the clip's start and snapped down. With a clip at 960 and a snap of
    // 1920, a press at 2500 snaps to 1920 and cuts at 960; a press at 1500 snaps to 0 and gives
    // -960. canSplit judges the result before an edit is opened, so a refused cut leaves no undo
    // step.
    const auto split = TickMath::saturateToInt ((std::int64_t) snapTick (tick) - hit.startTick);
    juce::String message;
    if (! ClipSplit::canSplit (hit, split, message))
        return;

    context.edit ("cut clip", [&] (MusicProject& song)
    {
        ClipSplit::splitClip (song.tracks[(size_t) track], clip, split, ClipSplit::kCutTool, message);
    });
}

void ArrangementComponent::glueClip (int track, int clip)
{
    auto& song = context.getProject();
    auto& clips = song.tracks[(size_t) track].clips;
    const auto& hit = clips[(size_t) clip];
    const auto hitEnd = (std::int64_t) hit.startTick + hit.lengthTick;

    // The partner is the clip that follows in time: one starting before the hit clip would give
    // a shorter (or negative) length and notes with negative starts.
    int partner = -1;
    // The earliest follower wins, and the lower index wins a tie. A clip starting on the same tick
    // as the hit one also qualifies.
    for (int i = 0; i < (int) clips.size(); ++i)
        if (i != clip && clips[(size_t) i].startTick >= hit.startTick
            && (partner < 0 || clips[(size_t) i].startTick < clips[(size_t) partner].startTick))
            partner = i;
    // The gap may be at most one quarter note. With ppq 960 and a clip ending at 1920, a partner
    // at 2880 is glued and one at 2881 is not. An overlapping partner gives a negative gap and
    // passes.
    if (partner < 0 || (std::int64_t) clips[(size_t) partner].startTick - hitEnd > song.ppq)
        return;

    context.edit ("glue clips", [&] (MusicProject& target)
    {
        juce::String message;
        ClipMerge::mergeInto (target.tracks[(size_t) track], clip, { partner }, ClipMerge::NoteIds::keep, message);
    });
}

void ArrangementComponent::createPencilClip (int track, int tick)
{
    const auto& song = context.getProject();
    const auto& lane = song.tracks[(size_t) track];
    const auto start = TickMath::clampTick (snapTick (juce::jmax (0, tick)));
    const auto bar = ticksPerBar (song);
    // The new clip needs a whole free bar from the snapped start, otherwise nothing is created.
    // The -1 means that no existing clip is left out of the test.
    if (lane.wouldClipOverlap (start, bar, -1))
    {
        repaint();
        return;
    }

    // The edit is opened as a gesture and stays open until the release, so creating the clip and
    // stretching it undo together.
    auto& target = changeInGesture ("pencil create clip").tracks[(size_t) track];
    MusicClip clip;
    clip.id = juce::Uuid().toString();
    // The name follows the clip count, so three existing clips give "Clip 4". Names can repeat
    // after deletions; the id is what tells clips apart.
    clip.name = "Clip " + juce::String (target.clips.size() + 1);
    clip.startTick = start;
    clip.lengthTick = bar;
    target.clips.push_back (std::move (clip));

    // The new clip reaches the rest of the program with the release, stretched or not.
    pencilDragging = true;
    pencilTrack = track;
    pencilClip = (int) target.clips.size() - 1;
    pencilStart = start;
    repaint();
}

void ArrangementComponent::startRubberBand (const juce::MouseEvent& e)
{
    if (! e.mods.isShiftDown())
        clipSelection.clear();
    rubberBandActive = true;
    rubberBandAnchor = e.getPosition();
    rubberBand = { e.x, e.y, 0, 0 };
    repaint();
}

//==============================================================================
void ArrangementComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    lastPointerPosition = position;
    const auto tick = tickAtX (e.x);

    // The branches are exclusive and their order matters: a volume drag comes first, and a pending
    // seek must come before the rubber band it may turn into.
    if (volumeDragTrack >= 0)
    {
        if (isValidTrack (volumeDragTrack))
            setLiveVolumeAtX (e.x);
        repaint();
    }
    else if (pencilDragging && findClip (pencilTrack, pencilClip) != nullptr)
    {
        dragPencil (tick);
    }
    else if (rangeDragging)
    {
        const auto d = TickMath::clampTick (snapTick (juce::jmax (0, tick)));
        // Sorting the two ends lets the drag go either way: with the anchor at 1920 and the
        // pointer at 960 the range is 960 to 1920.
        context.setRange (juce::jmin (d, rangeAnchorTick), juce::jmax (d, rangeAnchorTick));
        repaint();
    }
    else if (seekPending && ! rubberBandActive)
    {
        // The distance is the sum of both axes: 2 right and 2 down makes 4 and still seeks, 3
        // right and 2 down makes 5 and starts the band.
        const auto distance = std::abs (position.x - pressPosition.x) + std::abs (position.y - pressPosition.y);
        if (distance < 5)
        {
            seekPlayheadAtX (e.x, e.mods.isAltDown());
        }
        else
        {
            seekOnPress = seekPending = false;
            releasePlayheadHold();
            rubberBandActive = true;
            // The band starts at the press, not at the current point, so the first few pixels are
            // not lost. The playhead stays where the last seek put it.
            rubberBandAnchor = pressPosition;
            rubberBand = { pressPosition.x, pressPosition.y, 0, 0 };
        }
        repaint();
    }
    else if (draggingClip && dragTrack >= 0 && dragMode != ClipDragMode::Move)
    {
        dragResize (tick);
    }
    else if (draggingClip && dragTrack >= 0)
    {
        dragMove (tick);
    }
    else if (! rubberBandActive)
    {
        if (panning || e.mods.isMiddleButtonDown())
        {
            // Previous minus current makes the content follow the pointer: moving 10 pixels right
            // scrolls by -10.
            context.timelineScrollBy (panLastPosition.x - position.x, panLastPosition.y - position.y);
            panLastPosition = position;
            panning = true;
        }
    }
    else
    {
        // Built from two opposite corners, so the band may be drawn in any direction.
        rubberBand = juce::Rectangle<int> (rubberBandAnchor, position);
        repaint();
    }
}

void ArrangementComponent::dragPencil (int tick)
{
    auto& song = context.getProject();
    const auto d = TickMath::clampTick (snapTick (juce::jmax (0, tick)));
    if (d > pencilStart)
    {
        const auto& track = song.tracks[(size_t) pencilTrack];
        const auto quarter = juce::jmax (1, song.ppq / 4);
        // A stretch toward a neighbour stops at the longest sixteenth-note length that still fits.
        for (auto length = juce::jmax (d - pencilStart, quarter); length >= quarter; length -= quarter)
        {
            if (! track.wouldClipOverlap (pencilStart, length, pencilClip))
            {
                // This writes directly because createPencilClip has already opened the gesture's
                // undo step.
                findClip (pencilTrack, pencilClip)->lengthTick = length;
                break;
            }
        }
    }
    repaint();
}

void ArrangementComponent::dragResize (int tick)
{
    auto* clip = findClip (dragTrack, dragClip);
    if (clip == nullptr)
    {
        draggingClip = false;
        dragMode = ClipDragMode::None;
        return;
    }

    auto& song = context.getProject();
    const auto& track = song.tracks[(size_t) dragTrack];
    const auto e = (std::int64_t) snapTick (juce::jmax (0, tick));
    const auto minimum = (std::int64_t) juce::jmax (1, song.ppq / 4);

    if (dragMode == ClipDragMode::ResizeStart)
    {
        // The end stays where it was when the drag began; only the start moves. With an end of
        // 3840 and a minimum of 240, a pointer snapped to 3800 gives start 3600 and length 240.
        const auto end = (std::int64_t) dragOriginalStart + dragOriginalLength;
        const auto newStart = (int) std::max<std::int64_t> (0, std::min (end - minimum, e));
        const auto newLength = TickMath::clampLength (end - newStart);
        // An extent that would overlap a neighbour is ignored, so the clip keeps the last one that
        // fitted.
        if ((newStart != clip->startTick || newLength != clip->lengthTick) && ! track.wouldClipOverlap (newStart, newLength, dragClip))
        {
            changeInGesture ("resize clip");
            // Note starts are relative to the clip, so the shift keeps them at the same place in
            // the song. Moving the start from 1920 to 2400 gives -480: a note at 240 of length 480
            // runs from -240 to 240 and is cut to its last 240 ticks, while one at 0 of length 480
            // ends at 0 and is dropped.
            const auto shift = (std::int64_t) dragOriginalStart - newStart;
            std::vector<MusicNote> notes;
            for (auto note : resizeOriginalNotes)
            {
                const auto start = note.startTick + shift, noteEnd = start + note.durationTick;
                if (noteEnd <= 0)
                    continue;
                note.startTick = TickMath::clampTick (start);
                note.durationTick = TickMath::clampLength (start < 0 ? noteEnd : (std::int64_t) note.durationTick);
                notes.push_back (note);
            }
            clip->startTick = newStart;
            clip->lengthTick = newLength;
            clip->notes = std::move (notes);
            dragMoved = true;
        }
    }
    else
    {
        const auto newLength = TickMath::clampLength (std::max (e - clip->startTick, minimum));
        if (newLength != clip->lengthTick && ! track.wouldClipOverlap (clip->startTick, newLength, dragClip))
        {
            changeInGesture ("resize clip");
            std::vector<MusicNote> notes;
            for (auto note : resizeOriginalNotes)
            {
                // With a new length of 960, a note at 960 is dropped and one at 720 of length 480
                // is cut to 240.
                if (note.startTick >= newLength)
                    continue;
                note.durationTick = (int) std::min<std::int64_t> (note.durationTick, (std::int64_t) newLength - note.startTick);
                notes.push_back (note);
            }
            clip->lengthTick = newLength;
            clip->notes = std::move (notes);
            dragMoved = true;
        }
    }
    repaint();
}

void ArrangementComponent::dragMove (int tick)
{
    // The grab offset is kept: a clip at 1920 grabbed at 2000 with the pointer now at 3000 leads
    // to 2920. Snapping comes afterwards, so the clip's start lands on the grid, not the pointer;
    // a snap of 480 gives 2880.
    const auto raw = (std::int64_t) juce::jmax (0, tick) + dragOriginalStart - dragAnchorTick;
    const auto lead = snapTick ((int) juce::jlimit<std::int64_t> (-TickMath::kMaxTick, TickMath::kMaxTick, raw));
    if (dragOrigins.empty())
        beginClipDragBatch (dragTrack, dragClip);

    auto& song = context.getProject();
    // One overlap index per track, built when first needed and kept for this drag event only.
    std::unordered_map<int, ClipOverlapIndex> tracksByStart;
    for (const auto& origin : dragOrigins)
    {
        auto* clip = findClip (origin.track, origin.clip);
        if (clip == nullptr)
            continue;
        // The other clips keep their distance to the pressed one: with the lead at 2880, a clip
        // that began 480 ticks after it goes to 3360.
        const auto start = TickMath::clampTick ((std::int64_t) lead + origin.startTick - dragOriginalStart);
        if (start == clip->startTick)
            continue;
        auto index = tracksByStart.find (origin.track);
        if (index == tracksByStart.end())
            index = tracksByStart.emplace (origin.track, ClipOverlapIndex (song.tracks[(size_t) origin.track])).first;
        // The test uses the span with ringing notes and leaves out the clip itself. A clip without
        // room stays where it is for this event, while others in the batch may still move.
        if (index->second.overlaps (start, origin.spanTicks, [self = origin.clip] (int i) { return i == self; }))
            continue;
        changeInGesture ("move clip");
        const auto oldStart = clip->startTick;
        clip->startTick = start;
        // The index must learn of each move, or the clips later in the batch would be tested
        // against a place already left.
        index->second.moved (origin.clip, oldStart);
        dragMoved = true;
    }
    repaint();
}

//==============================================================================
void ArrangementComponent::mouseUp (const juce::MouseEvent& e)
{
    finishGesture (e.getPosition());
}

// Shared by the real release and endGesture. Each kind of gesture is tested by its own flag, so
// calling it with none open only repaints. The drag fields are reset before endGestureEdit, so
// whatever runs when the change spreads no longer finds that drag open.
void ArrangementComponent::finishGesture (juce::Point<int> position)
{
    panning = false;
    if (seekOnPress)
        releasePlayheadHold();
    seekOnPress = seekPending = false;

    if (pencilDragging)
    {
        pencilDragging = false;
        pencilTrack = pencilClip = -1;
        endGestureEdit();
    }
    if (rangeDragging)
        finishRangeSelection();

    if (draggingClip)
    {
        // The row change happens at the release, and before endGestureEdit, so it joins the undo
        // step of the horizontal move.
        if (dragMode == ClipDragMode::Move && dragOrigins.size() > 1)
            moveClipBatchToTrackRow (getTrackIndexAtY (position.y));
        else if (dragMode == ClipDragMode::Move && dragOrigins.size() == 1)
            finishSingleClipRowChange (position);

        // This is the click held back by startClipDrag: nothing moved, so the list narrows to the
        // pressed clip. It needs dragTrack and dragClip, which are reset just below.
        if (pressedInMultiSelection && ! dragMoved)
            clipSelection.assign (context.getProject(), { { dragTrack, dragClip } });

        draggingClip = false;
        dragMode = ClipDragMode::None;
        dragOrigins.clear();
        resizeOriginalNotes.clear();
        dragTrack = dragClip = -1;
        dragMoved = pressedInMultiSelection = false;
        endGestureEdit();
    }
    if (rubberBandActive)
        finishRubberBand();

    if (volumeDragTrack >= 0)
    {
        volumeDragTrack = -1;
        endGestureEdit();
    }
    repaint();
}

void ArrangementComponent::finishSingleClipRowChange (juce::Point<int> position)
{
    const auto target = getTrackIndexAtY (position.y);
    const auto* clip = findClip (dragTrack, dragClip);
    // A release outside the rows, on the clip's own row or on a track not shown in the active tab
    // leaves the clip on its track.
    if (clip == nullptr || ! isValidTrack (target) || target == dragTrack || visualRowOf (target) < 0)
        return;

    auto& song = context.getProject();
    auto& destination = song.tracks[(size_t) target];
    // Without room on the target track the clip also stays on its own, keeping the time the drag
    // gave it.
    if (destination.wouldClipOverlap (clip->startTick, clip->endTick() - clip->startTick, -1))
        return;

    changeInGesture ("move clip to track");
    auto& source = song.tracks[(size_t) dragTrack].clips;
    destination.clips.push_back (source[(size_t) dragClip]);
    source.erase (source.begin() + dragClip);
    // The clip now has a new track and index. The drag fields, the main selection and the list
    // must all follow, since the old pair may name another clip or none.
    dragTrack = target;
    dragClip = (int) destination.clips.size() - 1;
    context.setSelectedTrackIndex (target);
    context.setSelectedClipIndex (dragClip);
    clipSelection.assign (song, { { target, dragClip } });
    dragMoved = true;
}

void ArrangementComponent::finishRangeSelection()
{
    rangeDragging = false;
    clipSelection.clear();
    const auto start = (std::int64_t) context.getRangeStartTick(), end = (std::int64_t) context.getRangeEndTick();
    const auto& song = context.getProject();
    // An empty range selects nothing. Only tracks of the active tab are searched.
    if (start >= 0 && start < end)
        for (const auto track : song.getActiveTabTrackIndices())
            if (isValidTrack (track))
                for (int i = 0; i < (int) song.tracks[(size_t) track].clips.size(); ++i)
                {
                    const auto& clip = song.tracks[(size_t) track].clips[(size_t) i];
                    // Touching ends do not count: a clip from 0 to 1920 is outside a range that
                    // starts at 1920.
                    if (clip.startTick < end && start < (std::int64_t) clip.startTick + clip.lengthTick)
                        clipSelection.add (song, track, i);
                }

    if (! clipSelection.empty())
    {
        const auto [track, clip] = clipSelection.places().front();
        context.setSelectedTrackIndex (track);
        context.setSelectedClipIndex (clip);
    }
    repaint();
}

void ArrangementComponent::finishRubberBand()
{
    rubberBandActive = false;
    const auto height = juce::jmax (1, trackRowHeight());
    // The scroll offset turns view pixels into rows: with rows of 60, a scrollY of 30 and a band
    // from y 40 to 100, 70 / 60 and 130 / 60 give rows 1 to 2. The minimum height of 1 prevents a
    // division by zero.
    const auto firstRow = (scrollY + rubberBand.getY()) / height, lastRow = (scrollY + rubberBand.getBottom()) / height;
    const auto startTick = (std::int64_t) truncToInt (pixelsToTicks ((double) rubberBand.getX() + scrollX - kHeaderWidth));
    const auto endTick = (std::int64_t) truncToInt (pixelsToTicks ((double) rubberBand.getRight() + scrollX - kHeaderWidth));

    const auto& song = context.getProject();
    const auto shown = song.getActiveTabTrackIndices();
    for (int row = juce::jmax (0, firstRow); row <= lastRow && row < (int) shown.size(); ++row)
    {
        const auto track = shown[(size_t) row];
        if (! isValidTrack (track))
            continue;
        for (int i = 0; i < (int) song.tracks[(size_t) track].clips.size(); ++i)
        {
            const auto& clip = song.tracks[(size_t) track].clips[(size_t) i];
            // Partial cover is enough. Hits are added to the list, which startRubberBand or the
            // press has already emptied unless Shift was down.
            if (clip.startTick < endTick && startTick < (std::int64_t) clip.startTick + clip.lengthTick)
                clipSelection.add (song, track, i);
        }
    }
    rubberBand = {};

    // The first listed clip becomes the main selection, so single-clip commands have one to work
    // on.
    if (! clipSelection.empty())
    {
        const auto [track, clip] = clipSelection.places().front();
        context.setSelectedTrackIndex (track);
        context.setSelectedClipIndex (clip);
    }
    repaint();
}

//==============================================================================
void ArrangementComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    // These tools act on the press itself, so a double-click with them must not open an editor as
    // well.
    const auto tool = context.getEditTool();
    if (tool == EditTool::Cut || tool == EditTool::Eraser || tool == EditTool::Mute || tool == EditTool::Glue)
        return;
    const auto track = getTrackIndexAtY (e.y);
    if (! isValidTrack (track))
        return;

    if (e.x < kHeaderWidth)
    {
        if (getTitleBounds (track).contains (e.getPosition()))
            renameTrackWithDialog (track);
        return;
    }

    const auto tick = juce::jmax (0, tickAtX (e.x));
    const auto& song = context.getProject();
    const auto& lane = song.tracks[(size_t) track];
    if (const auto clip = hitClipAt (track, tick); clip >= 0)
    {
        // The editor receives a tick inside the clip: a click at 2400 on a clip starting at 1920
        // passes 480.
        const auto relative = tick - lane.clips[(size_t) clip].startTick;
        context.setSelectedTrackIndex (track);
        context.setSelectedClipIndex (clip);
        windows.showMidiEditorWindow (relative);
        return;
    }
    if (audioClipAt (lane, tick) >= 0)
    {
        context.setSelectedTrackIndex (track);
        context.setSelectedClipIndex (-1);
        return;
    }
    for (const auto& video : lane.videoClips)
    {
        // A video without a length counts as one tick long, so it can still be hit at its start.
        if (video.startTick <= tick && (std::int64_t) tick < (std::int64_t) video.startTick + juce::jmax (video.lengthTick, 1))
        {
            // A copy, so the path does not depend on the reference into the song while the
            // selection calls run.
            const auto path = video.filePath;
            context.setSelectedTrackIndex (track);
            context.setSelectedClipIndex (-1);
            windows.showVideoPreviewWindow (path);
            return;
        }
    }
}

void ArrangementComponent::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    const auto overAddTrack = isInAddTrackButton (position);
    const auto track = getTrackIndexAtY (e.y);
    const auto button = (e.x < kHeaderWidth && isValidTrack (track)) ? hitTestRowButton (track, position) : RowButton::None;
    setHover (track, button, overAddTrack);

    auto chosen = juce::MouseCursor::NormalCursor;
    if (overAddTrack || button != RowButton::None)
        chosen = juce::MouseCursor::PointingHandCursor;
    else if (context.getEditTool() == EditTool::Select && e.x >= kHeaderWidth)
        if (const auto clip = hitClipAt (track, tickAtX (e.x)); clip >= 0 && clipHitEdgeX (track, clip, e.x) != 0)
            chosen = juce::MouseCursor::LeftRightResizeCursor;
    setMouseCursor (chosen);
}

void ArrangementComponent::mouseExit (const juce::MouseEvent&)
{
    // With nothing hovered there is no state to clear, so the update is skipped.
    if (hoverTrack < 0 && hoverButton == RowButton::None && ! addTrackHovered)
        return;
    setHover (-1, RowButton::None, false);
    setMouseCursor (juce::MouseCursor::NormalCursor);
}
