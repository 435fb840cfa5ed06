// Where a box opened from a window beside the program's main window stands, as the X server shows
// it, with a window manager framing it or without one.
#include "app/foundation/L10n.h"
#include "settings/KeyCaptureComponent.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/ShortcutsSettingsPage.h"
#include "support/ScopedLanguage.h"
#include "support/ui/X11Desktop.h"

#include "WindowTestSupport.h"

namespace
{
    /** How long a window manager may take over what it does in its own time (showing, placing and
        framing a window): long, as it shares a busy machine with the program and the test. */
    constexpr int kWindowManagerMs = 60000;

    juce::TopLevelWindow* windowNamed (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isVisible())
                return window;
        return nullptr;
    }

    /** Waits until the window stands on the screen where the program holds it to be: shown, placed
        and (with a window manager) framed, and the program has read where. */
    bool settled (juce::Component& window)
    {
        const auto managed = X11Desktop::windowManagerRuns();
        return TestSupport::pumpMessagesUntil ([&]
        {
            const auto place = X11Desktop::placeOnScreen (window);
            return ! place.isEmpty() && (! managed || X11Desktop::isFramed (window)) && UiInput::readDisplayNotices (window)
                && place == window.getScreenBounds();
        }, kWindowManagerMs);
    }

    /** The window centred over the other's whole frame, and in front of it; the failure names
        both. The program centres the window's frame where it knows the frame the window manager
        will give it (another window of its kind is framed already), else the window's own area,
        around which the frame then hangs: its centre may lie off by half the frame's height. */
    void expectCentredOverAndInFront (juce::Component& window, juce::Component& over)
    {
        // A window manager carries out a move in its own time: the box may stand where it was a
        // moment longer.
        TestSupport::pumpMessagesUntil ([&]
        {
            const auto frame = X11Desktop::frameOnScreen (window), overFrame = X11Desktop::frameOnScreen (over);
            const auto place = X11Desktop::placeOnScreen (window);
            const auto offset = frame.getCentre() - overFrame.getCentre();
            return std::abs (offset.x) <= (frame.getWidth() - place.getWidth()) / 2 + 1
                && std::abs (offset.y) <= (frame.getHeight() - place.getHeight()) / 2 + 1;
        }, kWindowManagerMs);
        const auto frame = X11Desktop::frameOnScreen (window), overFrame = X11Desktop::frameOnScreen (over);
        const auto place = X11Desktop::placeOnScreen (window);
        const auto offset = frame.getCentre() - overFrame.getCentre();
        EXPECT_LE (std::abs (offset.x), (frame.getWidth() - place.getWidth()) / 2 + 1) << "the frame " << frame.toString() << " over " << overFrame.toString();
        EXPECT_LE (std::abs (offset.y), (frame.getHeight() - place.getHeight()) / 2 + 1) << "the frame " << frame.toString() << " over " << overFrame.toString();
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
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* box = juce::TopLevelWindow::getTopLevelWindow (i); box->isCurrentlyModal (false))
                    box->exitModalState (0);
            TestSupport::deliverPostedCalls();
            window.reset();
            AppBrand::settingsFile().deleteFile();
        }

        MainComponent& main() { return *window->getMainComponent(); }

        const juce::File folder = TestSupport::freshFolder ("box-placement");
        TestSupport::ScopedEnvironmentVariable dataFolder { AppBrand::kDataFolderVariable, folder.getChildFile ("data").getFullPathName() };
        std::unique_ptr<MainWindow> window;
    };
}

// "Enter Shortcut" grows to say why a key cannot be taken: it stays centred over the settings it
// was opened from. English and Japanese.
TEST (BoxPlacement, TheShortcutBoxStaysCentredOverTheSettingsWhenItGrows)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    constexpr int kShortcutsTab = 3, kLoopToggleRow = 7;
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        ProgramWindow program;
        auto* settings = SettingsDialogTestSupport::openSettings (program.main(), kShortcutsTab);
        ASSERT_NE (settings, nullptr);
        auto* settingsWindow = SettingsDialogTestSupport::findSettingsWindow();
        ASSERT_TRUE (settled (*settingsWindow));
        auto* page = settings->getPage<ShortcutsSettingsPage> (kShortcutsTab);
        ASSERT_NE (page, nullptr);
        SettingsDialogTestSupport::clickOnPage (*settings, page->getRowButton (kLoopToggleRow));
        auto* box = windowNamed (L10n::text ("Enter Shortcut", "ショートカットを入力"));
        ASSERT_NE (box, nullptr);
        ASSERT_TRUE (settled (*box));
        expectCentredOverAndInFront (*box, *settingsWindow);

        const auto before = box->getHeight();
        ASSERT_TRUE (UiInput::waitForKeys (*box));
        ASSERT_TRUE (UiInput::pressOnKeyboard (*box, juce::KeyPress ('5', {}, '5')));   // an edit tool's fixed key
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return box->getHeight() > before; }, 10000)) << "the box grew";
        ASSERT_TRUE (settled (*box));
        expectCentredOverAndInFront (*box, *settingsWindow);
    }
}
