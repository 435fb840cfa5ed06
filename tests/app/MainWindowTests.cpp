#include "app/CommandLineHandler.h"
#include "assistant/AIPanelComponent.h"
#include "audio/PluginTestSupport.h"
#include "main/WelcomeTipsCard.h"
#include "support/ScopedLanguage.h"
#include "support/HeldFileWrite.h"
#include "support/SongBuilders.h"
#include "support/ui/X11Desktop.h"

#include <BinaryData.h>

#include "WindowTestSupport.h"

using namespace WindowTestSupport;

namespace
{
    /** How long after the window opens the first start's alpha notice comes. */
    constexpr int kNoticeDelayMs = 400;

    constexpr const char* kQuitQuestion = "Confirm";

    // Windows made by the test itself, with the settings file as a first start finds it.
    class FirstStartTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! TestSupport::enableInProcessWindows())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            AppBrand::settingsFile().deleteFile();
        }

        void TearDown() override
        {
            if (auto* notice = findAlert ("Brindlestave Alpha Preview"))
                notice->exitModalState (0);
            TestSupport::deliverPostedCalls();
            AppBrand::settingsFile().deleteFile();
        }
    };

    class QuitTest : public WindowTest
    {
    protected:
        /** Asks to quit and returns the message of the question (empty when none came). */
        juce::String askToQuit()
        {
            window->requestClose();
            if (! TestSupport::pumpMessagesUntil ([] { return findAlert (kQuitQuestion) != nullptr; }, 10000))
                return {};
            // The alert tells accessibility clients its title, ". " and its message.
            return findAlert (kQuitQuestion)->getDescription().fromFirstOccurrenceOf (". ", false, false);
        }
    };
}

TEST_F (FirstStartTest, WindowOpensAt1400By900WithItsOwnTitleBarWithinItsLimits)
{
    MainWindow window ("Brindlestave  1.0.0-alpha");
    EXPECT_EQ (window.getWidth(), 1400);
    EXPECT_EQ (window.getHeight(), 900);
    EXPECT_FALSE (window.isUsingNativeTitleBar());
    EXPECT_EQ (window.getTitleBarHeight(), 40);
    EXPECT_NE (window.getMainComponent(), nullptr);

    window.setBoundsConstrained ({ 0, 0, 300, 200 });
    EXPECT_EQ (window.getWidth(), 1024);
    EXPECT_EQ (window.getHeight(), 720);
    window.setBoundsConstrained ({ 0, 0, 5000, 3000 });
    EXPECT_EQ (window.getWidth(), 3840);
    EXPECT_EQ (window.getHeight(), 2160);
}

// The window manager gets the program's picture as a 256 x 256 icon, not the 4 MB of the full
// 1024 x 1024 picture that the program, the X server and the window manager each converted for
// every window: the same picture, covering as much of its square.
TEST_F (FirstStartTest, TheWindowManagerGetsTheProgramsPictureAsA256PixelIcon)
{
    MainWindow window ("Brindlestave  1.0.0-alpha");
    const auto icon = X11Desktop::iconOf (window);
    ASSERT_TRUE (icon.isValid()) << "the window gives the window manager no icon";
    EXPECT_EQ (icon.getWidth(), 256);
    EXPECT_EQ (icon.getHeight(), 256);

    // The share of the square the picture covers, from every fourth pixel of every fourth row.
    const auto coverage = [] (const juce::Image& image)
    {
        int covered = 0, counted = 0;
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4, ++counted)
                if (image.getPixelAt (x, y).getAlpha() > 127)
                    ++covered;
        return (double) covered / counted;
    };
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::brindlestaveicon_png, BinaryData::brindlestaveicon_pngSize);
    EXPECT_GT (coverage (icon), 0.2);
    EXPECT_NEAR (coverage (icon), coverage (picture), 0.02);
}

TEST_F (FirstStartTest, AlphaNoticeIsShownUntilAcknowledgedOnce)
{
    {
        const auto opened = juce::Time::getMillisecondCounterHiRes();
        MainWindow window ("first start");
        ASSERT_NE (UiInput::waitForAlert ("Brindlestave Alpha Preview"), nullptr);
        // A loaded machine only makes it later.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - opened, kNoticeDelayMs - 10.0) << "the notice waits 400 ms";
        ASSERT_TRUE (answerAlert ("Brindlestave Alpha Preview", 0));
    }
    EXPECT_EQ (SettingsFile().getValue ("alphaNoticeAccepted"), "1");

    MainWindow again ("second start");
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (kNoticeDelayMs));   // a first start's notice would be open by now
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (findAlert ("Brindlestave Alpha Preview"), nullptr);
}

