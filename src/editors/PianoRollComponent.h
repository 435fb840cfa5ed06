#pragma once

#include "editors/NoteGridComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The note editor of the main component's selected track and clip: for now the note grid alone,
    filling the whole component. */
class PianoRollComponent : public juce::Component
{
public:
    explicit PianoRollComponent (MainComponent& owner);

    /** Follows the selected track and clip (scrolling to the clip when the selection changed) and repaints. */
    void refresh();
    /** Moves the playhead line only. */
    void refreshPlayhead();
    /** Refreshes and scrolls so that `tick`, relative to the selected clip's start, lies 40 pixels
        from the left edge. */
    void refreshAndScrollTo (int tick);
    /** Scrolls the grid by a pixel distance, the offsets held at 0 or more. */
    void scrollByPixels (int dx, int dy);

    NoteGridComponent& getNoteGrid() noexcept { return grid; }

    void resized() override;

private:
    [[maybe_unused]] MainComponent& owner;
    NoteGridComponent grid;

    JUCE_DECLARE_NON_COPYABLE (PianoRollComponent)
};
