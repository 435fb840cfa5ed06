#include "main/TextPrompt.h"

#include "app/foundation/L10n.h"

namespace TextPrompt
{
    void addConfirmButtons (juce::AlertWindow& box)
    {
        box.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box.addButton (L10n::text ("Cancel", "キャンセル"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    }

    void show (juce::AlertWindow& box, juce::ModalComponentManager::Callback* callback)
    {
        juce::TextEditor* field = nullptr;
        for (auto* child : box.getChildren())
            if (field == nullptr)
                field = dynamic_cast<juce::TextEditor*> (child);

        // The box's buttons come first in its focus order; the field placed before them is also
        // what the box focuses when its window is activated later.
        if (field != nullptr)
            field->setExplicitFocusOrder (1);

        box.enterModalState (true, callback, true);
        if (field != nullptr)
        {
            field->grabKeyboardFocus();
            field->selectAll();
        }
    }
}
