#pragma once

#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// Finding and answering the real dialog windows that the main component opens.
namespace DialogTestSupport
{
    /** The open dialog window with this title, or null. */
    inline juce::DialogWindow* findDialog (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == title && dialog->isCurrentlyModal (false))
                    return dialog;
        return nullptr;
    }

    /** The content of the open dialog that shows a `Content`, or null. */
    template <class Content>
    Content* findContent()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (auto* content = dynamic_cast<Content*> (dialog->getContentComponent()); content != nullptr && dialog->isCurrentlyModal (false))
                    return content;
        return nullptr;
    }

    using UiInput::findAlert;

    /** The child of `parent` with this component id, as a `Child`; fails the test when missing. */
    template <class Child>
    Child& child (juce::Component& parent, const juce::String& id)
    {
        auto* found = dynamic_cast<Child*> (parent.findChildWithID (id));
        if (found == nullptr)
        {
            ADD_FAILURE() << "no child " << id;
            static Child none;
            return none;
        }
        return *found;
    }

    /** Clicks the button of an alert box that shows `text` and waits until the box has left its
        modal state and its follow-up ran; false when there is no such button or the box stayed. */
    inline bool clickAlertButton (juce::AlertWindow& alert, const juce::String& text)
    {
        juce::Component::SafePointer<juce::AlertWindow> box (&alert);
        for (auto* component : alert.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (component); button != nullptr && button->getButtonText() == text)
            {
                UiInput::click (*button, button->getLocalBounds().getCentre());
                return TestSupport::pumpMessagesUntil ([&box] { return box == nullptr || ! box->isCurrentlyModal(); }, 10000)
                    && TestSupport::deliverPostedCalls();
            }
        return false;
    }

    /** Closes every dialog and alert box still open and lets them go. */
    inline void closeAll()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i);
                window != nullptr && window->isCurrentlyModal (false)
                && (dynamic_cast<juce::DialogWindow*> (window) != nullptr || dynamic_cast<juce::AlertWindow*> (window) != nullptr))
                window->exitModalState (0);
        TestSupport::deliverPostedCalls();
    }

    /** A headless main component in a window of its own, and the dialogs it opens closed after
        the test. Skipped without a display. */
    class DialogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestSupport::HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            hub = std::make_unique<UiTestSupport::HeadlessMain> (setup());
        }

        void TearDown() override
        {
            closeAll();
            hub.reset();
            TestSupport::deliverPostedCalls();
        }

        /** How the main component is built; tests may add settings. */
        virtual UiTestSupport::HeadlessMain::Setup setup()
        {
            UiTestSupport::HeadlessMain::Setup result;
            result.inWindow = true;
            return result;
        }

        MainComponent& main() { return hub->main(); }

        ScopedLanguage english { false };
        std::unique_ptr<UiTestSupport::HeadlessMain> hub;
    };
}
