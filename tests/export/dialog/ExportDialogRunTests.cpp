/*
 * Runs real exports through the dialog and checks what they leave behind: files, status line,
 * message boxes, stored settings, playback and playhead. A typical test opens a song, shows the
 * audio or MIDI dialog, starts a run and dispatches messages until it has ended; only then are
 * results compared. Tests that step in midway use long songs, so that the run is still going when
 * they act. Message boxes are recorded in a list instead of waiting for a user, and a test answers
 * one by calling its answer function.
 */
#include "export/dialog/ExportDialogTestSupport.h"

#include "export/AudioExporter.h"
#include "export/ExportMessages.h"
#include "export/ExportTestSupport.h"
#include "export/dialog/ExportWorker.h"

#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"

using namespace ExportDialogTestSupport;

namespace
{
    /** Files in `folder` (and below) whose names hold an export's temporary suffix. */
    juce::StringArray temporaryFilesIn (const juce::File& folder)
    {
        juce::StringArray found;
        // Folders are searched for as well as files, so a temporary stems folder left behind would
        // be found too.
        for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
            if (entry.getFile().getFileName().contains (".tmp-"))
                found.add (entry.getFile().getFullPathName());
        return found;
    }

    // Adds the steps needed to catch a run midway and to see whether the dialog's controls are
    // locked.
    class ExportRuns : public ExportDialogTest
    {
    protected:
        /** Starts playback through the hub; false while the hub cannot play yet. */
        bool startPlayingAt (int tick)
        {
            // Call this only while playback is stopped: togglePlayPause would pause a running
            // transport, and the result would be false.
            main().getTransport().seek (tick);
            main().togglePlayPause();
            return main().getTransport().isPlaying();
        }

        /** Dispatches messages until the dialog's bar shows at least `progress`; false when the
            run ended first. */
        bool waitForProgress (double progress)
        {
            // The wait also stops when the run ends, otherwise a render that finishes early would
            // hold the test for the full 60 seconds. The return value tells a caller which of the
            // two happened.
            TestSupport::pumpMessagesUntil ([&] { return ! dialog().isExportRunning() || dialog().getProgress() >= progress; }, 60000);
            return dialog().isExportRunning();
        }

        /** The Cancel button's click, at once (a posted click could be overtaken by the run's end). */
        void clickCancel()
        {
            control<juce::TextButton> ("cancelButton").onClick();
        }

        // One disabled control is enough for false, so a false result does not prove that all of
        // them are locked. The Cancel button is left out because it has to stay usable during a
        // run. JUCE reports a component as disabled when a parent is, so locking a whole panel
        // counts as well.
        bool controlsEnabled()
        {
            for (const auto* id : { "tabBox", "rangeBox", "presetBox", "formatBox", "sampleRateBox", "bitDepthBox",
                                    "bitrateBox", "recentBox", "stemsToggle", "exportButton" })
                if (! control<juce::Component> (id).isEnabled())
                    return false;
            return true;
        }
    };
}

TEST_F (ExportRuns, PlaybackPausesForEveryRunAndResumesWhereItWas)
{
    openSong (beatSong (1, 120));
    if (! startPlayingAt (1920))
        GTEST_SKIP() << "needs MainComponent::togglePlayPause (the transport commands branch)";
    // Stops the trial playback again, since startPlayingAt in the loop toggles and needs a stopped
    // transport.
    main().togglePlayPause();

    const auto blocked = folder.getChildFile ("blocked.wav");
    // A folder with the target's name makes the export fail, as a file cannot be written in its
    // place.
    ASSERT_TRUE (blocked.createDirectory());
    const std::pair<const char*, juce::File> runs[] = {
        { "success", folder.getChildFile ("ok.wav") },
        { "failure", blocked },
        { "cancel", folder.getChildFile ("cancelled.wav") },
    };

    dialog().showAudioExport();
    for (const auto& [outcome, file] : runs)
    {
        SCOPED_TRACE (outcome);
        ASSERT_TRUE (startPlayingAt (1920));
        dialog().startExport (file, false);
        ASSERT_TRUE (dialog().isExportRunning());
        EXPECT_FALSE (main().getTransport().isPlaying()) << "paused while the export runs";
        // Wrapped in a juce::String because comparing two char pointers would compare addresses,
        // not text.
        if (juce::String (outcome) == "cancel")
            dialog().requestCancelOrClose();

        ASSERT_TRUE (waitForRunEnd());
        EXPECT_EQ (main().getTransport().getPlayheadTick(), 1920);
        EXPECT_TRUE (main().getTransport().isPlaying());
        // Prepares the next round: playback is stopped so that startPlayingAt starts it, and the
        // dialog is shown again because a successful run hides it.
        main().togglePlayPause();
        dialog().showAudioExport();
    }
}

