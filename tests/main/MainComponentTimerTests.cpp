/*
 * Calls the main component's periodic tick by hand and checks what it does: stopping playback past
 * the end, autosaving, showing the scrim and keeping a crash copy on disk. Time is the hub's
 * clockMs, which a test moves between ticks, so whole intervals pass without waiting. Rebuilds,
 * song text and file writes finish on their own, so tests pump messages or wait until each has
 * reported before they read its result. The usual order is an edit, the wait for the song text, a
 * move of the clock, a tick and then the wait for the write. The crash save is called directly in
 * one test and reached by a real crash of a child process in another.
 */
#include "app/foundation/CrashCopyJournal.h"
#include "app/foundation/CrashLog.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/ModalScrimComponent.h"
#include "support/BenchSongs.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

using UiTestSupport::HeadlessMain;

namespace
{
    // Waits until the engine rebuild that follows a change is over. The assertion leaves only this
    // helper: after a timeout the failure is recorded, but the calling test goes on.
    void settleTimerTest (MainComponent& main)
    {
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 10000));
    }

    // Makes one undoable change. The snapshot must come before the new tempo, or an undo would
    // have nothing older to return to. It waits for the rebuild but not for the song text, so a
    // test that depends on the text has to wait for that itself.
    void edit (MainComponent& main, float tempo)
    {
        main.getProject().pushUndoSnapshot ("tempo");
        main.getProject().tempoBpm = tempo;
        main.projectChanged();
        settleTimerTest (main);
    }

    constexpr double kMinute = 60000.0;
}

