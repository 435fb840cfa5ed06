#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The note editor of the main component's selected track and clip. */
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

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (PianoRollComponent)
};
