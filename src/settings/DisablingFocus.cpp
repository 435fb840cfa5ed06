/*
 * Hands focus held by a control or its children to a willing window, then disables the control.
 */
#include "settings/DisablingFocus.h"

namespace DisablingFocus
{
    void disable (juce::Component& control)
    {
        if (control.hasKeyboardFocus (true))
            if (auto* window = control.getTopLevelComponent(); window != &control && window->getWantsKeyboardFocus())
                window->grabKeyboardFocus();
        control.setEnabled (false);
    }
}
