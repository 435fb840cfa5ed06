/*
 * Turns wheel, scroll bar and ruler input into two scroll offsets, a horizontal zoom and a row
 * height. Wheel and zoom handlers change the offsets, then applyScrollOffsets holds them at 0 or
 * more and pushes them into the children, and syncScrollBars follows. The upper limit comes back
 * later, when a bar reports the position it could reach through scrollBarMoved. A ruler press
 * takes hold of the playhead, and endRulerDrag lets it go.
 */
#include "editors/PianoRollComponent.h"

#include "audio/TransportState.h"

// Scrolling, zooming, the scroll bars and the ruler's seek of the piano roll.

namespace
{
    constexpr float kMinRollPixelsPerTick = 0.01f, kMaxRollPixelsPerTick = 2.0f;
    constexpr int kMinRowHeight = 8, kMaxRowHeight = 32;
}

float PianoRollComponent::getTotalContentWidth() const
{
    const auto& song = context.getProject();
    // Summed in 64 bits so that a late clip's start plus length cannot overflow. At 480 ticks per
    // quarter the minimum is 30720 ticks, about 2458 pixels at a zoom of 0.08.
    auto extent = 64 * (std::int64_t) juce::jmax (1, song.ppq);
    for (const auto& track : song.tracks)
        for (const auto& clip : track.clips)
            extent = std::max (extent, (std::int64_t) clip.startTick + clip.lengthTick);
    return (float) extent * pixelsPerTick;
}

int PianoRollComponent::getTotalContentHeight() const
{
    return 128 * g_pianoNoteHeight;
}

int PianoRollComponent::getSelectedClipStartTick() const
{
    const auto& tracks = context.getProject().tracks;
    const auto track = context.getSelectedTrackIndex(), clip = context.getSelectedClipIndex();
    // With no valid track or clip selected the answer is 0, the same as for a clip at the song's
    // start.
    if (! juce::isPositiveAndBelow (track, (int) tracks.size())
        || ! juce::isPositiveAndBelow (clip, (int) tracks[(size_t) track].clips.size()))
        return 0;
    return juce::jmax (0, tracks[(size_t) track].clips[(size_t) clip].startTick);
}

int PianoRollComponent::getSuggestedScrollXForSelectedClip() const
{
    // The clip's start lands 40 pixels from the left edge; a clip that near the song start shows from 0.
    const auto x = (int) ((float) getSelectedClipStartTick() * pixelsPerTick);
    // At 0.08 pixels per tick a clip at tick 1920 gives x = 153 and a scroll of 113.
    return x < 41 ? 0 : x - 40;
}

int PianoRollComponent::getSuggestedScrollYForSelectedClip() const
{
    const auto& tracks = context.getProject().tracks;
    const auto track = context.getSelectedTrackIndex(), clip = context.getSelectedClipIndex();
    if (! juce::isPositiveAndBelow (track, (int) tracks.size()))
        return grid.getSuggestedScrollYForAllTracks (grid.getHeight());

    // The notes the roll shows: the selected clip's, or with none selected the whole track's.
    const auto& clips = tracks[(size_t) track].clips;
    // Both start outside the pitch range 0 to 127, so the first note replaces them and a negative
    // highest means no note was found.
    int lowest = 128, highest = -1;
    for (int i = 0; i < (int) clips.size(); ++i)
        if (i == clip || ! juce::isPositiveAndBelow (clip, (int) clips.size()))
            for (const auto& note : clips[(size_t) i].notes)
            {
                lowest = juce::jmin (lowest, note.pitch);
                highest = juce::jmax (highest, note.pitch);
            }
    if (highest < 0 && ! juce::isPositiveAndBelow (clip, (int) clips.size()))
        return grid.getSuggestedScrollYForAllTracks (grid.getHeight());
    // Rows run downwards from pitch 127: notes from 60 to 72 have their middle at 66, which is row
    // 61. An empty selected clip takes row 67, pitch 60.
    const auto row = highest < 0 ? 67 : juce::jlimit (0, 127, 127 - (lowest + highest) / 2);
    // Taking off half the grid's height puts that row in the middle of the view.
    return juce::jmax (0, row * g_pianoNoteHeight - juce::jmax (1, grid.getHeight()) / 2);
}

