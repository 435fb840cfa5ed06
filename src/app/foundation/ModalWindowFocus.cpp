#include "app/foundation/ModalWindowFocus.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ModalWindowFocus
{
    void returnAfterClosing (juce::Component& modalWindow)
    {
        // The modal callbacks run before a window that deletes itself when dismissed is deleted;
        // the posted call comes after.
        juce::ModalComponentManager::getInstance()->attachCallback (&modalWindow, juce::ModalCallbackFunction::create ([] (int)
        {
            juce::MessageManager::callAsync ([] { juce::ModalComponentManager::getInstance()->bringModalComponentsToFront(); });
        }));
    }
}
