#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Every window the program opens beside the main one and keeps open beside it: the floating
    editors (MIDI editor, drum sequencer, falling-note view, variation generator), the workspace
    pages and detached panels, the built-in effect editors and the video preview. The keys its
    content does not use go to onUnusedKey, which runs the window commands only (undo, redo, save,
    play / stop, record), so they work whichever window is in front while the main window's tools,
    tabs and clips never change unseen; Escape, when the content leaves it, does what the close
    button does. */
class EditorWindow : public juce::DocumentWindow
{
public:
    using juce::DocumentWindow::DocumentWindow;

    /** Gets each key no component of the window used; true when it used it. */
    std::function<bool (const juce::KeyPress&)> onUnusedKey;

    bool keyPressed (const juce::KeyPress& key) override;

    /** Whether the key closes a window beside the main one: Escape, alone. */
    static bool isCloseKey (const juce::KeyPress& key);

private:
    JUCE_DECLARE_NON_COPYABLE (EditorWindow)
};