TEST (MainComponentTimer, PlaybackStopsOneBeatPastTheSongEndUnlessLoopingRecordingOrEmpty)
{
    struct Case
    {
        const char* what;
        bool loop, recording, emptyTab;
        int playhead;
        bool stops;
    };
    // The song ends at tick 7680 and a beat is 480 ticks, so the last tick that still plays is
    // 7680 + 480 = 8160 and 8161 is the first that stops. The other rows put the playhead far
    // beyond, at 20000, where only the loop, the recording or the empty tab can keep playback
    // going.
    const Case cases[] = {
        { "at one beat past the end", false, false, false, 8160, false },
        { "just past it", false, false, false, 8161, true },
        { "looping", true, false, false, 20000, false },
        { "recording", false, true, false, 20000, false },
        { "an empty tab", false, false, true, 20000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HeadlessMain hub;
        auto song = SongBuilders::songEndingAt (7680);
        song.loopEnabled = c.loop;
        song.loopStartTick = 0;
        song.loopEndTick = 1920;
        if (c.emptyTab)
        {
            // The first tab lists track 0 and the second lists none. With the second one active
            // there is no end to stop at, although the song itself still has its notes.
            song.tabs = { { "all", "All", { 0 } }, { "empty", "Empty", {} } };
            song.activeTabIndex = 1;
        }
        hub->getProject() = song;
        hub->projectChanged();
        settleTimerTest (hub.main());

        auto& transport = hub->getTransport();
        transport.setRecording (c.recording);
        transport.play();
        transport.seek (c.playhead);
        hub->timerCallback();

        EXPECT_EQ (transport.isPlaying(), ! c.stops);
        // A stop puts the playhead back on the song's end, from 8161 to 7680; otherwise the tick
        // leaves it where it was.
        EXPECT_EQ (transport.getPlayheadTick(), c.stops ? 7680 : c.playhead);
    }
}

TEST (MainComponentTimer, AutosaveWaitsForItsIntervalForChangesAndForTheEndOfRecording)
{
    const ScopedLanguage english (false);
    HeadlessMain::Setup setup;
    setup.settings.set ("project.autosaveMinutes", "1");
    HeadlessMain hub (setup);
    auto& projects = hub->getProjectManager();

    hub->timerCallback();   // the first interval starts here
    edit (hub.main(), 140.0f);
    // 59999 ms after the first tick, one short of the interval. The change is already there, so
    // only the time can hold the autosave back.
    hub.clockMs += kMinute - 1.0;
    hub->timerCallback();
    EXPECT_EQ (projects.currentFile, juce::File()) << "a minute has not passed";

    // Set before the last millisecond passes, so the tick that finds the interval complete also
    // finds a recording running.
    hub->getTransport().setRecording (true);
    hub.clockMs += 1.0;
    hub->timerCallback();
    EXPECT_EQ (projects.currentFile, juce::File()) << "never while recording";

    hub->getTransport().setRecording (false);
    // The autosave reads whether the song changed from the song-text worker, once it has the song.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
    hub->timerCallback();   // the interval has passed meanwhile
    const auto target = projects.currentFile;
    ASSERT_NE (target, juce::File()) << "a song never saved gets a new file";
    EXPECT_TRUE (target.isAChildOf (ProjectManager::getDefaultProjectsDirectory()));

    // The file is written apart from the tick. The status message comes with the outcome, so once
    // it is there the file can be read.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getStatusMessage().isNotEmpty(); }, 10000));
    EXPECT_EQ (hub->getStatusMessage(), "Autosaved: " + target.getFileName());
    MusicProject saved;
    ASSERT_TRUE (saved.fromJson (target.loadFileAsString()));
    EXPECT_FLOAT_EQ (saved.tempoBpm, 140.0f);
    EXPECT_FALSE (hub->hasUnsavedChanges());
}

TEST (MainComponentTimer, NoAutosaveWithAnIntervalOfZeroOrWithoutChanges)
{
    // Each pass takes away one condition: with "0" the song is changed but there is no interval,
    // with "1" the interval runs but nothing has changed.
    for (const auto* minutes : { "0", "1" })
    {
        SCOPED_TRACE (minutes);
        HeadlessMain::Setup setup;
        setup.settings.set ("project.autosaveMinutes", minutes);
        // Counted where the autosave writes: the program's other files (the crash copy of an
        // unsaved song, backups) take write tickets of their own meanwhile.
        auto writes = std::make_shared<std::atomic<int>> (0);
        // Counts the call and then writes as usual with the ticket it was given. The counter is
        // shared, so it lives as long as this callback does.
        setup.writeAutosave = [writes] (const juce::File& file, const juce::String& text, ProjectManager::WriteTicket ticket)
        {
            ++*writes;
            return AtomicFile::write (file, text, ticket);
        };
        HeadlessMain hub (setup);
        if (juce::String (minutes) == "0")
            edit (hub.main(), 150.0f);
        // The first tick starts the interval; the second comes a thousand minutes later, so a
        // missing autosave cannot be put down to too little time.
        hub->timerCallback();
        hub.clockMs += 1000 * kMinute;
        hub->timerCallback();
        EXPECT_FALSE (hub->isAutosaveRunning()) << "an autosave started";
        // The outcome of an autosave would arrive as a posted call, so the queue is emptied before
        // the file and the status message are checked.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_EQ (writes->load(), 0);
        EXPECT_EQ (hub->getProjectManager().currentFile, juce::File());
        EXPECT_EQ (hub->getStatusMessage(), "");
    }
}

TEST (MainComponentTimer, ASlowAutosaveNeverReplacesALaterSave)
{
    auto release = std::make_shared<juce::WaitableEvent>();
    HeadlessMain::Setup setup;
    setup.settings.set ("project.autosaveMinutes", "1");
    // Holds the autosave until the test signals, for at most 10 seconds so that a failed test
    // cannot hang. It then writes with the ticket from its start. The save made meanwhile took a
    // later one, so this write has to be skipped.
    setup.writeAutosave = [release] (const juce::File& file, const juce::String& text, ProjectManager::WriteTicket ticket)
    {
        release->wait (10000);
        return AtomicFile::write (file, text, ticket);
    };
    HeadlessMain hub (setup);

    const auto file = hub.root.getChildFile ("songs/mine.tesk");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (file, MusicProject().toJson()));
    ASSERT_TRUE (hub->openProjectFile (file));
    settleTimerTest (hub.main());

    hub->timerCallback();
    edit (hub.main(), 101.0f);
    hub.clockMs += kMinute;
    hub->timerCallback();   // the autosave of 101 bpm starts and waits

    edit (hub.main(), 202.0f);
    ASSERT_TRUE (hub->saveProject());
    // Signalled only after the save has finished. Any earlier, the autosave might write first, and
    // the save would simply replace it without testing the order of the tickets.
    release->signal();

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->isAutosaveRunning(); }, 10000));
    MusicProject onDisk;
    ASSERT_TRUE (onDisk.fromJson (file.loadFileAsString()));
    EXPECT_FLOAT_EQ (onDisk.tempoBpm, 202.0f);

    // The skipped write is no save: the song stays saved as 202, and going back to 101 is a change
    // the quit asks about.
    EXPECT_FALSE (hub->hasUnsavedChanges());
    EXPECT_FALSE (hub->getStatusMessage().startsWith ("Autosaved")) << hub->getStatusMessage();
    // Takes back the second edit, 202 to 101. Had the skipped autosave recorded its own song as
    // the saved one, 101 would now count as unchanged.
    ASSERT_TRUE (hub->getProject().undo());
    hub->projectChanged();
    EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 101.0f);
    EXPECT_TRUE (hub->hasUnsavedChanges());
}

