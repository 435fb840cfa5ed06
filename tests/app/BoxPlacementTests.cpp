// Where a box opened from a window beside the program's main window stands, as the X server shows
// it, with a window manager framing it or without one.
#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "settings/KeyCaptureComponent.h"
#include "main/MainCommands.h"
#include "settings/PluginSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/ShortcutsSettingsPage.h"
#include "support/ScopedLanguage.h"
#include "support/ui/X11Desktop.h"

#include "PlacementChecks.h"

namespace
{
    juce::TopLevelWindow* windowNamed (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isVisible())
                return window;
        return nullptr;
    }

    /** The first component of `Type` inside `root` (itself included), or null. */
    template <typename Type>
    Type* componentIn (juce::Component& root)
    {
        if (auto* found = dynamic_cast<Type*> (&root))
            return found;
        for (auto* child : root.getChildren())
            if (auto* found = componentIn<Type> (*child))
                return found;
        return nullptr;
    }

    juce::Button* buttonIn (juce::Component& root, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : root.getChildren())
            if (auto* found = buttonIn (*child, text))
                return found;
        return nullptr;
    }
}

using namespace PlacementChecks;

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

// The plug-in manager opened from the settings, and the boxes of its scan (the framework's own,
// opened without a window to belong to): each stands centred over the manager and in front of
// the manager and the settings, with or without a window manager, and the progress box's Cancel
// takes a real click while a plug-in holds the scan. English and Japanese.
TEST (BoxPlacement, ThePluginManagersScanBoxesStandCentredOverTheManagerAndInFront)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    constexpr int kPluginsTab = 1;
    const auto folder = TestSupport::freshFolder ("box-placement-scan");
    const auto blocking = PluginTestSupport::linkBundleAs (PluginTestSupport::blockingBundle(), folder, "Blocking Plugin");
    const TestSupport::HangGuard guard ("the scan boxes' placement while a plug-in holds the scan", 240000);
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        ProgramWindow program;
        PluginTestSupport::holdScansUntilEnded (program.main().getPluginHost());
        auto* settings = SettingsDialogTestSupport::openSettings (program.main(), kPluginsTab);
        ASSERT_NE (settings, nullptr);
        auto* settingsWindow = SettingsDialogTestSupport::findSettingsWindow();
        ASSERT_TRUE (settled (*settingsWindow));
        auto* page = settings->getPage<PluginSettingsPage> (kPluginsTab);
        ASSERT_NE (page, nullptr);

        SettingsDialogTestSupport::clickOnPage (*settings, page->getPluginManagerButton());
        auto* manager = PluginTestSupport::pluginManagerWindow();
        ASSERT_NE (manager, nullptr);
        ASSERT_TRUE (settled (*manager));
        expectCentredOverAndInFront (*manager, *settingsWindow);

        auto* scan = buttonIn (*manager, L10n::text ("Scan for Plugins", "プラグインをスキャン"));
        ASSERT_NE (scan, nullptr);
        ASSERT_TRUE (X11Desktop::click (*scan, scan->getLocalBounds().getCentre()));
        auto* chooser = UiInput::waitForAlert (L10n::text ("Select folders to scan...", "スキャンするフォルダーを選択..."));
        ASSERT_NE (chooser, nullptr);
        ASSERT_TRUE (settled (*chooser));
        expectCentredOverAndInFront (*chooser, *manager);
        EXPECT_TRUE (X11Desktop::isAbove (*chooser, *settingsWindow)) << X11Desktop::namesAbove (*chooser);

        auto* folders = componentIn<juce::FileSearchPathListComponent> (*chooser);
        ASSERT_NE (folders, nullptr);
        folders->setPath (juce::FileSearchPath (folder.getFullPathName()));
        auto* start = buttonIn (*chooser, L10n::text ("Scan", "スキャン"));
        ASSERT_NE (start, nullptr);
        ASSERT_TRUE (X11Desktop::click (*start, start->getLocalBounds().getCentre()));

        auto* progress = UiInput::waitForAlert (L10n::text ("Scanning for plug-ins...", "プラグインをスキャン中..."));
        ASSERT_NE (progress, nullptr);
        ASSERT_TRUE (settled (*progress));
        expectCentredOverAndInFront (*progress, *manager);
        EXPECT_TRUE (X11Desktop::isAbove (*progress, *settingsWindow)) << X11Desktop::namesAbove (*progress);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! TestSupport::childProcessesWith ("--scan-plugin-file=" + blocking.getFullPathName()).isEmpty(); }, kWindowManagerMs))
            << "the scan did not reach the plug-in that holds it";
        // The box grows as it names the file: the click goes where Cancel then stands.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::messageOf (*progress).contains ("Blocking Plugin"); }, kWindowManagerMs))
            << UiInput::messageOf (*progress);
        ASSERT_TRUE (settled (*progress));
        expectCentredOverAndInFront (*progress, *manager);

        auto* cancel = buttonIn (*progress, L10n::text ("Cancel", "キャンセル"));
        ASSERT_NE (cancel, nullptr);
        const auto progressTitle = progress->getName();
        ASSERT_TRUE (X11Desktop::click (*cancel, cancel->getLocalBounds().getCentre())) << "Cancel is out of the mouse's reach";
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::alertClosed (progressTitle); }, kWindowManagerMs));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return TestSupport::childProcessesWith ("--scan-plugin-file=").isEmpty(); }, kWindowManagerMs));
        UiInput::closeAlerts();
        delete PluginTestSupport::pluginManagerWindow();
        SettingsDialogTestSupport::closeSettings();
    }
}

