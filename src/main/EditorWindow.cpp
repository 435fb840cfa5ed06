#include "main/EditorWindow.h"

bool EditorWindow::keyPressed (const juce::KeyPress& key)
{
    return onUnusedKey != nullptr && onUnusedKey (key);
}
