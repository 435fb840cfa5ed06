// The keys of the real main window as a user's keyboard sends them (X events through the display
// server): from the first moment, after the boxes of its start, and in every window beside it,
// with the keyboard focus wherever the program left it.
#include "app/CommandLineHandler.h"
#include "app/CrashRecovery.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "main/MainCommands.h"
#include "main/WelcomeTipsCard.h"
#include "settings/SettingsDialogTestSupport.h"
#include "settings/ShortcutsSettingsPage.h"
#include "support/ScopedLanguage.h"
#include "support/ui/DesktopFocus.h"
#include "support/ui/X11Desktop.h"

#include "WindowKinds.h"
#include "WindowTestSupport.h"

#include <typeinfo>

using namespace WindowTestSupport;

namespace
{
    constexpr const char* kSongText = "the song as it was on disk";

    /** The window of the program with this title on the screen, or null. */
    juce::TopLevelWindow* shownWindow (const juce::String& title)
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = juce::TopLevelWindow::getTopLevelWindow (i); window->getName() == title && window->isShowing())
                return window;
        return nullptr;
    }

    /** Where the keys are, for a failure's message: the system's focus and the program's own. */
    juce::String whereTheKeysAre()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return DesktopFocus::describe() + "; the program's focus on "
               + (focused != nullptr ? juce::String (typeid (*focused).name()) + " in \"" + focused->getTopLevelComponent()->getName() + "\""
                                     : juce::String ("nothing"));
    }

    /** Whether a key pressed now reaches the window (a component in a window of its own). */
    bool holdsTheKeys (juce::Component& window)
    {
        return window.getPeer() != nullptr && DesktopFocus::keysReach (*window.getPeer());
    }

    /** Waits until the system's keyboard focus is on the window itself (wherever the pointer is)
        and a window manager has settled on it, as after a window above it closed: a window
        manager gives the keys back, and so must the program without one. */
    bool getsTheKeysBack (juce::Component& window)
    {
        return TestSupport::pumpMessagesUntil ([&window]
        {
            auto* peer = window.getPeer();
            return peer != nullptr && DesktopFocus::isOn (*peer) && DesktopFocus::isActive (*peer);
        }, 60000);
    }


    /** A main window started as the program starts it, with what its first start shows. */
    struct StartedWindow
    {
        struct Start
        {
            bool firstStart = false;         // the alpha notice comes
            bool withoutAudioOutput = false; // "No Audio Output" comes
            bool crashCopy = false;          // "Recover project?" asks
            bool withSong = false;           // a song named on the command line
            bool quickGuide = false;         // the quick guide comes
        };

        explicit StartedWindow (const Start& start)
        {
            AppBrand::settingsFile().deleteFile();
            {
                SettingsFile settings (0);
                settings.setValue ("welcomeCardShown", ! start.quickGuide);
                if (! start.firstStart)
                    settings.setValue ("alphaNoticeAccepted", true);
            }
            if (start.crashCopy)
                writeSong (CrashLog::recoveryFile(), 97.0f);

            auto options = UiTestSupport::withoutAudioDevices();
            options.commandLine = {};
            options.warnWithoutAudioOutput = start.withoutAudioOutput;
            options.requestQuit = [this] { ++quitRequests; };
            window = std::make_unique<MainWindow> ("keys", std::move (options));
            main().getProjectManager().chooseFile = [this] (const ProjectManager::ChooserRequest&)
            {
                ++savesAsked;
                return juce::File();
            };
            // What the program does at start after its window is there.
            if (start.withSong)
                CommandLineHandler::handle (*window, writeSong (folder.getChildFile ("songs/mine.tesk"), 123.0f).getFullPathName());
            CrashRecovery::offerIfPresent (*window);
        }

        /** Waits until the song named on the command line is open, its instruments ready. */
        bool songOpened()
        {
            return TestSupport::pumpMessagesUntil ([this]
            {
                return main().getProjectManager().currentFile.getFileName() == "mine.tesk" && ! main().isRebuildInProgress();
            }, 20000);
        }

        ~StartedWindow()
        {
            endOpenBoxes();
            window.reset();
            AppBrand::settingsFile().deleteFile();
            CrashLog::recoveryFile().deleteFile();
        }

        MainComponent& main() { return *window->getMainComponent(); }

        /** Waits until the display sends the main window the keys by itself (the window manager,
            or the program's own request without one), as a user waits to see the window. */
        bool holdsTheKeys()
        {
            return TestSupport::pumpMessagesUntil ([this] { return window->getPeer() != nullptr && DesktopFocus::keysReach (*window->getPeer()); }, 20000);
        }

        /** Space plays and stops and leaves the song as it is; Ctrl+S saves it (asks where for a
            new song); Ctrl+Q asks to quit: each key from the keyboard, with the focus untouched. */
        void expectTheWindowsKeysWork()
        {
            const auto song = main().getProject().toJson();
            ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (main().getTransport().isPlaying()) << "Space plays (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_FALSE (main().getTransport().isPlaying()) << "Space stops";
            EXPECT_TRUE (main().getProject().toJson() == song) << "playing is no edit";

            const auto file = main().getProjectManager().currentFile;
            if (file.existsAsFile())
            {
                ASSERT_TRUE (file.replaceWithText (kSongText));
            }
            ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress ('s', juce::ModifierKeys::commandModifier, 0)));
            if (file.existsAsFile())
                EXPECT_TRUE (file.loadFileAsString() == song) << "Ctrl+S wrote the song";
            else
                EXPECT_EQ (savesAsked, 1) << "Ctrl+S asked where to save the new song";
            EXPECT_TRUE (main().getProject().toJson() == song);

            ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress ('q', juce::ModifierKeys::commandModifier, 0)));
            EXPECT_EQ (quitRequests, 1) << "Ctrl+Q asked to quit";
        }

        const juce::File folder = TestSupport::freshFolder ("window-keys");
        TestSupport::ScopedEnvironmentVariable dataFolder { AppBrand::kDataFolderVariable, folder.getChildFile ("data").getFullPathName() };
        std::unique_ptr<MainWindow> window;
        int savesAsked = 0, quitRequests = 0;
    };
}

