// The keys of the real main window as a user's keyboard sends them (X events through the display
// server): from the first moment, after the boxes of its start, and in every window beside it,
// with the keyboard focus wherever the program left it.
#include "app/CommandLineHandler.h"
#include "app/CrashRecovery.h"
#include "app/foundation/CrashLog.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/DesktopFocus.h"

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


    /** A main window started as the program starts it, with what its first start shows. */
    struct StartedWindow
    {
        struct Start
        {
            bool firstStart = false;         // the alpha notice comes
            bool withoutAudioOutput = false; // "No Audio Output" comes
            bool crashCopy = false;          // "Recover project?" asks
            bool withSong = false;           // a song named on the command line
        };

        explicit StartedWindow (const Start& start)
        {
            AppBrand::settingsFile().deleteFile();
            {
                SettingsFile settings (0);
                settings.setValue ("welcomeCardShown", true);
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
            // A box or dialog a failed case left open goes first.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* box = juce::TopLevelWindow::getTopLevelWindow (i); box->isCurrentlyModal (false))
                    box->exitModalState (0);
            TestSupport::deliverPostedCalls();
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
                ASSERT_TRUE (file.replaceWithText (kSongText));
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
            ASSERT_TRUE (started.songOpened());
        EXPECT_FLOAT_EQ (started.main().getProject().tempoBpm, c.tempoAfter);
        started.expectTheWindowsKeysWork();
    }
}

namespace
{
    /** A song with two tracks, saved to a file, open in the window. */
    void openTwoTrackSong (StartedWindow& started)
    {
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4));
        song.tracks.push_back (SongBuilders::trackWithClip ("Bass", "bass", 0, 1920, 4));
        song.ensureTabsExist();
        const auto file = started.folder.getChildFile ("songs/two.tesk");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        ASSERT_TRUE (started.main().openProjectFile (file));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&started] { return ! started.main().isRebuildInProgress(); }, 20000));
    }
}

// Every window the program opens beside the main one (a workspace page in a window of its own, a
// detached panel) passes the window commands on: undo and redo, play and
// stop, save and quit, each from the keyboard with the keys where the window put them.
TEST (KeysInEveryWindow, TheWindowCommandsWorkInEachFloatingAndDetachedWindow)
{
    if (! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    using View = MainComponent::WorkspaceView;

    struct Case
    {
        const char* title;
        std::function<void (MainComponent&)> open;
    };
    const Case cases[] = {
        { "Mixer", [] (MainComponent& m) { m.showWorkspaceWindow (View::mixer); } },
        { "Effects", [] (MainComponent& m) { m.showWorkspaceWindow (View::effects); } },
        { "AI Assistant", [] (MainComponent& m) { m.showWorkspaceWindow (View::aiWorkspace); } },
        { "AI Assistant", [] (MainComponent& m) { m.toggleAIPanelDetached(); } },
        { "Editor Panel", [] (MainComponent& m) { m.toggleLowerPanelDetached(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        [&c] {
        StartedWindow started ({});
        openTwoTrackSong (started);
        auto& main = started.main();
        ASSERT_TRUE (started.holdsTheKeys()) << whereTheKeysAre();
        main.getProjectManager().currentFile = juce::File();
        const auto saved = main.getProject().toJson();
        main.getProject().pushUndoSnapshot ("tempo");
        main.getProject().tempoBpm = 88.0f;
        main.projectChanged();
        const auto edited = main.getProject().toJson();

        c.open (main);
        juce::TopLevelWindow* window = nullptr;
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { window = shownWindow (c.title); return window != nullptr && holdsTheKeys (*window); }, 20000))
            << "the window holds the keys (" << (window != nullptr ? "shown" : "not shown") << "; " << whereTheKeysAre() << ")";
        const auto press = [window] (const juce::KeyPress& key) { return UiInput::pressOnKeyboard (*window, key); };
        constexpr auto ctrl = juce::ModifierKeys::commandModifier;
        constexpr auto shift = juce::ModifierKeys::shiftModifier;

        ASSERT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
        EXPECT_TRUE (main.getProject().toJson() == saved) << "Ctrl+Z undid the edit";
        ASSERT_TRUE (press (juce::KeyPress ('z', ctrl | shift, 0)));
        EXPECT_TRUE (main.getProject().toJson() == edited) << "Ctrl+Shift+Z redid it";
        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_TRUE (main.getTransport().isPlaying()) << "Space plays (" << whereTheKeysAre() << ")";
        ASSERT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_FALSE (main.getTransport().isPlaying()) << "Space stops";
        ASSERT_TRUE (press (juce::KeyPress ('s', ctrl, 0)));
        EXPECT_EQ (started.savesAsked, 1) << "Ctrl+S asked where to save";
        ASSERT_TRUE (press (juce::KeyPress ('q', ctrl, 0)));
        EXPECT_EQ (started.quitRequests, 1) << "Ctrl+Q asked to quit";
        EXPECT_TRUE (main.getProject().toJson() == edited) << "no key but the undo and redo changed the song";
        }();
    }
}
