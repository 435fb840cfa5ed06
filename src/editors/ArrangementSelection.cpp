// ArrangementComponent: the edit snap, the multi-clip selection, batch moves between rows, the
// private clip clipboard, delete, nudge and the arrangement's keys.
#include "editors/ArrangementComponent.h"

#include "audio/TransportState.h"
#include "editors/ClipOverlapIndex.h"
#include "editors/TimelineGeometry.h"
#include "model/ListErase.h"
#include "model/TickMath.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace
{
    /** A copy of the clip under a new id, its notes with new ids too: the sequencer tells sounding
        notes apart by id, so no two notes of the song may share one. */
    MusicClip freshCopy (const MusicClip& source)
    {
        auto copy = source;
        copy.id = juce::Uuid().toString();
        for (auto& note : copy.notes)
            note.id = juce::Uuid().toString();
        return copy;
    }

    /** Removes the clips at the given indices of each track in one pass per track. */
    void eraseClips (MusicProject& song, const std::vector<std::pair<int, int>>& places)
    {
        // Flags are gathered for the whole list before anything is erased, so the indices still
        // refer to untouched clip lists. A place given twice sets the same flag and removes one
        // clip.
        std::unordered_map<int, std::vector<bool>> doomed;
        for (const auto& [t, c] : places)
        {
            // A place whose track or clip index is out of range is passed over, and the rest of
            // the batch is still erased.
            if (! juce::isPositiveAndBelow (t, (int) song.tracks.size())
                || ! juce::isPositiveAndBelow (c, (int) song.tracks[(size_t) t].clips.size()))
                continue;
            auto& flags = doomed[t];
            flags.resize (song.tracks[(size_t) t].clips.size(), false);
            flags[(size_t) c] = true;
        }
        for (auto& [t, flags] : doomed)
            ListErase::eraseFlagged (song.tracks[(size_t) t].clips, flags);
    }
}

int ArrangementComponent::snapTick (int tick) const
{
    return TimelineGeometry::snapDown (context.getProject(), tick);
}

bool ArrangementComponent::isValidTrack (int track) const
{
    return track >= 0 && track < (int) context.getProject().tracks.size();
}

MusicClip* ArrangementComponent::findClip (int track, int clip)
{
    // Uses the lookup of the const overload; the cast takes away the constness that as_const
    // added.
    return const_cast<MusicClip*> (std::as_const (*this).findClip (track, clip));
}

// A row is the track's position in the active tab's list, not its index in the song. With the tab
// showing tracks 2, 5 and 7, track 5 is row 1, and track 3 gives -1 because the tab does not show
// it.
int ArrangementComponent::visualRowOf (int track) const
{
    const auto shown = context.getProject().getActiveTabTrackIndices();
    const auto found = std::find (shown.begin(), shown.end(), track);
    return found != shown.end() ? (int) (found - shown.begin()) : -1;
}

//==============================================================================
void ArrangementComponent::selectAllClips()
{
    clipSelection.clear();
    const auto& song = context.getProject();
    auto shown = song.getActiveTabTrackIndices();
    // Clips are added by ascending track index, whatever order the tab lists its tracks in.
    std::sort (shown.begin(), shown.end());
    for (const auto track : shown)
        if (isValidTrack (track))
            for (int clip = 0; clip < (int) song.tracks[(size_t) track].clips.size(); ++clip)
                clipSelection.add (song, track, clip);
    repaint();
}

// Records where each clip of the batch starts out. The places stay usable only while the clip
// lists keep their order, so a move between rows clears them.
void ArrangementComponent::beginClipDragBatch (int track, int clip)
{
    followClipLists();
    dragOrigins.clear();
    const auto add = [this] (int t, int c)
    {
        // The span is measured up to endTick(), not taken from lengthTick, so notes that ring past
        // the clip's end count too.
        if (const auto* found = findClip (t, c))
            dragOrigins.push_back ({ t, c, found->startTick, found->endTick() - found->startTick });
    };

    // The selection holds each place once.
    for (const auto& [t, c] : clipSelection.places())
        add (t, c);
    // With no selected clip found, the batch is the one clip passed in. If that is not found
    // either, dragOrigins stays empty and a row move has nothing to plan.
    if (dragOrigins.empty())
        add (track, clip);
}

