/*
 * Runs the falling-note view's state, geometry, transport control and mouse and key routing. Song
 * data flows one way: the active tab gives the visible tracks, and these with mute and solo filter
 * the notes into a cache sorted by start, whose latest end bounds every seek-bar position. The
 * visible tracks must therefore be synced before the cache is rebuilt, and refresh does both after
 * a song change. A second index for drawing covers clips outside the focus as well and is only
 * marked stale here, to be rebuilt separately. Presses are sorted by region, and a drag or release
 * then goes either to the seek bar or to the note gesture.
 */
#include "editors/ResponsivePianoRollComponent.h"

#include "audio/TransportState.h"
#include "editors/ArrangementComponent.h"
#include "model/NoteQuantize.h"
#include "model/TickMath.h"
#include "model/TrackSolo.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace
{
    // The seek bar spans from x = 368 to width − 200, so it is width − 568 pixels long. At 569
    // that is one pixel, the narrowest at which the divisions by its length are valid.
    constexpr int kMinSeekWidth = 569;
    constexpr float kMinSpeed = 0.1f, kMaxSpeed = 3.0f, kSpeedStep = 0.1f;

    // Tick sums are made in 64 bits and narrowed here, so a huge position sticks at the int limit
    // instead of wrapping to the other sign.
    int saturate (std::int64_t value) { return TickMath::saturateToInt (value); }
}

bool ResponsivePianoRollComponent::SelectedNote::operator< (const SelectedNote& other) const noexcept
{
    // Compares track first, then clip, then note. The selection set and the id map are both keyed
    // by this order, so it must agree with operator== on which entries are the same.
    return std::tie (trackIndex, clipIndex, noteIndex) < std::tie (other.trackIndex, other.clipIndex, other.noteIndex);
}

bool ResponsivePianoRollComponent::SelectedNote::operator== (const SelectedNote& other) const noexcept
{
    return trackIndex == other.trackIndex && clipIndex == other.clipIndex && noteIndex == other.noteIndex;
}

//==============================================================================
ResponsivePianoRollComponent::ResponsivePianoRollComponent (EditContext& editContext) : context (editContext)
{
    setWantsKeyboardFocus (true);
    setOpaque (true);
    syncVisibleTracksToProject();
    rebuildNoteCache();
}

ResponsivePianoRollComponent::~ResponsivePianoRollComponent()
{
    stopTimer();
    // The speed only ever bent the transport: the song's own tempo comes back as it stands now.
    if (tempoOverridden)
        context.getTransport().setTempoBpm (context.getProject().tempoBpm);
}

void ResponsivePianoRollComponent::refresh()
{
    // The order matters: the cache filters by the visible tracks, and a drag can only be judged
    // stale once the selection has been matched to the changed song.
    syncVisibleTracksToProject();
    rebuildNoteCache();
    followSelectedNotes();
    if (noteDragMode != DragMode::None && ! isValidNote (dragNote.trackIndex, dragNote.clipIndex, dragNote.noteIndex))
        resetGesture();
    // The change fan-out sets the transport to the song's tempo: the chosen speed applies again.
    if (tempoOverridden)
        context.getTransport().setTempoBpm (speedMultiplier * context.getProject().tempoBpm);
    repaint();
}

void ResponsivePianoRollComponent::startPractice()
{
    practiceMode = true;
}

void ResponsivePianoRollComponent::stopPractice()
{
    practiceMode = false;
}

void ResponsivePianoRollComponent::timerCallback()
{
    // A frame follows the playhead; stopped with the playhead where it was drawn, nothing moves
    // (edits, gestures and seeks repaint by themselves).
    auto& transport = context.getTransport();
    const auto tick = transport.getPlayheadTick();
    const auto playing = transport.isPlaying();
    // Playback follows the playhead from its start, whichever key or button started it.
    if (playing && ! wasPlaying)
        followPlayhead = true;
    // Kept so that only the change from stopped to playing turns following on. A wheel scroll
    // during playback thus stays in effect until playback is started again.
    wasPlaying = playing;
    if (! playing && tick == lastFrameTick)
        return;
    lastFrameTick = tick;
    repaint();
}