TEST (MainComponentTimer, AFailedAutosaveIsLoggedAndShownAndRetriedAfterAFullInterval)
{
    const ScopedLanguage japanese (true);
    // The writer refers to this counter and to the ticket below, so both are declared before the
    // hub and outlive it.
    int attempts = 0;
    std::atomic<ProjectManager::WriteTicket> lastTicket { 0 };
    HeadlessMain::Setup setup;
    setup.settings.set ("project.autosaveMinutes", "1");
    setup.writeAutosave = [&attempts, &lastTicket] (const juce::File&, const juce::String&, ProjectManager::WriteTicket ticket)
    {
        ++attempts;
        lastTicket = ticket;
        return AtomicFile::Outcome::failed;
    };
    // Starts before the hub, so the capture covers everything the hub logs.
    TestSupport::ScopedLogCapture log;
    HeadlessMain hub (setup);

    hub->timerCallback();
    edit (hub.main(), 111.0f);
    hub.clockMs += kMinute;
    hub->timerCallback();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getStatusMessage().isNotEmpty(); }, 10000));

    const auto name = hub->getProjectManager().currentFile.getFileName();
    // The status text follows the language in use, while the log line checked next stays English.
    EXPECT_EQ (hub->getStatusMessage(), juce::String::fromUTF8 ("自動保存に失敗: ") + name);
    EXPECT_TRUE (log.contains ("Autosave failed: " + hub->getProjectManager().currentFile.getFullPathName())) << log.text();
    EXPECT_TRUE (hub->hasUnsavedChanges());

    // Half a minute after the failed attempt. The song is still unsaved, so only the interval can
    // keep this tick from trying again.
    hub.clockMs += kMinute / 2;
    hub->timerCallback();
    // An autosave takes its write ticket when it starts: the retry's must be later than this one.
    const auto afterHalfAMinute = ProjectManager::reserveWriteTicket();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (attempts, 1);
    // The two halves make one full minute since the failed attempt, so this tick is the one that
    // has to retry.
    hub.clockMs += kMinute / 2;
    hub->timerCallback();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return attempts == 2; }, 10000));
    // Tickets grow with each one taken, and this one was taken between the two ticks. A retry
    // begun at the half minute would carry a smaller number, even if its write had been counted
    // only later.
    EXPECT_GT (lastTicket.load(), afterHalfAMinute) << "the retry started before a full interval had passed";
}

TEST (MainComponentTimer, TheScrimLiesUnderAVisibleModalPanelOnly)
{
    HeadlessMain hub;
    auto* scrim = hub->getModalScrim();
    auto* dialog = hub->getExportDialog();

    hub->timerCallback();
    EXPECT_FALSE (scrim->isVisible());

    dialog->showAudioExport();
    // The tick compares the scrim with the panels, so every change of a panel here is followed by
    // one before the scrim is looked at.
    hub->timerCallback();
    EXPECT_TRUE (scrim->isVisible());
    EXPECT_EQ (scrim->getBounds(), hub->getLocalBounds());
    // In JUCE a child with a higher index is drawn in front, so the dialog must have the higher
    // one to stay usable above the scrim.
    EXPECT_GT (hub->getIndexOfChildComponent (dialog), hub->getIndexOfChildComponent (scrim)) << "the dialog lies above it";

    dialog->requestCancelOrClose();
    hub->timerCallback();
    EXPECT_FALSE (scrim->isVisible());

    // A second kind of panel, so the scrim is shown not to depend on the export dialog alone.
    hub->getBackupBrowser()->showForCurrentProject();
    hub->timerCallback();
    EXPECT_TRUE (scrim->isVisible());
}