// Moves the batch as a whole or not at all. It needs dragOrigins and dragTrack set beforehand,
// plans each clip's destination first, and any return before changeInGesture leaves the song and
// the selection as they were.
void ArrangementComponent::moveClipBatchToTrackRow (int targetTrack, bool stopAtClips)
{
    if (! isValidTrack (targetTrack) || ! isValidTrack (dragTrack))
        return;
    const auto fromRow = visualRowOf (dragTrack), toRow = visualRowOf (targetTrack);
    // The shift is counted in rows and applied to each clip. With three rows shown, dragging from
    // row 0 to row 2 gives 2; a batch clip in row 1 would need row 3, so the whole move is
    // refused.
    const auto delta = toRow - fromRow;
    if (fromRow < 0 || toRow < 0 || delta == 0)
        return;

    struct PlannedMove
    {
        std::int32_t sourceTrack, clipIndex, targetTrack;
    };
    auto& song = context.getProject();
    const auto shown = song.getActiveTabTrackIndices();
    std::unordered_set<std::int64_t> batch;
    // Keys of the clips that travel, so that the overlap test can leave them out: they will have
    // left their old places by the time the batch lands.
    for (const auto& origin : dragOrigins)
        batch.insert (ArrangementClipSelection::keyOf (origin.track, origin.clip));

    std::unordered_map<int, ClipOverlapIndex> stillByTrack;
    std::unordered_map<int, int> sourceOfDestination;
    std::vector<PlannedMove> plan;
    for (const auto& origin : dragOrigins)
    {
        const auto* clip = findClip (origin.track, origin.clip);
        const auto row = visualRowOf (origin.track);
        if (clip == nullptr || row < 0 || row + delta < 0 || row + delta >= (int) shown.size())
            return;
        const auto destination = shown[(size_t) (row + delta)];
        if (! isValidTrack (destination))
            return;

        if (stopAtClips)
        {
            // The overlap index is built once per destination track, when the first clip bound for
            // it is planned, and reused for the others.
            auto still = stillByTrack.find (destination);
            if (still == stillByTrack.end())
                still = stillByTrack.emplace (destination, ClipOverlapIndex (song.tracks[(size_t) destination])).first;
            const auto inBatch = [&batch, destination] (int i) { return batch.count (ArrangementClipSelection::keyOf (destination, i)) != 0; };
            if (still->second.overlaps (clip->startTick, clip->endTick() - clip->startTick, inBatch))
                return;
        }
        // Clips of two tracks landing on one track could overlap each other.
        if (const auto source = sourceOfDestination.emplace (destination, origin.track).first->second; source != origin.track)
            return;
        plan.push_back ({ origin.track, origin.clip, destination });
    }
    if (plan.empty())
        return;

    // Reached only with a complete plan, so a refused move records no change in the gesture.
    changeInGesture ("move clips to track");
    // The order decides how the clips are appended. Of clips 1 and 3 from one track, 3 is appended
    // first and 1 after it. The erase itself takes places in any order.
    std::sort (plan.begin(), plan.end(), [] (const PlannedMove& a, const PlannedMove& b)
    {
        return a.sourceTrack != b.sourceTrack ? a.sourceTrack > b.sourceTrack : a.clipIndex > b.clipIndex;
    });

    std::vector<MusicClip> moved;
    std::vector<std::pair<int, int>> sources;
    for (const auto& move : plan)
    {
        // Copied before the erase, because the plan's indices are those of the lists as they stand
        // now.
        moved.push_back (song.tracks[(size_t) move.sourceTrack].clips[(size_t) move.clipIndex]);
        sources.emplace_back (move.sourceTrack, move.clipIndex);
    }
    // Sources go before anything is appended, since a track can be both source and destination.
    // Nothing is erased after the appends, so the new indices recorded below stay right.
    eraseClips (song, sources);

    clipSelection.clear();
    for (size_t i = 0; i < plan.size(); ++i)
    {
        auto& clips = song.tracks[(size_t) plan[i].targetTrack].clips;
        clips.push_back (std::move (moved[i]));
        clipSelection.add (song, plan[i].targetTrack, (int) clips.size() - 1);
    }

    context.setSelectedTrackIndex (targetTrack);
    // The context holds one selected clip, so it gets the first moved clip that landed on the
    // target track; the selection keeps the whole batch.
    for (const auto& [t, c] : clipSelection.places())
    {
        if (t == targetTrack)
        {
            context.setSelectedClipIndex (c);
            break;
        }
    }
    // The recorded places no longer match the lists. Another move needs beginClipDragBatch again.
    dragOrigins.clear();
    dragMoved = true;
}

