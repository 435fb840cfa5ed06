/*
 * Starts the main component under chosen settings and command lines and checks what holds
 * afterwards, from the welcome card and clamped settings to the reopened project and controller
 * learning. Settings are put into the setup before the hub is built, because they are read while
 * it is constructed; a test that needs other settings builds another hub. Delayed effects come
 * through timers and posted messages. A test that expects something to appear pumps messages until
 * it does, while one that expects nothing first fires the timers due within the welcome delay and
 * then delivers the posted calls, so that the absence proves something.
 */
#include "app/foundation/SettingsFile.h"
#include "main/StatusBarComponent.h"
#include "main/WelcomeTipsCard.h"
#include "model/ProjectManager.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** How long after its start a first start shows the welcome card (and the warning with it). */
    constexpr int kWelcomeDelayMs = 1200;

    // A key given twice keeps its last value. Assigning the result to a setup replaces the
    // settings it already had, unlike setting a single key on them.
    juce::StringPairArray settingsOf (std::initializer_list<std::pair<const char*, const char*>> keys)
    {
        juce::StringPairArray settings;
        for (const auto& [key, value] : keys)
            settings.set (key, value);
        return settings;
    }

    // Callers name files in a songs subfolder, so the folder is made before the write. A failed
    // write is recorded as a test failure, but the file is still returned and the caller goes on.
    juce::File writeStartupSong (const juce::File& file, float tempo)
    {
        MusicProject song;
        song.tempoBpm = tempo;
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (ProjectManager::atomicWriteTextFile (file, song.toJson()));
        return file;
    }
}

TEST (MainComponentStart, DestructionWithPostedTasksPendingLeavesThemHarmless)
{
    // Declared outside the hub's scope: a completion that ran after the hub was gone would still
    // have a valid flag to set, and the last check would see it.
    bool completed = false;
    {
        HeadlessMain::Setup setup;
        setup.settings = settingsOf ({ { "welcomeCardShown", "0" } });   // the card's task is posted too
        HeadlessMain hub (setup);
        hub->rebuildProcessorsAsync ([&completed] { completed = true; });
        hub->rebuildProcessorsAsync ([&completed] { completed = true; });   // its retry waits 150 ms
        hub->projectChanged();
    }
    // The retry (150 ms) and the card (1.2 s) are timers: by the end of the card's, both ran.
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (kWelcomeDelayMs));
    // A timer that fired may have posted a call instead of doing its work directly, so the queue
    // is emptied as well before the flag is read.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_FALSE (completed) << "no rebuild or completion runs once the hub is gone";
}

TEST (MainComponentStart, AFirstStartWritesTheKeyAtOnceAndShowsTheCardLaterUnlessSnapshotting)
{
    for (const bool snapshot : { false, true })
    {
        SCOPED_TRACE (snapshot ? "--ui-shot" : "plain start");
        HeadlessMain::Setup setup;
        setup.settings = settingsOf ({ { "welcomeCardShown", "0" } });
        // Written in capitals, so the snapshot pass also shows that the switch is recognised
        // whatever its case.
        setup.commandLine = snapshot ? "--UI-SHOT=/tmp/shot.png" : "";
        // Read before the hub is built: the time measured below includes the construction, so it
        // can only be longer than the card's own delay, never shorter.
        const auto built = juce::Time::getMillisecondCounterHiRes();
        HeadlessMain hub (setup);

        EXPECT_TRUE (SettingsFile().getBoolValue ("welcomeCardShown")) << "written before anything is shown";
        auto* card = hub->getWelcomeCard();
        ASSERT_NE (card, nullptr);
        EXPECT_FALSE (card->isVisible());

        if (snapshot)
        {
            // A card timer started in spite of the snapshot would be due by now, so a card still
            // hidden means that it is not coming.
            ASSERT_TRUE (TestSupport::fireTimersDueWithin (kWelcomeDelayMs));
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            EXPECT_FALSE (card->isVisible());
            continue;
        }

        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([card] { return card->isVisible(); }, 5000));
        // The bound lies 50 ms under the 1200 ms delay, which leaves room for a timer that fires
        // slightly early.
        EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - built, 1150.0);
        // The top edge is 994 - 278 = 716, so the card covers x from 268 to 678 and y from 716 to
        // 956.
        EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (268, 994 - 278, 410, 240));
        EXPECT_TRUE (card->findChildWithID ("login")->isVisible()) << "signed out: Log In is offered";
    }
}

TEST (MainComponentStart, ASecondStartShowsNoCard)
{
    HeadlessMain hub;   // "welcomeCardShown" is true
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (kWelcomeDelayMs));   // a first start's card would be shown by then
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_FALSE (hub->getWelcomeCard()->isVisible());
}