//==============================================================================
void PianoRollComponent::pushOffsets()
{
    keyboard.scrollY = scrollY;
    grid.scrollX = scrollX;
    grid.scrollY = scrollY;
    grid.pixelsPerTick = pixelsPerTick;
    velocityLane.scrollX = scrollX;
    velocityLane.pixelsPerTick = pixelsPerTick;
    keyboard.repaint();
    grid.repaint();
    velocityLane.repaint();
    repaint();
}

void PianoRollComponent::applyScrollOffsets()
{
    // Only the lower bound is held here; the content's far end is left to the scroll bars' limits.
    scrollX = juce::jmax (0, scrollX);
    scrollY = juce::jmax (0, scrollY);
    pushOffsets();
}

void PianoRollComponent::scrollByPixels (int dx, int dy)
{
    scrollX += dx;
    scrollY += dy;
    applyScrollOffsets();
    syncScrollBars();
}

void PianoRollComponent::setView (int newScrollX, int newScrollY, float newPixelsPerTick)
{
    pixelsPerTick = juce::jlimit (kMinRollPixelsPerTick, kMaxRollPixelsPerTick, newPixelsPerTick);
    scrollX = newScrollX;
    scrollY = newScrollY;
    applyScrollOffsets();
    syncScrollBars();
}

void PianoRollComponent::syncScrollBars()
{
    // The bars tell their listener later: an offset a bar had to hold within its limits comes
    // back through scrollBarMoved, and the view takes the held value.
    const juce::ScopedValueSetter<bool> guard (syncingScrollBars, true);
    // The limits go in before the position, since a bar clips its range to the limits it has:
    // after zooming in, the old ones could cut off a valid offset.
    horizontalBar.setRangeLimits (0.0, (double) (int) getTotalContentWidth(), juce::sendNotificationAsync);
    horizontalBar.setCurrentRange ((double) scrollX, (double) grid.getWidth(), juce::sendNotificationAsync);
    verticalBar.setRangeLimits (0.0, (double) getTotalContentHeight(), juce::sendNotificationAsync);
    verticalBar.setCurrentRange ((double) scrollY, (double) grid.getHeight(), juce::sendNotificationAsync);
}

void PianoRollComponent::scrollBarMoved (juce::ScrollBar* bar, double newRangeStart)
{
    // Stops only calls made while syncScrollBars runs. The asynchronous notices arrive after the
    // guard is gone and pass.
    if (syncingScrollBars)
        return;
    if (bar == &horizontalBar)
        scrollX = (int) newRangeStart;
    else if (bar == &verticalBar)
        scrollY = (int) newRangeStart;
    // The bar already stands at this position, so syncScrollBars is not needed.
    applyScrollOffsets();
}

//==============================================================================
void PianoRollComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    const auto& mods = event.mods;
    const auto commandOrCtrl = mods.isCommandDown() || mods.isCtrlDown();
    const auto shift = mods.isShiftDown();
    // Made relative to the grid's top left corner, because both zooms take their anchor in the
    // grid's coordinates.
    const auto position = event.getEventRelativeTo (this).getPosition() - grid.getPosition();

    // Tested before the single modifiers, or Ctrl with Shift would zoom horizontally.
    if (commandOrCtrl && shift)
    {
        // With Shift held, some systems deliver a wheel turn as horizontal movement, so deltaX
        // stands in when deltaY is 0.
        zoomVertically (wheel.deltaY != 0.0f ? wheel.deltaY : wheel.deltaX, position.y);
        return;
    }
    if (commandOrCtrl || mods.isAltDown())
    {
        zoomHorizontally (wheel.deltaY, position.x);
        return;
    }
    if (shift)
    {
        scrollX += (int) (wheel.deltaX * -300.0f) + (int) (wheel.deltaY * -300.0f);
    }
    else
    {
        scrollX += (int) (wheel.deltaX * -300.0f);
        // The factor is negative so that turning up moves towards the top: a deltaY of 0.25 lowers
        // scrollY by 30.
        scrollY += (int) (wheel.deltaY * -120.0f);
    }
    applyScrollOffsets();
    syncScrollBars();
}

