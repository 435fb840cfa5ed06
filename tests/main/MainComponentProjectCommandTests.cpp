#include "app/WindowTestSupport.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "audio/PluginTestSupport.h"
#include "main/ProgressBoxTiming.h"
#include "main/SongFileProgress.h"
#include "model/ProjectUndoManager.h"
#include "model/SongLimits.h"
#include "support/AllocationGuard.h"
#include "support/BenchSongs.h"
#include "support/HeldFileWrite.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <sys/stat.h>

using UiTestSupport::HeadlessMain;
using WindowTestSupport::answerAlert;
using WindowTestSupport::AlertAnswers;
using WindowTestSupport::findAlert;
using UiTestSupport::runningSynth;
using UiTestSupport::synthSong;

namespace
{
    constexpr const char* kUnsavedQuestion = "Unsaved Changes";

    /** Replaces the song the way a load does, as its saved state. */
    void openCommandSong (HeadlessMain& hub, MusicProject song)
    {
        hub->getProject() = std::move (song);
        hub->projectChanged();
        ASSERT_TRUE (hub.settle());
        hub->getBackupManager().resetBaseline (hub->getProject());
    }

    void editTempo (MainComponent& main, float tempo)
    {
        main.getProject().pushUndoSnapshot ("tempo");
        main.getProject().tempoBpm = tempo;
        main.projectChanged();
    }

    juce::StringArray tabNames (const MusicProject& song)
    {
        juce::StringArray names;
        for (const auto& tab : song.tabs)
            names.add (tab.name);
        return names;
    }

    /** Four tracks; "A" lists 0, 1, 2 and "B" lists 1, 3, so 0 and 2 are A's alone. */
    MusicProject twoTabs()
    {
        auto song = SongBuilders::emptySong();
        for (const auto* name : { "Keys", "Bass", "Pad", "Lead" })
            song.tracks.push_back (SongBuilders::trackWithClip (name, "melody", 0, 1920, 2));
        song.tabs = { { "tab-a", "A", { 0, 1, 2 } }, { "tab-b", "B", { 1, 3 } } };
        return song;
    }

    /** Reads the bar of the progress window titled `title` while it is open: every millisecond the
        window's thread is free, and each time the window's thread turns while a box shows (a work
        done within a few milliseconds shows its box for no longer). One watcher per title. */
    struct ProgressWatcher : juce::Timer
    {
        explicit ProgressWatcher (const juce::String& windowTitle) : title (windowTitle)
        {
            watchers().push_back (this);
            SongFileProgress::setWhileBoxShows ([] (juce::Component& box)
            {
                for (auto* watcher : watchers())
                    if (box.getName() == watcher->title)
                        watcher->read (box);
            });
            startTimer (1);
        }

        ~ProgressWatcher() override
        {
            auto& all = watchers();
            all.erase (std::remove (all.begin(), all.end(), this), all.end());
            if (all.empty())
                SongFileProgress::setWhileBoxShows ({});
        }

        void timerCallback() override
        {
            if (auto* alert = findAlert (title))
                read (*alert);
        }

        void read (juce::Component& alert)
        {
            for (auto* child : alert.getChildren())
                if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
                    if (auto* handler = bar->getAccessibilityHandler(); handler != nullptr && handler->getValueInterface() != nullptr)
                        progress.push_back (handler->getValueInterface()->getCurrentValue());
        }

        static std::vector<ProgressWatcher*>& watchers()
        {
            static std::vector<ProgressWatcher*> all;
            return all;
        }

        const juce::String title;
        std::vector<double> progress;
    };

    /** Lowers the largest song file that opens and saves while it exists. */
    struct ScopedSongFileLimit
    {
        explicit ScopedSongFileLimit (juce::int64 bytes) { SongLimits::setMaxFileBytes (bytes); }
        ~ScopedSongFileLimit() { SongLimits::setMaxFileBytes (ProjectManager::kMaxProjectFileBytes); }
    };
}

//==============================================================================
TEST (MainComponentProject, NewAndOpenAskNothingWithoutChangesAndACancelledSaveStopsThem)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    hub->getProjectManager().chooseFile = [] (const ProjectManager::ChooserRequest&) { return juce::File(); };
    const auto file = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/song.tesk"), 101.0f);

    // Nothing to save: no question (one would be cancelled here and stop the command).
    {
        const AlertAnswers cancel (kUnsavedQuestion, 0);
        EXPECT_TRUE (hub->newProject());
        EXPECT_TRUE (hub->openProjectFile (file));
        EXPECT_EQ (cancel.given(), 0);
    }
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 101.0f);

    // Save chosen, its chooser cancelled: the command stops and the song stays as it is.
    struct Command { const char* name; std::function<bool()> run; };
    const Command commands[] = {
        { "new", [&hub] { return hub->newProject(); } },
        { "open", [&hub, file] { return hub->openProjectFile (file); } },
    };
    for (const auto& command : commands)
    {
        SCOPED_TRACE (command.name);
        hub->getProjectManager().currentFile = juce::File();   // a song never saved: Save asks for a file
        editTempo (hub.main(), 140.0f);
        {
            const AlertAnswers save (kUnsavedQuestion, 1);
            EXPECT_FALSE (command.run());
            EXPECT_EQ (save.given(), 1);
        }
        EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 140.0f);
        EXPECT_TRUE (hub->hasUnsavedChanges());
        EXPECT_EQ (findAlert ("Save Failed"), nullptr) << "a cancelled chooser is no failure";

        const AlertAnswers discard (kUnsavedQuestion, 2);
        EXPECT_TRUE (command.run());
        EXPECT_EQ (discard.given(), 1);
        EXPECT_FALSE (hub->hasUnsavedChanges());
    }
}