TEST_F (ExportRuns, StoppedPlaybackStaysStoppedAndThePlayheadComesBack)
{
    openSong (beatSong (1, 4));
    main().getTransport().seek (960);
    dialog().showMidiExport();

    std::vector<double> bar;
    dialog().startExport (folder.getChildFile ("song.mid"), false);
    main().getTransport().seek (4000);   // the user clicks the ruler meanwhile
    // The bar is read at each check, including the last one after the run's end, so a value in
    // between that showed up at a check would be caught.
    TestSupport::pumpMessagesUntil ([&]
    {
        bar.push_back (dialog().getProgress());
        return ! dialog().isExportRunning();
    }, 30000);

    EXPECT_FALSE (dialog().isExportRunning());
    EXPECT_EQ (main().getTransport().getPlayheadTick(), 960);
    EXPECT_FALSE (main().getTransport().isPlaying());
    EXPECT_TRUE (folder.getChildFile ("song.mid").existsAsFile());
    for (const auto value : bar)
        EXPECT_TRUE (value == 0.0 || value == 1.0) << "a MIDI export jumps from 0 to 1, not " << value;
}

TEST_F (ExportRuns, CancelEndsTheRunWithoutAFileAndKeepsTheDialogOpen)
{
    // The song is long so that the render is still going when the cancel comes; a short one could
    // finish before 5 percent is seen.
    openSong (beatSong (2, 600));
    dialog().showAudioExport();
    const auto target = folder.getChildFile ("long.wav");
    dialog().exportToChosenFile (target);
    ASSERT_TRUE (dialog().isExportRunning());
    EXPECT_FALSE (controlsEnabled());
    EXPECT_TRUE (control<juce::Component> ("cancelButton").isEnabled());
    EXPECT_TRUE (control<juce::Component> ("progressBar").isVisible());
    EXPECT_EQ (status(), "Rendering audio... long.wav");
    EXPECT_EQ (storedValue ("export.lastOutput"), target.getFullPathName()) << "remembered from the start";

    // Ignored while the export runs.
    dialog().showMidiExport();
    // The title still names the audio export, which shows that the call above changed nothing.
    EXPECT_EQ (control<juce::Label> ("titleLabel").getText(), "Export Audio");

    ASSERT_TRUE (waitForProgress (0.05)) << "the render finished before it could be cancelled";
    clickCancel();
    // The text changes at the click, while the worker is still winding down; the final text comes
    // only with the run's end.
    EXPECT_EQ (status(), "Cancelling...");
    ASSERT_TRUE (waitForRunEnd());

    EXPECT_EQ (status(), "Export cancelled.");
    EXPECT_TRUE (dialog().isVisible());
    EXPECT_TRUE (controlsEnabled());
    EXPECT_FALSE (control<juce::Component> ("progressBar").isVisible());
    EXPECT_EQ (dialog().getProgress(), 0.0);
    // The part after << runs only when the check fails, which means that the list has an entry, so
    // front() is not reached on an empty list.
    EXPECT_TRUE (boxes.empty()) << boxes.front().title;
    // The two settings differ on purpose: the recent list takes finished exports, while the last
    // output is stored when a run starts and survives a cancel.
    EXPECT_EQ (storedValue ("export.recent.0"), "");
    EXPECT_EQ (storedValue ("export.lastOutput"), target.getFullPathName());
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty()) << temporaryFilesIn (folder).joinIntoString ("\n");
}

