#pragma once

#include "editors/EditContext.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class MainComponent;
class NoteGridComponent;

/** The strip under the note grid: one bar per note of the selected track, as tall as its
    velocity. A press sets the velocity of the notes in the column under the pointer (only the
    selected ones when the column holds any), a drag keeps setting it and paints it over the
    columns passed; the whole gesture is one undo step. */
class VelocityLaneComponent : public juce::Component
{
public:
    struct VelTarget
    {
        int trackIndex = -1, clipIndex = -1, noteIndex = -1;
    };

    VelocityLaneComponent (EditContext& context, NoteGridComponent& grid);
    /** The lane of the program's piano rolls (defined with the main component). */
    VelocityLaneComponent (MainComponent& owner, NoteGridComponent& grid);

    /** Horizontal offset and zoom, written by the piano roll with the grid's. */
    int scrollX = 0;
    float pixelsPerTick = 0.08f;

    /** Every note of the selected track whose column holds x, in clip then note order. */
    std::vector<VelTarget> findNotesAtX (int x) const;
    /** 127 at the top down to 1 at the bottom (100 for a lane too low to tell). */
    int velocityFromY (int y) const;

    /** Ends a sweep in its undo step now (an undo or a load is coming): the rest of the drag
        changes nothing. */
    void endGesture();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    EditContext& context;
    NoteGridComponent& grid;
    bool dragging = false;
    std::optional<EditGesture> gesture;
    int shownValue = -1;
    std::vector<VelTarget> targets;

    /** The column of a note: its left edge and width in lane pixels. */
    void getColumn (int clipStart, int noteStart, int duration, float& x0, float& width) const;
    /** Writes the velocity into the notes that still exist, in the gesture's undo step when any of
        them changes. */
    void applyVelocity (const std::vector<VelTarget>& notes, int velocity);

    JUCE_DECLARE_NON_COPYABLE (VelocityLaneComponent)
};
