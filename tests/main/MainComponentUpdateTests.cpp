/*
 * Drives the main component through update checks, offers, downloads and installs, and through
 * closing its dialogs, by pressing what a user would press and reading the boxes and status text
 * that result. A test that needs a server points the service URL at a local one before it builds
 * the hub, so the hub's requests reach the test's own feed. Checks and installs finish through the
 * message loop, so the tests pump messages until a box, text or flag appears. The install tests
 * also give the updater a folder of their own through its seams.
 */
#include "app/WindowTestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "main/UpdatePromptText.h"
#include "mixing/ToolbarComponent.h"
#include "settings/UpdateInstallControl.h"
#include "settings/UpdateTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

using TestSupport::LocalHttpServer;
using UiTestSupport::HeadlessMain;
using WindowTestSupport::answerAlert;
using WindowTestSupport::findAlert;

namespace
{
    constexpr const char* kOffer = "Update Available";

    // Counts the alert boxes with this title that are still modal, so a box that was answered but
    // is not yet deleted is left out. Tests use the count where a second box would be wrong, which
    // findAlert, returning one box, cannot show.
    int openBoxes (const juce::String& title)
    {
        int count = 0;
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                count += box->getName() == title && box->isCurrentlyModal() ? 1 : 0;
        return count;
    }

    /** The message of the open box with this title (its accessible description less the title). */
    juce::String boxMessage (const juce::String& title)
    {
        // Cuts at the first full stop followed by a space: "Up to Date. You are running the latest
        // version." gives the second sentence. A title that itself held ". " would be cut too
        // early. Without such a box the result is empty, so a comparison fails instead of
        // dereferencing null.
        auto* box = findAlert (title);
        return box != nullptr ? box->getDescription().fromFirstOccurrenceOf (". ", false, false) : juce::String();
    }

    /** A feed announcing `version` for this build. */
    LocalHttpServer::Response feed (const juce::String& version)
    {
        // Has notes but no sha256, and its URL is not meant to be fetched: the tests that use this
        // feed stop at the offer or before it. They treat 1.0.0 as nothing newer and 1.2.0 as an
        // update.
        return LocalHttpServer::Response::json (R"({"linux":{"version":")" + version
                                                + R"(","url":"https://example.invalid/u.zip","notes":"Faster."}})");
    }

    // Pumps messages for up to 20 seconds until no check is running; false means it timed out.
    // Calls that the check posted may still be waiting then, so a test that expects no box
    // delivers those before it looks.
    bool finishCheck (MainComponent& main)
    {
        return TestSupport::pumpMessagesUntil ([&main] { return ! main.isUpdateCheckRunning(); }, 20000);
    }

    /** A feed announcing `version` whose archive is `archivePath` on `server`. */
    LocalHttpServer::Response feedOf (const LocalHttpServer& server, const juce::String& version, const juce::String& archivePath,
                                      const juce::String& sha256)
    {
        return LocalHttpServer::Response::json (R"({"linux":{"version":")" + version + R"(","url":")" + server.baseUrl()
                                                + archivePath + R"(","sha256":")" + sha256 + R"("}})");
    }

    /** Clicks the toolbar's update badge as the user does. */
    void clickUpdateBadge (MainComponent& main)
    {
        // The badge counts as showing only when it is in a visible window, so the hub must be
        // built with inWindow set. A failed ASSERT here leaves just this helper; the calling test
        // goes on to its next line.
        auto& badge = main.getToolbar()->updateButton;
        ASSERT_TRUE (badge.isShowing());
        UiInput::click (badge, badge.getLocalBounds().getCentre());
    }

    // Skips a test when no windows can be opened, and closes alert boxes that the test left
    // behind, since top-level windows are shared by the whole process and the next test would
    // count them.
    class UpdatePrompt : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        }

        void TearDown() override
        {
            // The body's locals, the hub among them, are gone by now, so the answers of boxes left
            // open arrive without it. Counting down keeps the remaining indices valid if closing a
            // box shortens the list. Delivering the posted calls completes the dismissal before
            // the next test starts.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    box->exitModalState (0);
            TestSupport::deliverPostedCalls();
        }

        const ScopedLanguage english { false };
    };
}

