// RulerComponent: geometry, seek and scrub, loop handles and new loops, panning, and the marker menu.
#include "editors/RulerComponent.h"

#include "app/foundation/L10n.h"
#include "audio/TransportState.h"
#include "editors/EditContext.h"
#include "editors/TimelineGeometry.h"
#include "main/TextPrompt.h"
#include "model/TickMath.h"

#include <algorithm>
#include <cstdlib>

using namespace TimelineGeometry;

namespace
{
    // The reach is inclusive on both sides and shared by markers and loop handles: a target drawn
    // at x 200 answers to presses from 194 to 206.
    constexpr int kGrabPixels = 6;

    bool isRulerPopupTrigger (const juce::MouseEvent& e)
    {
        // JUCE on Linux counts only the right button as the popup trigger.
        return e.mods.isPopupMenu() || e.mods.isCtrlDown();
    }
}

RulerComponent::RulerComponent (EditContext& context) : owner (context) {}

RulerComponent::~RulerComponent()
{
    // A ruler destroyed mid-press must not leave playback silenced.
    releasePlayheadHold();
}

//==============================================================================
int RulerComponent::xToTick (int x) const
{
    // The qualification is needed: inside the class the one-argument member hides the namespace
    // function of the same name.
    return TimelineGeometry::xToTick (x, scrollX);
}

int RulerComponent::tickToX (int tick) const
{
    return tickToPixelX (tick, scrollX);
}

int RulerComponent::getMarkerIndexAt (int x) const
{
    const auto& markers = owner.getProject().markers;
    // List order decides, not distance: with markers at x 100 and 108, a press at 105 finds the
    // one at 100 if it is listed first. The 64-bit difference cannot overflow for ticks far off
    // screen.
    for (int i = 0; i < (int) markers.size(); ++i)
        if (std::abs ((std::int64_t) tickToX (markers[(size_t) i].tick) - x) <= kGrabPixels)
            return i;
    return -1;
}

int RulerComponent::getLoopHandleAt (int x) const
{
    if (! isLoopActive())
        return dragNone;
    const auto& song = owner.getProject();
    // The start handle is tested first, so it wins when both are in reach, as in a loop squeezed
    // to a few pixels by zooming out.
    if (std::abs ((std::int64_t) tickToX (song.loopStartTick) - x) <= kGrabPixels)
        return dragLoopStart;
    if (std::abs ((std::int64_t) tickToX (song.loopEndTick) - x) <= kGrabPixels)
        return dragLoopEnd;
    return dragNone;
}

int RulerComponent::snapTick (int tick) const
{
    return snapDown (owner.getProject(), tick);
}

void RulerComponent::seekToX (int x, bool noSnap)
{
    // A scrub dragged over the header column keeps its last position instead of jumping to tick 0.
    if (x < kHeaderWidth)
        return;
    const auto tick = xToTick (x);
    owner.getTransport().seek (TickMath::clampTick (noSnap ? tick : snapTick (tick)));
    owner.playheadMoved();
}

bool RulerComponent::isLoopActive() const
{
    const auto& song = owner.getProject();
    // The switch is read from the transport but the bounds from the song, which is why setLoop
    // writes both.
    return owner.getTransport().isLoopEnabled() && song.loopStartTick < song.loopEndTick;
}

void RulerComponent::setLoop (int startTick, int endTick)
{
    const auto& current = owner.getProject();
    // A drag sends many events that snap to the same bounds. Returning here keeps them from
    // touching the gesture, so a press that moves nothing records no change.
    if (current.loopEnabled && current.loopStartTick == startTick && current.loopEndTick == endTick)
        return;
    auto& song = loopGesture.change();
    song.loopStartTick = startTick;
    song.loopEndTick = endTick;
    song.loopEnabled = true;
    // The points go in before the switch, so the transport never starts looping on its previous
    // bounds.
    owner.getTransport().setLoopPoints (startTick, endTick);
    owner.getTransport().setLoopEnabled (true);
    repaint();
}

void RulerComponent::releasePlayheadHold()
{
    // The flag makes this safe to call repeatedly, and a ruler that holds nothing leaves the
    // transport's flag alone.
    if (holdingPlayhead)
        owner.getTransport().setPlayheadHeld (false);
    holdingPlayhead = false;
}

void RulerComponent::endGesture()
{
    // The mode is copied because all press state is cleared before the loop gesture ends; code run
    // by that end already sees isGestureActive() as false. A second call finds dragNone and does
    // not end the gesture again.
    const auto mode = dragMode;
    panning = false;
    dragMode = dragNone;
    releasePlayheadHold();
    if (mode == dragLoopStart || mode == dragLoopEnd || mode == dragNewLoop)
        loopGesture.end();
}