// The program's keys work from its first moment, without a click: right after its window shows
// (with or without a song), and after each box of its start is answered with Return.
TEST (KeysFromTheStart, TheWindowsKeysWorkWithoutAClickAfterTheWindowAndEachStartUpBoxShows)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);

    struct Case
    {
        const char* what;
        StartedWindow::Start start;
        const char* boxAnsweredWithReturn;
        float tempoAfter;
    };
    const Case cases[] = {
        { "a new song", {}, nullptr, 120.0f },
        { "a song from the command line", { false, false, false, true }, nullptr, 123.0f },
        { "the first start's notice", { true, false, false, false }, "Brindlestave Alpha Preview", 120.0f },
        { "no audio output", { false, true, false, false }, "No Audio Output", 120.0f },
        { "a crash copy recovered", { false, false, true, false }, "Recover project?", 97.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        StartedWindow started (c.start);
        if (c.boxAnsweredWithReturn != nullptr)
        {
            auto* box = UiInput::waitForAlert (c.boxAnsweredWithReturn, 20000);
            ASSERT_NE (box, nullptr);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([box] { return holdsTheKeys (*box); }, 20000))
                << "the box holds the keys";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*box, juce::KeyPress (juce::KeyPress::returnKey)));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&c] { return UiInput::alertClosed (c.boxAnsweredWithReturn); }, 10000))
                << "Return answered the box";
        }
        ASSERT_TRUE (started.holdsTheKeys()) << "the window got the keys (" << whereTheKeysAre() << ")";
        if (c.start.withSong)
        {
            ASSERT_TRUE (started.songOpened());
        }
        EXPECT_FLOAT_EQ (started.main().getProject().tempoBpm, c.tempoAfter);
        started.expectTheWindowsKeysWork();
    }
}