// A negative fraction means that no percentage is known and gives the line without one; 0.456 is
// rounded to 46%. Stages without a text of their own, such as "Something new", fall back to the
// installing line.
TEST (UpdatePromptText, ProgressLinesAndTheOffer)
{
    const ScopedLanguage english (false);
    struct Case { double fraction; const char* stage; const char* expected; };
    const Case cases[] = {
        { 0.456, "Downloading", "Downloading update 46%" },
        { 0.0, "Downloading", "Downloading update 0%" },
        { -1.0, "Installing", "Installing update" },
        { -1.0, "Verifying", "Verifying update" },
        { 0.5, "Extracting", "Extracting update 50%" },
        { 1.0, "Installed", "Update installed 100%" },
        { -1.0, "Ready to restart", "Update installed" },
        { -1.0, "Removing quarantine", "Installing update" },
        { 0.25, "Something new", "Installing update 25%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (UpdatePromptText::progress (c.fraction, c.stage), juce::String (c.expected)) << c.stage;

    {
        const ScopedLanguage japanese (true);
        EXPECT_EQ (UpdatePromptText::progress (0.456, "Downloading"), juce::String::fromUTF8 ("アップデートをダウンロード中 46%"));
    }

    EXPECT_EQ (UpdatePromptText::offer ({ "1.2.0", "", "", "" }),
               "A new version is available: 1.2.0\n\nDownload and restart now?");
    EXPECT_EQ (UpdatePromptText::offer ({ "1.2.0", "", "Faster.", "" }),
               "A new version is available: 1.2.0\n\nFaster.\n\nDownload and restart now?");

    // A feed's pages of notes are cut short, by lines and by characters.
    juce::StringArray manyLines;
    for (int i = 0; i < 40; ++i)
        manyLines.add ("Line " + juce::String (i));
    const auto byLines = UpdatePromptText::offer ({ "2.0", "", manyLines.joinIntoString ("\n"), "" });
    EXPECT_TRUE (byLines.contains ("Line 11" + juce::String::fromUTF8 ("\xe2\x80\xa6"))) << byLines;
    EXPECT_FALSE (byLines.contains ("Line 12"));
    const auto byCharacters = UpdatePromptText::offer ({ "2.0", "", juce::String::repeatedString ("x", 5000), "" });
    // The 100 spare characters cover the fixed text: 33 for the heading with "2.0" and its blank
    // line, 27 for the closing question and its blank line, which leaves room for the cut mark.
    EXPECT_LT (byCharacters.length(), UpdatePromptText::kMaxNotesCharacters + 100);
    EXPECT_TRUE (byCharacters.endsWith ("Download and restart now?"));
}

// The staged demo update has no download URL, so accepting it fails without a server and takes the
// test through the whole cycle: offer, Later, offer, accept, failure box, offer.
TEST_F (UpdatePrompt, TheDemoUpdateIsOfferedOnceAtATimeAndItsInstallFails)
{
    HeadlessMain hub;
    hub->debugStageUpdateAvailable();
    EXPECT_EQ (hub->getPendingUpdateVersion(), "9.9.9");

    hub->promptToInstallUpdate();
    hub->promptToInstallUpdate();   // the badge pressed twice
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return openBoxes (kOffer) > 0; }, 10000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // a second box would be open by now
    EXPECT_EQ (openBoxes (kOffer), 1);
    EXPECT_EQ (boxMessage (kOffer), "A new version is available: 9.9.9\n\nDemo update (--update-demo). Not a real release.\n\n"
                                    "Download and restart now?");

    ASSERT_TRUE (answerAlert (kOffer, 0));   // Later
    EXPECT_EQ (openBoxes (kOffer), 0);
    EXPECT_EQ (hub->getPendingUpdateVersion(), "9.9.9") << "the offer stays known";

    hub->promptToInstallUpdate();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return openBoxes (kOffer) > 0; }, 10000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    ASSERT_EQ (openBoxes (kOffer), 1) << "offered again without a check";
    ASSERT_TRUE (answerAlert (kOffer, 1));   // Update and Restart
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert ("Update Failed") != nullptr; }, 10000));
    EXPECT_EQ (boxMessage ("Update Failed"), "Update download URL is empty.");
    EXPECT_TRUE (hub->getStatusMessage().isEmpty());
    ASSERT_TRUE (answerAlert ("Update Failed", 0));

    hub->promptToInstallUpdate();   // the install is over: a new offer is possible
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return openBoxes (kOffer) > 0; }, 10000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (openBoxes (kOffer), 1);
}

