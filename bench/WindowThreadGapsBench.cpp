// How long the window's thread stalls while the program does its big reads and writes beside
// it: the longest gap between ticks of a 10 ms timer on the message thread (counter
// "longestGapMs"), while the automatic backup copy and the autosave of a large song come due after
// an edit (the backup's interval is 5 s, so the run takes that long), and while a Standard MIDI
// File is imported, into an empty song or as a new tab beside a song's tracks, from the call to
// the song holding its notes with its processors rebuilt; and while an edit, its undo and a switch of the tab shown are made in a
// large song, from the call until the song's text is published and the processors are rebuilt
// (counters "editGapMs", "undoGapMs", "tabSwitchGapMs").
// Goal: at most 50 ms with 100,000 notes (backup, autosave, edit, undo, tab switch, import) and
// with 1,000,000 notes (import); at most 200 ms with 3,900,000 notes.
#include "BenchMainComponent.h"
#include "app/JapaneseLookAndFeel.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/CrashCopyJournal.h"
#include "app/foundation/CrashLog.h"
#include "app/foundation/SettingsFile.h"
#include "ai/prompts/PromptMeasures.h"
#include "main/MainCommands.h"
#include "main/MainComponent.h"
#include "model/BackupManager.h"
#include "model/ProjectUndoManager.h"
#include "support/BenchSongs.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

#include <benchmark/benchmark.h>

static void BM_WindowGapWhileBackupAndAutosaveOfALargeSong (benchmark::State& state)
{
    {
        SettingsFile settings (0);
        settings.setValue ("project.autosaveMinutes", 1);
        settings.setValue ("backup.autoIntervalSec", 5);
    }
    auto clockMs = std::make_shared<double> (1000.0);
    auto options = BenchMainComponent::options();
    options.clock = [clockMs] { return *clockMs; };
    MainComponent main (std::move (options));
    main.getProject() = BenchSongs::largeSong ((int) state.range (0));
    main.projectChanged();
    TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress() && main.isSongTextPublished(); }, 120000);

    // Every automatic copy, whichever song folder it went to (the autosave names the song).
    const auto backups = []
    {
        return AppBrand::appDataRoot().getChildFile ("backups").findChildFiles (juce::File::findFiles, true, "*-autosave-*.tesk").size();
    };
    double longest = 0.0;
    float tempo = 100.0f;
    for (auto _ : state)
    {
        const auto backupsBefore = backups();
        main.getProject().pushUndoSnapshot ("tempo");
        main.getProject().tempoBpm = (tempo += 1.0f);
        main.projectChanged();
        TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress() && main.isSongTextPublished(); }, 120000);

        // From the edit's end on: only what comes due afterwards counts. The backup comes first
        // (an autosave of the change would leave it nothing to copy), its interval after the change
        // in real time; then the autosave's minute passes.
        TestSupport::TickGaps gaps;
        auto done = TestSupport::pumpMessagesUntil ([&] { return backups() > backupsBefore; }, 60000);
        *clockMs += 61000.0;
        done = TestSupport::pumpMessagesUntil ([&] { return main.getStatusMessage().startsWith ("Autosaved"); }, 60000) && done;
        longest = juce::jmax (longest, gaps.longest);
        if (! done)
            state.SkipWithError ((juce::String ("the backup or the autosave did not come: ") + juce::String (backups()) + " copies, status "
                                  + main.getStatusMessage()).toRawUTF8());
        main.setStatusMessage ({});
    }
    state.counters["longestGapMs"] = longest;
}
BENCHMARK (BM_WindowGapWhileBackupAndAutosaveOfALargeSong)->Arg (100000)->Iterations (1)->Unit (benchmark::kMillisecond);

