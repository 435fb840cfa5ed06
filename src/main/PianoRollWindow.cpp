#include "main/PianoRollWindow.h"

#include "editors/PianoRollComponent.h"

PianoRollWindow::PianoRollWindow (std::unique_ptr<PianoRollComponent> roll)
    : juce::DocumentWindow ("MIDI Editor", juce::Colour (0xff1d1d20), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    setContentOwned (roll.release(), false);
    setResizable (true, true);
    setAlwaysOnTop (true);
    setResizeLimits (760, 420, 2400, 1600);
    setBounds (220, 120, 1220, 540);
}

void PianoRollWindow::activeWindowStatusChanged() {}

void PianoRollWindow::closeButtonPressed()
{
    setVisible (false);
}