TEST (MainComponentProject, OpeningThroughTheChooserShowsWhoComposedTheSongOpenedNotTheOneClosed)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    const auto plain = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/plain.tesk"), 100.0f);
    const auto composed = hub.root.getChildFile ("songs/composed.tesk");
    MusicProject song;
    song.agentMetadata = { "codex", "gpt-5", "a prompt", "" };
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (composed, song.toJson()));

    juce::File chosen;
    hub->getProjectManager().chooseFile = [&chosen] (const ProjectManager::ChooserRequest&) { return chosen; };
    for (const auto& [file, status] : { std::pair { composed, "Composed with gpt-5" }, std::pair { plain, "" } })
    {
        SCOPED_TRACE (file.getFileName());
        chosen = file;
        ASSERT_TRUE (hub->openProject());
        EXPECT_EQ (hub->getStatusMessage(), status);
    }
}

TEST (MainComponentProject, ALargeSongOpensBehindAWindowThatShowsHowFarTheReadIs)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub (HeadlessMain::inWindow());
    const auto file = hub.root.getChildFile ("songs/large.tesk");
    file.getParentDirectory().createDirectory();
    const auto text = BenchSongs::largeSong (100000).toJson();
    ASSERT_GE ((juce::int64) text.getNumBytesAsUTF8(), SongFileProgress::kShownFromBytes);
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, text));

    // The read leaves the window's thread free: this timer runs meanwhile and reads the window's bar.
    const ProgressBoxTiming boxAtOnce (0);
    ProgressWatcher watcher ("Opening Song");
    hub->getProjectManager().chooseFile = [&file] (const ProjectManager::ChooserRequest&) { return file; };
    ASSERT_TRUE (hub->openProject());
    watcher.stopTimer();

    ASSERT_FALSE (watcher.progress.empty()) << "no progress window while the song was read";
    EXPECT_TRUE (std::is_sorted (watcher.progress.begin(), watcher.progress.end()));
    EXPECT_GT (watcher.progress.back(), 0.0) << "the bar never moved";
    EXPECT_EQ (findAlert ("Opening Song"), nullptr) << "the window closes with the read";
    int notes = 0;
    for (const auto& track : hub->getProject().tracks)
        for (const auto& clip : track.clips)
            notes += (int) clip.notes.size();
    EXPECT_EQ (notes, 100000);
    EXPECT_EQ (hub->getProjectManager().currentFile, file);
}

// The song a crash left behind, large, is read behind the same window as an open, whether it is
// recovered or only kept among the backups, and its copy among the backups is written behind the
// window of a kept copy; the window's thread stays free meanwhile. The copy is the song, byte for
// byte: as it stands open once recovered, else as the crash left it.
TEST (MainComponentProject, ALargeSongACrashLeftBehindIsReadBehindAWindowThatShowsHowFarTheReadIs)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    struct Case
    {
        const char* name;
        bool recover;
    };
    for (const auto& c : { Case { "recovered", true }, Case { "kept among the backups", false } })
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub (HeadlessMain::inWindow());
        const auto file = hub.root.getChildFile ("crash/recovery.tesk");
        file.getParentDirectory().createDirectory();
        const auto text = BenchSongs::largeSong (100000).toJson();
        ASSERT_GE ((juce::int64) text.getNumBytesAsUTF8(), SongFileProgress::kShownFromBytes);
        ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, text));
        const auto openSong = hub->getProject().toJson();

        const ProgressBoxTiming boxAtOnce (0);
        ProgressWatcher watcher ("Opening Song"), copyWatcher ("Keeping a Copy of the Song");
        ASSERT_TRUE (c.recover ? hub->recoverFromCrashFile (file) : hub->keepCrashFileInBackups (file));
        watcher.stopTimer();
        copyWatcher.stopTimer();

        EXPECT_FALSE (watcher.progress.empty()) << "no progress window while the song was read";
        EXPECT_EQ (findAlert ("Opening Song"), nullptr) << "the window closes with the read";
        EXPECT_FALSE (copyWatcher.progress.empty()) << "no progress window while the song's copy was written";
        EXPECT_EQ (findAlert ("Keeping a Copy of the Song"), nullptr) << "the window closes with the write";
        juce::File copy;
        for (const auto& entry : hub->getBackupManager().listBackupsForCurrentProject())
            if (entry.file.getFileName().contains ("-manual-crash-recovery"))
                copy = entry.file;
        ASSERT_TRUE (copy.existsAsFile());
        // The recovered song as it stands open, else the song as the crash left it.
        MusicProject left;
        ASSERT_TRUE (left.fromJson (text));
        const auto expected = c.recover ? hub->getProject().toJson() : left.toJson();
        EXPECT_TRUE (copy.loadFileAsString() == expected) << "the copy is the song, byte for byte";
        if (c.recover)
        {
            int notes = 0;
            for (const auto& track : hub->getProject().tracks)
                for (const auto& clip : track.clips)
                    notes += (int) clip.notes.size();
            EXPECT_EQ (notes, 100000) << "the recovered song is open";
        }
        else
            EXPECT_TRUE (hub->getProject().toJson() == openSong) << "the open song stays";
    }
}