//==============================================================================
void ArrangementComponent::copySelectedClip()
{
    // One of the clips drawn selected; with none, the clipboard keeps what it held.
    if (const auto chosen = leadingChosenClip())
    {
        if (const auto* clip = findClip (chosen->first, chosen->second))
        {
            // Held as a copy, so later edits or a delete do not change what is pasted. It keeps
            // the source's ids; pasteClip gives out new ones on each paste.
            clipboardClip = *clip;
            hasClipboardClip = true;
        }
    }
}

void ArrangementComponent::pasteClip()
{
    const auto track = context.getSelectedTrackIndex();
    if (! hasClipboardClip || ! isValidTrack (track))
        return;

    context.edit ("paste clip", [&] (MusicProject& song)
    {
        auto clip = freshCopy (clipboardClip);
        // The length is clamped before the search for a free place, which works with the clip's
        // span.
        clip.lengthTick = TickMath::clampLength (clip.lengthTick);
        clip.startTick = TickMath::clampTick (snapTick (context.getTransport().getPlayheadTick()));
        auto& target = song.tracks[(size_t) track];
        // The first place where the clip and the notes that ring past its end fit.
        clip.startTick = TickMath::clampTick (target.findNextFreePosition (clip.startTick, clip.endTick() - clip.startTick));
        target.clips.push_back (std::move (clip));
        context.setSelectedClipIndex ((int) target.clips.size() - 1);
    });
}

void ArrangementComponent::deleteSelectedClips()
{
    // Only the clips the user chose in the lanes: the main selection's clip may be no more than
    // the first clip of a track chosen elsewhere (a mixer strip, the inspector).
    followClipLists();
    const auto pairs = clipSelection.places();
    if (pairs.empty())
        return;

    context.edit ("delete clips", [&] (MusicProject& song)
    {
        eraseClips (song, pairs);
        clipSelection.clear();
        // -1 stands for no selected clip; the old index could now point at a different clip of the
        // track.
        context.setSelectedClipIndex (-1);
    });
}

void ArrangementComponent::nudgeSelectedClips (int deltaTicks)
{
    followClipLists();
    if (deltaTicks == 0 || clipSelection.empty())
        return;

    // The selection is checked in full before anything moves, so it shifts together or stays put
    // and the clips keep their distances. A clip at tick 100 nudged by -240 would start at -140,
    // which stops the nudge for the others too.
    for (const auto& [t, c] : clipSelection.places())
    {
        const auto* clip = findClip (t, c);
        if (clip == nullptr)
            return;
        // Added in 64 bits, so that a start near the upper limit cannot overflow before it is
        // compared.
        const auto start = (std::int64_t) clip->startTick + deltaTicks;
        if (start < 0 || start > TickMath::kMaxTick)
            return;
    }

    // A nudge into a clip that is not moved along is refused by the edit, which says why.
    context.edit ("nudge clips", [&] (MusicProject&)
    {
        // The loop above found a clip at each place, so the pointer is used without another null
        // test.
        for (const auto& [t, c] : clipSelection.places())
            findClip (t, c)->startTick += deltaTicks;
    });
    repaint();
}