TEST_F (FirstStartTest, TheAlphaNoticeStandsAloneInFrontAndTheOtherNoticesWaitForItsAnswer)
{
    const ScopedLanguage english (false);
    // No output device: a first start has the alpha notice, the no-output warning and the welcome card to show.
    auto options = UiTestSupport::withoutAudioDevices();
    options.warnWithoutAudioOutput = true;
    options.commandLine = {};
    MainWindow window ("first start", std::move (options));
    auto& main = *window.getMainComponent();
    const auto otherNoticeShown = [&main] { return findAlert ("No Audio Output") != nullptr || main.getWelcomeCard()->isVisible(); };

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert ("Brindlestave Alpha Preview") != nullptr; }, 10000));
    auto* notice = findAlert ("Brindlestave Alpha Preview");
    // Past the moment the other two come due (1.2 s after the start) nothing else has shown.
    EXPECT_FALSE (TestSupport::pumpMessagesUntil (otherNoticeShown, 2000));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getModalComponent (0), notice) << "the notice is the box in front";

    // A click on its button answers it at once; then both others follow.
    juce::Button* understood = nullptr;
    for (auto* child : notice->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "I understand")
            understood = button;
    ASSERT_NE (understood, nullptr);
    UiInput::click (*understood, understood->getLocalBounds().getCentre());
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::alertClosed ("Brindlestave Alpha Preview"); }, 10000));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return findAlert ("No Audio Output") != nullptr && main.getWelcomeCard()->isVisible(); }, 10000))
        << "both follow the answer";
    if (auto* warning = findAlert ("No Audio Output"))
        warning->exitModalState (0);
    EXPECT_TRUE (TestSupport::deliverPostedCalls());
}

TEST_F (FirstStartTest, AnUnreadableSettingsFileSuppressesTheNoticeAndIsLeftAlone)
{
    const auto file = AppBrand::settingsFile();
    file.getParentDirectory().createDirectory();

    // Damaged after the window (and its audio engine) started, before the notice looks.
    MainWindow window ("damaged settings");
    ASSERT_TRUE (file.replaceWithText ("this is not a settings file"));
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (kNoticeDelayMs));   // the notice would be open by now
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (findAlert ("Brindlestave Alpha Preview"), nullptr);
    EXPECT_EQ (file.loadFileAsString(), "this is not a settings file");
}

TEST_F (QuitTest, ASavedSongQuitsAtOnce)
{
    window->requestClose();
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (findAlert (kQuitQuestion), nullptr);
}

TEST_F (QuitTest, AnUnsavedNewSongAsksAndStaysWhenTheSaveIsCancelled)
{
    editSong (150.0f);

    for (int answer : { 0, 1 })   // Cancel; Yes, then the save dialog is cancelled
    {
        SCOPED_TRACE (answer);
        const auto question = askToQuit();
        EXPECT_TRUE (question.contains ("Not saved yet - a save dialog will open.")) << question;
        ASSERT_TRUE (answerAlert (kQuitQuestion, answer));
        EXPECT_EQ (quitRequests, 0);
        EXPECT_TRUE (main().hasUnsavedChanges());
        EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 150.0f);
    }
}

TEST_F (QuitTest, ASongWithAFileNamesItAndNoQuitsWithoutWritingWhileYesSavesFirst)
{
    const auto song = writeSong (folder.getChildFile ("songs/mine.tesk"), 100.0f);
    ASSERT_TRUE (main().openProjectFile (song));
    const auto onDisk = song.loadFileAsString();

    editSong (111.0f);
    const auto question = askToQuit();
    EXPECT_TRUE (question.startsWith ("There are unsaved changes. Save before quitting?\n\n")) << question;
    EXPECT_TRUE (question.endsWith ("Save to: " + song.getFullPathName())) << question;
    ASSERT_TRUE (answerAlert (kQuitQuestion, 2));
    EXPECT_EQ (quitRequests, 1);
    EXPECT_EQ (song.loadFileAsString(), onDisk);

    askToQuit();
    ASSERT_TRUE (answerAlert (kQuitQuestion, 1));
    EXPECT_EQ (quitRequests, 2);
    MusicProject saved;
    ASSERT_TRUE (saved.fromJson (song.loadFileAsString()));
    EXPECT_FLOAT_EQ (saved.tempoBpm, 111.0f);
}