// Saving a large song writes the text the song-text worker made, on a worker behind a window that
// shows how far the write is; the file then holds the song as it stands.
TEST (MainComponentProject, ALargeSongIsSavedBehindAWindowThatShowsHowFarTheWriteIs)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub (HeadlessMain::inWindow());
    const auto file = hub.root.getChildFile ("songs/large.tesk");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithText ("{}"));   // an existing file: the save asks nothing
    hub->getProjectManager().currentFile = file;
    UiTestSupport::openSong (hub.main(), BenchSongs::largeSong (100000));
    editTempo (hub.main(), 133.0f);

    const ProgressBoxTiming boxAtOnce (0);
    ProgressWatcher watcher ("Saving Song");
    ASSERT_TRUE (hub->saveProject());
    watcher.stopTimer();

    ASSERT_FALSE (watcher.progress.empty()) << "no progress window while the song was written";
    EXPECT_TRUE (std::is_sorted (watcher.progress.begin(), watcher.progress.end()));
    EXPECT_EQ (findAlert ("Saving Song"), nullptr) << "the window closes with the write";
    const auto written = file.loadFileAsString();
    ASSERT_GE ((juce::int64) written.getNumBytesAsUTF8(), SongFileProgress::kShownFromBytes);
    EXPECT_TRUE (written == hub->getProject().toJson()) << "the file holds the song as it stands";
    EXPECT_FALSE (hub->hasUnsavedChanges());
}

// A backup's restore first writes the song as it stands, whole, as the "before-restore" copy, and
// only then puts the backup in its place: killed at any moment, the program leaves either that copy
// or the song still open. A large song's copy is written behind a progress window while the
// window's thread draws; right after an edit (the song-text worker still busy) the copy holds it.
TEST (MainComponentProject, ARestoreWritesTheSongBeforeItWholeThenPutsTheBackupInItsPlace)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    struct Case
    {
        const char* name;
        int notes;
        bool workerHadTheEdit;
    };
    const Case cases[] = {
        { "a small song right after an edit", 0, false },
        { "a small song the worker had", 0, true },
        { "a large song right after an edit", 100000, false },
        { "a large song the worker had", 100000, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain hub (HeadlessMain::inWindow());
        UiTestSupport::openSong (hub.main(), c.notes > 0 ? BenchSongs::largeSong (c.notes) : SongBuilders::songEndingAt (1920));
        const auto backup = hub->captureAIPreApplyBackup ("before");
        ASSERT_TRUE (backup.existsAsFile());
        const auto backupText = backup.loadFileAsString();
        editTempo (hub.main(), 133.0f);
        hub->getProject().tracks[0].name = "Edited before the restore";
        hub->projectChanged();
        if (c.workerHadTheEdit)
        {
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 60000));
        }
        const auto before = hub->getProject().toJson();

        const ProgressBoxTiming boxAtOnce (0);
        ProgressWatcher watcher ("Keeping a Copy of the Song");
        ASSERT_TRUE (hub->restoreFromBackupFile (backup));
        watcher.stopTimer();

        juce::File copy;
        for (const auto& entry : hub->getBackupManager().listBackupsForCurrentProject())
            if (entry.file.getFileName().contains ("-manual-before-restore"))
                copy = entry.file;
        ASSERT_TRUE (copy.existsAsFile());
        EXPECT_TRUE (copy.loadFileAsString() == before) << "the copy is the song as it stood, byte for byte";
        EXPECT_EQ (watcher.progress.empty(), c.notes == 0) << "a progress window shows while a large copy is written";
        EXPECT_EQ (findAlert ("Keeping a Copy of the Song"), nullptr);

        MusicProject restored;
        ASSERT_TRUE (restored.fromJson (backupText));
        EXPECT_TRUE (hub->getProject().toJson() == restored.toJson()) << "the backup is the song now";
        EXPECT_TRUE (backup.existsAsFile());
        EXPECT_FALSE (hub->hasUnsavedChanges());
    }
}

TEST (MainComponentProject, AFailedOpenKeepsTheSongAndSaysWhy)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    editTempo (hub.main(), 133.0f);
    hub->getBackupManager().resetBaseline (hub->getProject());
    const auto broken = hub.root.getChildFile ("songs/broken.tesk");
    broken.getParentDirectory().createDirectory();
    broken.replaceWithText ("{ not a song");

    EXPECT_FALSE (hub->openProjectFile (broken));
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 133.0f);
    EXPECT_TRUE (hub->getProject().canUndo()) << "the song's undo history stays";
    ASSERT_NE (findAlert ("Project Open Failed"), nullptr);
    EXPECT_TRUE (answerAlert ("Project Open Failed", 0));
}