void RulerComponent::visibilityChanged()
{
    // A ruler hidden in mid-press may not get its mouseUp, so the press is closed here. A release
    // that still arrives finds nothing left to end.
    if (! isShowing())
        endGesture();
}

//==============================================================================
void RulerComponent::mouseMove (const juce::MouseEvent& e)
{
    // The order matches mouseDown: over a handle, Shift still means resizing, not a new loop.
    if (getLoopHandleAt (e.x) != dragNone)
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (e.mods.isShiftDown())
        setMouseCursor (juce::MouseCursor::CrosshairCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void RulerComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isMiddleButtonDown())
    {
        panning = true;
        panLastPosition = e.getPosition();
        return;
    }
    // This test precedes the left-button one, so Ctrl with a left click opens the menu and does
    // not scrub.
    if (isRulerPopupTrigger (e))
    {
        if (e.x > kHeaderWidth)
            showMarkerMenu (e.x);
        return;
    }
    if (! e.mods.isLeftButtonDown())
        return;

    // Only the mode is stored. The loop stays as it is until the first drag event, so a plain
    // click on a handle changes nothing.
    if (const auto handle = getLoopHandleAt (e.x); handle != dragNone)
    {
        dragMode = handle;
        return;
    }

    auto& transport = owner.getTransport();
    if (e.mods.isShiftDown())
    {
        dragMode = dragNewLoop;
        // The anchor stays unsnapped; dragLoop snaps it when forming the bounds. Until the pointer
        // moves, the loop is one quarter note long, and a Shift click without a drag leaves it so.
        newLoopAnchor = xToTick (e.x);
        setLoop (newLoopAnchor, TickMath::clampTick ((std::int64_t) newLoopAnchor + owner.getProject().ppq));
        return;
    }

    // While the pointer holds the playhead the sequencer plays no clip notes; the release lets go.
    dragMode = dragScrub;
    // The hold comes before the notes are stopped, so the sequencer cannot start new clip notes in
    // between.
    transport.setPlayheadHeld (true);
    holdingPlayhead = true;
    owner.stopSoundingNotes();
    seekToX (e.x, e.mods.isAltDown());
}

void RulerComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (panning || e.mods.isMiddleButtonDown())
    {
        // Each event passes on only the movement since the last one: from x 300 to 290, dx is 10.
        const auto dx = panLastPosition.x - e.x;
        panLastPosition = e.getPosition();
        panning = true;
        owner.timelineScrollBy (dx, 0);
        return;
    }

    switch (dragMode)
    {
        case dragLoopStart:
        case dragLoopEnd:
        case dragNewLoop:
            dragLoop (e.x);
            break;
        case dragScrub:
            // Alt is read again on each event, so snapping can be switched in mid-scrub.
            seekToX (e.x, e.mods.isAltDown());
            break;
        default:
            break;
    }
}

void RulerComponent::dragLoop (int x)
{
    // Every bound is formed in 64 bits and held to the song's range, so the loop saves as it shows.
    const auto& song = owner.getProject();
    const std::int64_t t = snapTick (xToTick (x)), bar = ticksPerBar (song);

    // With a bar of 1920 and the end at 7680, a pointer at tick 7200 still gives a start of 5760.
    if (dragMode == dragLoopStart)
    {
        // The loop keeps at least one bar.
        setLoop (TickMath::clampTick (std::min (t, (std::int64_t) song.loopEndTick - bar)), song.loopEndTick);
    }
    else if (dragMode == dragLoopEnd)
    {
        // The mirror case: with the start at 3840 and the same bar, a pointer at 4800 gives an end
        // of 5760.
        setLoop (song.loopStartTick, TickMath::clampTick (std::max (t, (std::int64_t) song.loopStartTick + bar)));
    }
    else
    {
        // The pointer is compared with the raw anchor. With a bar of 1920, a snap of 480 and an
        // anchor of 1000 (snapped 960), t = 480 gives 480 to 2880, t = 1440 gives 960 to 2920, and
        // t = 3840 gives 960 to 3840.
        const std::int64_t anchor = newLoopAnchor, snappedAnchor = snapTick (newLoopAnchor);
        if (t < anchor)
            setLoop (TickMath::clampTick (t), TickMath::clampTick (snappedAnchor + bar));
        else
            setLoop (TickMath::clampTick (snappedAnchor), TickMath::clampTick (std::max (anchor + bar, t)));
    }
}

