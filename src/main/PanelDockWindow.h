#pragma once

#include "main/EditorWindow.h"

#include <functional>

/** The window that holds a detached assistant panel or lower panel. The panel is its content but
    not owned by it: deleting the window leaves the panel alive. The keys the panel leaves unused
    go to onUnusedKey, as in an editor's window. */
class PanelDockWindow : public EditorWindow
{
public:
    PanelDockWindow (const juce::String& title, std::function<void()> onClose);

    /** Hides the window, then calls onClose (which docks the panel on a later turn). */
    void closeButtonPressed() override;

private:
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE (PanelDockWindow)
};
