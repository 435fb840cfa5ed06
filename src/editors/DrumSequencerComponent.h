#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The step sequencer of one drum track. */
class DrumSequencerComponent : public juce::Component
{
public:
    DrumSequencerComponent (MainComponent& owner, int trackIndex);

    int getTrackIndex() const noexcept { return trackIndex; }
    /** Makes sure the track's drum pattern exists and repaints. */
    void refresh();

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;
    const int trackIndex;

    JUCE_DECLARE_NON_COPYABLE (DrumSequencerComponent)
};