// Takes one hub through five checks with a changing feed. checkForAppUpdates takes true for a
// silent check and false for one the user asked for. Each step starts from the pending version and
// status text that the one before left, so their order matters.
TEST_F (UpdatePrompt, ChecksTellTheUserOnlyWhenAsked)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    HeadlessMain hub;

    // The server cannot answer: a silent check shows nothing, one asked for says so.
    server.setResponse ("/download/appcast.json", LocalHttpServer::Response::json ("{}", 500));
    hub->setStatusMessage ("Autosaved: song.tesk");
    hub->checkForAppUpdates (true);
    ASSERT_TRUE (finishCheck (hub.main()));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (findAlert ("Update Check Failed"), nullptr);
    EXPECT_EQ (hub->getStatusMessage(), "Autosaved: song.tesk");

    hub->checkForAppUpdates (false);
    EXPECT_EQ (hub->getStatusMessage(), "Checking for updates...");
    ASSERT_TRUE (finishCheck (hub.main()));
    EXPECT_EQ (boxMessage ("Update Check Failed"), "Could not reach the update server. Please try again later.");
    EXPECT_TRUE (hub->getStatusMessage().isEmpty());
    ASSERT_TRUE (answerAlert ("Update Check Failed", 0));

    // A newer release found silently: known, status cleared, no box.
    server.setResponse ("/download/appcast.json", feed ("1.2.0"));
    hub->setStatusMessage ("Autosaved: song.tesk");
    hub->checkForAppUpdates (true);
    ASSERT_TRUE (finishCheck (hub.main()));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (hub->getPendingUpdateVersion(), "1.2.0");
    EXPECT_TRUE (hub->getStatusMessage().isEmpty());
    EXPECT_EQ (openBoxes (kOffer), 0);

    // Nothing newer, asked for: "Up to Date", and the known release is forgotten.
    server.setResponse ("/download/appcast.json", feed ("1.0.0"));
    // This check has to empty the pending version. Otherwise promptToInstallUpdate below would
    // offer 1.2.0 straight away instead of asking the server first.
    hub->checkForAppUpdates (false);
    ASSERT_TRUE (finishCheck (hub.main()));
    EXPECT_EQ (boxMessage ("Up to Date"), "You are running the latest version.");
    EXPECT_TRUE (hub->getPendingUpdateVersion().isEmpty());
    ASSERT_TRUE (answerAlert ("Up to Date", 0));

    // With nothing known, the update item checks first and then offers what it found.
    server.setResponse ("/download/appcast.json", feed ("1.3.0"));
    hub->promptToInstallUpdate();
    ASSERT_TRUE (finishCheck (hub.main()));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert (kOffer) != nullptr; }, 10000));
    EXPECT_TRUE (boxMessage (kOffer).startsWith ("A new version is available: 1.3.0\n\nFaster.")) << boxMessage (kOffer);
    EXPECT_TRUE (hub->getStatusMessage().isEmpty()) << "the finished check no longer says it is checking";
    // One request for each check: two answered with 500, then 1.2.0, 1.0.0 and 1.3.0. A sixth
    // would mean that the prompt had asked twice.
    EXPECT_EQ (server.requestCount ("/download/appcast.json"), 5);
}