// The program's message boxes, which name no window of their own, stand centred over the window
// they open over and in front of it, wherever the user put the main window; a real click on the
// box's button answers it. English and Japanese.
TEST (BoxPlacement, TheProgramsMessageBoxesStandCentredOverTheWindowTheyOpenOver)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    constexpr int kPluginsTab = 1;
    struct Case
    {
        const char* name;
        juce::String title;
        /** Opens the box as a user does; the window it opens over. */
        std::function<juce::Component* (ProgramWindow&)> open;
    };
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        const Case cases[] = {
            { "the About box over the main window", L10n::text ("About Brindlestave", "Brindlestave について"), [] (ProgramWindow& program) -> juce::Component*
            {
                return MainCommands::perform (program.main(), MainCommands::about) ? program.window.get() : nullptr;
            } },
            { "a warning over the settings", L10n::text ("No Folders Set", "フォルダー未設定"), [] (ProgramWindow& program) -> juce::Component*
            {
                auto* settings = SettingsDialogTestSupport::openSettings (program.main(), kPluginsTab);
                auto* page = settings != nullptr ? settings->getPage<PluginSettingsPage> (kPluginsTab) : nullptr;
                auto* window = SettingsDialogTestSupport::findSettingsWindow();
                if (page == nullptr || window == nullptr || ! settled (*window))
                    return nullptr;
                page->getFolderEditor().setText ({});
                auto& scan = page->getScanButton();
                auto* wrapper = settings->getPageWrapper (kPluginsTab);
                wrapper->getViewport().setViewPosition (0, juce::jmax (0, wrapper->getPage().getLocalPoint (&scan, juce::Point<int>()).y - 100));
                return X11Desktop::click (scan, scan.getLocalBounds().getCentre()) ? window : nullptr;
            } },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            ProgramWindow program;
            // Where a user may have put it: not in the screen's middle, where a box naming no
            // window of its own stands.
            program.window->setBounds (30, 40, 1100, 760);
            ASSERT_TRUE (settled (*program.window));
            auto* over = c.open (program);
            ASSERT_NE (over, nullptr);
            auto* box = UiInput::waitForAlert (c.title);
            ASSERT_NE (box, nullptr);
            ASSERT_TRUE (settled (*box));
            expectCentredOverAndInFront (*box, *over);

            auto* ok = buttonIn (*box, "OK");
            ASSERT_NE (ok, nullptr);
            ASSERT_TRUE (X11Desktop::click (*ok, ok->getLocalBounds().getCentre())) << "the box's button is out of the mouse's reach";
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return UiInput::alertClosed (c.title); }, kWindowManagerMs));
            SettingsDialogTestSupport::closeSettings();
        }
    }
}
