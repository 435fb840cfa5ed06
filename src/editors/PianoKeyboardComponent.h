#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keyboard column left of the note grid: one key per row, pitch 127 at the top, following
    the grid's vertical scroll and the shared row height. It only paints. */
class PianoKeyboardComponent : public juce::Component
{
public:
    PianoKeyboardComponent();

    /** Vertical offset in pixels, written by the piano roll with the grid's. */
    int scrollY = 0;
    int lowestPitch = 0;
    int rows = 128;

    /** Width of a black key in a keyboard `width` pixels wide. */
    static int blackKeyWidth (int width) { return (int) (0.62f * (float) width); }

    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (PianoKeyboardComponent)
};