TEST_F (ExportRuns, StemsAreWrittenBesideTheMixWhileTheBarRunsOnPastTheMix)
{
    // Long enough that the dialog's timer sees each phase even on a busy machine.
    openSong (beatSong (2, 360));
    dialog().showAudioExport();
    // Set without a click notification, so the run has to take the state from the button itself;
    // export.stems is checked below as stored.
    control<juce::ToggleButton> ("stemsToggle").setToggleState (true, juce::dontSendNotification);

    std::vector<double> bar;
    dialog().exportToChosenFile (folder.getChildFile ("band.wav"));
    ASSERT_TRUE (dialog().isExportRunning());
    TestSupport::pumpMessagesUntil ([&]
    {
        // Values are kept only while the run is going. A bar set back to 0 at the end would
        // otherwise break the sorted check below.
        if (dialog().isExportRunning())
            bar.push_back (dialog().getProgress());
        return ! dialog().isExportRunning();
    }, 60000);

    ASSERT_FALSE (dialog().isExportRunning());
    ASSERT_EQ (boxes.size(), 1u) << "only the completion box";
    EXPECT_EQ (boxes[0].title, "Export Complete");
    EXPECT_TRUE (folder.getChildFile ("band.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("band_stems/01_Part_1.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("band_stems/02_Part_2.wav").existsAsFile());
    EXPECT_EQ (storedValue ("export.stems"), "1");
    // Sorted values mean that the bar did not step back, not even where the stems take over from
    // the mix.
    EXPECT_TRUE (std::is_sorted (bar.begin(), bar.end()));
    // The mix fills the bar up to 0.7 and the stems the rest, so a value such as 0.4 belongs to
    // the mix and 0.8 to the stems.
    EXPECT_TRUE (std::any_of (bar.begin(), bar.end(), [] (double p) { return p > 0.0 && p < 0.7; })) << "the mix";
    EXPECT_TRUE (std::any_of (bar.begin(), bar.end(), [] (double p) { return p >= 0.7 && p < 1.0; })) << "the stems";
}

TEST_F (ExportRuns, FailuresAndWarningsAreReportedWithTheEnginesText)
{
    auto song = beatSong (2, 2);
    song.tracks[1].instrument.kind = "vst3";
    // A plug-in that cannot be found does not stop the export. It succeeds with a warning text,
    // which is what the second half of this test needs.
    song.tracks[1].instrument.pluginId = "No Such Synth";
    openSong (song);
    dialog().showAudioExport();

    // The engine's own words for the same request.
    const auto exportSong = makeActiveTabExportProject (main().getProject(), 0);
    const auto blocked = folder.getChildFile ("blocked.wav");
    ASSERT_TRUE (blocked.createDirectory());
    juce::String engineFailure, engineWarnings;
    ASSERT_FALSE (AudioExporter::exportAudio (exportSong, blocked, {}, nullptr, {}, &engineFailure));
    // The same out string serves both results: a failed call fills it with the error, a successful
    // one with its warnings.
    ASSERT_TRUE (AudioExporter::exportAudio (exportSong, folder.getChildFile ("probe.wav"), {}, nullptr, {}, &engineWarnings));
    ASSERT_TRUE (engineWarnings.isNotEmpty());

    dialog().exportToChosenFile (blocked);
    ASSERT_TRUE (waitForRunEnd());
    ASSERT_NE (findBox ("Export Failed"), nullptr);
    EXPECT_EQ (findBox ("Export Failed")->message, engineFailure);
    EXPECT_TRUE (dialog().isVisible()) << "a failed export keeps the dialog open";
    // A failed export is not added to the recent list.
    EXPECT_EQ (storedValue ("export.recent.0"), "");

    dialog().exportToChosenFile (folder.getChildFile ("warned.wav"));
    ASSERT_TRUE (waitForRunEnd());
    ASSERT_NE (findBox ("Export Completed With Warnings"), nullptr);
    EXPECT_EQ (findBox ("Export Completed With Warnings")->message,
               "The export is done:\n" + folder.getChildFile ("warned.wav").getFullPathName() + "\n\n" + engineWarnings);
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_EQ (status(), "Exported with warnings: " + trimPathLabel (folder.getChildFile ("warned.wav").getFullPathName(), 62));
    EXPECT_EQ (storedValue ("export.recent.0"), folder.getChildFile ("warned.wav").getFullPathName());

    // A stem that cannot be written after the mix was: the mix stays, and the box says so.
    dialog().showAudioExport();
    control<juce::ToggleButton> ("stemsToggle").setToggleState (true, juce::dontSendNotification);
    // A folder in the place of the second stem makes just that stem fail, after the mix and the
    // first stem have been written.
    ASSERT_TRUE (folder.getChildFile ("mixed_stems/02_Part_2.wav").createDirectory());
    dialog().exportToChosenFile (folder.getChildFile ("mixed.wav"));
    ASSERT_TRUE (waitForRunEnd());
    EXPECT_TRUE (folder.getChildFile ("mixed.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("mixed_stems/01_Part_1.wav").existsAsFile());
    EXPECT_EQ (status(), "The mix was written, but the stems in mixed_stems are incomplete.");
    ASSERT_NE (findBox ("Export Failed"), nullptr);
    const auto& message = findBox ("Export Failed")->message;
    // The blocked export above raised a box with the same title, so the opening words are what
    // identify this one.
    EXPECT_TRUE (message.startsWith ("The mix was written to:\n" + folder.getChildFile ("mixed.wav").getFullPathName())) << message;
    EXPECT_TRUE (message.contains (folder.getChildFile ("mixed_stems").getFullPathName())) << message;
    // Still the earlier file: a mix whose stems are incomplete does not count as a finished
    // export.
    EXPECT_EQ (storedValue ("export.recent.0"), folder.getChildFile ("warned.wav").getFullPathName());
}

TEST_F (ExportRuns, EscapeCancelsARunningExportAndOtherwiseHidesTheDialog)
{
    openSong (beatSong (2, 600));
    dialog().showAudioExport();
    dialog().startExport (folder.getChildFile ("long.wav"), false);

    // The same call does two things, depending on the state: during a run it cancels and leaves
    // the dialog open, and without one it hides the dialog, as the second call below shows.
    dialog().requestCancelOrClose();
    EXPECT_TRUE (dialog().isVisible());
    EXPECT_EQ (status(), "Cancelling...");
    ASSERT_TRUE (waitForRunEnd());
    EXPECT_EQ (status(), "Export cancelled.");

    dialog().requestCancelOrClose();
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_EQ (status(), "Export cancelled.") << "hiding keeps the status line";
}

TEST_F (ExportRuns, TheMainWindowsKeysReachTheDialog)
{
    openSong (beatSong (1, 2));
    // Months count from 0, so month 5 is June and the expected name starts with 20240601.
    dialog().clock = [] { return juce::Time (2024, 5, 1, 8, 0, 0); };
    // Called for its effect: Documents has to exist before the quick export, or the file would go
    // to the fallback folder and the check below would miss it.
    documents();

    // JUCE's command modifier is Cmd on macOS and Ctrl on other systems.
    const auto handled = main().keyPressed (juce::KeyPress ('e', juce::ModifierKeys::commandModifier, 0));
    if (! handled)
        GTEST_SKIP() << "needs the main window's key commands (the dialogs and keys branch)";

    EXPECT_EQ (control<juce::Label> ("titleLabel").getText(), "Quick Export");
    ASSERT_TRUE (waitForRunEnd());
    EXPECT_TRUE (documents().getChildFile ("Song_20240601_080000.wav").existsAsFile());

    dialog().showAudioExport();
    EXPECT_TRUE (main().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog().isVisible());
}

//==============================================================================
TEST_F (ExportRuns, AChangedExtensionAsksBeforeReplacingAnotherFile)
{
    struct Case
    {
        bool midi;
        const char* chosen;
        const char* written;
    };
    // In each case the name written differs from the name chosen: "take" gains an extension, while
    // "take.txt" has its own replaced, giving "take.wav" and not "take.txt.wav". The file chooser
    // asked only about the chosen name, so the dialog has to ask about the other.
    const Case cases[] = { { false, "take", "take.wav" }, { false, "take.txt", "take.wav" }, { true, "song.txt", "song.mid" } };

    openSong (beatSong (1, 2));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        const auto existing = folder.getChildFile (c.written);
        ASSERT_TRUE (existing.replaceWithText ("old"));
        // Read before the attempt, because from the second case on an earlier run has already
        // stored a value.
        const auto lastOutput = storedValue ("export.lastOutput");
        c.midi ? dialog().showMidiExport() : dialog().showAudioExport();

        boxes.clear();
        dialog().exportToChosenFile (folder.getChildFile (c.chosen));
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0].title, "Replace File?");
        EXPECT_TRUE (boxes[0].message.contains (existing.getFullPathName()));
        EXPECT_EQ (boxes[0].buttons, juce::StringArray ({ "Replace", "Cancel" }));
        EXPECT_FALSE (dialog().isExportRunning()) << "nothing starts before the answer";

        // Answers follow JUCE's numbering for two buttons: 1 is the first, here Replace, and 0 is
        // the last, here Cancel.
        boxes[0].answer (0);
        EXPECT_FALSE (dialog().isExportRunning());
        EXPECT_EQ (existing.loadFileAsString(), "old");
        EXPECT_EQ (storedValue ("export.lastOutput"), lastOutput) << "Cancel changes nothing";

        dialog().exportToChosenFile (folder.getChildFile (c.chosen));
        // The answered box is still in the list, so the new one is taken from the back.
        boxes.back().answer (1);
        ASSERT_TRUE (waitForRunEnd());
        EXPECT_NE (existing.loadFileAsString(), "old");
        EXPECT_EQ (storedValue ("export.lastOutput"), existing.getFullPathName());
    }

    // A name the chooser itself asked about is not asked about again.
    boxes.clear();
    dialog().showAudioExport();
    // take.wav exists by now, written by the first two cases, so an empty list shows that an
    // unchanged name is replaced without a question.
    dialog().exportToChosenFile (folder.getChildFile ("take.wav"));
    EXPECT_TRUE (boxes.empty());
    EXPECT_TRUE (waitForRunEnd());
}

