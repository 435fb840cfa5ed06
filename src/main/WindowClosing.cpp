/*
 * Closes windows without deleting them here, so that the event handler that asked for it can
 * return first.
 */
#include "main/WindowClosing.h"

namespace WindowClosing
{
    void hideAndPostClose (juce::Component& window, const std::function<void()>& onClose)
    {
        window.setVisible (false);
        if (onClose)
            juce::MessageManager::callAsync (onClose);
    }

    void exitEnclosingDialog (juce::Component& content, int result)
    {
        if (auto* dialog = content.findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (result);
    }
}