TEST_F (QuitTest, AfterNothingButAPlugInParameterChangeTheQuestionComes)
{
    // A song playing "Fixture Sine Synth", saved as it is.
    const auto synth = PluginTestSupport::describe (main().getPluginHost(), PluginTestSupport::synthBundle());
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
    song.tracks[0].instrument.pluginId = synth.createIdentifierString();
    const auto file = folder.getChildFile ("songs/synth.tesk");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
    ASSERT_TRUE (main().openProjectFile (file));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return ! main().isRebuildInProgress(); }, 10000));

    window->requestClose();
    EXPECT_EQ (quitRequests, 1) << "an untouched plug-in asks nothing";

    auto plugin = main().getAudioEngine().getTrackProcessor (0)->getInstrument().getPlugin();
    ASSERT_NE (plugin, nullptr);
    PluginTestSupport::setParameter (plugin->getInstance(), "Level", 0.1f);   // in its own window only
    EXPECT_TRUE (askToQuit().startsWith ("There are unsaved changes.")) << "the tweak would be lost";
    ASSERT_TRUE (answerAlert (kQuitQuestion, 1));   // Yes: saved with the tweak
    EXPECT_EQ (quitRequests, 2);
    MusicProject saved;
    ASSERT_TRUE (saved.fromJson (file.loadFileAsString()));
    EXPECT_EQ (saved.tracks[0].instrument.state, main().getProject().tracks[0].instrument.state);
    EXPECT_FALSE (main().hasUnsavedChanges());
}

TEST_F (QuitTest, CommandLineProjectsOpenOnTheNextTurnOfTheMessageLoop)
{
    const auto song = writeSong (folder.getChildFile ("my songs/spaced name.TESK"), 87.0f);
    CommandLineHandler::handle (*window, "--settings plugins \"" + song.getFullPathName() + "\"");
    EXPECT_NE (main().getProject().tempoBpm, 87.0f);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().getProject().tempoBpm == 87.0f; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 87.0f);
    EXPECT_EQ (main().getProjectManager().currentFile, song);
    EXPECT_FALSE (main().hasUnsavedChanges());

    // A file that does not load is reported and changes nothing.
    const auto broken = folder.getChildFile ("broken.tesk");
    ASSERT_TRUE (broken.replaceWithText ("{\"not\":\"a song\"}"));
    CommandLineHandler::handle (*window, broken.getFullPathName());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert ("Project Open Failed") != nullptr; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 87.0f);
    EXPECT_EQ (main().getProjectManager().currentFile, song);
}

// The program's end right after two songs opened from its command line, while the disk still
// holds the recent files' write: the quit does not wait, and once the window is gone (as the
// program's end has it) the list on disk heads with the two songs, the newest first.
TEST_F (QuitTest, QuittingRightAfterOpensLeavesTheNewestRecentFilesOnDisk)
{
    const auto first = writeSong (folder.getChildFile ("songs/first song.tesk"), 87.0f);
    const auto second = writeSong (folder.getChildFile ("songs/second song.tesk"), 88.0f);
    const auto recent = AppBrand::appDataRoot().getChildFile ("recent-files.json");
    {
        TestSupport::HeldFileWrite hold (recent, recent.existsAsFile() ? recent.loadFileAsString() : "[]");
        for (const auto& song : { first, second })
        {
            CommandLineHandler::handle (*window, "\"" + song.getFullPathName() + "\"");
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return main().getProjectManager().getRecentFiles()[0] == song.getFullPathName(); }, 20000));
        }
        window->requestClose();
        EXPECT_EQ (quitRequests, 1);
        EXPECT_TRUE (hold.held()) << "the window waited for the disk";
        hold.letGo();
        window.reset();
    }
    const auto onDisk = juce::JSON::parse (recent.loadFileAsString());
    ASSERT_TRUE (onDisk.isArray() && onDisk.size() >= 2) << recent.loadFileAsString();
    EXPECT_EQ (onDisk[0].toString(), second.getFullPathName());
    EXPECT_EQ (onDisk[1].toString(), first.getFullPathName());
}

TEST_F (WindowTest, TheInstrumentsTabSwitchShowsTheAssistantsSoundsSection)
{
    auto* panel = main().getAIPanel();
    ASSERT_NE (panel, nullptr);
    CommandLineHandler::handle (*window, "--instruments-tab");
    EXPECT_EQ (panel->getCurrentTab(), AIPanelComponent::AssistantTab::Chat) << "staged once the window has settled";
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([panel] { return panel->getCurrentTab() == AIPanelComponent::AssistantTab::Instruments; }, 10000));
}
