// How long the window's thread stalls while the program does its big reads and writes beside
// it: the longest gap between ticks of a 10 ms timer on the message thread (counter
// "longestGapMs"), while the automatic backup copy and the autosave of a large song come due after
// an edit (the backup's interval is 5 s, so the run takes that long), and while a Standard MIDI
// File of a million notes is imported into an empty song, from the call to the song holding its
// notes with its processors rebuilt.
// Goal: at most 50 ms with 100,000 notes (backup, autosave) and with 1,000,000 notes (import).
#include "audio/FakeAudioDevice.h"
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "ai/prompts/PromptMeasures.h"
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
    MainComponent::Options options;
    options.audioDeviceType = std::make_unique<FakeAudioDeviceType>();
    options.warnWithoutAudioOutput = false;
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

        // From the edit's end on: only what comes due afterwards counts.
        TestSupport::TickGaps gaps;
        *clockMs += 61000.0;   // the autosave's minute has passed
        const auto done = TestSupport::pumpMessagesUntil ([&]
        {
            return backups() > backupsBefore && main.getStatusMessage().startsWith ("Autosaved");
        }, 60000);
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
    const auto file = BenchSongs::writeLargeMidiFile (TestSupport::freshFolder ("midi-import-gaps").getChildFile ("Large.mid"), notes);
    MainComponent::Options options;
    options.audioDeviceType = std::make_unique<FakeAudioDeviceType>();
    options.warnWithoutAudioOutput = false;
    MainComponent main (std::move (options));

    // Every box the import opens is answered as its last button would be.
    const auto closeAlerts = []
    {
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* box = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                box->exitModalState (0);
    };
    double longest = 0.0;
    for (auto _ : state)
    {
        main.getProject().tracks.clear();
        main.getProject().tabs.clear();
        main.projectChanged();
        TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress() && main.isSongTextPublished(); }, 120000);

        TestSupport::TickGaps gaps;
        TestSupport::pumpMessagesUntil ([&gaps] { return gaps.ticks >= 3; }, 10000);
        main.showMidiImportDialogFromFile (file);
        const auto done = TestSupport::pumpMessagesUntil ([&]
        {
            return PromptMeasures::noteCount (main.getProject()) == notes && ! main.isRebuildInProgress();
        }, 300000);
        longest = juce::jmax (longest, gaps.longest);
        closeAlerts();
        if (! done)
            state.SkipWithError ((juce::String ("the import did not finish: ") + juce::String (PromptMeasures::noteCount (main.getProject()))
                                  + " notes").toRawUTF8());
    }
    state.counters["longestGapMs"] = longest;
}
BENCHMARK (BM_WindowGapWhileAMidiFileIsImported)->Arg (1000000)->Iterations (1)->Unit (benchmark::kMillisecond);
