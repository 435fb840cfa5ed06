#include "app/CommandLineHandler.h"
#include "app/CrashRecovery.h"
#include "app/foundation/CrashCopyJournal.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/CrashSaveCopy.h"

#include "WindowTestSupport.h"
#include "mixing/InspectorComponent.h"
#include "support/BenchSongs.h"

#include <csignal>

using namespace WindowTestSupport;

namespace
{
    constexpr const char* kQuestion = "Recover project?";

    class CrashRecoveryTest : public WindowTest
    {
    protected:
        juce::File recoveryFile() const { return CrashLog::recoveryFile(); }

        /** The manual "crash-recovery" copies among the backups. */
        juce::Array<juce::File> recoveryBackups() const
        {
            return AppBrand::appDataRoot().getChildFile ("backups")
                       .findChildFiles (juce::File::findFiles, true, "*crash-recovery*");
        }

        static float tempoOf (const juce::File& file)
        {
            MusicProject song;
            return song.fromJson (file.loadFileAsString()) ? song.tempoBpm : -1.0f;
        }
    };
}

TEST (CrashRecovery, TheDataFolderCopyIsOfferedFirstAndTinyFilesNever)
{
    struct Case
    {
        int dataBytes;      // -1: no file
        int programBytes;
        const char* offered; // "data", "program" or ""
    };

    const Case cases[] = {
        { 8, 8, "data" },
        { 7, 100, "" },      // a tiny file in the data folder hides the other one
        { -1, 8, "program" },
        { -1, 7, "" },
        { -1, -1, "" },
        { 100, -1, "data" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.dataBytes) + "/" + juce::String (c.programBytes));
        const auto data = TestSupport::freshFolder ("recovery-data");
        const auto program = TestSupport::freshFolder ("recovery-program");
        for (auto [folder, bytes] : { std::pair { data, c.dataBytes }, std::pair { program, c.programBytes } })
            if (bytes >= 0)
            {
                ASSERT_TRUE (folder.getChildFile (CrashLog::kRecoveryFileName).replaceWithText (juce::String::repeatedString ("x", bytes)));
            }

        const auto found = CrashRecovery::findRecoveryCandidate (data, program);
        const juce::String expected (c.offered);
        EXPECT_EQ (found, expected.isEmpty() ? juce::File()
                                             : (expected == "data" ? data : program).getChildFile (CrashLog::kRecoveryFileName));
    }
}

TEST_F (CrashRecoveryTest, YesReplacesTheCommandLineSongWithTheRecoveredOneUnsavedAndBackedUp)
{
    writeSong (recoveryFile(), 97.0f);
    const auto opened = writeSong (folder.getChildFile ("songs/opened.tesk"), 133.0f);

    CommandLineHandler::handle (*window, opened.getFullPathName());
    CrashRecovery::offerIfPresent (*window);

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert (kQuestion) != nullptr; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 133.0f) << "the command-line song opens before the question";

    ASSERT_TRUE (answerAlert (kQuestion, 1));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 97.0f);
    EXPECT_EQ (main().getProjectManager().currentFile, juce::File()) << "saving must ask where to";
    EXPECT_FALSE (main().getProjectManager().getRecentFiles().contains (recoveryFile().getFullPathName()));
    EXPECT_TRUE (main().hasUnsavedChanges()) << "quitting asks to save the recovered song";

    const auto backups = recoveryBackups();
    ASSERT_EQ (backups.size(), 1);
    EXPECT_FLOAT_EQ (tempoOf (backups[0]), 97.0f);

    // The recovered song is unsaved, so the running program may keep its own copy there; an
    // ordinary end leaves nothing for the next start to offer.
    window.reset();
    EXPECT_FALSE (recoveryFile().exists());
}

