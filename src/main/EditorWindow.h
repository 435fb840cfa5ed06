#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A floating editor's window (MIDI editor, drum sequencer, falling-note view, variation generator):
    the keys its content does not use go to onUnusedKey, the main window's bindings, so undo, redo,
    save and the transport keys work whichever window is in front. */
class EditorWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    /** Gets each key no component of the window used; true when it used it. */
    std::function<bool (const juce::KeyPress&)> onUnusedKey;

    /** Hands the key to onUnusedKey, except Delete and Backspace: in the main window they delete the
        arrangement's clips, which are not what the user is looking at here. */
    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