void RulerComponent::mouseUp (const juce::MouseEvent&)
{
    endGesture();
}

void RulerComponent::mouseDoubleClick (const juce::MouseEvent&) {}

void RulerComponent::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    owner.timelineHandleWheel (e, wheel);
}

//==============================================================================
int RulerComponent::findMarker (int tick, const juce::String& name) const
{
    const auto& markers = owner.getProject().markers;
    for (int i = 0; i < (int) markers.size(); ++i)
        if (markers[(size_t) i].tick == tick && markers[(size_t) i].name == name)
            return i;
    return -1;
}

void RulerComponent::showMarkerMenu (int x)
{
    const auto index = getMarkerIndexAt (x);
    juce::PopupMenu menu;
    if (index >= 0)
    {
        menu.addItem (renameMarkerItem, L10n::text ("Rename Marker", "マーカー名を変更"));
        menu.addItem (deleteMarkerItem, L10n::text ("Delete Marker", "マーカーを削除"));
    }
    else
    {
        menu.addItem (addMarkerItem, L10n::text ("Add Marker Here", "ここにマーカーを追加"));
    }

    // The menu keeps the marker itself, not its place in the list, which may change while it is open.
    const auto marker = index >= 0 ? owner.getProject().markers[(size_t) index] : Marker();
    menu.showMenuAsync (juce::PopupMenu::Options(),
        [safeThis = juce::Component::SafePointer<RulerComponent> (this), hadMarker = index >= 0, marker, x] (int result)
        {
            // A marker deleted or renamed while the menu was open comes back as -1, which makes
            // delete and rename do nothing.
            if (safeThis != nullptr)
                safeThis->handleMarkerMenuResult (result, hadMarker ? safeThis->findMarker (marker.tick, marker.name) : -1, x);
        });
}

void RulerComponent::handleMarkerMenuResult (int result, int marker, int x)
{
    auto& song = owner.getProject();
    // Only delete and rename need a valid index; adding works from x alone.
    const auto valid = marker >= 0 && marker < (int) song.markers.size();
    switch (result)
    {
        case addMarkerItem:
        {
            Marker added;
            added.tick = TickMath::clampTick (xToTick (x));
            // The number is the marker count plus one, whatever the existing names: with three
            // markers the new one is "Marker 4".
            added.name = "Marker " + juce::String ((int) song.markers.size() + 1);
            owner.edit ("add marker", [&added] (MusicProject& target)
            {
                target.markers.push_back (added);
                // Stability puts a new marker after those already at its tick, so getMarkerIndexAt
                // keeps finding the older one there.
                std::stable_sort (target.markers.begin(), target.markers.end(),
                                  [] (const Marker& a, const Marker& b) { return a.tick < b.tick; });
            });
            break;
        }
        case deleteMarkerItem:
            if (! valid)
                return;
            owner.edit ("delete marker", [marker] (MusicProject& target) { target.markers.erase (target.markers.begin() + marker); });
            break;
        case renameMarkerItem:
            if (valid)
                renameMarkerWithDialog (marker);
            break;
        default:
            break;
    }
}

void RulerComponent::renameMarkerWithDialog (int marker)
{
    const auto& markers = owner.getProject().markers;
    if (marker < 0 || marker >= (int) markers.size())
        return;
    // This is a copy, since a reference into the list could dangle by the time the dialog is
    // answered.
    const auto original = markers[(size_t) marker];
    auto* dialog = new juce::AlertWindow (L10n::text ("Rename Marker", "マーカー名を変更"),
                                          L10n::text ("Enter marker name:", "マーカー名を入力:"),
                                          juce::MessageBoxIconType::QuestionIcon);
    dialog->addTextEditor ("name", original.name, {});
    TextPrompt::addConfirmButtons (*dialog);

    // The dialog deletes itself after the callback has run; the marker is found again by its tick
    // and name, so an edit made meanwhile cannot redirect the rename to another marker.
    TextPrompt::show (*dialog, juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<RulerComponent> (this),
         safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog), original] (int result)
        {
            // The ruler and the dialog may each be gone by now, and the new name is read from the
            // dialog itself. Any result other than 1 leaves the marker unchanged.
            if (safeThis == nullptr || safeDialog == nullptr || result != 1)
                return;
            const auto index = safeThis->findMarker (original.tick, original.name);
            if (index < 0)
                return;
            const auto name = safeDialog->getTextEditorContents ("name");
            safeThis->owner.edit ("rename marker", [index, &name] (MusicProject& song) { song.markers[(size_t) index].name = name; });
        }));
}