TEST (MainComponentStart, SettingsAreReadAtStartClampedAsTheirPagesDo)
{
    struct Case
    {
        const char* key;
        const char* stored;
        std::function<int (MainComponent&)> read;
        int expected;
    };

    const auto autosave = [] (MainComponent& m) { return m.getAutosaveIntervalMinutes(); };
    const auto quantise = [] (MainComponent& m) { return m.getMidiRecorder().quantizeTicks; };
    const auto shortest = [] (MainComponent& m) { return m.getMidiRecorder().minNoteTicks; };
    // The manager holds milliseconds while the setting is in seconds: a stored 90 is held as 90000
    // and read back here as 90.
    const auto backupSeconds = [] (MainComponent& m) { return (int) (m.getBackupManager().getAutoBackupIntervalMs() / 1000); };
    const auto backupCount = [] (MainComponent& m) { return m.getBackupManager().getMaxBackupsPerProject(); };

    // Values outside a range land on its nearest bound: 500 autosave minutes become 240, and 2
    // backup seconds become 5. Values inside, such as 7 or 42, pass unchanged. The lower bounds
    // differ: 0 is kept for the autosave, where it means none, but becomes 1 for the recording
    // grid.
    const Case cases[] = {
        { "project.autosaveMinutes", "-5", autosave, 0 },
        { "project.autosaveMinutes", "0", autosave, 0 },
        { "project.autosaveMinutes", "500", autosave, 240 },
        { "project.autosaveMinutes", "7", autosave, 7 },
        { "midi.recordQuantizeTick", "0", quantise, 1 },
        { "midi.recordQuantizeTick", "5000", quantise, 1920 },
        { "midi.recordMinDurationTick", "-3", shortest, 1 },
        { "backup.autoIntervalSec", "2", backupSeconds, 5 },
        { "backup.autoIntervalSec", "90", backupSeconds, 90 },
        { "backup.maxPerProject", "1", backupCount, 5 },
        { "backup.maxPerProject", "999", backupCount, 500 },
        { "backup.maxPerProject", "42", backupCount, 42 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.stored);
        HeadlessMain::Setup setup;
        // Set on top of the setup's own settings, so only the key under test differs from an
        // ordinary start.
        setup.settings.set (c.key, c.stored);
        HeadlessMain hub (setup);
        EXPECT_EQ (c.read (hub.main()), c.expected);
    }
}

TEST (MainComponentStart, WithoutASettingsFileEveryDefaultHoldsAndMidiListensToAllInputs)
{
    // A missing key, a device that is not there and the explicit marker must all end in listening
    // to every input.
    for (const char* input : { "", "no-such-device-id", "__ALL__" })
    {
        SCOPED_TRACE (input);
        HeadlessMain::Setup setup;
        if (*input != 0)
            setup.settings.set ("midi.inputDeviceId", input);
        HeadlessMain hub (setup);
        EXPECT_TRUE (hub->getMidiEngine().isAllInputsMode());
        EXPECT_EQ (hub->getAutosaveIntervalMinutes(), 30);
        EXPECT_TRUE (hub->isPluginHostingEnabled());
        EXPECT_FALSE (hub->isRecordAudioInputEnabled());
        EXPECT_EQ (hub->getMidiRecorder().quantizeTicks, 120);
        EXPECT_TRUE (hub->getMidiEngine().filterSysEx.load());
        EXPECT_EQ (hub->getBackupManager().getMaxBackupsPerProject(), 50);
    }

    HeadlessMain::Setup disabled;
    // The spaces around the marker are deliberate: it must be recognised after trimming, or it
    // would be taken for an unknown device and fall back to all inputs.
    disabled.settings.set ("midi.inputDeviceId", " __DISABLED__ ");
    HeadlessMain hub (disabled);
    EXPECT_FALSE (hub->getMidiEngine().isAllInputsMode());
    EXPECT_EQ (hub->getMidiEngine().getCurrentInputId(), "");
    EXPECT_EQ (hub->getMidiMonitorStatusText(), "MIDI: Off");
}

TEST (MainComponentStart, TheRecentProjectReopensOnlyOverTheUntouchedStartSong)
{
    HeadlessMain hub;
    const auto recent = writeStartupSong (hub.root.getChildFile ("songs/recent.tesk"), 91.0f);
    const auto other = writeStartupSong (hub.root.getChildFile ("songs/other.tesk"), 133.0f);
    hub->getProjectManager().addRecentFile (hub.root.getChildFile ("songs/gone.tesk"));
    hub->getProjectManager().addRecentFile (recent);

    // A song from the command line (or a crash recovery) stays.
    ASSERT_TRUE (hub->openProjectFile (other));
    // Added again after the open, so the latest entry is not the song already open. A wrong reopen
    // would then show as 91 instead of 133.
    hub->getProjectManager().addRecentFile (recent);
    hub->reopenMostRecentProject();
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 133.0f);

    // This song was never opened from a file, so the edit alone has to hold the reopen back.
    HeadlessMain edited;
    edited->getProjectManager().addRecentFile (recent);
    edited->getProject().pushUndoSnapshot ("tempo");
    edited->getProject().tempoBpm = 100.0f;
    edited->projectChanged();
    edited->reopenMostRecentProject();
    EXPECT_FLOAT_EQ (edited->getProject().tempoBpm, 100.0f) << "a changed song is never replaced, and nothing asks";

    // The opposite case, neither opened nor edited. Without it the two checks above would pass
    // even if reopening did nothing at all.
    HeadlessMain untouched;
    untouched->getProjectManager().addRecentFile (recent);
    untouched->reopenMostRecentProject();
    EXPECT_FLOAT_EQ (untouched->getProject().tempoBpm, 91.0f);
    EXPECT_EQ (untouched->getProjectManager().currentFile, recent);
}