TEST_F (CrashRecoveryTest, NoKeepsTheOpenSongAndTheRecoveredOneAmongTheBackups)
{
    writeSong (recoveryFile(), 97.0f);
    const auto tempoBefore = main().getProject().tempoBpm;

    CrashRecovery::offerIfPresent (*window);
    ASSERT_TRUE (answerAlert (kQuestion, 0));

    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, tempoBefore);
    EXPECT_FALSE (main().hasUnsavedChanges());
    EXPECT_FALSE (recoveryFile().exists());
    ASSERT_EQ (recoveryBackups().size(), 1);
    EXPECT_FLOAT_EQ (tempoOf (recoveryBackups()[0]), 97.0f);
}

TEST_F (CrashRecoveryTest, ACancelledOrFailedRecoveryKeepsTheFile)
{
    // Yes, then Cancel when asked about the unsaved song that is open.
    writeSong (recoveryFile(), 97.0f);
    editSong (141.0f);
    CrashRecovery::offerIfPresent (*window);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert (kQuestion) != nullptr; }, 10000));
    answerAlertWhenShown ("Unsaved Changes", 0);
    ASSERT_TRUE (answerAlert (kQuestion, 1));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 141.0f);
    EXPECT_TRUE (recoveryFile().existsAsFile());
    EXPECT_TRUE (recoveryBackups().isEmpty());

    // A file that is not a song: neither Yes nor No may delete what could not be kept elsewhere.
    ASSERT_TRUE (recoveryFile().replaceWithText ("this is not a song"));
    for (int answer : { 1, 0 })
    {
        CrashRecovery::offerIfPresent (*window);
        if (answer == 1)
            answerAlertWhenShown ("Unsaved Changes", 2);   // only Yes replaces the unsaved song
        ASSERT_TRUE (answerAlert (kQuestion, answer));
        EXPECT_TRUE (recoveryFile().existsAsFile()) << answer;
    }
    EXPECT_NE (findAlert ("Project Open Failed"), nullptr);
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 141.0f);
}

TEST_F (CrashRecoveryTest, TheStartUpReopenLeavesTheCommandLineSongOpen)
{
    const auto recent = writeSong (folder.getChildFile ("songs/recent.tesk"), 91.0f);
    const auto opened = writeSong (folder.getChildFile ("songs/opened.tesk"), 133.0f);
    main().getProjectManager().addRecentFile (recent);

    CommandLineHandler::handle (*window, opened.getFullPathName());
    CrashRecovery::offerIfPresent (*window, [this] { main().reopenMostRecentProject(); });
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return main().getProjectManager().currentFile == opened; }, 10000));
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // a reopen posted meanwhile would have run
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 133.0f);
    EXPECT_EQ (main().getProjectManager().currentFile, opened);
}

TEST_F (CrashRecoveryTest, TheStartUpReopenWaitsForTheRecoveryAnswerAndLeavesARecoveredSongWithoutAsking)
{
    const auto recent = writeSong (folder.getChildFile ("songs/recent.tesk"), 91.0f);
    main().getProjectManager().addRecentFile (recent);
    writeSong (recoveryFile(), 97.0f);
    const auto tempoBefore = main().getProject().tempoBpm;

    CrashRecovery::offerIfPresent (*window, [this] { main().reopenMostRecentProject(); });
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAlert (kQuestion) != nullptr; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, tempoBefore) << "nothing reopens before the answer";
    ASSERT_TRUE (answerAlert (kQuestion, 1));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().getProject().tempoBpm == 97.0f; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 97.0f);
    EXPECT_EQ (findAlert ("Unsaved Changes"), nullptr);
}

TEST_F (CrashRecoveryTest, AfterARefusedRecoveryTheMostRecentProjectReopens)
{
    const auto recent = writeSong (folder.getChildFile ("songs/recent.tesk"), 91.0f);
    main().getProjectManager().addRecentFile (recent);
    writeSong (recoveryFile(), 97.0f);

    CrashRecovery::offerIfPresent (*window, [this] { main().reopenMostRecentProject(); });
    ASSERT_TRUE (answerAlert (kQuestion, 0));
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return main().getProjectManager().currentFile == recent; }, 10000));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 91.0f);
    EXPECT_EQ (main().getProjectManager().currentFile, recent);
}

