#pragma once

#include "app/foundation/AppBrand.h"
#include "app/MainWindow.h"
#include "app/foundation/SettingsFile.h"
#include "main/MainComponent.h"
#include "model/ProjectManager.h"

#include "support/TestSupport.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

// Shared pieces of the tests that open the real main window in this process.
namespace WindowTestSupport
{
    inline void pump (int milliseconds)
    {
        TestSupport::pumpMessages (milliseconds);
    }

    using UiInput::findAlert;

    /** Delivers messages until the alert is open, then answers it with `button`; false when it never opened. */
    inline bool answerAlert (const juce::String& title, int button, int timeoutMs = 10000)
    {
        if (! TestSupport::pumpMessagesUntil ([&] { return findAlert (title) != nullptr; }, timeoutMs))
            return false;
        findAlert (title)->exitModalState (button);
        return TestSupport::deliverPostedCalls();   // the answer's follow-up ran
    }

    /** While it exists, answers with `button` each alert titled `title` that a modal loop of this
        thread shows, however late it opens: for the questions a command may ask inside its own
        call. Counts the answers it gave. */
    class AlertAnswers : private juce::Timer
    {
    public:
        AlertAnswers (const juce::String& titleToAnswer, int buttonToPress) : title (titleToAnswer), button (buttonToPress)
        {
            startTimer (10);
        }

        ~AlertAnswers() override { stopTimer(); }

        int given() const noexcept { return answers; }

    private:
        void timerCallback() override
        {
            if (auto* alert = findAlert (title))
            {
                alert->exitModalState (button);
                ++answers;
            }
        }

        const juce::String title;
        const int button;
        int answers = 0;
    };

    /** Answers the alert that a modal loop (which this thread is about to enter) shows, however long
        it takes to open: on a loaded machine the steps before it may outlast any fixed pause, and
        an alert left unanswered holds the test for ever. Gives up after `timeoutMs`; for an alert
        that is sure to open. */
    inline void answerAlertWhenShown (const juce::String& title, int button, int timeoutMs = 30000)
    {
        struct Answer : juce::Timer
        {
            Answer (const juce::String& titleToAnswer, int buttonToPress, int timeout)
                : title (titleToAnswer), button (buttonToPress),
                  deadline (juce::Time::getMillisecondCounter() + (juce::uint32) timeout)
            {
                startTimer (10);
            }

            void timerCallback() override
            {
                if (auto* alert = findAlert (title))
                    alert->exitModalState (button);
                else if (juce::Time::getMillisecondCounter() < deadline)
                    return;
                delete this;   // a timer may end itself in its callback
            }

            const juce::String title;
            const int button;
            const juce::uint32 deadline;
        };
        new Answer (title, button, timeoutMs);
    }

    /** Ends each box or dialog a failed case left open, and runs what their ends posted: they go
        before the window they stand over. */
    inline void endOpenBoxes()
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = juce::TopLevelWindow::getTopLevelWindow (i); box->isCurrentlyModal (false))
                box->exitModalState (0);
        TestSupport::deliverPostedCalls();
    }

    /** A song file with a recognisable tempo. */
    inline juce::File writeSong (const juce::File& file, float tempo)
    {
        MusicProject song;
        song.tempoBpm = tempo;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        return file;
    }

    /** Each test gets its own data folder and settings, and a main window without the alpha notice. */
    class WindowTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            openWindow();
        }

        /** Replaces the main window with a new one, started on fresh settings. */
        void openWindow()
        {
            window.reset();
            AppBrand::settingsFile().deleteFile();
            SettingsFile (0).setValue ("alphaNoticeAccepted", true);
            window = std::make_unique<MainWindow> ("test window", UiTestSupport::withoutAudioDevices());
            window->quitApplication = [this] { ++quitRequests; };
            main().getProjectManager().chooseFile = [] (const ProjectManager::ChooserRequest&) { return juce::File(); };
        }

        void TearDown() override
        {
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    alert->exitModalState (0);
            TestSupport::deliverPostedCalls();
            window.reset();
            AppBrand::settingsFile().deleteFile();
        }

        MainComponent& main() { return *window->getMainComponent(); }

        /** Changes the open song the way every edit does. */
        void editSong (float tempo)
        {
            main().getProject().pushUndoSnapshot ("tempo");
            main().getProject().tempoBpm = tempo;
            main().projectChanged();
        }

        const juce::File folder = TestSupport::freshFolder ("window-test");
        TestSupport::ScopedEnvironmentVariable dataFolder { AppBrand::kDataFolderVariable, folder.getChildFile ("data").getFullPathName() };
        std::unique_ptr<MainWindow> window;
        int quitRequests = 0;
    };
}