//==============================================================================
void ResponsivePianoRollComponent::syncVisibleTracksToProject()
{
    const auto& project = context.getProject();
    const auto trackCount = (int) project.tracks.size();
    visibleTracks.clear();
    // The tab's list may name tracks that do not exist; those indices are dropped, and a list with
    // nothing valid in it counts as empty.
    for (const auto index : project.getActiveTabTrackIndices())
        if (juce::isPositiveAndBelow (index, trackCount))
            visibleTracks.insert (index);
    if (visibleTracks.empty())
        for (int index = 0; index < trackCount; ++index)
            visibleTracks.insert (index);
}

bool ResponsivePianoRollComponent::isTrackPlayableInCurrentView (int trackIndex) const
{
    const auto& tracks = context.getProject().tracks;
    if (! juce::isPositiveAndBelow (trackIndex, (int) tracks.size()))
        return false;

    auto listed = context.getProject().getActiveTabTrackIndices();
    listed.erase (std::remove_if (listed.begin(), listed.end(),
                                  [&tracks] (int index) { return ! juce::isPositiveAndBelow (index, (int) tracks.size()); }),
                  listed.end());
    // A tab that lists no valid track shows them all, for the solo test too.
    if (listed.empty())
        for (int index = 0; index < (int) tracks.size(); ++index)
            listed.push_back (index);
    if (std::find (listed.begin(), listed.end(), trackIndex) == listed.end())
        return false;

    // Solo is judged among the listed tracks only, so a soloed track in another tab silences
    // nothing here. Mute wins over solo: a track that is both does not play.
    const auto anySolo = std::any_of (listed.begin(), listed.end(), [&tracks] (int index) { return tracks[(size_t) index].solo; });
    const auto& track = tracks[(size_t) trackIndex];
    return ! track.muted && (! anySolo || track.solo);
}

juce::Colour ResponsivePianoRollComponent::trackColour (int trackIndex) const
{
    // The index must be valid; it is used on the track list unchecked.
    return ArrangementComponent::getTrackLaneColour (context.getProject().tracks[(size_t) trackIndex], trackIndex);
}

bool ResponsivePianoRollComponent::isInFocus (int trackIndex, int clipIndex) const
{
    const auto& tracks = context.getProject().tracks;
    const auto selectedTrack = context.getSelectedTrackIndex();
    const auto selectedClip = context.getSelectedClipIndex();
    const auto clipFocus = juce::isPositiveAndBelow (selectedTrack, (int) tracks.size())
                        && juce::isPositiveAndBelow (selectedClip, (int) tracks[(size_t) selectedTrack].clips.size());
    // Without a valid selected clip every clip is in focus; with one, only that clip is.
    return ! clipFocus || (trackIndex == selectedTrack && clipIndex == selectedClip);
}

void ResponsivePianoRollComponent::rebuildNoteCache()
{
    noteCache.clear();
    noteCacheEndTick = 0;
    for (auto& list : cacheByPitch)
        list.clear();
    longestByPitch.fill (0);
    // Marked before the early return below, so the draw index is renewed even when no note is left
    // in the focus.
    drawIndexStale = true;

    const auto& tracks = context.getProject().tracks;
    for (int t = 0; t < (int) tracks.size(); ++t)
    {
        if (visibleTracks.count (t) == 0 || ! isTrackPlayableInCurrentView (t))
            continue;
        const auto colour = trackColour (t);
        const auto& clips = tracks[(size_t) t].clips;
        for (int c = 0; c < (int) clips.size(); ++c)
        {
            if (clips[(size_t) c].clipMuted || ! isInFocus (t, c))
                continue;
            // Notes are stored relative to their clip: a note at 480 in a clip at 1920 is cached
            // at 2400. The colour is copied as well, so a changed track colour shows in the cache
            // only after a rebuild.
            for (const auto& note : clips[(size_t) c].notes)
                noteCache.push_back ({ t, note.pitch, saturate ((std::int64_t) clips[(size_t) c].startTick + note.startTick),
                                       note.durationTick, note.velocity, colour });
        }
    }
    // Start order is what the per-pitch lists built below inherit. The stable sort keeps notes
    // with equal starts in track, clip and note order, so the first one found does not vary
    // between rebuilds.
    std::stable_sort (noteCache.begin(), noteCache.end(),
                      [] (const FallingNote& a, const FallingNote& b) { return a.startTick < b.startTick; });
    // An empty cache keeps the lane count and lowest pitch as they were, so the view does not jump
    // when the last note disappears.
    if (noteCache.empty())
        return;

    int lowest = 127, highest = 0;
    for (int i = 0; i < (int) noteCache.size(); ++i)
    {
        const auto& note = noteCache[(size_t) i];
        noteCacheEndTick = std::max (noteCacheEndTick, saturate ((std::int64_t) note.startTick + note.durationTicks));
        lowest = std::min (lowest, note.pitch);
        highest = std::max (highest, note.pitch);
        if (juce::isPositiveAndBelow (note.pitch, 128))
        {
            cacheByPitch[(size_t) note.pitch].push_back (i);
            // A note still sounding at some tick cannot have started earlier than that tick minus
            // this length, which bounds a search backwards through the sorted list.
            longestByPitch[(size_t) note.pitch] = std::max (longestByPitch[(size_t) note.pitch], note.durationTicks);
        }
    }

    // A narrow range is centred in 48 lanes; a wide one shows its middle 88 pitches.
    const auto span = highest - lowest;
    // For pitches 48 to 72 the span is 24, so fit is 39, giving 48 lanes from 48 − 23 / 2 = 37,
    // with 11 spare below and 12 above. A span from 39 to 79 gets four spare lanes on each side.
    // For 10 to 110 fit is 79, giving 88 lanes from 10 + 6 = 16, which cuts off both ends.
    const auto fit = juce::jlimit (39, 79, span);
    laneCount = fit + 9;
    lowestPitch = std::max (0, lowest - (fit + 8 - span) / 2);
}