// A song joins the recent files once it has opened (its rebuild done): one that never finishes
// opening must not be reopened at every start. A file too large or not a song says why.
TEST (MainComponentProject, ASongJoinsTheRecentFilesOnceItOpenedAndARefusedOneSaysWhy)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    const auto songFile = hub.root.getChildFile ("songs/opened.tesk");
    WindowTestSupport::writeSong (songFile, 101.0f);

    ASSERT_TRUE (hub->openProjectFile (songFile));
    EXPECT_FALSE (hub->getProjectManager().getRecentFiles().contains (songFile.getFullPathName())) << "not yet opened";
    ASSERT_TRUE (hub.settle());
    EXPECT_EQ (hub->getProjectManager().getRecentFiles()[0], songFile.getFullPathName());

    // More tracks than a song holds is said so, not called a damaged file.
    const auto crowded = hub.root.getChildFile ("songs/crowded.tesk");
    juce::String tracks;
    for (int i = 0; i <= MusicProject::kMaxTracks; ++i)
        tracks << (i > 0 ? ",{}" : "{}");
    ASSERT_TRUE (crowded.replaceWithText (R"({"version":"1.0.0","ppq":480,"tempoBpm":120,"tracks":[)" + tracks + "]}"));
    EXPECT_FALSE (hub->openProjectFile (crowded));
    auto* alert = findAlert ("Project Open Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (UiInput::messageOf (*alert), "This song has 10001 tracks; a song opens with at most 10000 tracks:\n" + crowded.getFullPathName());
    EXPECT_TRUE (answerAlert ("Project Open Failed", 0));
    EXPECT_FALSE (hub->getProjectManager().getRecentFiles().contains (crowded.getFullPathName()));
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 101.0f);
}

namespace
{
    juce::File recentListFile()
    {
        return AppBrand::appDataRoot().getChildFile ("recent-files.json");
    }

    juce::StringArray recentListOnDisk (const juce::File& file)
    {
        juce::StringArray paths;
        const auto parsed = juce::JSON::parse (file.loadFileAsString());
        if (auto* list = parsed.getArray())
            for (const auto& path : *list)
                paths.add (path.toString());
        return paths;
    }

    juce::StringArray pathsOfSongs (std::initializer_list<juce::File> files)
    {
        juce::StringArray paths;
        for (const auto& file : files)
            paths.add (file.getFullPathName());
        return paths;
    }
}

// The recent files are written by a worker: while the disk holds the list's write, every open and
// save leaves the window free, the list it shows is right at once, and the disk gets the newest list.
TEST (MainComponentProject, OpensAndSavesNeverWaitForTheRecentFilesToReachTheDisk)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    HeadlessMain hub;
    const auto first = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/first.tesk"), 101.0f);
    const auto second = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/second.tesk"), 133.0f);
    const auto savedAs = hub.root.getChildFile ("songs/saved as.tesk");
    hub->getProjectManager().chooseFile = [&] (const ProjectManager::ChooserRequest& request) { return request.saving ? savedAs : first; };
    const auto recent = recentListFile();

    struct Step
    {
        const char* name;
        std::function<bool()> act;
        juce::StringArray listed;
    };
    const Step steps[] = {
        { "open", [&] { return hub->openProjectFile (first); }, pathsOfSongs ({ first }) },
        { "open another", [&] { return hub->openProjectFile (second); }, pathsOfSongs ({ second, first }) },
        { "save", [&] { editTempo (hub.main(), 134.0f); return hub->saveProject(); }, pathsOfSongs ({ second, first }) },
        { "save as", [&] { return hub->saveProjectAs(); }, pathsOfSongs ({ savedAs, second, first }) },
        { "open through the chooser", [&] { return hub->openProject(); }, pathsOfSongs ({ first, savedAs, second }) },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        {
            const TestSupport::HeldFileWrite hold (recent, recent.existsAsFile() ? recent.loadFileAsString() : "[]");
            ASSERT_TRUE (step.act());
            EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getProjectManager().getRecentFiles() == step.listed; }, 20000))
                << hub->getProjectManager().getRecentFiles().joinIntoString (", ").toStdString();
            EXPECT_TRUE (hold.held()) << "the window waited for the disk";
            ASSERT_TRUE (hub.settle());
        }
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return recentListOnDisk (recent) == step.listed; }, 10000))
            << recent.loadFileAsString();
    }
}

// Quitting at once after two quick opens leaves the newest list on disk, as the program's end
// destroys its window: the next start lists the two songs, the newest first.
TEST (MainComponentProject, TheRecentFilesOfTheLastOpensAreOnDiskOnceTheWindowIsGone)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    HeadlessMain::Setup setup;
    setup.root = TestSupport::freshFolder ("recent-files-at-the-end");
    auto hub = std::make_unique<HeadlessMain> (setup);
    const auto first = WindowTestSupport::writeSong (setup.root.getChildFile ("songs/first.tesk"), 101.0f);
    const auto second = WindowTestSupport::writeSong (setup.root.getChildFile ("songs/second.tesk"), 133.0f);
    const auto recent = recentListFile();
    {
        // Each list waits for the disk: the first stays in the writer's hands, the second waits behind it.
        TestSupport::HeldFileWrite hold (recent, "[]");
        for (const auto& song : { first, second })
        {
            ASSERT_TRUE ((*hub)->openProjectFile (song));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return (*hub)->getProjectManager().getRecentFiles()[0] == song.getFullPathName(); }, 20000));
        }
        EXPECT_TRUE (hold.held());
        hold.letGo();
        hub.reset();
    }
    EXPECT_EQ (recentListOnDisk (recent), pathsOfSongs ({ second, first }));
    HeadlessMain next (setup);
    EXPECT_EQ (next->getProjectManager().getRecentFiles(), pathsOfSongs ({ second, first }));
}