TEST_F (UpdatePrompt, CallbacksAfterTheMainComponentHasGoneDoNothing)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    auto slow = feed ("1.2.0");
    slow.delayMs = 300;
    server.setResponse ("/download/appcast.json", slow);

    {
        HeadlessMain hub;
        hub->checkForAppUpdates (false);
        // Without this wait the hub could go before its request was sent, and the test would not
        // cover an answer that is still on its way.
        ASSERT_TRUE (server.waitForRequests ("/download/appcast.json", 1, 5000));
    }
    // A check of the test's own, asked for after the hub's and answered as slowly: once its
    // callback ran, the hub's answer has arrived too, with nobody to tell.
    auto sentinel = std::make_shared<std::atomic<bool>> (false);
    // The flag is captured as a shared pointer by value, so the callback can still set it if the
    // test has already given up and returned.
    UpdateManager::checkForUpdatesAsync ([sentinel] (bool, bool, UpdateManager::UpdateInfo) { sentinel->store (true); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([sentinel] { return sentinel->load(); }, 20000));
    // The hub's answer could have posted the opening of a box rather than opened it, so posted
    // calls run before the count.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (openBoxes (kOffer), 0);
}

TEST_F (UpdatePrompt, TheSettingsDialogClosedWithEscapeStoresTheDeviceAndTellsTheCaller)
{
    HeadlessMain::Setup setup;
    setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Interface" } }); };
    HeadlessMain hub (setup);
    // A device chosen in the dialog (explicitly, so there is a state to store).
    ASSERT_EQ (openFakeDeviceInputs (hub->getAudioEngine().getDeviceManager()), juce::String());
    // Shows that opening the device stored nothing, so the state found after Escape was written by
    // way of the dialog.
    ASSERT_FALSE (SettingsFile (0).containsKey ("audioDeviceState"));

    int closed = 0;
    hub->showSettingsDialog (7, [&closed] { ++closed; });
    juce::DialogWindow* dialog = nullptr;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            dialog = window;
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Settings");
    EXPECT_EQ (dialog->getTitleBarHeight(), 0);
    EXPECT_TRUE (dialog->isCurrentlyModal());

    UiInput::pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey));
    // Closing finishes on the message loop. The stored state is read right after the callback, so
    // it must be written before the caller is told.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&closed] { return closed == 1; }, 10000));
    EXPECT_TRUE (SettingsFile (0).getValue ("audioDeviceState").contains ("audioInputDeviceName=\"Fake Interface\""))
        << SettingsFile (0).getValue ("audioDeviceState");

    // The shortcut sheet opens the same way, with its own limits.
    hub->showShortcutList();
    juce::DialogWindow* sheet = nullptr;
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
            sheet = window;
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (sheet->getName(), "Keyboard Shortcuts");
    UiInput::pressKey (*sheet, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000));
}

TEST_F (UpdatePrompt, ASettingsDialogClosedAfterTheMainComponentHasGoneDoesNothing)
{
    int closed = 0;
    // A safe pointer turns null when its component is deleted, so the check after the block proves
    // that the dialog outlived the hub.
    juce::Component::SafePointer<juce::DialogWindow> dialog;
    {
        HeadlessMain hub;
        hub->showSettingsDialog (0, [&closed] { ++closed; });
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                dialog = window;
    }
    ASSERT_NE (dialog.getComponent(), nullptr);
    delete dialog.getComponent();   // closed at quit, after the main component
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    // The counter is declared outside the block, so a late callback would still find it valid and
    // be seen here.
    EXPECT_EQ (closed, 0);
}