void ResponsivePianoRollComponent::rebuildDrawIndex()
{
    drawIndex.clear();
    longestDrawnNote = 0;
    drawIndexStale = false;
    const auto& tracks = context.getProject().tracks;
    for (int t = 0; t < (int) tracks.size(); ++t)
    {
        if (visibleTracks.count (t) == 0 || ! isTrackPlayableInCurrentView (t))
            continue;
        const auto& clips = tracks[(size_t) t].clips;
        for (int c = 0; c < (int) clips.size(); ++c)
        {
            // Unlike the note cache there is no focus test, so notes of other clips are indexed
            // too. Entries hold indices into the song, not copies, and are valid only until the
            // note lists change.
            if (clips[(size_t) c].clipMuted)
                continue;
            const auto& notes = clips[(size_t) c].notes;
            for (int n = 0; n < (int) notes.size(); ++n)
            {
                const auto start = (std::int64_t) clips[(size_t) c].startTick + notes[(size_t) n].startTick;
                drawIndex.push_back ({ start, start + notes[(size_t) n].durationTick, t, c, n });
                // The list is sorted by start alone, so a note reaching into a time window may
                // begin up to this many ticks before it.
                longestDrawnNote = std::max (longestDrawnNote, (std::int64_t) notes[(size_t) n].durationTick);
            }
        }
    }
    std::sort (drawIndex.begin(), drawIndex.end(), [] (const DrawnNote& a, const DrawnNote& b) { return a.startTick < b.startTick; });
}

//==============================================================================
int ResponsivePianoRollComponent::getLaneWidth() const noexcept
{
    // Whole pixels only: 840 pixels for 48 lanes give 17 each and leave 24 unused at the right.
    // The minimum of 1 keeps the divisions by the lane width valid in a very narrow window.
    return std::max (1, (getWidth() - kSidebarWidth) / std::max (1, laneCount));
}

int ResponsivePianoRollComponent::getReferenceTick() const
{
    return followPlayhead ? context.getTransport().getPlayheadTick() : viewStartTick;
}

int ResponsivePianoRollComponent::pitchToLaneX (int pitch) const noexcept
{
    // The left edge of the lane. It is not limited to the window, so a pitch outside the shown
    // lanes gives an x outside them.
    return saturate (kSidebarWidth + (std::int64_t) (pitch - lowestPitch) * getLaneWidth());
}

int ResponsivePianoRollComponent::xToPitch (int x) const noexcept
{
    // Points beside the lanes count as the nearest edge lane, so the result is always a shown
    // lane.
    return lowestPitch + juce::jlimit (0, std::max (0, laneCount - 1), (x - kSidebarWidth) / getLaneWidth());
}