// Running short of memory at any point of adopting a song that was read leaves either the old
// song with its file and saved state, or the new one whole: never the new song under the old file
// or the other way round.
TEST (MainComponentProject, AnOpenThatFailsHalfWayLeavesTheOpenSongAsItWas)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    if (! AllocationGuard::isCounting())
        GTEST_SKIP() << "a sanitizer build keeps its own allocator";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    const auto first = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/first.tesk"), 101.0f);
    const auto second = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/second.tesk"), 133.0f);
    const auto openFirst = [&]
    {
        hub->getProjectManager().runSongRead = nullptr;
        const AlertAnswers discard (kUnsavedQuestion, 2);   // what the last attempt left unsaved
        ASSERT_TRUE (hub->openProjectFile (first));
        ASSERT_TRUE (hub.settle());
        editTempo (hub.main(), 102.0f);   // unsaved: the failed open must keep that too
        ASSERT_TRUE (hub->hasUnsavedChanges());
    };

    // The allocation failure is armed once the file has been read: what fails is the adoption.
    std::optional<AllocationGuard::ScopedAllocationFailure> failure;
    long failAt = 0;
    const auto openSecondFailingAt = [&] (long allocation)
    {
        failAt = allocation;
        hub->getProjectManager().runSongRead = [&] (const juce::File&, const ProjectManager::ReadWithProgress& read)
        {
            read ({});
            failure.emplace (failAt);
        };
        const auto opened = [&]
        {
            const AlertAnswers discard (kUnsavedQuestion, 2);   // the unsaved tempo
            return hub->openProjectFile (second);
        }();
        const auto seen = failure.has_value() ? failure->allocationsSeen() : 0;
        failure.reset();
        UiInput::closeAlerts();
        return std::make_pair (opened, seen);
    };

    openFirst();
    const auto [openedWhole, allocations] = openSecondFailingAt (std::numeric_limits<long>::max());
    ASSERT_TRUE (openedWhole);
    ASSERT_GT (allocations, 10);

    for (long at = 1; at <= allocations; at = at < 16 ? at + 1 : at * 3 / 2)
    {
        SCOPED_TRACE ("allocation " + std::to_string (at) + " of " + std::to_string (allocations));
        openFirst();
        const auto recentBefore = hub->getProjectManager().getRecentFiles();
        const auto [opened, seen] = openSecondFailingAt (at);
        ASSERT_TRUE (hub.settle());

        const auto& song = hub->getProject();
        const auto& file = hub->getProjectManager().currentFile;
        if (song.tempoBpm == 133.0f)
        {
            EXPECT_EQ (file, second);
            continue;
        }
        EXPECT_FALSE (opened);
        EXPECT_FLOAT_EQ (song.tempoBpm, 102.0f);
        EXPECT_EQ (file, first);
        EXPECT_TRUE (hub->hasUnsavedChanges()) << "the open song's unsaved change stays unsaved";
        EXPECT_TRUE (song.canUndo()) << "and its undo history stays";
        EXPECT_FLOAT_EQ ((float) hub->getTransport().getTempoBpm(), 102.0f);
        EXPECT_EQ (hub->getProjectManager().getRecentFiles(), recentBefore);
    }
}

// A song opened from its file is taken as saved with the hash the song-text worker makes of it,
// not one made on the window's thread: an edit made before the worker had the opened song still
// asks to be saved, and undone, the song is the saved one again, before and after the load's
// rebuild. A save writes the worker's text, which must be the song as it stands.
TEST (MainComponentProject, AnEditMadeBeforeTheWorkerHadTheSongStillAsksToBeSavedAndSavesWhole)
{
    HeadlessMain hub;
    auto large = BenchSongs::largeSong (100000);
    large.tempoBpm = 101.0f;
    const auto file = hub.root.getChildFile ("large.tesk");
    ASSERT_TRUE (file.replaceWithText (large.toJson()));
    hub->getProjectManager().runSongRead = nullptr;   // read in place: no message runs before the edit

    ASSERT_TRUE (hub->openProjectFile (file));
    ASSERT_FALSE (hub->isSongTextPublished()) << "the worker has yet to serialise the opened song";
    editTempo (hub.main(), 140.0f);
    EXPECT_TRUE (hub->hasUnsavedChanges());
    ASSERT_TRUE (hub->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 101.0f);
    EXPECT_FALSE (hub->hasUnsavedChanges()) << "undone, the song is the one opened";

    ASSERT_TRUE (hub.settle());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 60000));
    EXPECT_FALSE (hub->hasUnsavedChanges()) << "nor does the load's rebuild change that";
    editTempo (hub.main(), 141.0f);
    EXPECT_TRUE (hub->hasUnsavedChanges());

    // Saved at once after another edit, and a change that reached the song without being handed
    // to the worker (as a plug-in's state read by the save does): the file holds both.
    editTempo (hub.main(), 142.0f);
    hub->getProject().tracks[0].name = "Read by the save";
    ASSERT_TRUE (hub->saveProject());
    EXPECT_TRUE (file.loadFileAsString() == hub->getProject().toJson()) << "the file holds the song as it stands";
    EXPECT_FALSE (hub->hasUnsavedChanges());
}

