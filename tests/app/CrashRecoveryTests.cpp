#include "app/CommandLineHandler.h"
#include "app/CrashRecovery.h"
#include "app/foundation/CrashLog.h"

#include "WindowTestSupport.h"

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
                ASSERT_TRUE (folder.getChildFile (CrashLog::kRecoveryFileName).replaceWithText (juce::String::repeatedString ("x", bytes)));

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
    EXPECT_FALSE (recoveryFile().exists());
    EXPECT_EQ (main().getProjectManager().currentFile, juce::File()) << "saving must ask where to";
    EXPECT_FALSE (main().getProjectManager().getRecentFiles().contains (recoveryFile().getFullPathName()));
    EXPECT_TRUE (main().hasUnsavedChanges()) << "quitting asks to save the recovered song";

    const auto backups = recoveryBackups();
    ASSERT_EQ (backups.size(), 1);
    EXPECT_FLOAT_EQ (tempoOf (backups[0]), 97.0f);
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
    answerAlertLater ("Unsaved Changes", 0);
    ASSERT_TRUE (answerAlert (kQuestion, 1));
    EXPECT_FLOAT_EQ (main().getProject().tempoBpm, 141.0f);
    EXPECT_TRUE (recoveryFile().existsAsFile());
    EXPECT_TRUE (recoveryBackups().isEmpty());

    // A file that is not a song: neither Yes nor No may delete what could not be kept elsewhere.
    ASSERT_TRUE (recoveryFile().replaceWithText ("this is not a song"));
    for (int answer : { 1, 0 })
    {
        CrashRecovery::offerIfPresent (*window);
        answerAlertLater ("Unsaved Changes", 2);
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
