#include "main/EditorWindow.h"

bool EditorWindow::keyPressed (const juce::KeyPress& key)
{
    if (isCloseKey (key))
    {
        // May delete the window (on a later turn: every close button here posts its deletion).
        closeButtonPressed();
        return true;
    }
    return onUnusedKey != nullptr && onUnusedKey (key);
}

bool EditorWindow::isCloseKey (const juce::KeyPress& key)
{
    return key.isKeyCode (juce::KeyPress::escapeKey) && ! key.getModifiers().isAnyModifierKeyDown();
}