TEST_F (ExportRuns, AnExportOverAFileTheSongPlaysIsRefused)
{
    auto song = beatSong (2, 2);
    const auto take = folder.getChildFile ("take.wav");
    // The path that exporting mix.wav would give the second track's stem; it is used further down.
    const auto stemTake = folder.getChildFile ("mix_stems/02_Part_2.wav");
    for (const auto& source : { take, stemTake })
    {
        ASSERT_TRUE (source.getParentDirectory().createDirectory());
        // Plain text is enough, since the files are only compared with the export's targets. The
        // word also shows at once whether one was overwritten.
        ASSERT_TRUE (source.replaceWithText ("recording"));
        AudioClip clip;
        clip.filePath = source.getFullPathName();
        song.tracks[0].audioClips.push_back (clip);
    }
    openSong (song);
    dialog().showAudioExport();

    dialog().exportToChosenFile (take);
    EXPECT_FALSE (dialog().isExportRunning());
    ASSERT_NE (findBox ("Export Not Started"), nullptr);
    EXPECT_TRUE (findBox ("Export Not Started")->message.contains (take.getFullPathName()));
    EXPECT_TRUE (status().startsWith ("The export would overwrite a file the song plays: ")) << status();
    EXPECT_EQ (take.loadFileAsString(), "recording");

    // Through a linked folder too.
    const auto link = folder.getChildFile ("linked");
    // The link leads back to the test folder itself, so linked/take.wav and take.wav are one file
    // under two paths. Comparing the paths as text would let this export through.
    ASSERT_TRUE (folder.createSymbolicLink (link, true));
    boxes.clear();
    dialog().exportToChosenFile (link.getChildFile ("take.wav"));
    EXPECT_NE (findBox ("Export Not Started"), nullptr);
    EXPECT_EQ (take.loadFileAsString(), "recording");

    // A stem named like a recording.
    boxes.clear();
    control<juce::ToggleButton> ("stemsToggle").setToggleState (true, juce::dontSendNotification);
    // mix.wav itself is free; only its second stem would hit a recording. The whole export is
    // refused before it starts, so not even the mix is written.
    dialog().exportToChosenFile (folder.getChildFile ("mix.wav"));
    EXPECT_FALSE (dialog().isExportRunning());
    ASSERT_NE (findBox ("Export Not Started"), nullptr);
    EXPECT_TRUE (findBox ("Export Not Started")->message.contains (stemTake.getFullPathName()));
    EXPECT_FALSE (folder.getChildFile ("mix.wav").exists());
    EXPECT_EQ (stemTake.loadFileAsString(), "recording");
}

