#include "main/TextPrompt.h"

#include "app/foundation/L10n.h"
#include "main/KeyboardFocusKeeper.h"

#include <memory>

namespace
{
    /** Keeps the keys of an open prompt with its field, and runs the caller's callback when the
        prompt is answered. The system may give the prompt's window the keys only after the
        program asked for them, and the framework then leaves its focus in the window below: a
        key typed into the prompt still reaches the field. */
    class PromptKeys : public juce::ModalComponentManager::Callback
    {
    public:
        PromptKeys (juce::TextEditor& field, juce::ModalComponentManager::Callback* callbackToRun)
            : keeper (std::make_unique<KeyboardFocusKeeper> (field)), callback (callbackToRun)
        {
        }

        void modalStateFinished (int result) override
        {
            // The prompt and its field are deleted right after this.
            keeper.reset();
            if (callback != nullptr)
                callback->modalStateFinished (result);
        }

    private:
        std::unique_ptr<KeyboardFocusKeeper> keeper;
        std::unique_ptr<juce::ModalComponentManager::Callback> callback;
    };
}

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

        if (field == nullptr)
        {
            box.enterModalState (true, callback, true);
            return;
        }

        // The box's buttons come first in its focus order; the field placed before them is also
        // what the box focuses when its window is activated later.
        field->setExplicitFocusOrder (1);
        box.enterModalState (true, new PromptKeys (*field, callback), true);
        field->grabKeyboardFocus();
        field->selectAll();
    }
}