//==============================================================================
void ArrangementComponent::moveSelectionByRows (int rows)
{
    followClipLists();
    if (clipSelection.empty())
        return;
    // The first selected place sets the shift: its row plus the given rows is the target, and the
    // rest of the batch moves by the same number of rows.
    const auto [track, clip] = clipSelection.places().front();
    const auto row = visualRowOf (track);
    if (row < 0)
        return;
    const auto shown = context.getProject().getActiveTabTrackIndices();
    const auto target = row + rows;
    if (target < 0 || target >= (int) shown.size())
        return;

    // Plays the steps of a mouse drag at once: gather the batch, name the dragged track, move.
    // With false as the last argument, the move does not test for clips lying in the way.
    beginClipDragBatch (track, clip);
    dragTrack = track;
    dragMoved = false;
    moveClipBatchToTrackRow (shown[(size_t) target], false);
    // A refused move returns with dragOrigins still filled, so the drag state is reset here in
    // either case before the gesture is ended.
    dragOrigins.clear();
    dragTrack = -1;
    dragMoved = false;
    endGestureEdit();
    repaint();
}

bool ArrangementComponent::keyPressed (const juce::KeyPress& key)
{
    // Focus may sit on a child of a text editor, hence the walk up through the parents. While an
    // editable one has the focus, its keys are left to it.
    for (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr; focused = focused->getParentComponent())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
        {
            if (! editor->isReadOnly())
                return false;
            // A read-only editor takes no typing, so the arrangement goes on to handle the key.
            break;
        }
    }

    const auto mods = key.getModifiers();
    const auto code = key.getKeyCode();
    const bool command = mods.isCommandDown();
    // With the command key down, the code may arrive as a lower-case letter, so 'c' is raised to
    // 'C' before the comparison. Without it, only the exact code matches.
    const auto is = [&] (int wanted) { return code == wanted || (command && juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) == wanted); };

    if (command && is ('C'))
    {
        copySelectedClip();
        return true;
    }
    // A paste or delete while the mouse still holds a gesture would act on clips it is moving.
    if (command && is ('V'))
    {
        if (! isGestureActive())
            pasteClip();
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        if (! isGestureActive())
            deleteSelectedClips();
        return true;
    }
    if (command && is ('A'))
    {
        selectAllClips();
        return true;
    }

    const bool horizontal = code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey;
    const bool vertical = code == juce::KeyPress::upKey || code == juce::KeyPress::downKey;
    if (! horizontal && ! vertical)
        return false;
    followClipLists();
    // False hands the arrow key on, so with nothing selected or during a drag it can still serve
    // another component.
    if (clipSelection.empty() || isDragActive())
        return false;

    if (horizontal)
    {
        const auto& song = context.getProject();
        const auto bar = TimelineGeometry::ticksPerBar (song);
        // Shift steps by a bar, and so does a grid of 0; a positive grid is the step itself. A
        // negative grid gives a quarter of ppq, 120 ticks at 480, and at least 1 so that a tiny
        // ppq still moves the clip.
        const auto step = mods.isShiftDown() ? bar
                        : song.snapGridTicks > 0 ? song.snapGridTicks
                        : song.snapGridTicks == 0 ? bar
                        : juce::jmax (1, song.ppq / 4);
        nudgeSelectedClips (code == juce::KeyPress::leftKey ? -step : step);
    }
    else
    {
        moveSelectionByRows (code == juce::KeyPress::upKey ? -1 : 1);
    }
    return true;
}