TEST_F (ExportRuns, CancellingDuringTheStemsSaysTheMixWasWritten)
{
    openSong (beatSong (3, 600));
    dialog().showAudioExport();
    control<juce::ToggleButton> ("stemsToggle").setToggleState (true, juce::dontSendNotification);
    const auto mix = folder.getChildFile ("album.wav");
    dialog().exportToChosenFile (mix);

    // Stems begin at 0.7, so 0.75 means that the mix is done while most of the work on the three
    // stems still lies ahead. That is why the third stem can be expected to be missing.
    ASSERT_TRUE (waitForProgress (0.75)) << "the stems finished before they could be cancelled";
    clickCancel();
    ASSERT_TRUE (waitForRunEnd());

    EXPECT_TRUE (mix.existsAsFile());
    EXPECT_EQ (status(), "Export cancelled: the mix was written, the stems in album_stems are incomplete.");
    ASSERT_NE (findBox ("Export Cancelled"), nullptr);
    EXPECT_TRUE (findBox ("Export Cancelled")->message.contains (folder.getChildFile ("album_stems").getFullPathName()));
    EXPECT_FALSE (folder.getChildFile ("album_stems/03_Part_3.wav").exists()) << "the cancel came before the last stem";
    // The interrupted stem must not leave its temporary file behind either.
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty()) << temporaryFilesIn (folder).joinIntoString ("\n");
    EXPECT_EQ (storedValue ("export.recent.0"), "");
}