TEST (MainComponentProject, APlugInSongOpenedWithHostingOffSwitchesHostingOnForThisRunOnly)
{
    HeadlessMain::Setup setup;
    setup.settings.set ("plugins.hostingEnabled", "0");
    HeadlessMain hub (setup);
    ASSERT_FALSE (hub->isPluginHostingEnabled());

    const auto file = hub.root.getChildFile ("songs/synth.tesk");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, synthSong (hub->getPluginHost()).toJson()));
    hub->getPluginHost().savePluginList();
    hub->getPluginHost().knownPluginList.clear();   // the list file is read again for the song

    ASSERT_TRUE (hub->openProjectFile (file));
    ASSERT_TRUE (hub.settle());
    EXPECT_TRUE (hub->isPluginHostingEnabled());
    EXPECT_NE (runningSynth (hub.main()), nullptr) << "the song's plug-in plays";
    EXPECT_FALSE (SettingsFile (0).getBoolValue ("plugins.hostingEnabled", true)) << "the saved choice is untouched";
}

TEST (MainComponentProject, APlugInTweakMadeOnlyInItsOwnWindowCountsAsUnsaved)
{
    HeadlessMain hub;
    openCommandSong (hub, synthSong (hub->getPluginHost()));
    auto* synth = runningSynth (hub.main());
    ASSERT_NE (synth, nullptr);
    hub->settleLiveChangesIntoSong();
    ASSERT_FALSE (hub->hasUnsavedChanges()) << "reading an untouched plug-in changes nothing";

    PluginTestSupport::setParameter (*synth, "Level", 0.25f);
    hub->settleLiveChangesIntoSong();
    EXPECT_TRUE (hub->hasUnsavedChanges());
}

//==============================================================================
TEST (MainComponentTabs, NewTabsGetUniqueNames)
{
    const ScopedLanguage english (false);
    struct Case { std::vector<juce::String> existing; juce::String asked; juce::String expected; };
    const Case cases[] = {
        { { "Verse", "Verse 2" }, "Verse", "Verse 3" },
        { { "Verse" }, "  Chorus  ", "Chorus" },
        { { "Intro", "Verse" }, "   ", "Tab 3" },
        { { "Intro", "Tab 3" }, "", "Tab 3 2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.asked);
        HeadlessMain hub;
        auto song = SongBuilders::emptySong();
        for (const auto& name : c.existing)
            song.tabs.push_back ({ juce::Uuid().toString(), name, {} });
        openCommandSong (hub, song);

        hub->createNewTab (c.asked);
        const auto& tabs = hub->getProject().tabs;
        ASSERT_EQ (tabs.size(), c.existing.size() + 1);
        EXPECT_EQ (tabs.back().name, c.expected);
        EXPECT_EQ (hub->getProject().activeTabIndex, (int) tabs.size() - 1);
        EXPECT_TRUE (tabs.back().trackIndices.empty());
        EXPECT_EQ (hub->getSelectedTrackIndex(), -1);
    }
}

TEST (MainComponentTabs, DeletingAndClosingTabsRemoveExactlyTheTracksNoOtherTabLists)
{
    HeadlessMain hub;
    auto& song = hub->getProject();

    // The only tab stays.
    openCommandSong (hub, SongBuilders::songEndingAt (1920));
    ASSERT_EQ (song.tabs.size(), 1u);
    hub->deleteTab (0, true, true);
    EXPECT_EQ (song.tabs.size(), 1u);
    EXPECT_EQ (song.tracks.size(), 1u);
    EXPECT_FALSE (song.canUndo());

    // Deleting A with its own tracks: Keys and Pad go, Bass (also in B) and Lead stay.
    openCommandSong (hub, twoTabs());
    song.activeTabIndex = 1;
    hub->deleteTab (0, true, true);
    EXPECT_EQ (tabNames (song), juce::StringArray ("B"));
    ASSERT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (song.tracks[0].name, "Bass");
    EXPECT_EQ (song.tracks[1].name, "Lead");
    EXPECT_EQ (song.tabs[0].trackIndices, (std::vector<int> { 0, 1 }));
    EXPECT_EQ (song.activeTabIndex, 0);
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tracks.size(), 4u);

    // Closing the others, keeping B: one undo step brings back every tab and track.
    openCommandSong (hub, twoTabs());
    song.tabs.push_back ({ "", "C", { 2 } });   // a tab without an id is told apart too
    hub->closeOtherTabs (1);
    EXPECT_EQ (tabNames (song), juce::StringArray ("B"));
    EXPECT_EQ (song.tracks.size(), 2u) << "Keys and Pad were listed by closed tabs only";
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (tabNames (song), juce::StringArray ("A", "B", "C"));
    EXPECT_EQ (song.tracks.size(), 4u);
    EXPECT_FALSE (song.canUndo()) << "closing the others was one step";
}

TEST (MainComponentTabs, RenamingAndSwitching)
{
    HeadlessMain hub;
    auto& song = hub->getProject();
    openCommandSong (hub, twoTabs());

    for (const auto* blank : { "", "   ", "\t" })
        hub->renameTab (0, blank);
    hub->renameTab (5, "Far");
    EXPECT_FALSE (song.canUndo()) << "nothing was renamed";

    hub->renameTab (1, "  Chorus ");
    EXPECT_EQ (tabNames (song), juce::StringArray ("A", "Chorus"));
    EXPECT_TRUE (song.canUndo());

    // Switching moves the selection into the tab, and needs no undo step.
    hub->setSelectedTrackIndex (0);
    hub->switchToTab (7);
    EXPECT_EQ (song.activeTabIndex, 1);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1);
    EXPECT_EQ (hub->getSelectedClipIndex(), -1);
    hub->switchToTab (0);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1) << "Bass is in A too";
}