// On a first start after a crash the first-start notice comes first, and "Recover project?" only
// once it is answered: never both on the screen at once. Each is answered with Return from the
// keyboard, and the crash copy is recovered. English and Japanese.
TEST (KeysFromTheStart, TheFirstStartsNoticeAndTheRecoveryQuestionComeOneAfterTheOther)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        const auto notice = L10n::text ("Brindlestave Alpha Preview", "Brindlestave アルファ版");
        const auto recovery = L10n::text ("Recover project?", "プロジェクトを復元しますか？");
        StartedWindow started ({ true, false, true, false });
        // Checked at every turn of the message loop while the boxes come and go.
        bool bothShown = false;
        const auto boxShown = [&] (const juce::String& title)
        {
            bothShown = bothShown || (UiInput::findAlert (notice) != nullptr && UiInput::findAlert (recovery) != nullptr);
            return UiInput::findAlert (title) != nullptr;
        };
        for (const auto& title : { notice, recovery })
        {
            SCOPED_TRACE (title);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return boxShown (title); }, 20000)) << "the box came";
            auto* box = UiInput::findAlert (title);
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { boxShown (title); return holdsTheKeys (*box); }, 20000))
                << "the box holds the keys (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*box, juce::KeyPress (juce::KeyPress::returnKey)));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { boxShown (title); return UiInput::alertClosed (title); }, 10000))
                << "Return answered it";
        }
        EXPECT_FALSE (bothShown) << "the two boxes stood on the screen together";
        EXPECT_FLOAT_EQ (started.main().getProject().tempoBpm, 97.0f) << "the crash copy was recovered";
    }
}