TEST_F (ExportRuns, DestroyingTheDialogWhileItsWorkerLoadsAPluginEndsTheRunAndRestoresThePlayhead)
{
    const auto synth = PluginTestSupport::describe (main().getPluginHost(), PluginTestSupport::synthBundle());
    auto song = beatSong (1, 30);
    song.tracks[0].instrument.kind = "vst3";
    song.tracks[0].instrument.pluginId = synth.createIdentifierString();
    main().getProject() = song;
    ASSERT_TRUE (main().isPluginHostingEnabled());

    // A dialog of its own, so that it can be destroyed while the main component lives on and its
    // transport can still be checked.
    auto standalone = std::make_unique<ExportDialogComponent> (main());
    recordBoxes (*standalone);
    standalone->showAudioExport();
    main().getTransport().seek (960);
    standalone->startExport (folder.getChildFile ("synth.wav"), false);
    ASSERT_TRUE (standalone->isExportRunning());
    // Moved away from 960 during the run, so that the position checked at the end can only come
    // from being restored.
    main().getTransport().seek (3000);

    // Nothing is dispatched meanwhile: the worker waits for the message thread to create the plug-in.
    // The wait is fixed because that moment shows nowhere a test can see (the worker blocks inside
    // the framework's plug-in creation); a worker not there yet only makes the run end sooner,
    // which the checks below accept as well, so a loaded machine cannot make this test fail.
    juce::Thread::sleep (500);

    // The capture has to begin before the dialog is destroyed, as the messages looked for would be
    // logged while its worker is being stopped. "killing thread" is part of what JUCE logs when a
    // thread does not stop in time and is ended by force.
    const TestSupport::ScopedLogCapture log;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Destruction happens on the message thread, the very one the worker may be waiting for, so a
    // plain wait for the worker here could block both.
    standalone.reset();
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - started;

    EXPECT_LT (elapsedMs, 10000.0);
    EXPECT_FALSE (log.contains ("killing thread")) << log.text();
    EXPECT_FALSE (log.contains ("left to end on its own")) << log.text();
    EXPECT_EQ (main().getTransport().getPlayheadTick(), 960);
    EXPECT_FALSE (main().getTransport().isPlaying());
    EXPECT_FALSE (folder.getChildFile ("synth.wav").exists());
    EXPECT_TRUE (temporaryFilesIn (folder).isEmpty());
}