TEST (MainComponentTabs, ASwitchAloneLeavesTheSongSavedAndTheNextSaveWritesTheTabShown)
{
    HeadlessMain hub;
    openCommandSong (hub, twoTabs());
    const auto file = hub.root.getChildFile ("tabs.tesk");
    ASSERT_TRUE (file.replaceWithText ("{}"));   // an existing file: the save asks nothing
    hub->getProjectManager().currentFile = file;

    hub->switchToTab (1);
    EXPECT_FALSE (hub->hasUnsavedChanges()) << "quitting asks nothing";
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
    CrashLog::recoveryFile().deleteFile();
    MainComponent::emergencySaveOnCrash();
    MusicProject recovered;
    ASSERT_TRUE (recovered.fromJson (CrashLog::recoveryFile().loadFileAsString()));
    EXPECT_EQ (recovered.activeTabIndex, 1) << "the crash copy has the tab";

    ASSERT_TRUE (hub->saveProject());
    MusicProject saved;
    ASSERT_TRUE (saved.fromJson (file.loadFileAsString()));
    EXPECT_EQ (saved.activeTabIndex, 1);

    // An edit stays unsaved through a switch, and an edit back to the saved song, whatever tab it
    // shows, is saved again.
    editTempo (hub.main(), 99.0f);
    hub->switchToTab (0);
    EXPECT_TRUE (hub->hasUnsavedChanges());
    editTempo (hub.main(), 120.0f);
    EXPECT_EQ (hub->getProject().activeTabIndex, 0);
    EXPECT_FALSE (hub->hasUnsavedChanges()) << "the saved song, showing another tab";
}

TEST (MainComponentTabs, TheCrashCopyAfterASwitchHoldsEveryChangeMadeBeforeIt)
{
    struct Case
    {
        const char* what;
        bool inPlace;   // a slider's change, whose publication waits for a pause
    };
    for (const auto& c : { Case { "an edit", false }, Case { "an in-place change", true } })
    {
        SCOPED_TRACE (c.what);
        HeadlessMain hub;
        openCommandSong (hub, twoTabs());
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        const auto tempoBefore = hub->getProject().tempoBpm, volumeBefore = hub->getProject().masterVolume;

        if (c.inPlace)
        {
            ProjectUndoManager::beginInPlaceStepOf (hub->getProject(), "master volume");
            hub->getProject().masterVolume = 0.25f;
            hub->songEditedInPlace();
        }
        else
        {
            editTempo (hub.main(), 99.0f);
        }
        hub->switchToTab (1);
        hub->switchToTab (0);
        hub->switchToTab (1);

        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
        CrashLog::recoveryFile().deleteFile();
        MainComponent::emergencySaveOnCrash();
        MusicProject recovered;
        ASSERT_TRUE (recovered.fromJson (CrashLog::recoveryFile().loadFileAsString()));
        EXPECT_EQ (recovered.activeTabIndex, 1);
        EXPECT_FLOAT_EQ (recovered.tempoBpm, c.inPlace ? tempoBefore : 99.0f);
        EXPECT_FLOAT_EQ (recovered.masterVolume, c.inPlace ? 0.25f : volumeBefore);
    }
}

//==============================================================================
TEST (MainComponentPreview, TheSameCandidatePausesAndPlaysOnAnotherStartsOverAndAnEditEndsIt)
{
    HeadlessMain hub;
    openCommandSong (hub, twoTabs());
    auto& transport = hub->getTransport();

    auto first = SongBuilders::songEndingAt (7680);
    first.tempoBpm = 90.0f;
    auto second = SongBuilders::songEndingAt (3840);
    second.tempoBpm = 150.0f;

    hub->previewGeneratedProject (SongBuilders::emptySong(), "empty");
    EXPECT_FALSE (hub->isGeneratedPreviewActive ({})) << "a candidate without tracks is not played";

    hub->previewGeneratedProject (first, "one");
    EXPECT_TRUE (hub->isGeneratedPreviewActive ("one"));
    EXPECT_FALSE (hub->isGeneratedPreviewActive ("two"));
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 90.0f);
    EXPECT_EQ (hub->getAudioEngine().getTrackProcessorCount(), 1) << "the candidate's track plays";

    hub->previewGeneratedProject (first, "one");
    EXPECT_FALSE (transport.isPlaying());
    hub->previewGeneratedProject (first, "one");
    EXPECT_TRUE (transport.isPlaying());
    EXPECT_TRUE (hub->isGeneratedPreviewActive ("one"));

    transport.seek (1000);
    hub->previewGeneratedProject (second, "two");
    EXPECT_TRUE (hub->isGeneratedPreviewActive ("two"));
    EXPECT_EQ (transport.getPlayheadTick(), 0);
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 150.0f);

    editTempo (hub.main(), 100.0f);
    EXPECT_FALSE (hub->isGeneratedPreviewActive ({}));
    EXPECT_EQ (hub->getAudioEngine().getTrackProcessorCount(), 4) << "the open song plays again";
    EXPECT_FLOAT_EQ (transport.getTempoBpm(), 100.0f);
    EXPECT_EQ (hub->getProject().tracks.size(), 4u);
    EXPECT_EQ (hub->getProject().tabs.size(), 2u);
}