void PianoRollComponent::zoomHorizontally (float delta, int anchorX)
{
    if (delta == 0.0f)
        return;
    const auto old = pixelsPerTick;
    const auto factor = delta > 0.0f ? 1.12f : 1.0f / 1.12f;
    // From 0.08 to 0.0896 with scrollX 100 and the pointer at 200, content pixel 300 moves to 336,
    // so scrollX becomes 136. At a zoom limit the offset stays as it was.
    const auto zoomed = juce::jlimit (kMinRollPixelsPerTick, kMaxRollPixelsPerTick, factor * old);
    // The tick under the pointer stays under it.
    scrollX = juce::jmax (0, juce::roundToInt (zoomed * (float) (scrollX + anchorX) / old) - anchorX);
    pixelsPerTick = zoomed;
    applyScrollOffsets();
    syncScrollBars();
}

void PianoRollComponent::zoomVertically (float delta, int anchorY)
{
    if (delta == 0.0f)
        return;
    const auto old = g_pianoNoteHeight;
    const auto zoomed = juce::jlimit (kMinRowHeight, kMaxRowHeight, old + (delta > 0.0f ? 1 : -1));
    if (zoomed == old)
        return;
    // The upper bound uses the new row height, as getTotalContentHeight still answers for the old
    // one here. From 16 to 17 with scrollY 160 and the pointer at 80, 240 becomes 255 and scrollY
    // 175.
    scrollY = juce::jlimit (0, juce::jmax (0, 128 * zoomed - grid.getHeight()),
                            juce::roundToInt ((float) zoomed * (float) (scrollY + anchorY) / (float) old) - anchorY);
    // The row height is every piano roll's: the others take it at their next paint.
    g_pianoNoteHeight = zoomed;
    applyScrollOffsets();
    syncScrollBars();
}

//==============================================================================
void PianoRollComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isMiddleButtonDown() || event.y < kRulerTop || event.y >= kRulerTop + kRulerHeight)
        return;
    const auto left = rulerLeft();
    // While the grid has no width yet, the ruler reaches to the component's right edge.
    const auto right = grid.getWidth() > 0 ? left + grid.getWidth() : getWidth();
    if (event.x < left || event.x > right)
        return;

    // Set together with the hold, since endRulerDrag releases the playhead only when this flag is
    // true.
    rulerDragging = true;
    context.getTransport().setPlayheadHeld (true);
    context.stopSoundingNotes();
    seekRulerToX (event.x);
}

void PianoRollComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (rulerDragging)
        seekRulerToX (event.x);
}

void PianoRollComponent::mouseUp (const juce::MouseEvent&)
{
    endRulerDrag();
}

void PianoRollComponent::endRulerDrag()
{
    // Reached from every mouse up and from the watcher, so a call without a ruler press must leave
    // the playhead's hold alone.
    if (! rulerDragging)
        return;
    rulerDragging = false;
    context.getTransport().setPlayheadHeld (false);
}

void PianoRollComponent::seekRulerToX (int x)
{
    const auto left = rulerLeft();
    // A drag past the ruler's left edge leaves the playhead at its last position.
    if (x < left)
        return;
    // With left at 60, scrollX 100 and zoom 0.08, x = 200 gives 240 / 0.08 = tick 3000. The floor
    // on the zoom keeps the divisor above 0.
    const auto tick = (int) ((float) (x + scrollX - left) / juce::jmax (0.0001f, pixelsPerTick));
    context.getTransport().seek (juce::jmax (0, tick));
    context.playheadMoved();
}

void PianoRollComponent::RulerReleaseWatcher::componentPeerChanged()
{
    // A peer can also change while the roll stays visible, and then the drag goes on.
    if (! owner.isShowing())
        owner.endRulerDrag();
}

void PianoRollComponent::RulerReleaseWatcher::componentVisibilityChanged()
{
    if (! owner.isShowing())
        owner.endRulerDrag();
}