TEST_F (ExportRuns, DestroyingTheHubDuringAnExportEndsTheRunFirst)
{
    openSong (beatSong (2, 600));
    dialog().showAudioExport();
    dialog().startExport (folder.getChildFile ("long.wav"), false);
    ASSERT_TRUE (dialog().isExportRunning());

    const TestSupport::ScopedLogCapture log;
    // Nothing may be asked of the main component or its dialog after this line, so only the log
    // and the folder are checked.
    hub.reset();
    EXPECT_FALSE (log.contains ("left to end on its own")) << log.text();
    EXPECT_FALSE (folder.getChildFile ("long.wav").exists());
}

TEST_F (ExportRuns, EveryExportSaysItIsDoneOffersTheFileAndAMixThatClippedSaysHowMuch)
{
    // Loud tracks: a plain beat song at a level its sum drives past full scale.
    auto song = beatSong (3, 2);
    for (auto& track : song.tracks)
        track.volume = 2.0f;
    song.masterVolume = 2.0f;
    openSong (song);
    juce::File revealed;
    // Replaced so that Show File records its file here instead of opening a file manager.
    dialog().revealFile = [&revealed] (const juce::File& file) { revealed = file; };

    const auto loud = folder.getChildFile ("loud.wav");
    dialog().showAudioExport();
    dialog().exportToChosenFile (loud);
    ASSERT_TRUE (waitForRunEnd());
    const auto written = ExportTestSupport::readAudioFile (loud);
    const auto levels = AudioExporter::MixLevels::of (written);
    // Measured on the file that was written. If the fixture did not clip, the checks of the
    // warning below would mean nothing.
    ASSERT_TRUE (levels.clipped()) << "the fixture clips";

    // The box warns in its title as in its icon.
    EXPECT_EQ (findBox ("Export Complete"), nullptr);
    const auto* done = findBox ("Export Completed With Warnings");
    ASSERT_NE (done, nullptr);
    EXPECT_TRUE (done->message.startsWith ("The export is done:\n" + loud.getFullPathName())) << done->message;
    EXPECT_TRUE (done->message.contains ("The mix clipped: its peak is +")) << done->message;
    EXPECT_TRUE (done->message.contains (" samples reach full scale")) << done->message;
    EXPECT_EQ (done->buttons, juce::StringArray ({ "Show File", "OK" }));
    // Button 1 is the first one, Show File.
    done->answer (1);
    EXPECT_EQ (revealed, loud) << "Show File shows the file";
    EXPECT_TRUE (status().startsWith ("Exported, the mix clipped: ")) << status();

    // A quiet mix: done, no word of clipping; the MIDI export says it is done too, in Japanese.
    boxes.clear();
    // The open project is changed directly, as that is what the dialog exports from.
    for (auto& track : main().getProject().tracks)
        track.volume = 0.1f;
    main().getProject().masterVolume = 0.5f;
    dialog().showAudioExport();
    dialog().exportToChosenFile (folder.getChildFile ("quiet.wav"));
    ASSERT_TRUE (waitForRunEnd());
    ASSERT_NE (findBox ("Export Complete"), nullptr);
    EXPECT_FALSE (findBox ("Export Complete")->message.contains ("clipped"));

    // From here to the end of the test the texts are Japanese, so the boxes have to be looked up
    // by their Japanese titles.
    const ScopedLanguage japanese (true);
    boxes.clear();
    dialog().showMidiExport();
    EXPECT_EQ (status(), "") << "the MIDI dialog does not show the audio export's line";
    dialog().exportToChosenFile (folder.getChildFile ("notes.mid"));
    ASSERT_TRUE (waitForRunEnd());
    const auto* midiDone = findBox (juce::String (juce::CharPointer_UTF8 ("書き出し完了")));
    ASSERT_NE (midiDone, nullptr);
    EXPECT_TRUE (midiDone->message.contains (folder.getChildFile ("notes.mid").getFullPathName()));
    EXPECT_EQ (midiDone->buttons[0], juce::String (juce::CharPointer_UTF8 ("ファイルを表示")));
}