TEST (MainComponentTimer, TheCrashSaveWritesTheSongAsItStandsAfterTheLastChange)
{
    HeadlessMain hub;
    // Quick edits in a row: the worker may skip songs between them, never the last.
    for (const auto tempo : { 70.0f, 71.0f, 72.0f, 77.0f })
        edit (hub.main(), tempo);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 10000));
    // Removed first, so a copy left from before cannot pass for the one the next call writes.
    CrashLog::recoveryFile().deleteFile();

    MainComponent::emergencySaveOnCrash();

    MusicProject recovered;
    ASSERT_TRUE (recovered.fromJson (CrashLog::recoveryFile().loadFileAsString()));
    EXPECT_FLOAT_EQ (recovered.tempoBpm, 77.0f);
}

// The first life of the crash test below, run by it in a process of its own: a song of a million
// notes is opened and edited, and the process crashes at once, the song-text worker busy with the
// whole song just opened or resting after it.
TEST (CrashSaveChild, DISABLED_EditsALargeSongThenCrashes)
{
    // Holds the path of the file through which the child answers its parent. Without it the test
    // skips, so that a run which includes disabled tests is not brought down by the crash below.
    const auto report = juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_CRASH_CHILD_REPORT", {});
    if (report.isEmpty())
        GTEST_SKIP() << "started only by the crash test";
    const auto workerRests = juce::SystemStats::getEnvironmentVariable ("BRINDLESTAVE_CRASH_CHILD_MOMENT", {}) == "resting";

    // Without the installed handler the signal would end the process and leave no copy.
    CrashLog::install();
    HeadlessMain hub;
    hub->getProject() = BenchSongs::largeSong (1000000);
    hub->projectChanged();
    if (workerRests)
    {
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 120000));
    }
    // Has to be written before the crash, since nothing runs after it. It names this process's own
    // recovery file, which the parent could not otherwise know.
    ASSERT_TRUE (juce::File (report).replaceWithText (CrashLog::recoveryFile().getFullPathName()));

    auto& song = hub->getProject();
    song.pushUndoSnapshot ("Move note");
    // Pitch 3 lies outside the range the generated notes use, so the parent can recognise this one
    // note among a million.
    song.tracks[9].clips[4].notes[17].pitch = 3;
    song.tempoBpm = 133.0f;
    hub->projectChanged();
    // Raised directly after the change is announced, with no messages pumped in between, so the
    // edit gets no further time to reach the copy.
    std::raise (SIGSEGV);
}

