#include "main/EditorWindow.h"

bool EditorWindow::keyPressed (const juce::KeyPress& key)
{
    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        return false;
    return onUnusedKey != nullptr && onUnusedKey (key);
}