int ResponsivePianoRollComponent::tickToY (int tick, int referenceTick) const noexcept
{
    // Later ticks lie higher, at smaller y. At 0.12 pixels per tick, a note 480 ticks ahead is
    // 57.6 pixels up, cut to 57.
    return saturate (getKeyboardTop() - (std::int64_t) ((double) ((std::int64_t) tick - referenceTick) * pixelsPerTick));
}

float ResponsivePianoRollComponent::tickToYFloat (int tick, int referenceTick) const noexcept
{
    return (float) getKeyboardTop() - (float) ((double) ((std::int64_t) tick - referenceTick) * pixelsPerTick);
}

int ResponsivePianoRollComponent::yToTick (int y, int referenceTick) const noexcept
{
    // Inverts tickToY only roughly, as both cut off fractions: 480 ticks become 57 pixels and read
    // back as 475. A y below the keyboard edge gives a tick before the reference.
    return saturate ((std::int64_t) referenceTick + (std::int64_t) ((double) (getKeyboardTop() - y) / pixelsPerTick));
}

int ResponsivePianoRollComponent::snapTick (int tick) noexcept
{
    return saturate (NoteQuantize::nearestGridLine (tick, kSnapTicks));
}

int ResponsivePianoRollComponent::getTotalDurationTicks() const noexcept
{
    return noteCacheEndTick;
}

//==============================================================================
void ResponsivePianoRollComponent::setSpeedMultiplier (float factor)
{
    // NaN would pass through the limits below and reach the transport as a tempo.
    if (! std::isfinite (factor))
        return;
    // The low limit is tested before rounding, since 0.04 would otherwise round to 0 and give a
    // tempo of zero. Rounding to tenths also stops repeated steps of 0.1 from drifting: 0.96
    // becomes 1.0.
    speedMultiplier = factor < kMinSpeed ? kMinSpeed : std::round (std::min (factor, kMaxSpeed) * 10.0f) / 10.0f;
    // Stays set even at a speed of 1.0, where refresh simply applies the song's own tempo again.
    tempoOverridden = true;
    // The transport clamps to its own tempo range; the song's tempo is never written.
    context.getTransport().setTempoBpm (speedMultiplier * context.getProject().tempoBpm);
    repaint();
}

void ResponsivePianoRollComponent::seek (std::int64_t tick)
{
    // The skips, the seek bar and the Home and End keys all pass through here, so each target is
    // clamped before the transport gets it.
    context.getTransport().seek (TickMath::clampTick (tick));
}

int ResponsivePianoRollComponent::ticksOfTenSeconds() const
{
    return context.getTransport().secondsToTicks (10.0);
}

void ResponsivePianoRollComponent::skipForward (int ticks)
{
    // The limit is the last note end in the focus, so with a clip selected it is that clip's end,
    // not the song's. The sum is made in 64 bits because playhead plus skip could overflow an int.
    seek (std::min ((std::int64_t) context.getTransport().getPlayheadTick() + ticks, (std::int64_t) getTotalDurationTicks()));
}

void ResponsivePianoRollComponent::skipBackward (int ticks)
{
    seek (std::max ((std::int64_t) 0, (std::int64_t) context.getTransport().getPlayheadTick() - ticks));
}

void ResponsivePianoRollComponent::seekToPosition (float fraction)
{
    const auto end = getTotalDurationTicks();
    // A NaN must not reach the cast to an integer, which would be undefined. The product is made
    // in double, as a float cannot hold every large tick exactly: 0.25 of 7680 seeks to 1920.
    if (end > 0 && std::isfinite (fraction))
        seek (juce::jlimit ((std::int64_t) 0, (std::int64_t) end, (std::int64_t) ((double) fraction * end)));
}

