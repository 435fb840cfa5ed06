#pragma once

#include "support/ui/X11Desktop.h"

#include "WindowTestSupport.h"

// Where the program's windows stand on the screen as the X server shows them, with a window
// manager framing and placing them in its own time or without one.
namespace PlacementChecks
{
    /** How long a window manager may take over what it does in its own time (showing, placing and
        framing a window): long, as it shares a busy machine with the program and the test. */
    constexpr int kWindowManagerMs = 60000;

    /** The shown window of the program with this title, other than `besides`, or null. */
    inline juce::TopLevelWindow* shownWindow (const juce::String& title, const juce::Component& besides)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window != &besides && window->getName() == title && window->isShowing())
                return window;
        return nullptr;
    }

    /** Waits until the window stands on the screen where the program holds it to be: shown, placed
        and (with a window manager) framed, and the program has read where. */
    inline bool settled (juce::Component& window)
    {
        const auto managed = X11Desktop::windowManagerRuns();
        return TestSupport::pumpMessagesUntil ([&]
        {
            const auto place = X11Desktop::placeOnScreen (window);
            return ! place.isEmpty() && (! managed || X11Desktop::isFramed (window)) && UiInput::readDisplayNotices (window)
                && place == window.getScreenBounds();
        }, kWindowManagerMs);
    }

    /** The window's frame centred over the other's whole frame (a pixel either way for an odd
        difference), and the window in front of it; the failure names both. */
    inline void expectCentredOverAndInFront (juce::Component& window, juce::Component& over)
    {
        const auto offset = [&] { return X11Desktop::frameOnScreen (window).getCentre() - X11Desktop::frameOnScreen (over).getCentre(); };
        const auto centred = [&] { return std::abs (offset().x) <= 1 && std::abs (offset().y) <= 1; };
        // A window manager carries out a move in its own time: the window may stand where it was
        // a moment longer (a while, not the whole of a window manager's time: a window that stays
        // off fails each case only after it).
        TestSupport::pumpMessagesUntil (centred, kWindowManagerMs / 6);
        EXPECT_TRUE (centred()) << "the frame " << X11Desktop::frameOnScreen (window).toString() << " (its window "
                                << X11Desktop::placeOnScreen (window).toString() << ") over " << X11Desktop::frameOnScreen (over).toString()
                                << ": off by " << offset().toString();
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return X11Desktop::isAbove (window, over); }, kWindowManagerMs))
            << "in front of it: " << X11Desktop::namesAbove (window);
    }

    /** The program's main window as it starts, its start-up notices seen before. */
    struct ProgramWindow
    {
        ProgramWindow()
        {
            AppBrand::settingsFile().deleteFile();
            {
                SettingsFile settings (0);
                settings.setValue ("welcomeCardShown", true);
                settings.setValue ("alphaNoticeAccepted", true);
            }
            auto options = UiTestSupport::withoutAudioDevices();
            options.commandLine = {};
            window = std::make_unique<MainWindow> ("placement", std::move (options));
        }

        ~ProgramWindow()
        {
            WindowTestSupport::endOpenBoxes();
            window.reset();
            AppBrand::settingsFile().deleteFile();
        }

        MainComponent& main() { return *window->getMainComponent(); }

        const juce::File folder = TestSupport::freshFolder ("placement");
        TestSupport::ScopedEnvironmentVariable dataFolder { AppBrand::kDataFolderVariable, folder.getChildFile ("data").getFullPathName() };
        std::unique_ptr<MainWindow> window;
    };
}