// A crash gives the handler no time to serialise a large song: the copy it writes must hold the
// edit made just before, whatever the song-text worker was doing.
TEST (MainComponentTimer, ACrashJustAfterAnEditOfAMillionNoteSongLeavesThatEdit)
{
    // The child is this same test program, started again with a filter that selects only the
    // crashing test.
    const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    for (const auto* moment : { "busy", "resting" })
    {
        SCOPED_TRACE (moment);
        // A fresh folder for each pass, so the report of the first child cannot be read as that of
        // the second.
        const auto report = TestSupport::freshFolder ("crashed-child").getChildFile ("report.txt");
        TestSupport::BackgroundProcess child ({ executable, "--gtest_also_run_disabled_tests",
                                                "--gtest_filter=CrashSaveChild.DISABLED_EditsALargeSongThenCrashes" },
                                              { { "BRINDLESTAVE_CRASH_CHILD_REPORT", report.getFullPathName().toStdString() },
                                                { "BRINDLESTAVE_CRASH_CHILD_MOMENT", moment } });
        ASSERT_TRUE (TestSupport::waitUntil ([&] { return ! child.isRunning(); }, 300000)) << "the child never crashed";
        // A child that ended before writing its report leaves no text here; the path is then empty
        // and the next check fails.
        const juce::File copy (report.loadFileAsString().trim());
        ASSERT_TRUE (copy.existsAsFile()) << "the crash left no copy: " << copy.getFullPathName();

        MusicProject recovered;
        ASSERT_TRUE (recovered.fromJson (copy.loadFileAsString()));
        ASSERT_EQ (recovered.tracks.size(), 16u) << "the large song, not the one before it";
        EXPECT_FLOAT_EQ (recovered.tempoBpm, 133.0f);
        // The song's notes lie between 36 and 95: the one moved to 3 is the edited one.
        size_t notes = 0, moved = 0;
        for (const auto& track : recovered.tracks)
            for (const auto& clip : track.clips)
                for (const auto& note : clip.notes)
                {
                    ++notes;
                    moved += note.pitch == 3 ? 1 : 0;
                }
        // The total shows that no note was lost or doubled, and the single moved note that the
        // edit was applied exactly once.
        EXPECT_EQ (notes, 1000000u);
        EXPECT_EQ (moved, 1u);
        // The counts do not say where the moved note is, so its track and clip are checked too.
        // Only the clip is searched, not index 17, so the order of the notes is left open.
        EXPECT_TRUE (std::any_of (recovered.tracks[9].clips[4].notes.begin(), recovered.tracks[9].clips[4].notes.end(),
                                  [] (const MusicNote& note) { return note.pitch == 3; }));
    }
}