static void BM_WindowGapWhileAMidiFileIsImported (benchmark::State& state)
{
    if (! TestSupport::enableInProcessWindows())
    {
        state.SkipWithError ("needs an X display for the import's boxes");
        return;
    }
    const auto notes = (int) state.range (0);
    const bool asNewTab = state.range (1) != 0;
    const auto file = BenchSongs::writeLargeMidiFile (TestSupport::freshFolder ("midi-import-gaps").getChildFile ("Large.mid"), notes);
    auto options = BenchMainComponent::options();
    // The program's own look and its fonts: the first box of a run loads the glyphs it shows.
    JapaneseLookAndFeel look;
    juce::LookAndFeel::setDefaultLookAndFeel (&look);
    const juce::ScopeGuard defaultLook { [] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } };
    MainComponent main (std::move (options));
    // As the program has started: the song it starts with built and drawn once (the window's own
    // paints are left out, as in the other gap figures).
    TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress() && main.isSongTextPublished(); }, 120000);
    main.setSize (1280, 800);
    main.createComponentSnapshot (main.getLocalBounds());

    // The question (Cancel, Replace All, Add to New Tab) is answered "Add to New Tab" once it is
    // shown; every box left at the end is answered as its first button would be.
    const auto answerQuestion = []
    {
        if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()); box != nullptr && box->getNumButtons() == 3)
            box->exitModalState (2);
    };
    const auto closeAlerts = []
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                box->exitModalState (0);
    };
    double longest = 0.0;
    for (auto _ : state)
    {
        // Into an empty song, or beside the default song's tracks in a tab of its own.
        main.getProject().tracks.clear();
        main.getProject().tabs.clear();
        if (asNewTab)
            main.getProject().createDefaultProject();
        main.projectChanged();
        TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress() && main.isSongTextPublished(); }, 120000);
        const auto expected = PromptMeasures::noteCount (main.getProject()) + notes;

        TestSupport::TickGaps gaps;
        TestSupport::pumpMessagesUntil ([&gaps] { return gaps.ticks >= 3; }, 10000);
        main.showMidiImportDialogFromFile (file);
        const auto done = TestSupport::pumpMessagesUntil ([&]
        {
            answerQuestion();
            return PromptMeasures::noteCount (main.getProject()) == expected && ! main.isRebuildInProgress();
        }, 300000);
        longest = juce::jmax (longest, gaps.longest);
        closeAlerts();
        if (! done)
            state.SkipWithError ((juce::String ("the import did not finish: ") + juce::String (PromptMeasures::noteCount (main.getProject()))
                                  + " notes").toRawUTF8());
    }
    state.counters["longestGapMs"] = longest;
}
BENCHMARK (BM_WindowGapWhileAMidiFileIsImported)->ArgsProduct ({ { 100000, 1000000, 3900000 }, { 0, 1 } })->ArgNames ({ "notes", "newTab" })
    ->Iterations (1)->Unit (benchmark::kMillisecond);

using BenchMainComponent::longestGapOf;
using BenchMainComponent::settled;

static void BM_WindowGapOfAnEditItsUndoAndATabSwitch (benchmark::State& state)
{
    auto song = BenchSongs::largeSong ((int) state.range (0));
    song.tabs = { { "first", "First", { 0, 1, 2, 3, 4, 5, 6, 7 } }, { "second", "Second", { 8, 9, 10, 11, 12, 13, 14, 15 } } };
    MainComponent main (BenchMainComponent::options());
    main.getProject() = std::move (song);
    main.projectChanged();
    TestSupport::pumpMessagesUntil ([&main] { return settled (main); }, 300000);

    double edit = 0.0, undo = 0.0, tabSwitch = 0.0;
    for (auto _ : state)
    {
        edit = longestGapOf (main, [&main]
        {
            main.getProject().pushUndoSnapshot ("Move note");
            main.getProject().tracks[3].clips[5].notes[7].startTick += 15;
            main.projectChanged();
        });
        undo = longestGapOf (main, [&main] { MainCommands::perform (main, MainCommands::undo); });
        tabSwitch = longestGapOf (main, [&main] { main.switchToTab (1); });
    }
    state.counters["editGapMs"] = edit;
    state.counters["undoGapMs"] = undo;
    state.counters["tabSwitchGapMs"] = tabSwitch;
}
BENCHMARK (BM_WindowGapOfAnEditItsUndoAndATabSwitch)->Arg (100000)->Arg (3900000)->Iterations (1)->Unit (benchmark::kMillisecond);