namespace
{
    /** Opens each kind of window over the main window in `moment` and presses the window commands
        in it from the keyboard, then Escape: see the tests below. */
    void walkEveryKind (WindowKinds::Moment moment)
    {
        const auto video = WindowKinds::makeVideo (TestSupport::freshFolder ("window-keys-video"));
        const auto cases = WindowKinds::every (video);
        const bool whileLoading = moment == WindowKinds::Moment::whileSongLoads;
        for (const bool japanese : { false, true })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.what) + (japanese ? ", Japanese" : ", English"));
                const ScopedLanguage language (japanese);
                [&c, whileLoading] {
                StartedWindow started ({});
                auto& main = started.main();
                WindowKinds::SongLoadHeld load (started.folder);
                if (whileLoading)
                    load.open (main);
                else
                    WindowKinds::openSongOfEveryKind (main, started.folder);
                if (testing::Test::HasFatalFailure())
                    return;
                ASSERT_TRUE (started.holdsTheKeys()) << whereTheKeysAre();
                // A song saved before asks where to save it; one that is loading saves over its file.
                if (! whileLoading)
                    main.getProjectManager().currentFile = juce::File();
                const auto savedByKey = [&main] { return main.getProjectManager().currentFile.loadFileAsString(); };
                const auto markFile = [&main] { return ! main.getProjectManager().currentFile.existsAsFile()
                                                       || main.getProjectManager().currentFile.replaceWithText ("marked"); };
                juce::Component::SafePointer<juce::TopLevelWindow> window;

                const auto press = [&window] (const juce::KeyPress& key) { return window != nullptr && UiInput::pressOnKeyboard (*window, key); };
                constexpr auto commandKey = juce::ModifierKeys::commandModifier;
                constexpr auto shiftKey = juce::ModifierKeys::shiftModifier;

                c.open (main);
                bool loaded = ! whileLoading;
                if (! loaded && c.showsARunningPlugin)
                {
                    // What the song before runs is never shown for this song: the window waits
                    // for this song's plug-ins, and the main window's keys act on it meanwhile.
                    ASSERT_TRUE (TestSupport::deliverPostedCalls());
                    EXPECT_EQ (shownWindow (c.title()), nullptr) << "a window showed the song before's plug-in";
                    ASSERT_TRUE (markFile());
                    ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress ('s', commandKey, 0)));
                    EXPECT_TRUE (savedByKey() == load.asOpened) << "Ctrl+S wrote B as it opened; it differs in "
                                                                 << WindowKinds::whatDiffers (load.asOpened, savedByKey());
                    ASSERT_TRUE (load.release (main));
                    loaded = true;
                }
                if (c.keysByClick)
                {
                    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (c.title()); return window != nullptr; }, 20000));
                    ASSERT_TRUE (UiInput::waitForKeys (*window));
                }
                ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (c.title()); return window != nullptr && holdsTheKeys (*window); }, 20000))
                    << "the window holds the keys (" << (window != nullptr ? "shown" : "not shown") << "; " << whereTheKeysAre() << ")";
                // While B loads, Ctrl+S writes B as it opened, byte for byte: nothing of A.
                if (! loaded)
                {
                    ASSERT_TRUE (main.isRebuildInProgress()) << "the load's rebuild is still held";
                    ASSERT_TRUE (markFile());
                    ASSERT_TRUE (press (juce::KeyPress ('s', commandKey, 0)));
                    EXPECT_TRUE (savedByKey() == load.asOpened) << "Ctrl+S wrote B as it opened; it differs in "
                                                                 << WindowKinds::whatDiffers (load.asOpened, savedByKey());
                }

                // An edit made now, for the window's undo and redo.
                const auto saved = main.getProject().toJson();
                main.getProject().pushUndoSnapshot ("tempo");
                main.getProject().tempoBpm = 88.0f;
                main.projectChanged();
                const auto edited = main.getProject().toJson();

                ASSERT_TRUE (press (juce::KeyPress ('z', commandKey, 0)));
                EXPECT_TRUE (main.getProject().toJson() == saved) << "Ctrl+Z undid the edit (" << whereTheKeysAre() << ")";
                ASSERT_TRUE (press (juce::KeyPress ('z', commandKey | shiftKey, 0)));
                EXPECT_TRUE (main.getProject().toJson() == edited) << "Ctrl+Shift+Z redid it";
                ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
                EXPECT_TRUE (main.getTransport().isPlaying()) << "Space plays (" << whereTheKeysAre() << ")";
                ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
                EXPECT_FALSE (main.getTransport().isPlaying()) << "Space stops";
                ASSERT_TRUE (markFile());
                ASSERT_TRUE (press (juce::KeyPress ('s', commandKey, 0)));
                if (whileLoading)
                    EXPECT_TRUE (savedByKey() == edited) << "Ctrl+S wrote the edited song; it differs in "
                                                          << WindowKinds::whatDiffers (edited, savedByKey());
                else
                    EXPECT_EQ (started.savesAsked, 1) << "Ctrl+S asked where to save";
                ASSERT_TRUE (press (juce::KeyPress ('q', commandKey, 0)));
                EXPECT_EQ (started.quitRequests, 1) << "Ctrl+Q asked to quit";
                EXPECT_TRUE (main.getProject().toJson() == edited) << "no key but the undo and redo changed the song";

                ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::escapeKey)));
                EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window == nullptr || ! window->isShowing(); }, 20000))
                    << "Escape closed the window";
                EXPECT_TRUE (main.getProject().toJson() == edited) << "closing is no edit";

                ASSERT_TRUE (getsTheKeysBack (*started.window)) << "the main window got the keys back (" << whereTheKeysAre() << ")";
                if (whileLoading)
                {
                    if (! loaded)
                    {
                        EXPECT_TRUE (main.isRebuildInProgress()) << "the load's rebuild was held throughout";
                        EXPECT_TRUE (load.release (main));
                    }
                    EXPECT_TRUE (load.loadedAs (main, edited)) << "B, with the edit made while it loaded, and nothing of A";
                    EXPECT_TRUE (savedByKey() == edited) << "the load wrote nothing over B's file; it differs in "
                                                          << WindowKinds::whatDiffers (edited, savedByKey());
                    ASSERT_TRUE (getsTheKeysBack (*started.window)) << "the main window kept the keys (" << whereTheKeysAre() << ")";
                }
                ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
                EXPECT_TRUE (main.getTransport().isPlaying()) << "Space plays in the main window (" << whereTheKeysAre() << ")";
                main.getTransport().stop();
                }();
            }
    }
}

// Every kind of window the program opens beside the main one passes the window commands on: undo
// and redo, play and stop, save and quit, each from the keyboard with the keys where the window put
// them; and Escape closes it, as its close button does. A kind of window missing here is a kind
// whose keys nobody checked. English and Japanese.
TEST (KeysInEveryWindow, TheWindowCommandsWorkInEachWindowBesideTheMainOneAndEscapeClosesIt)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    walkEveryKind (WindowKinds::Moment::settled);
}

// The same in the first moment after song B opened over song A, while the load's rebuild of B's
// strips and plug-ins is held (A's plug-ins still run): each window's keys act on B, Ctrl+S writes
// B as its file held it, byte for byte, and then B with the edit; Escape closes the window and the
// main window gets the keys back. Once the rebuild ends, B's plug-ins run as B sets them and the
// song is B with the edit, nothing of A in it.
TEST (KeysInEveryWindowWhileASongLoads, TheWindowCommandsActOnTheSongBeingLoadedAndEscapeClosesTheWindow)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    walkEveryKind (WindowKinds::Moment::whileSongLoads);
}