// A server that sends a byte now and then never falls silent: the download stops when too little
// arrives over a window of time, and the badge, pressed while it runs, says so and offers to cancel
// it. Return and Escape in that offer are the harmless answer: the download goes on.
TEST_F (UpdatePrompt, ARunningDownloadCanBeCancelledFromTheBadgeAndStopsWhenItStalls)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    const auto installed = UpdateTestSupport::makeBundle (TestSupport::freshFolder ("trickle-install"), "1.0.0");
    UpdateManager::Seams seams;
    // The updater works on this bundle in place of the running program, so the seams are in force
    // before the hub exists.
    seams.executable = installed;
    UpdateTestSupport::ScopedUpdaterState updater (seams);
    const auto before = UpdateTestSupport::snapshot (installed.getParentDirectory());

    LocalHttpServer::Response trickling;
    // The body has no end of its own, so each download lasts until the test cancels it or the
    // stall limit stops it. The feed's checksum "00" is therefore not what ends either one.
    trickling.stream = LocalHttpServer::trickle ("x", 200);
    server.setResponse ("/u.zip", trickling);
    server.setResponse ("/download/appcast.json", feedOf (server, "1.2.0", "/u.zip", "00"));

    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->checkForAppUpdates (true);
    ASSERT_TRUE (finishCheck (hub.main()));

    // Goes from the badge to a download that has begun to report progress. It is used twice,
    // because a cancelled update stays on offer. An ASSERT that fails inside leaves the lambda,
    // not the test.
    const auto startDownload = [&]
    {
        clickUpdateBadge (hub.main());
        ASSERT_TRUE (answerAlert (kOffer, 1));   // Update and Restart
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getStatusMessage().startsWith ("Downloading update"); }, 10000))
            << hub->getStatusMessage();
    };

    // "Check for Updates..." while a download runs says so; Continue lets it go on.
    startDownload();
    // The box is open when the call returns: with an install running there is no check to wait
    // for.
    hub->checkForAppUpdates (false);
    EXPECT_EQ (boxMessage ("Update in Progress"), "An update is being downloaded and installed. You can go on working meanwhile.");
    ASSERT_TRUE (answerAlert ("Update in Progress", 0));   // Continue
    EXPECT_EQ (server.requestCount ("/download/appcast.json"), 1) << "no check while installing";

    // Return and Escape answer Continue.
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        clickUpdateBadge (hub.main());
        auto* box = UiInput::waitForAlert ("Update in Progress");
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (UiInput::pressKey (*box, juce::KeyPress (key)));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert ("Update in Progress") == nullptr; }, 10000));
        // The box can be gone before its answer has been handled. Delivering posted calls first
        // lets a wrong cancel take effect, so that canCancel would show it.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_TRUE (UpdateInstallControl::canCancel()) << "the download goes on after key " << key;
        EXPECT_TRUE (hub->getStatusMessage().startsWith ("Downloading update")) << hub->getStatusMessage();
    }

    // Cancelled from the badge: no failure box, the offer stays, the installed program is untouched.
    clickUpdateBadge (hub.main());
    ASSERT_TRUE (answerAlert ("Update in Progress", 1));   // Cancel Update
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getStatusMessage() == "Update cancelled."; }, 10000))
        << hub->getStatusMessage();
    EXPECT_EQ (findAlert ("Update Failed"), nullptr);
    EXPECT_EQ (hub->getPendingUpdateVersion(), "1.2.0");
    EXPECT_EQ (UpdateTestSupport::snapshot (installed.getParentDirectory()), before);

    // A stalled download ends with the reason, whatever the server still sends.
    seams.stallWindowMs = 1000;
    seams.stallMinimumBytes = 1000;
    UpdateManager::setSeams (seams);
    startDownload();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert ("Update Failed") != nullptr; }, 20000));
    EXPECT_EQ (boxMessage ("Update Failed"), "The update download stalled (less than 1000 bytes in 1.0 s) and was stopped.");
    EXPECT_EQ (UpdateTestSupport::snapshot (installed.getParentDirectory()), before);
}

