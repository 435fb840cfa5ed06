// Where the program's windows and boxes open, as the X server shows them with a window manager
// placing them in its own time: at their intended size, centred over the window they belong to,
// in front of it, also when opened at once after a song opened (the machine busy drawing it).
#include "audio/PluginTestSupport.h"
#include "main/MainComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** How long a window manager may take over what it does in its own time (showing, placing and
        framing a window): long, as it shares a busy machine with the program and the test. */
    constexpr int kWindowManagerMs = 60000;

    /** The shown top-level window with this title, or null. */
    juce::TopLevelWindow* windowNamed (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isVisible())
                return window;
        return nullptr;
    }

    /** Waits until the window stands on the screen where the program holds it to be: the window
        manager has shown and placed it, and the program has read where. */
    bool settled (juce::Component& window)
    {
        return TestSupport::pumpMessagesUntil ([&]
        {
            const auto place = X11Desktop::placeOnScreen (window);
            return ! place.isEmpty() && UiInput::readDisplayNotices (window) && place == window.getScreenBounds();
        }, kWindowManagerMs);
    }

    MusicProject drumSong()
    {
        auto song = SongBuilders::emptySong();
        for (const auto* name : { "Kick", "Snare", "Hats" })
            song.tracks.push_back (SongBuilders::trackWithClip (name, "drums", 0, 1920, 4));
        return song;
    }
}

// Each window and box, opened at once after a song opened: the size the program gives it, its
// frame centred over the main window, in front of it; the program's idea of its place is the
// server's. English and Japanese.
TEST (WindowPlacement, EveryWindowAndBoxOpensAtItsSizeCentredOverTheMainWindowInFrontOfIt)
{
    SKIP_WITHOUT_DISPLAY();
    struct Case
    {
        const char* what;
        std::function<void (MainComponent&)> open;
        std::function<juce::String()> title;
        /** The size of the window's own area (none for a box, which sizes itself to its text). */
        juce::Point<int> size;
    };
    const Case cases[] = {
        { "the drum sequencer", [] (MainComponent& main) { main.showDrumSequencerWindow (0); },
          [] { return juce::String ("Drum Sequencer - Kick"); }, { 720, 348 } },
        { "the MIDI editor", [] (MainComponent& main) { main.showMidiEditorWindow (-1); },
          [] { return juce::String ("MIDI Editor"); }, { 1220, 540 } },
        { "the falling-note view", [] (MainComponent& main) { main.showResponsivePianoRollWindow(); },
          [] { return juce::String ("Responsive Piano Roll"); }, { 1000, 750 } },
        { "the MIDI reference generator", [] (MainComponent& main) { main.showMidiReferenceGeneratorWindow(); },
          [] { return L10n::text ("MIDI Reference Generator", "MIDI参照ジェネレーター"); }, { 980, 720 } },
        { "the floating mixer", [] (MainComponent& main) { main.showWorkspaceWindow (MainComponent::WorkspaceView::mixer); },
          [] { return L10n::text ("Mixer", "ミキサー"); }, { 1120, 620 } },
        { "the offer of an update", [] (MainComponent& main)
          {
              main.debugStageUpdateAvailable();
              main.promptToInstallUpdate();
          },
          [] { return L10n::text ("Update Available", "アップデートがあります"); }, {} },
        { "the settings", [] (MainComponent& main) { main.showSettingsDialog (0, {}); },
          [] { return L10n::text ("Settings", "設定"); }, {} },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (japanese ? ", Japanese" : ", English"));
            const ScopedLanguage language (japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            UiTestSupport::openSong (hub.main(), drumSong());
            c.open (hub.main());
            auto* window = windowNamed (c.title());
            ASSERT_NE (window, nullptr);
            ASSERT_TRUE (settled (*window)) << "shown at " << X11Desktop::placeOnScreen (*window).toString()
                                             << ", held at " << window->getScreenBounds().toString();

            const auto place = X11Desktop::placeOnScreen (*window);
            if (c.size != juce::Point<int>())
            {
                EXPECT_EQ (juce::Point<int> (place.getWidth(), place.getHeight()).toString(), c.size.toString()) << "shown at " << place.toString();
            }
            // The window manager's frame counts, also the one it gives a window it has not framed
            // before: a pixel either way for an odd difference. It frames the window in its own time.
            const auto centred = [&]
            {
                const auto off = X11Desktop::frameOnScreen (*window).getCentre() - X11Desktop::frameOnScreen (hub.main()).getCentre();
                return std::abs (off.x) <= 1 && std::abs (off.y) <= 1;
            };
            TestSupport::pumpMessagesUntil (centred, kWindowManagerMs / 6);
            const auto frame = X11Desktop::frameOnScreen (*window), mainFrame = X11Desktop::frameOnScreen (hub.main());
            const auto offset = frame.getCentre() - mainFrame.getCentre();
            EXPECT_LE (std::abs (offset.x), 1) << "the frame " << frame.toString() << " over the main window " << mainFrame.toString();
            EXPECT_LE (std::abs (offset.y), 1) << "the frame " << frame.toString() << " over the main window " << mainFrame.toString();
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return X11Desktop::isAbove (*window, hub.main()); }, kWindowManagerMs))
                << "above it: " << X11Desktop::namesAbove (*window);
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (window))
                alert->exitModalState (0);
            else if (window->isCurrentlyModal())
                window->exitModalState (0);
            TestSupport::deliverPostedCalls();
        }
}

// A plug-in's editor smaller than the framework's default least window size (the generic editor of
// the fixture gain): its window shows the editor at its own size, which the window manager keeps
// (the picture of the editor is taken from the window's size).
TEST (WindowPlacement, AnEditorWindowSmallerThanTheDefaultLeastSizeKeepsTheEditorsSize)
{
    SKIP_WITHOUT_DISPLAY();
    PluginHost host (false);
    juce::String error;
    auto gain = host.loadPlugin (PluginTestSupport::describe (host, PluginTestSupport::gainBundle()), 48000.0, 512, error);
    ASSERT_NE (gain, nullptr) << error;
    ASSERT_TRUE (host.showPluginEditor (gain.get(), "Fixture Gain", { 100, 100, 1000, 700 }, {}));
    // The editor goes before the plug-in whose parameters it shows, also when the test stops early.
    const juce::ScopeGuard closeEditors { [&host] { host.closeAllPluginEditors(); } };
    auto* window = windowNamed ("Fixture Gain");
    ASSERT_NE (window, nullptr);
    auto* editor = dynamic_cast<juce::ResizableWindow*> (window)->getContentComponent();
    ASSERT_LT (editor->getHeight(), 128) << "an editor as small as the case needs";
    const juce::Point<int> size (editor->getWidth(), editor->getHeight());
    // The framework limits a window to the least size the program wrote, which it counts with the
    // window manager's frame once it has read the frame's size: once the window manager has
    // written it, the program has read it, and the window stands.
    const auto managed = X11Desktop::windowManagerRuns();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([window, managed] { return ! managed || X11Desktop::isFramed (*window); }, kWindowManagerMs));
    ASSERT_TRUE (UiInput::readDisplayNotices (*window));
    ASSERT_TRUE (settled (*window));
    const auto place = X11Desktop::placeOnScreen (*window);
    EXPECT_EQ (juce::Point<int> (place.getWidth(), place.getHeight()).toString(), size.toString()) << "shown at " << place.toString();
}
