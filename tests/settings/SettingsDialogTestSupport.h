#pragma once

#include "settings/SettingsComponent.h"
#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// Opening the real settings dialog of a headless main component, as the program does.
namespace SettingsDialogTestSupport
{
    /** The open settings dialog window, or null. */
    inline juce::DialogWindow* findSettingsWindow()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dynamic_cast<SettingsComponent*> (window->getContentComponent()) != nullptr)
                    return window;
        return nullptr;
    }

    /** Opens the dialog at `tab` through the main component; its content, or null. */
    inline SettingsComponent* openSettings (MainComponent& main, int tab, std::function<void()> onClosed = {})
    {
        main.showSettingsDialog (tab, std::move (onClosed));
        auto* window = findSettingsWindow();
        return window != nullptr ? dynamic_cast<SettingsComponent*> (window->getContentComponent()) : nullptr;
    }

    /** Closes the open settings dialog (as Escape does) and lets its close handler run. */
    inline void closeSettings()
    {
        if (auto* window = findSettingsWindow())
        {
            window->exitModalState (0);
            TestSupport::pumpMessagesUntil ([] { return findSettingsWindow() == nullptr; }, 10000);
        }
    }

    /** Scrolls the open page so that `control` shows, then clicks it with the mouse. */
    inline void clickOnPage (SettingsComponent& settings, juce::Component& control)
    {
        auto* wrapper = settings.getPageWrapper (settings.getTabs().getCurrentTabIndex());
        const auto top = wrapper->getPage().getLocalPoint (&control, juce::Point<int>()).y;
        wrapper->getViewport().setViewPosition (0, juce::jmax (0, top - 100));
        UiInput::click (control, control.getLocalBounds().getCentre());
    }

    /** Skips a test that needs windows where there is no display. */
    class SettingsDialogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! UiTestSupport::HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        }

        void TearDown() override
        {
            closeSettings();
        }
    };
}