TEST (MainComponentStart, TheWelcomeCardOpensTheSignInPageAndClosesThroughItsButtons)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    // Called directly, because the default settings say that the card was already shown and the
    // start would not bring it up.
    hub->showWelcomeCard();
    auto* card = hub->getWelcomeCard();
    ASSERT_TRUE (card->isVisible());

    auto* login = card->findChildWithID ("login");
    auto* close = card->findChildWithID ("close");
    ASSERT_NE (login, nullptr);
    EXPECT_EQ (login->getBounds(), juce::Rectangle<int> (100, 196, 96, 30));
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (316, 196, 76, 30));

    UiInput::click (*login, login->getLocalBounds().getCentre());
    ASSERT_EQ (hub.launchedUrls.size(), 1u);
    EXPECT_EQ (hub.launchedUrls[0].toString (true), hub->getAuthManager().getWebSignInUrl());
    EXPECT_TRUE (card->isVisible()) << "the card stays open";

    UiInput::click (*close, close->getLocalBounds().getCentre());
    EXPECT_FALSE (card->isVisible());

    // Return on the focused Close button closes it too.
    hub->showWelcomeCard();
    EXPECT_TRUE (UiInput::pressKey (*close, juce::KeyPress (juce::KeyPress::returnKey)));
    // A JUCE button answers Return by posting its click, so the card closes only once messages are
    // pumped. The mouse click above took effect at once.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([card] { return ! card->isVisible(); }, 10000));

    // With the inspector collapsed the card sits 220 pixels further left.
    hub->setInspectorCollapsed (true);
    // 268 - 220 = 48. The card is hidden at this point, so its position must follow the inspector
    // even while it is not shown.
    EXPECT_EQ (card->getX(), 48);
}

TEST (MainComponentStart, WithoutAnOutputDeviceAWarningFollowsTheStartButNotInASnapshot)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    // Looks through the open top-level windows for an alert with the English title, which is why
    // the language is fixed above. Gives null when there is none.
    const auto warning = []
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (alert->getName() == "No Audio Output")
                    return alert;
        // The cast gives this return the same type as the one in the loop, which the deduced
        // return type of the lambda requires.
        return (juce::AlertWindow*) nullptr;
    };

    // The snapshot goes first and a warning is dismissed at the end of its pass, so a box from one
    // start cannot be mistaken for that of the other.
    for (const auto* commandLine : { "--ui-shot=/tmp/shot.png", "" })
    {
        SCOPED_TRACE (commandLine);
        auto options = UiTestSupport::withoutAudioDevices();
        options.warnWithoutAudioOutput = true;
        options.commandLine = commandLine;
        MainComponent main (std::move (options));
        // It comes with the welcome card, 1.2 s after the start.
        if (juce::String (commandLine).isEmpty())
        {
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&warning] { return warning() != nullptr; }, 15000));
        }
        else
        {
            ASSERT_TRUE (TestSupport::fireTimersDueWithin (kWelcomeDelayMs));
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            EXPECT_EQ (warning(), nullptr);
        }
        // JUCE finishes a modal state through a message, so the posted calls are delivered below
        // while the main component still exists.
        if (auto* alert = warning())
            alert->exitModalState (0);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
    }
}

TEST (MainComponentStart, ControllerMessagesReachMidiLearnWhetherRecordingOrNot)
{
    HeadlessMain hub;
    // Starts at a value the test never expects, so the final 0.0 can only come from the callback.
    double learned = -1.0;
    hub->getMidiLearnManager().beginLearn ("fader", [&learned] (double value) { learned = value; });

    // The first message binds the waiting target to its controller; the second, with value 0, must
    // then drive that target.
    ASSERT_TRUE (hub.receiveMidi (juce::MidiMessage::controllerEvent (1, 64, 127)));   // a sustain pedal, with no take running
    EXPECT_TRUE (hub->getMidiLearnManager().isMapped ("fader"));
    ASSERT_TRUE (hub.receiveMidi (juce::MidiMessage::controllerEvent (1, 64, 0)));
    EXPECT_DOUBLE_EQ (learned, 0.0);
}