// The first life of the kill test below, run by it in a process of its own: the song is edited
// through the window, its copy reaches the disk, and the process waits to be killed.
TEST (CrashCopyKillChild, DISABLED_EditsTheSongThenWaitsToBeKilled)
{
    const auto report = juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_KILL_CHILD_REPORT", {});
    if (report.isEmpty() || ! TestSupport::enableInProcessWindows())
        GTEST_SKIP() << "started only by the kill test";

    UiTestSupport::HeadlessMain hub (UiTestSupport::HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle());
    hub->setSelectedTrackIndex (0);
    auto& mute = hub->getInspector()->muteButton;
    ASSERT_TRUE (mute.isShowing());
    UiInput::click (mute, mute.getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getProject().tracks[0].muted; }, 10000));
    hub.clockMs += 3000;   // past the copy's interval

    const auto copy = CrashLog::recoveryFile();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return copy.loadFileAsString().contains ("\"muted\": true"); }, 30000))
        << copy.getFullPathName() << ": " << copy.loadFileAsString().substring (0, 300);
    ASSERT_TRUE (juce::File (report).replaceWithText (copy.getFullPathName()));
    for (;;)
        pump (100);
}

// kill -9, the out-of-memory killer and a power cut give the crash handler no turn: the copy the
// program keeps on disk while the song is unsaved is what the next start offers back.
TEST_F (CrashRecoveryTest, AfterAKillTheNextStartOffersTheLastEditBack)
{
    const auto report = folder.getChildFile ("killed-child.txt");
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    TestSupport::BackgroundProcess child ({ executable, "--gtest_also_run_disabled_tests",
                                            "--gtest_filter=CrashCopyKillChild.DISABLED_EditsTheSongThenWaitsToBeKilled" },
                                          { { "BRINDLESTAVE_KILL_CHILD_REPORT", report.getFullPathName().toStdString() } });
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return report.loadFileAsString().isNotEmpty(); }, 120000))
        << "the child never had its copy on disk";
    const juce::File copy (report.loadFileAsString().trim());
    ASSERT_EQ (::kill (child.pid(), SIGKILL), 0);
    ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! child.isRunning(); }, 30000));

    ASSERT_TRUE (copy.existsAsFile()) << "the killed program left its copy";
    ASSERT_TRUE (copy.copyFileTo (recoveryFile()));   // where this start looks for it
    CrashRecovery::offerIfPresent (*window);
    ASSERT_TRUE (answerAlert (kQuestion, 1));
    EXPECT_TRUE (main().getProject().tracks[0].muted) << "the edit made before the kill is back";
    EXPECT_TRUE (main().hasUnsavedChanges());
}

// The life of the kill test below that is killed while it rewrites the copy whole: it writes two
// songs' texts whole by turns, as the disk writer does when a change is too large to append. The
// two differ in every note of every track, so that no turn is small enough to be appended.
TEST (CrashCopyKillChild, DISABLED_RewritesTheCopyWholeUntilKilled)
{
    const auto report = juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_KILL_CHILD_REPORT", {});
    if (report.isEmpty())
        GTEST_SKIP() << "started only by the kill test";

    auto song = BenchSongs::largeSong (40000);
    CrashCopyJournal::Parts texts[2];
    for (int i = 0; i < 2; ++i)
    {
        song.tempoBpm = 97.0f + (float) i;
        for (auto& track : song.tracks)
            for (auto& clip : track.clips)
                for (auto& note : clip.notes)
                    note.velocity = 90 + i;
        texts[i] = CrashSaveCopy::prepare (song.toJson())->parts;
    }
    CrashCopyJournal disk (CrashLog::recoveryFile());
    ASSERT_TRUE (disk.keep (texts[0]));
    ASSERT_TRUE (juce::File (report).replaceWithText (CrashLog::recoveryFile().getFullPathName()));
    for (int i = 1;; i ^= 1)
        disk.keep (texts[i]);
}

