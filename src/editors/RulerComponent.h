#pragma once

#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The bar ruler above the lanes: bar numbers and beat ticks, the loop region with its handles, the
    song's markers and the playhead. A left press seeks and scrubs (holding the playhead), grabs a
    loop handle, or with Shift draws a new loop; the middle button pans; the popup click opens the
    marker menu. Its horizontal scroll offset is a copy the timeline view writes. A loop drag and a
    marker edit are one undo step each. Message thread only. */
class RulerComponent : public juce::Component
{
public:
    /** What a press started. */
    enum DragMode { dragNone = 0, dragScrub = 1, dragLoopStart = 2, dragLoopEnd = 3, dragNewLoop = 4 };
    /** The marker menu's item ids. */
    enum MarkerMenuItem { renameMarkerItem = 1, deleteMarkerItem = 2, addMarkerItem = 3 };

    explicit RulerComponent (EditContext& context);
    explicit RulerComponent (MainComponent& owner);
    ~RulerComponent() override;

    void setScrollX (int x) noexcept { scrollX = x; }
    int getScrollX() const noexcept  { return scrollX; }

    //==============================================================================
    // Geometry and snap, in the component's coordinates.
    /** The tick at x, at least 0 (0 over the header column). */
    int xToTick (int x) const;
    /** The whole-pixel x of a tick. */
    int tickToX (int tick) const;
    /** The first marker (in list order) within 6 pixels of x, or -1. */
    int getMarkerIndexAt (int x) const;
    /** dragLoopStart or dragLoopEnd when x is within 6 pixels of that handle, else dragNone; always
        dragNone while the loop is off or empty. */
    int getLoopHandleAt (int x) const;
    /** The tick rounded down to the song's edit snap. */
    int snapTick (int tick) const;
    /** Seeks to the tick at x (snapped unless noSnap) and spreads the change; nothing over the header column. */
    void seekToX (int x, bool noSnap);

    //==============================================================================
    // Gestures.
    int getDragMode() const noexcept { return dragMode; }
    /** A press is still being handled (a scrub, loop drag or pan). */
    bool isGestureActive() const noexcept { return dragMode != dragNone || panning || holdingPlayhead; }
    /** Ends an open press as its release would: the playhead is let go and a loop drag's change spread. */
    void endGesture();

    //==============================================================================
    // Markers.
    /** Opens the marker menu for the marker at x (or the add item when there is none), at the pointer. */
    void showMarkerMenu (int x);
    /** Runs a marker menu result for marker index `marker` (-1: none), the menu having opened at x. */
    void handleMarkerMenuResult (int result, int marker, int x);
    /** Asks for a new name of the marker; it is found again by its tick and name when the answer comes. */
    void renameMarkerWithDialog (int marker);
    /** The first marker with that tick and name, or -1. */
    int findMarker (int tick, const juce::String& name) const;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;

private:
    /** The loop is on in the transport and the song's loop is not empty. */
    bool isLoopActive() const;
    /** Writes the loop into the song (the loop gesture's step) and the transport. */
    void setLoop (int startTick, int endTick);
    void dragLoop (int x);
    void releasePlayheadHold();

    EditContext& owner;
    /** Each loop drag, press to release: one undo step, if it moved the loop. */
    EditGesture loopGesture { owner, "loop" };
    int scrollX = 0;
    bool panning = false;
    juce::Point<int> panLastPosition;
    int dragMode = dragNone;
    int newLoopAnchor = 0;
    /** This ruler set the transport's pointer-held flag and must clear it. */
    bool holdingPlayhead = false;

    JUCE_DECLARE_NON_COPYABLE (RulerComponent)
};
