#pragma once

#include "main/EditorWindow.h"

class PianoRollComponent;

/** The floating "MIDI Editor": a window that owns a piano roll, always on top, hidden until shown.
    It joins the desktop when it is first shown (so the main component builds without a display);
    its close button only hides it. */
class PianoRollWindow : public EditorWindow
{
public:
    explicit PianoRollWindow (std::unique_ptr<PianoRollComponent> roll);

    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (PianoRollWindow)
};