// The quick guide shown over a first start's window goes with Escape, as with its Close button,
// and the window's keys go on working.
TEST (KeysInEveryWindow, EscapeClosesTheQuickGuide)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    for (const bool japanese : { false, true })
    {
        SCOPED_TRACE (japanese ? "Japanese" : "English");
        const ScopedLanguage language (japanese);
        StartedWindow::Start start;
        start.quickGuide = true;
        StartedWindow started (start);
        juce::Component* card = nullptr;
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
        {
            for (auto* child : started.main().getChildren())
                if (dynamic_cast<WelcomeTipsCard*> (child) != nullptr && child->isVisible())
                    card = child;
            return card != nullptr;
        }, 20000)) << "the quick guide came";
        ASSERT_TRUE (started.holdsTheKeys()) << whereTheKeysAre();
        ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_FALSE (card->isVisible()) << "Escape closed it (" << whereTheKeysAre() << ")";
        started.expectTheWindowsKeysWork();
    }
}

// A window just shown keeps the keys the window manager gave it while the program, busy, reads an
// older notice late: that the main window had got the keys. The program reads where the focus is
// while it handles that notice, and the window manager gives the new window the keys right after.
// The new window holds them and a key pressed reaches it (Escape closes it); a click into the main
// window gives the keys to the main window, and closing the new window gives them back to it.
// Without a window manager the program gives the new window the keys itself. Every kind of window
// beside the main one, English and Japanese.
TEST (KeysOfANewWindow, StayWithItWhileTheProgramReadsThatTheMainWindowGotThemLate)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const auto video = WindowKinds::makeVideo (TestSupport::freshFolder ("new-window-keys-video"));
    const auto cases = WindowKinds::every (video);
    const bool windowManager = X11Desktop::windowManagerRuns();
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (japanese ? ", Japanese" : ", English"));
            const ScopedLanguage language (japanese);
            [&] {
            DesktopFocus::LateFocusNotices notices;
            StartedWindow started ({});
            WindowKinds::openSongOfEveryKind (started.main(), started.folder);
            auto& main = started.main();
            ASSERT_TRUE (started.holdsTheKeys()) << whereTheKeysAre();
            const auto song = main.getProject().toJson();

            if (windowManager)
                notices.holdNewWindows();
            c.open (main);
            notices.release();
            ASSERT_TRUE (UiInput::readDisplayNotices (*started.window)) << "the program read the notices given late";

            juce::Component::SafePointer<juce::TopLevelWindow> window;
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (c.title()); return window != nullptr; }, 20000));
            if (c.keysByClick && ! windowManager)
            {
                ASSERT_TRUE (UiInput::waitForKeys (*window));
            }
            const auto programFocusInside = [] (juce::Component& top)
            {
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return focused != nullptr && (focused == &top || top.isParentOf (focused));
            };
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window != nullptr && holdsTheKeys (*window) && programFocusInside (*window); }, 20000))
                << "the new window holds the keys (" << whereTheKeysAre() << ")";

            // A click on the main window's title bar gives it the keys.
            ASSERT_TRUE (X11Desktop::click (*started.window, { started.window->getWidth() / 8, MainWindow::kTitleBarHeight / 2 }));
            // The window manager has settled on the main window when it calls it the active one.
            const auto mainHoldsTheKeys = [&started]
            {
                return TestSupport::pumpMessagesUntil ([&started]
                {
                    auto* peer = started.window->getPeer();
                    return peer != nullptr && DesktopFocus::keysReach (*peer) && DesktopFocus::isActive (*peer);
                }, 20000);
            };
            ASSERT_TRUE (mainHoldsTheKeys()) << "the click gave the main window the keys (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (main.getTransport().isPlaying()) << "Space played in the main window (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_FALSE (main.getTransport().isPlaying()) << "Space stopped";

            // Back in the new window, Escape closes it and the main window has the keys again.
            ASSERT_TRUE (window != nullptr && UiInput::waitForKeys (*window));
            ASSERT_TRUE (UiInput::pressOnKeyboard (*window, juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window == nullptr || ! window->isShowing(); }, 20000))
                << "Escape closed the window (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (mainHoldsTheKeys()) << "the main window has the keys back (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (main.getTransport().isPlaying()) << "Space played (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_FALSE (main.getTransport().isPlaying()) << "Space stopped";
            EXPECT_TRUE (main.getProject().toJson() == song) << "no key nor click changed the song";
            }();
        }
}

