#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A floating editor's window (MIDI editor, drum sequencer, falling-note view, variation generator)
    or a workspace page's (mixer, effects, assistant): the keys its content does not use go to
    onUnusedKey, which runs the window commands only (undo, redo, save, play / stop, record), so
    they work whichever window is in front while the main window's tools, tabs and clips never
    change unseen. */
class EditorWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    /** Gets each key no component of the window used; true when it used it. */
    std::function<bool (const juce::KeyPress&)> onUnusedKey;

    bool keyPressed (const juce::KeyPress& key) override;

private:
    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
