/*
 * Hosts the piano roll in a resizable window, hands keyboard focus to the note grid on activation,
 * and only hides on close, so the roll keeps its state.
 */
#include "main/PianoRollWindow.h"

#include "editors/PianoRollComponent.h"

PianoRollWindow::PianoRollWindow (std::unique_ptr<PianoRollComponent> roll)
    : EditorWindow ("MIDI Editor", juce::Colour (0xff1d1d20), juce::DocumentWindow::allButtons, false)
{
    setUsingNativeTitleBar (true);
    // The window takes over the released pointer and deletes the roll; false keeps it from
    // resizing to fit the content.
    setContentOwned (roll.release(), false);
    setResizable (true, true);
    setAlwaysOnTop (true);
    setResizeLimits (760, 420, 2400, 1600);
    setBounds (220, 120, 1220, 540);
}

void PianoRollWindow::activeWindowStatusChanged()
{
    // The note keys (tools, arrows, Delete, Cmd+K) work as soon as the window is in front.
    if (isActiveWindow())
        if (auto* roll = dynamic_cast<PianoRollComponent*> (getContentComponent()))
            if (roll->getNoteGrid().isShowing())
                roll->getNoteGrid().grabKeyboardFocus();
}

void PianoRollWindow::closeButtonPressed()
{
    setVisible (false);
}