// A box or dialog that held the keys gives them back to the window it opened over when it closes,
// with a window manager or without one (where nobody else would), wherever the pointer is: the
// window's own keys then work. English and Japanese.
TEST (KeysInEveryWindow, TheKeysGoBackToTheWindowBelowWhenABoxHoldingThemCloses)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    constexpr int kShortcutsTab = 3, kLoopToggleRow = 7;
    struct Case
    {
        const char* what;
        /** Opens the box over the main window; the window it opens over. */
        std::function<juce::Component* (MainComponent&)> open;
        /** The box's title in the language of the moment. */
        std::function<juce::String()> title;
        juce::KeyPress closeKey;
    };
    const Case cases[] = {
        { "the About box, answered with Return",
          [] (MainComponent& main) -> juce::Component* { return MainCommands::perform (main, MainCommands::about) ? main.getTopLevelComponent() : nullptr; },
          [] { return L10n::text ("About Brindlestave", "Brindlestave について"); }, juce::KeyPress (juce::KeyPress::returnKey) },
        { "the settings, closed with Escape",
          [] (MainComponent& main) -> juce::Component* { return SettingsDialogTestSupport::openSettings (main, 0) != nullptr ? main.getTopLevelComponent() : nullptr; },
          [] { return SettingsDialogTestSupport::findSettingsWindow() != nullptr ? SettingsDialogTestSupport::findSettingsWindow()->getName() : juce::String ("settings"); },
          juce::KeyPress (juce::KeyPress::escapeKey) },
        { "the Enter Shortcut box over the settings, closed with Escape",
          [] (MainComponent& main) -> juce::Component*
          {
              auto* settings = SettingsDialogTestSupport::openSettings (main, kShortcutsTab);
              auto* page = settings != nullptr ? settings->getPage<ShortcutsSettingsPage> (kShortcutsTab) : nullptr;
              if (page == nullptr)
                  return nullptr;
              SettingsDialogTestSupport::clickOnPage (*settings, page->getRowButton (kLoopToggleRow));
              return SettingsDialogTestSupport::findSettingsWindow();
          },
          [] { return L10n::text ("Enter Shortcut", "ショートカットを入力"); }, juce::KeyPress (juce::KeyPress::escapeKey) },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.what) + (japanese ? ", Japanese" : ", English"));
            const ScopedLanguage language (japanese);
            StartedWindow started ({});
            ASSERT_TRUE (started.holdsTheKeys()) << whereTheKeysAre();
            juce::Component::SafePointer<juce::Component> below (c.open (started.main()));
            ASSERT_NE (below, nullptr);
            const auto title = c.title();
            juce::Component::SafePointer<juce::TopLevelWindow> box;
            // The window manager has settled on the box and the program has taken in that the
            // keys are there.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
            {
                box = shownWindow (title);
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return box != nullptr && holdsTheKeys (*box) && DesktopFocus::isActive (*box->getPeer()) && focused != nullptr
                    && (focused == box.getComponent() || box->isParentOf (focused));
            }, 20000)) << "the box holds the keys (" << whereTheKeysAre() << ")";
            ASSERT_TRUE (UiInput::pressOnKeyboard (*box, c.closeKey));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return box == nullptr || ! box->isShowing(); }, 20000)) << "the key closed the box";
            ASSERT_NE (below, nullptr);
            EXPECT_TRUE (getsTheKeysBack (*below)) << "the window below got the keys back (" << whereTheKeysAre() << ")";
            SettingsDialogTestSupport::closeSettings();
            ASSERT_TRUE (getsTheKeysBack (*started.window)) << whereTheKeysAre();
            ASSERT_TRUE (UiInput::pressOnKeyboard (*started.window, juce::KeyPress (juce::KeyPress::spaceKey)));
            EXPECT_TRUE (started.main().getTransport().isPlaying()) << "Space plays (" << whereTheKeysAre() << ")";
            started.main().getTransport().stop();
        }
}