// Calls the message functions directly with chosen levels, so no export is needed. The peak is
// shown with one decimal and a plus sign: 2.34 becomes +2.3 and 1.04 becomes +1.0.
TEST (ExportMessages, TheClipReportSaysThePeakAndTheCountInBothLanguages)
{
    {
        // The inner block ends the English setting before the Japanese one below begins.
        const ScopedLanguage english (false);
        // Only the text before the first comma is compared, so the advice that follows can be
        // reworded without touching this test.
        EXPECT_EQ (L10n::ExportMsg::mixClipped (2.34f, 1234).upToFirstOccurrenceOf (",", false, false),
                   "The mix clipped: its peak is +2.3 dBFS and 1234 samples reach full scale");
        EXPECT_EQ (L10n::ExportMsg::stemClipped ("03_Drums.wav", 1.04f, 34),
                   "The stem 03_Drums.wav clipped: its peak is +1.0 dBFS and 34 samples reach full scale.");
    }

    // The message box breaks lines at spaces and line breaks only: in Japanese the count sits
    // among its words with no space beside it, and each sentence starts a line.
    const ScopedLanguage japanese (true);
    // A peak of exactly full scale still gets its plus sign.
    const auto text = L10n::ExportMsg::mixClipped (0.0f, 7);
    EXPECT_TRUE (text.contains ("+0.0 dBFS")) << text;
    EXPECT_TRUE (text.contains (juce::String (juce::CharPointer_UTF8 ("サンプルは7個で")))) << text;
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 3) << text;
    EXPECT_TRUE (L10n::ExportMsg::stemClipped ("03_Drums.wav", 1.04f, 34).contains (juce::String (juce::CharPointer_UTF8 ("サンプルは34個"))));
}

TEST_F (ExportRuns, AStemThatClipsIsReportedByNameThoughTheMixIsClean)
{
    // A loud kick under a low master: the mix stays clean, the kick's stem (no master) clips.
    auto song = beatSong (2, 2);
    // The second track, which is why its stem is expected as 02_Part_2.wav.
    auto& kick = song.tracks[1];
    kick.role = "drums";
    // Channel 10 is the drum channel in General MIDI, and note 36 is a bass drum there.
    kick.instrument.midiChannel = 10;
    for (auto& note : kick.clips[0].notes)
        note.pitch = 36;
    kick.volume = 2.0f;
    song.masterVolume = 0.1f;
    openSong (song);

    dialog().showAudioExport();
    control<juce::ToggleButton> ("stemsToggle").setToggleState (true, juce::dontSendNotification);
    const auto mix = folder.getChildFile ("stems.wav");
    dialog().exportToChosenFile (mix);
    ASSERT_TRUE (waitForRunEnd());
    // Both halves of the fixture are checked on the written files first: a mix that clipped, or a
    // stem that did not, would make the message checks below fail for the wrong reason.
    ASSERT_FALSE (AudioExporter::MixLevels::of (ExportTestSupport::readAudioFile (mix)).clipped()) << "the fixture's mix is clean";
    // The folder takes the mix's name without its extension plus "_stems", so stems.wav gives
    // stems_stems.
    const auto stem = ExportDialogComponent::ExportWorker::stemsFolderFor (mix).getChildFile ("02_Part_2.wav");
    ASSERT_TRUE (AudioExporter::MixLevels::of (ExportTestSupport::readAudioFile (stem)).clipped()) << "the fixture's stem clips";

    // One clipped stem is enough for the warning title, even though the mix itself is clean.
    const auto* done = findBox ("Export Completed With Warnings");
    ASSERT_NE (done, nullptr);
    EXPECT_FALSE (done->message.contains ("The mix clipped")) << done->message;
    EXPECT_TRUE (done->message.contains ("The stem 02_Part_2.wav clipped: its peak is +")) << done->message;
    EXPECT_FALSE (done->message.contains ("01_Part_1.wav")) << "the clean stem is not named";
    EXPECT_TRUE (status().startsWith ("Exported, a stem clipped: ")) << status();
}