// The download is done and the archive is being unpacked: Cancel is still honoured, and nothing
// is installed. Once the installed program is being replaced, the box says Cancel is no longer
// possible, and the finished install asks before it restarts.
TEST_F (UpdatePrompt, CancelIsHonouredUntilTheSwapAndTheRestartIsTheUsersChoice)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    const auto installed = UpdateTestSupport::makeBundle (TestSupport::freshFolder ("cancel-late"), "1.0.0");
    const auto before = UpdateTestSupport::snapshot (installed.getParentDirectory());
    const auto archive = UpdateTestSupport::releaseArchive ("1.2.0");
    LocalHttpServer::Response release;
    release.body = archive;
    server.setResponse ("/u.zip", release);
    server.setResponse ("/download/appcast.json", feedOf (server, "1.2.0", "/u.zip", UpdateTestSupport::sha256Of (archive)));

    // The install waits at a step until the test has answered the box.
    struct Hold
    {
        // Written by the test only before it starts an install, and read by the hooks while that
        // install runs.
        juce::String stage;
        // Both events are manual-reset: a signal stays until reset. Polling reached does not use
        // it up, and after one release any further hook calls of the same install run through.
        juce::WaitableEvent reached { true }, release { true };
    };
    auto hold = std::make_shared<Hold>();
    UpdateManager::Seams seams;
    seams.executable = installed;
    // Blocks the install at the chosen stage while the test goes on pumping messages. The 60
    // second limit lets the install end even when a failed ASSERT has skipped the release. The
    // hook shares ownership of the hold, so the events can outlive the test body.
    seams.beforeStage = [hold] (const juce::String& stage)
    {
        if (stage == hold->stage)
        {
            hold->reached.signal();
            hold->release.wait (60000);
        }
    };
    // The updater moves files through this hook. With the stage set to "swap" the install stops
    // inside its first rename, after the point where Cancel is honoured.
    seams.rename = [hold] (const juce::File& from, const juce::File& to)
    {
        if (hold->stage == "swap")
        {
            hold->reached.signal();
            hold->release.wait (60000);
        }
        // On POSIX, rename replaces an existing file without complaint, so an existing target is
        // refused first. The result is true only when the move took place.
        return ! to.exists() && std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
    };
    UpdateTestSupport::ScopedUpdaterState updater (seams);

    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->checkForAppUpdates (true);
    ASSERT_TRUE (finishCheck (hub.main()));

    const auto installUntilHeld = [&] (const juce::String& stage)
    {
        // The stage and both resets come before the click. Events still signalled from the install
        // before would make this one look held at once and let it run through without stopping.
        hold->stage = stage;
        hold->reached.reset();
        hold->release.reset();
        clickUpdateBadge (hub.main());
        ASSERT_TRUE (answerAlert (kOffer, 1));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hold->reached.wait (0); }, 60000));
    };

    // Cancelled while the downloaded archive is unpacked.
    installUntilHeld ("Extracting");
    clickUpdateBadge (hub.main());
    ASSERT_TRUE (answerAlert ("Update in Progress", 1));   // Cancel Update
    // Released only after Cancel was answered, so the install finds the request when it goes on.
    hold->release.signal();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getStatusMessage() == "Update cancelled."; }, 30000))
        << hub->getStatusMessage();
    EXPECT_EQ (findAlert ("Update Installed"), nullptr);
    EXPECT_EQ (UpdateTestSupport::snapshot (installed.getParentDirectory()), before);

    // Held inside the swap: no Cancel is offered any more.
    installUntilHeld ("swap");
    clickUpdateBadge (hub.main());
    auto* box = UiInput::waitForAlert ("Update in Progress");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (UiInput::messageOf (*box), "The new version is already being put in place and can no longer be cancelled. "
                                          "Brindlestave will ask before it restarts.");
    // The single button leaves 0 as the answer to give. The release comes after the box was
    // examined, since a finished swap would change what the badge leads to.
    EXPECT_EQ (box->getNumButtons(), 1);
    ASSERT_TRUE (answerAlert ("Update in Progress", 0));
    hold->release.signal();

    ASSERT_NE (UiInput::waitForAlert ("Update Installed", 60000), nullptr);
    EXPECT_EQ (boxMessage ("Update Installed"), "The update is installed. Restart Brindlestave to complete it.");
    ASSERT_TRUE (answerAlert ("Update Installed", 0));   // Later
    EXPECT_EQ (installed.getSiblingFile ("lib/version.txt").loadFileAsString(), "1.2.0");
    // The restart request is shared state guarded by this lock, so it is read with the lock held.
    const juce::ScopedLock sl (UpdateManager::pending().lock);
    EXPECT_FALSE (UpdateManager::pending().requested) << "no restart without the user's choice";
}

