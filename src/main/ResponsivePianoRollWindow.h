#pragma once

#include "main/EditorWindow.h"

#include <functional>

class ResponsivePianoRollComponent;

/** The window of the falling-note view: it forwards key presses to the view (and the keys the view
    does not use to the main window's bindings), gives it the focus whenever the window becomes
    active, and its close button hides it and posts onClose (which stops practice and deletes the window). */
class ResponsivePianoRollWindow : public EditorWindow
{
public:
    ResponsivePianoRollWindow (const juce::String& title, juce::Colour background);

    std::function<void()> onClose;
    /** The view the window shows (its owned content), or null. */
    ResponsivePianoRollComponent* view = nullptr;

    bool keyPressed (const juce::KeyPress& key) override;
    void activeWindowStatusChanged() override;
    void closeButtonPressed() override;

private:
    JUCE_DECLARE_NON_COPYABLE (ResponsivePianoRollWindow)
};