//==============================================================================
bool ResponsivePianoRollComponent::keyPressed (const juce::KeyPress& key)
{
    // Typing into a text field never drives the transport.
    for (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr; focused = focused->getParentComponent())
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused); editor != nullptr && ! editor->isReadOnly())
            return false;

    const auto code = key.getKeyCode();
    const auto shift = key.getModifiers().isShiftDown();
    const auto ppq = context.getProject().ppq;
    // With nothing selected the key is not consumed and falls through to the final false, leaving
    // it to other handlers.
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && ! selectedNotes.empty())
    {
        deleteSelectedNotes();
        return true;
    }
    if (code == juce::KeyPress::leftKey)
    {
        skipBackward (shift ? ticksOfTenSeconds() : ppq);
        return true;
    }
    if (code == juce::KeyPress::rightKey)
    {
        skipForward (shift ? ticksOfTenSeconds() : ppq);
        return true;
    }
    if (code == juce::KeyPress::homeKey || code == juce::KeyPress::endKey)
    {
        seek (code == juce::KeyPress::homeKey ? 0 : getTotalDurationTicks());
        return true;
    }
    // Matched by typed character rather than key code, so the speed keys work wherever the layout
    // puts them; '=' saves pressing Shift on layouts where it shares a key with '+'.
    const auto character = key.getTextCharacter();
    if (character == '+' || character == '=' || character == '-')
    {
        setSpeedMultiplier (speedMultiplier + (character == '-' ? -kSpeedStep : kSpeedStep));
        return true;
    }
    return false;
}

void ResponsivePianoRollComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto up = wheel.deltaY > 0.0f;
    const auto& mods = event.mods;
    // The combined modifiers are tested first; otherwise Command alone would catch Command with
    // Shift.
    if (mods.isCommandDown() && mods.isShiftDown())
        laneCount = juce::jlimit (24, 88, laneCount + (up ? -2 : 2));
    else if (mods.isCommandDown())
        pixelsPerTick = juce::jlimit (0.02f, 1.0f, pixelsPerTick * (up ? 1.15f : 0.87f));
    else if (mods.isShiftDown())
        lowestPitch = juce::jlimit (0, 80, lowestPitch + (up ? 3 : -3));
    else if (mods.isAltDown())
        setSpeedMultiplier (speedMultiplier + (up ? kSpeedStep : -kSpeedStep));
    else
    {
        // A plain wheel step leaves follow mode and scrolls by 50 pixels' worth of ticks.
        if (followPlayhead)
        {
            followPlayhead = false;
            // Starting from the playhead keeps the picture in place at the moment following ends;
            // the old viewStartTick could be far away.
            viewStartTick = context.getTransport().getPlayheadTick();
        }
        // The step is constant on screen, not in time: at 0.12 pixels per tick it is 416 ticks,
        // and fewer when zoomed in.
        const auto step = (std::int64_t) (50.0f / pixelsPerTick);
        viewStartTick = TickMath::clampTick ((std::int64_t) viewStartTick + (up ? step : -step));
    }
    repaint();
}

//==============================================================================
void ResponsivePianoRollComponent::mouseDown (const juce::MouseEvent& event)
{
    // Without the focus, the keys handled in keyPressed would not arrive after a click into the
    // view.
    grabKeyboardFocus();
    const auto x = event.x, y = event.y, h = getHeight();
    // The control bar is tested before the keyboard, because its points also lie below the
    // keyboard's top edge.
    if (x >= kSidebarWidth && y >= h - kControlBarHeight)
        pressControlBar (event);
    else if (x >= kSidebarWidth && y >= getKeyboardTop())
        pressKeyboard (x);
    else if (x < kSidebarWidth)
        pressSidebar (event);
    else
    {
        pressNoteArea (event);
        // The press may have changed the selection; its ids are recorded now so that a later song
        // change can find the same notes again.
        rememberSelectedNoteIds();
    }
}

void ResponsivePianoRollComponent::pressControlBar (const juce::MouseEvent& event)
{
    const auto x = event.x, y = event.y, w = getWidth(), h = getHeight();
    // Both ends count as inside. The transport buttons are four pixels apart, and a press in a gap
    // does nothing. In a narrow window the ranges measured from the right edge can run into the
    // buttons, and then the first match wins.
    const auto in = [x] (int from, int to) { return x >= from && x <= to; };
    if (in (168, 199))
        seek (0);
    else if (in (204, 239))
        skipBackward (ticksOfTenSeconds());
    else if (in (244, 279))
        context.togglePlayPause();
    else if (in (284, 319))
        skipForward (ticksOfTenSeconds());
    else if (in (324, 355))
        seek (getTotalDurationTicks());
    else if (w >= kMinSeekWidth && in (kSeekBarLeft, w - 200))
    {
        // Sends the following drags to seekDragTo and makes the release skip the note gesture. At
        // a width of 1168 the bar is 600 pixels long, so x = 668 seeks to the middle.
        seekDragging = true;
        seekToPosition (std::min (1.0f, (float) (x - kSeekBarLeft) / (float) (w - 568)));
    }
    else if (y >= h - 30 && in (w - 190, w - 165))
        setSpeedMultiplier (speedMultiplier - kSpeedStep);
    else if (y >= h - 30 && in (w - 112, w - 87))
        setSpeedMultiplier (speedMultiplier + kSpeedStep);
    repaint();
}