TEST (MainComponentTimer, ACandidatePreviewStopsOneBeatPastItsOwnEndWhateverTheOpenSong)
{
    struct Case
    {
        const char* what;
        MusicProject openSong;
    };
    // Each open song would give a wrong result if its end were used: the one-bar song would stop
    // the preview after 1920 + 480 = 2400, and the empty one would never stop it.
    const Case cases[] = {
        { "over a one-bar song", SongBuilders::songEndingAt (1920) },
        { "over an empty song", SongBuilders::emptySong() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HeadlessMain hub;
        hub->getProject() = c.openSong;
        hub->projectChanged();
        settleTimerTest (hub.main());

        // A four-bar candidate plays in place of the song.
        hub->previewGeneratedProject (SongBuilders::songEndingAt (7680), "Candidate A");
        settleTimerTest (hub.main());
        auto& transport = hub->getTransport();
        ASSERT_TRUE (transport.isPlaying());

        // 2401 is the first tick at which the one-bar song would have stopped. 8160 is the
        // candidate's own end, 7680, plus one beat, the last tick that still plays.
        for (const int playhead : { 2401, 8160 })
        {
            transport.seek (playhead);
            hub->timerCallback();
            EXPECT_TRUE (transport.isPlaying()) << "at " << playhead;
            EXPECT_TRUE (hub->isGeneratedPreviewActive ("Candidate A")) << "at " << playhead;
        }

        // One tick past the candidate's limit. The tick must both stop the transport and end the
        // preview, not just one of them.
        transport.seek (8161);
        hub->timerCallback();
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_FALSE (hub->isGeneratedPreviewActive ("Candidate A")) << "the open song has the engine again";
    }
}

// While the song differs from its saved state its copy is kept on disk, brought up to date a
// second after changes at any size; a large song's copy stays as it was written whole, and what
// changed since (here the tempo) is appended to its journal, which the next start folds in.
TEST (MainComponentTimer, TheCrashCopyOnDiskFollowsEachSecondAndALargeSongsByItsJournal)
{
    struct Case
    {
        const char* what;
        int notes;
        bool journal;   // over the size a copy is always written whole at
    };
    const Case cases[] = {
        { "a small song", 8, false },
        { "a large song", 150000, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        HeadlessMain hub;
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::trackWithClip ("Many", "melody", 0, 1920 * 64, c.notes));
        hub->getProject() = song;
        hub->projectChanged();
        settleTimerTest (hub.main());
        const auto recovery = CrashLog::recoveryFile();
        const auto journal = CrashCopyJournal::journalFor (recovery);
        // Gives 0 for a file that is missing or holds no readable song. The tempos used here are
        // all above 90, so 0 can only mean that there is nothing to recover.
        const auto tempoOf = [] (const juce::File& file)
        {
            MusicProject copy;
            return file.existsAsFile() && copy.fromJson (file.loadFileAsString()) ? copy.tempoBpm : 0.0f;
        };
        // What the next start offers: the copy with its journal folded in.
        const auto nextStart = TestSupport::freshFolder ("next-start");
        // Works on copies, because folding changes the files and the hub still writes to the real
        // ones. The copies of the previous call are deleted first: when the real copy or journal
        // does not exist nothing is copied over, and an old one would be read instead. Folding is
        // expected to succeed without a journal too, as for the small song.
        const auto offeredTempo = [&]
        {
            const auto copy = nextStart.getChildFile (recovery.getFileName());
            copy.deleteFile();
            CrashCopyJournal::journalFor (copy).deleteFile();
            recovery.copyFileTo (copy);
            journal.copyFileTo (CrashCopyJournal::journalFor (copy));
            EXPECT_TRUE (CrashCopyJournal::fold (copy));
            return tempoOf (copy);
        };

        edit (hub.main(), 91.0f);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 60000));
        // Far enough from the start for the first copy to be due. The later times are counted from
        // this one.
        hub.clockMs = 100000.0;
        hub->timerCallback();
        // Polled, since the copy is written apart from the tick and may take a while for the large
        // song.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return offeredTempo() == 91.0f; }, 60000));
        const auto writtenAt = hub.clockMs;
        const auto bytes = recovery.getSize();
        // Recorded instead of assumed to be 91: the large song's copy may have been written whole
        // with an earlier tempo, and 91 may be held only in the journal.
        const auto baseTempo = tempoOf (recovery);

        edit (hub.main(), 92.0f);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 60000));
        // 700 ms after the last write is under the second, so this tick must not write. Waiting
        // for the writer to be idle makes sure that a late write is not simply missed; 1100 ms is
        // then over the limit.
        hub.clockMs = writtenAt + 700.0;
        hub->timerCallback();
        hub->waitForCrashCopyOnDisk();
        EXPECT_EQ (offeredTempo(), 91.0f) << "brought up to date too early";
        hub.clockMs = writtenAt + 1100.0;
        hub->timerCallback();
        hub->waitForCrashCopyOnDisk();
        EXPECT_EQ (offeredTempo(), 92.0f) << "not brought up to date when due";
        EXPECT_EQ (journal.exists(), c.journal) << bytes << " bytes";
        // The small song's copy is written anew and holds 92 itself. The large one keeps its old
        // tempo, and 92 comes only from folding the journal in.
        EXPECT_EQ (tempoOf (recovery), c.journal ? baseTempo : 92.0f) << "a large song's copy itself stays as it was";
        if (c.journal)
        {
            EXPECT_LT (journal.getSize(), 64 * 1024) << "a tempo change appends the song's own fields, not its " << bytes << " bytes";
        }

        // Saved: nothing to recover; a large song's copy stays as the base of the next change.
        auto& backups = hub->getBackupManager();
        // Marks the current song as the saved one without writing a project file. The hash can be
        // dereferenced because the wait for the song text above made sure that it had come.
        backups.resetBaselineToHash (*backups.getChangeState().currentHash);
        hub->timerCallback();
        hub->waitForCrashCopyOnDisk();
        // The small song's copy is deleted. The large song's file remains, so there it is the
        // folding that must leave nothing to offer.
        EXPECT_EQ (offeredTempo(), 0.0f) << "a saved song is not offered back";
        EXPECT_EQ (recovery.existsAsFile(), c.journal);

        // The first change after a save goes to disk at once, without waiting out the second.
        edit (hub.main(), 93.0f);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&hub] { return hub->isSongTextPublished(); }, 60000));
        // The clock has stood still since the tick at 1100 ms, so this write cannot be due by time
        // and happens only because it is the first since the save.
        hub->timerCallback();
        hub->waitForCrashCopyOnDisk();
        EXPECT_EQ (offeredTempo(), 93.0f);
        if (c.journal)
        {
            EXPECT_LT (journal.getSize(), 64 * 1024) << "the first change after the save is journalled too";
        }
    }
}