// How long the window's thread stalls while a large song file is opened, from the call until the
// song is published and its processors are rebuilt (counter "longestGapMs"), with the main
// component off the screen (second argument 0) or in a window with the pointer over it (1). Goal:
// at most 50 ms with 100,000 notes, at most 200 ms with 3,900,000.
static void BM_WindowGapWhileALargeSongOpens (benchmark::State& state)
{
    if (! TestSupport::enableInProcessWindows())
    {
        state.SkipWithError ("needs an X display for the main component");
        return;
    }
    const auto file = TestSupport::freshFolder ("open-gaps").getChildFile ("Large.tesk");
    file.replaceWithText (BenchSongs::largeSong ((int) state.range (0)).toJson());
    MainComponent main (BenchMainComponent::options());
    if (state.range (1) == 1)
        BenchMainComponent::showWithThePointerOver (main);
    TestSupport::pumpMessagesUntil ([&main] { return settled (main); }, 120000);

    double longest = 0.0;
    for (auto _ : state)
        longest = longestGapOf (main, [&main, &file] { main.openProjectFile (file); });
    state.counters["longestGapMs"] = longest;
}
BENCHMARK (BM_WindowGapWhileALargeSongOpens)->ArgsProduct ({ { 100000, 3900000 }, { 0, 1 } })->Iterations (1)->Unit (benchmark::kMillisecond);

// How long the window's thread stalls while an edit of a large song is saved over its file, from
// the call until the song counts as saved (counter "longestGapMs").
static void BM_WindowGapWhileALargeSongIsSaved (benchmark::State& state)
{
    const auto file = TestSupport::freshFolder ("save-gaps").getChildFile ("Large.tesk");
    file.replaceWithText (BenchSongs::largeSong ((int) state.range (0)).toJson());
    MainComponent main (BenchMainComponent::options());
    main.openProjectFile (file);
    TestSupport::pumpMessagesUntil ([&main] { return settled (main); }, 120000);

    double longest = 0.0;
    float tempo = 100.0f;
    for (auto _ : state)
    {
        main.getProject().pushUndoSnapshot ("tempo");
        main.getProject().tempoBpm = (tempo += 1.0f);
        main.projectChanged();
        TestSupport::pumpMessagesUntil ([&main] { return settled (main); }, 120000);
        longest = longestGapOf (main, [&main] { main.saveProject(); });
    }
    state.counters["longestGapMs"] = longest;
}
BENCHMARK (BM_WindowGapWhileALargeSongIsSaved)->Arg (100000)->Arg (3900000)->Iterations (1)->Unit (benchmark::kMillisecond);

// How far the copy on disk (what kill -9 leaves) is behind an edit of a large song: from the edit
// until the copy or its journal holds it, written and flushed, as a kill finds it, for the first
// edit of a song as saved (its copy the base of the journal) and for an edit made a few seconds
// later (counters "firstEditAgeMs" and "laterEditAgeMs"). Goal: at most 2,000 ms at every size.
static void BM_CrashCopyOnDiskAgeAfterAnEdit (benchmark::State& state)
{
    MainComponent main (BenchMainComponent::options());
    main.getProject() = BenchSongs::largeSong ((int) state.range (0));
    main.projectChanged();
    TestSupport::pumpMessagesUntil ([&main] { return settled (main); }, 300000);
    const auto copy = CrashLog::recoveryFile();
    const auto journal = CrashCopyJournal::journalFor (copy);
    // The song as saved: its copy kept as the base of the next change, marked as nothing to recover.
    main.getBackupManager().resetBaselineToHash (*main.getBackupManager().getChangeState().currentHash);
    TestSupport::pumpMessagesUntil ([&journal] { return journal.existsAsFile(); }, 60000);
    main.waitForCrashCopyOnDisk();

    const auto stamp = [&] { return copy.getLastModificationTime().toMilliseconds() + journal.getSize(); };
    const auto ageOfAnEdit = [&] (int pitch)
    {
        const auto before = stamp();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        main.getProject().pushUndoSnapshot ("Move note");
        main.getProject().tracks[3].clips[5].notes[7].pitch = pitch;
        main.projectChanged();
        if (! TestSupport::pumpMessagesUntil ([&] { return stamp() != before; }, 300000))
            state.SkipWithError ("the copy on disk never changed");
        // A kill sees the edit once the disk writer's append is complete and flushed.
        main.waitForCrashCopyOnDisk();
        return juce::Time::getMillisecondCounterHiRes() - start;
    };

    double first = 0.0, later = 0.0;
    for (auto _ : state)
    {
        first = ageOfAnEdit (20);
        TestSupport::pumpMessagesUntil ([] { return false; }, 3000);   // the user pauses
        later = ageOfAnEdit (21);
    }
    state.counters["firstEditAgeMs"] = first;
    state.counters["laterEditAgeMs"] = later;
}
BENCHMARK (BM_CrashCopyOnDiskAgeAfterAnEdit)->Arg (100000)->Arg (1000000)->Arg (3900000)->Iterations (1)->Unit (benchmark::kMillisecond);
