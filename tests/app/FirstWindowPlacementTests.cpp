// Where the first window of each kind opens in a program just started, as the X server shows it:
// nothing tells the program beforehand how large a frame the window manager will give a kind of
// window it has not framed yet.
#include "main/MainCommands.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"

#include "PlacementChecks.h"
#include "WindowKinds.h"

using namespace PlacementChecks;

// The first window of each kind in a program just started, and its first boxes: it stands where
// the program put it and at the size it gave it (no frame of a window manager hangs it lower), its
// frame centred over the main window's (a plug-in's editor beside it), in front of it. The main
// window stands away from the screen's middle, where a window placed by nothing would stand.
// With a window manager and without one; English and Japanese.
TEST (FirstWindowOfEachKind, OpensAtItsSizeCentredOverTheMainWindowAndInFrontOfIt)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const auto video = WindowKinds::makeVideo (TestSupport::freshFolder ("first-window-video"));
    auto kinds = WindowKinds::every (video);
    kinds.push_back ({ "the settings", [] (MainComponent& m) { m.showSettingsDialog (0, {}); },
                       [] { return L10n::text ("Settings", "設定"); } });
    kinds.push_back ({ "the About box", [] (MainComponent& m) { MainCommands::perform (m, MainCommands::about); },
                       [] { return L10n::text ("About Brindlestave", "Brindlestave について"); } });
    for (const bool japanese : { false, true })
        for (const auto& kind : kinds)
        {
            SCOPED_TRACE (juce::String (kind.what) + (japanese ? ", Japanese" : ", English"));
            const ScopedLanguage language (japanese);
            ProgramWindow program;
            program.window->setBounds (120, 90, 1500, 1000);
            ASSERT_TRUE (settled (*program.window));
            WindowKinds::openSongOfEveryKind (program.main(), program.folder);

            kind.open (program.main());
            juce::Component::SafePointer<juce::TopLevelWindow> window;
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (kind.title(), *program.window); return window != nullptr; }, kWindowManagerMs));
            const auto asked = window->getScreenBounds();
            ASSERT_TRUE (settled (*window)) << "shown at " << X11Desktop::placeOnScreen (*window).toString() << ", held at "
                                            << window->getScreenBounds().toString();
            EXPECT_EQ (X11Desktop::placeOnScreen (*window).toString(), asked.toString()) << "not where the program put it";
            if (kind.besideTheMainWindow)
                EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return X11Desktop::isAbove (*window, *program.window); }, kWindowManagerMs))
                    << "in front of it: " << X11Desktop::namesAbove (*window);
            else
                expectCentredOverAndInFront (*window, *program.window);
            SettingsDialogTestSupport::closeSettings();
        }
}