void ResponsivePianoRollComponent::seekDragTo (int x)
{
    const auto w = getWidth();
    const auto end = getTotalDurationTicks();
    if (w < kMinSeekWidth || noteCache.empty() || end <= 0)
        return;
    // The pointer may leave the bar during a drag; the position then stays at the nearer end. The
    // width is tested again above because this divisor must stay positive.
    const auto fraction = juce::jlimit (0.0, 1.0, (double) (x - kSeekBarLeft) / (double) (w - 568));
    seek (juce::jlimit ((std::int64_t) 0, (std::int64_t) end, (std::int64_t) (fraction * end)));
}

void ResponsivePianoRollComponent::pressKeyboard (int x)
{
    // Not done with xToPitch, which would turn a press in the unused pixels at the right into the
    // highest lane's pitch. Here such a press, or one on a pitch above 127, holds nothing.
    const auto lane = (x - kSidebarWidth) / getLaneWidth();
    const auto pitch = lowestPitch + lane;
    if (lane < laneCount && juce::isPositiveAndBelow (pitch, 128))
    {
        mouseHeldPitches.insert (pitch);
        repaint();
    }
}

void ResponsivePianoRollComponent::pressSidebar (const juce::MouseEvent& event)
{
    const auto y = event.y, h = getHeight();
    auto& tracks = context.getProject().tracks;
    if (y < 50 || y >= h - kControlBarHeight)
        return;
    // Rows are 34 pixels high from y = 50, so y = 120 is row 2. The row is the index in the song's
    // whole track list, not among the visible tracks.
    const auto row = (y - 50) / 34;
    // Only the rows that are drawn answer.
    if (! juce::isPositiveAndBelow (row, (int) tracks.size()) || (row > 0 && 50 + 34 * row > h - 128))
        return;

    context.setSelectedTrackIndex (row);
    // The clip index may be too high for the newly selected track, so it is limited to that
    // track's clips. A track without clips leaves it unchanged.
    if (const auto clipCount = (int) tracks[(size_t) row].clips.size(); clipCount > 0)
        context.setSelectedClipIndex (juce::jlimit (0, clipCount - 1, context.getSelectedClipIndex()));
    // Each toggle is an undo step of its own, and the solo is exclusive, as in the lanes and the
    // mixer: an undo never takes a mix change back together with an earlier edit.
    if (event.mods.isRightButtonDown())
    {
        context.edit ("solo track", [row] (MusicProject& song) { TrackSolo::toggleExclusiveSolo (song.tracks, row); });
        return;
    }
    // The fan-out rebuilds the falling notes from the song's mute.
    context.edit ("mute track", [row] (MusicProject& song) { song.tracks[(size_t) row].muted = ! song.tracks[(size_t) row].muted; });
}

void ResponsivePianoRollComponent::mouseDrag (const juce::MouseEvent& event)
{
    // A seek drag never reaches the note editing, even when the pointer moves over the note area.
    if (seekDragging)
    {
        seekDragTo (event.x);
        return;
    }
    dragNotes (event);
}

void ResponsivePianoRollComponent::mouseUp (const juce::MouseEvent&)
{
    if (seekDragging)
    {
        seekDragging = false;
        return;
    }
    mouseHeldPitches.clear();
    // Finishing must come before the reset, which drops the drag state it works from. The ids are
    // recorded last, once the notes have settled.
    finishGesture();
    resetGesture();
    rememberSelectedNoteIds();
    repaint();
}

void ResponsivePianoRollComponent::endGesture()
{
    // Unlike mouseUp, this does not return after a seek drag: the caller is about to change the
    // song, so every kind of press has to be closed in one call.
    seekDragging = false;
    mouseHeldPitches.clear();
    finishGesture();
    resetGesture();
    repaint();
}
