#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The falling-note view with its practice mode; its window's owner runs its timer at 60 Hz. */
class ResponsivePianoRollComponent : public juce::Component,
                                     public juce::Timer
{
public:
    explicit ResponsivePianoRollComponent (MainComponent& owner);

    void refresh();
    void startPractice();
    void stopPractice();
    bool isPracticeMode() const noexcept { return practiceMode; }

    bool keyPressed (const juce::KeyPress& key) override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;
    bool practiceMode = false;

    JUCE_DECLARE_NON_COPYABLE (ResponsivePianoRollComponent)
};