TEST (MainComponentPreview, APlugInTweakSurvivesAPreviewAndItsEnd)
{
    HeadlessMain hub;
    openCommandSong (hub, synthSong (hub->getPluginHost()));
    auto* synth = runningSynth (hub.main());
    ASSERT_NE (synth, nullptr);
    PluginTestSupport::setParameter (*synth, "Level", 0.3f);   // in the plug-in only, not the song

    hub->previewGeneratedProject (SongBuilders::songEndingAt (1920), "candidate");
    ASSERT_TRUE (hub->isGeneratedPreviewActive ("candidate"));
    EXPECT_EQ (runningSynth (hub.main()), nullptr) << "the candidate plays the built-in synthesiser";

    hub->stopPlayback();
    ASSERT_FALSE (hub->isGeneratedPreviewActive ({}));
    auto* back = runningSynth (hub.main());
    ASSERT_NE (back, nullptr);
    EXPECT_NEAR (PluginTestSupport::getParameter (*back, "Level"), 0.3f, 1.0e-3f);
}

TEST (MainComponentPreview, AnOpenPlugInEditorIsClosedBeforeThePreviewReplacesItsInstance)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    HeadlessMain hub;
    openCommandSong (hub, synthSong (hub->getPluginHost()));
    if (! hub->openPluginEditorForTrack (0, false, false))
        GTEST_SKIP() << "waits for openPluginEditorForTrack (windows issue)";
    ASSERT_TRUE (hub->getPluginHost().hasOpenPluginEditors());

    hub->previewGeneratedProject (SongBuilders::songEndingAt (1920), "candidate");
    EXPECT_FALSE (hub->getPluginHost().hasOpenPluginEditors());
    EXPECT_EQ (hub->getPluginHost().getOpenEditorPlugin(), nullptr);
}

//==============================================================================
TEST (MainComponentProject, OpenRefusesPipesFoldersAndFilesTooLargeSayingWhy)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    editTempo (hub.main(), 133.0f);
    hub->getBackupManager().resetBaseline (hub->getProject());
    const auto folder = hub.root.getChildFile ("songs");
    folder.createDirectory();

    // A pipe nobody writes to used to block the open for ever.
    const auto pipe = folder.getChildFile ("pipe.tesk");
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const auto directory = folder.getChildFile ("folder.tesk");
    directory.createDirectory();
    // A song file of 1.5 MB (a song and blanks) where at most 1 MB opens.
    const ScopedSongFileLimit limit (1024 * 1024);
    const auto large = folder.getChildFile ("large.tesk");
    const auto song = MusicProject().toJson();
    large.replaceWithText (song + juce::String::repeatedString (" ", 1536 * 1024 - (int) song.getNumBytesAsUTF8()));

    struct Case { juce::File file; juce::String message; };
    const Case cases[] = {
        { pipe, "This is not a song file but a folder, pipe or device:\n" + pipe.getFullPathName() },
        { directory, "This is not a song file but a folder, pipe or device:\n" + directory.getFullPathName() },
        { large, "Project file is too large to open (1.5 MB; songs of at most 1.0 MB open):\n" + large.getFullPathName() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFileName());
        EXPECT_FALSE (hub->openProjectFile (c.file));
        EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 133.0f);
        ASSERT_NE (findAlert ("Project Open Failed"), nullptr);
        EXPECT_EQ (UiInput::messageOf (*findAlert ("Project Open Failed")), c.message);
        EXPECT_TRUE (answerAlert ("Project Open Failed", 0));
    }
}

TEST (MainComponentProject, ASongLargerThanAFileThatOpensIsNotSavedAndTheSavedFileStays)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    HeadlessMain hub;
    const auto file = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/song.tesk"), 101.0f);
    ASSERT_TRUE (hub->openProjectFile (file));
    const auto saved = file.loadFileAsString();
    auto& manager = hub->getProjectManager();
    std::optional<ScopedSongFileLimit> limit (64 * 1024);
    const auto another = hub.root.getChildFile ("songs/another.tesk");
    manager.chooseFile = [another] (const ProjectManager::ChooserRequest&) { return another; };

    // Notes enough for a file of more than 64 KB.
    auto& song = hub->getProject();
    song.pushUndoSnapshot ("notes");
    MusicNote note;
    note.id = "0123456789abcdef0123456789abcdef";
    song.tracks[0].clips.resize (1);
    song.tracks[0].clips[0].notes.assign (1000, note);
    hub->projectChanged();

    const auto message = "This song was not saved: its file would be "
                         + juce::File::descriptionOfSizeInBytes ((juce::int64) song.toJson().getNumBytesAsUTF8())
                         + ", more than the 64.0 KB a song file may have to be opened again. Any file saved before is unchanged. "
                           "Remove tracks or notes, then save again.";
    for (const auto asNewFile : { false, true })
    {
        SCOPED_TRACE (asNewFile ? "save as" : "save");
        EXPECT_FALSE (asNewFile ? hub->saveProjectAs() : hub->saveProject());
        ASSERT_NE (findAlert ("Save Failed"), nullptr);
        EXPECT_EQ (UiInput::messageOf (*findAlert ("Save Failed")), message);
        EXPECT_TRUE (answerAlert ("Save Failed", 0));
        EXPECT_EQ (file.loadFileAsString(), saved);
        EXPECT_FALSE (another.exists());
        EXPECT_TRUE (hub->hasUnsavedChanges());
    }

    // Within the limit the same song saves, and opens again.
    limit.reset();
    ASSERT_TRUE (hub->saveProject());
    ASSERT_TRUE (hub->openProjectFile (file));
    EXPECT_EQ (hub->getProject().tracks[0].clips[0].notes.size(), 1000u);
}