// After a successful install whose quit the user cancelled, the badge and the offer are gone,
// and asking again says that a restart completes the update (no check, no second install).
TEST_F (UpdatePrompt, AfterAnInstallTheOfferIsGoneAndARequestAsksForTheRestart)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    const auto installed = UpdateTestSupport::makeBundle (TestSupport::freshFolder ("installed-update"), "1.0.0");
    UpdateManager::Seams seams;
    seams.executable = installed;
    UpdateTestSupport::ScopedUpdaterState updater (seams);
    const auto archive = UpdateTestSupport::releaseArchive ("1.2.0");
    LocalHttpServer::Response release;
    release.body = archive;
    server.setResponse ("/u.zip", release);
    server.setResponse ("/download/appcast.json", feedOf (server, "1.2.0", "/u.zip", UpdateTestSupport::sha256Of (archive)));

    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->checkForAppUpdates (true);
    ASSERT_TRUE (finishCheck (hub.main()));
    clickUpdateBadge (hub.main());
    ASSERT_TRUE (answerAlert (kOffer, 1));
    ASSERT_TRUE (answerAlert ("Update Installed", 0, 60000));   // Later: no restart now
    EXPECT_EQ (installed.getSiblingFile ("lib/version.txt").loadFileAsString(), "1.2.0");

    EXPECT_TRUE (hub->getPendingUpdateVersion().isEmpty());
    EXPECT_FALSE (hub->getToolbar()->updateButton.isVisible());

    // The box is read without pumping messages, since no check is started.
    hub->checkForAppUpdates (false);
    EXPECT_EQ (boxMessage ("Update Installed"), "The update is installed. Restart Brindlestave to complete it.");
    ASSERT_TRUE (answerAlert ("Update Installed", 0));   // Later
    EXPECT_EQ (server.requestCount ("/download/appcast.json"), 1);
    EXPECT_EQ (server.requestCount ("/u.zip"), 1);
    EXPECT_EQ (findAlert ("Update Failed"), nullptr);
}

// "Check for Updates..." while the silent start-up check runs is answered when that check ends.
TEST_F (UpdatePrompt, ACheckAskedForDuringTheSilentCheckIsAnsweredWhenItEnds)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    struct Case { const char* version; const char* box; };
    for (const auto& c : { Case { "1.0.0", "Up to Date" }, Case { "1.2.0", kOffer } })
    {
        SCOPED_TRACE (c.version);
        auto slow = feed (c.version);
        // Keeps the silent check unanswered while the second call is made.
        slow.delayMs = 500;
        server.setResponse ("/download/appcast.json", slow);
        // The server counts across both cases, so each compares with its own starting count.
        const auto checksBefore = server.requestCount ("/download/appcast.json");

        HeadlessMain hub;
        hub->checkForAppUpdates (true);
        // Joins the running check instead of starting one: the status changes at once, and the
        // request count rises by one in all.
        hub->checkForAppUpdates (false);
        EXPECT_EQ (hub->getStatusMessage(), "Checking for updates...");
        ASSERT_TRUE (finishCheck (hub.main()));
        EXPECT_TRUE (answerAlert (c.box, 0));
        EXPECT_TRUE (hub->getStatusMessage().isEmpty());
        EXPECT_EQ (server.requestCount ("/download/appcast.json"), checksBefore + 1);
    }
}


// A feed may send any text as its version: the offer and the badge's tooltip cut it short.
TEST_F (UpdatePrompt, AnOverlongVersionIsCutShortInTheOfferAndTheBadge)
{
    LocalHttpServer server;
    TestSupport::ScopedEnvironmentVariable service (AppBrand::kServiceUrlVariable, server.baseUrl());
    // Four characters and 200 times five make a version of 1004 characters.
    const auto longVersion = "2.0-" + juce::String::repeatedString ("build", 200);
    server.setResponse ("/download/appcast.json", feed (longVersion));

    HeadlessMain hub;
    hub->checkForAppUpdates (false);
    ASSERT_TRUE (finishCheck (hub.main()));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert (kOffer) != nullptr; }, 10000));
    const auto firstLine = boxMessage (kOffer).upToFirstOccurrenceOf ("\n", false, false);
    EXPECT_TRUE (firstLine.startsWith ("A new version is available: 2.0-build")) << firstLine;
    // The heading takes 28 characters, so at most 52 remain for the shortened version.
    EXPECT_LE (firstLine.length(), 80) << firstLine;
    EXPECT_LT (findAlert (kOffer)->getWidth(), 900);
    EXPECT_LE (hub->getToolbar()->updateButton.getTooltip().length(), 120);
}