// A kill in the middle of a whole rewrite leaves the rewrite's temporary, as large as the song,
// and a crash handler killed while it wrote leaves its own: the next start removes both and still
// offers the copy back.
TEST_F (CrashRecoveryTest, AKillDuringAWholeRewriteLeavesNothingBesideTheCopyAfterTheNextStart)
{
    const auto report = folder.getChildFile ("rewriting-child.txt");
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // The child's loop leaves the moments between two rewrites short, but a kill may still fall into one.
    juce::File copy, rewrite;
    bool struckARewrite = false;
    for (int attempt = 0; attempt < 10 && ! struckARewrite; ++attempt)
    {
        report.deleteFile();
        TestSupport::BackgroundProcess child ({ executable, "--gtest_also_run_disabled_tests",
                                                "--gtest_filter=CrashCopyKillChild.DISABLED_RewritesTheCopyWholeUntilKilled" },
                                              { { "BRINDLESTAVE_KILL_CHILD_REPORT", report.getFullPathName().toStdString() } });
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return report.loadFileAsString().isNotEmpty(); }, 120000))
            << "the child never had its copy on disk";
        copy = juce::File (report.loadFileAsString().trim());
        rewrite = copy.getSiblingFile (copy.getFileName() + ".writing");
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return rewrite.existsAsFile(); }, 120000)) << "the child never rewrote its copy";
        ASSERT_EQ (::kill (child.pid(), SIGKILL), 0);
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! child.isRunning(); }, 30000));
        struckARewrite = rewrite.existsAsFile();
    }
    ASSERT_TRUE (struckARewrite) << "no kill fell into a rewrite";
    const auto handlers = CrashSaveCopy::temporaryFor (copy);
    ASSERT_TRUE (handlers.replaceWithText ("{\"tempoBpm\": 1"));

    // This start finds the killed program's data folder as its own.
    const TestSupport::ScopedEnvironmentVariable childsData (AppBrand::kDataFolderVariable, copy.getParentDirectory().getFullPathName());
    ASSERT_EQ (recoveryFile(), copy);
    CrashRecovery::offerIfPresent (*window);
    EXPECT_FALSE (rewrite.exists()) << "the rewrite's temporary is gone";
    EXPECT_FALSE (handlers.exists()) << "the crash handler's temporary is gone";
    ASSERT_TRUE (answerAlert (kQuestion, 1));
    const auto tempo = main().getProject().tempoBpm;
    EXPECT_TRUE (tempo == 97.0f || tempo == 98.0f) << "the copy of one of the songs written whole comes back, not " << tempo;
    EXPECT_EQ (main().getProject().tracks.size(), 16u);
}

// A saved song leaves no copy behind, nor does a program that ends normally; a crash's copy that
// waits for its question is never replaced by the running program's.
TEST_F (CrashRecoveryTest, TheCopyOnDiskFollowsTheUnsavedSongAndSparesAWaitingOne)
{
    auto& hub = main();
    const auto songFile = writeSong (folder.getChildFile ("songs/kept.tesk"), 120.0f);
    ASSERT_TRUE (hub.openProjectFile (songFile));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub.getProjectManager().getRecentFiles().contains (songFile.getFullPathName()); }, 30000));

    editSong (141.0f);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return tempoOf (recoveryFile()) == 141.0f; }, 30000));
    ASSERT_TRUE (hub.saveProject());
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! recoveryFile().exists(); }, 30000)) << "saved: nothing to recover";

    editSong (150.0f);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return tempoOf (recoveryFile()) == 150.0f; }, 30000));
    window.reset();   // a normal end, the unsaved change given up
    EXPECT_FALSE (recoveryFile().exists());

    // A copy from a crash, present when this program started, stays until it is answered.
    writeSong (recoveryFile(), 97.0f);
    window = std::make_unique<MainWindow> ("test window", UiTestSupport::withoutAudioDevices());
    editSong (160.0f);
    ASSERT_TRUE (TestSupport::fireTimersDueWithin (3000));
    EXPECT_FLOAT_EQ (tempoOf (recoveryFile()), 97.0f);
}
