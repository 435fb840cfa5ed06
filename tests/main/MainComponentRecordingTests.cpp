/*
 * Runs recordings from start to stop and checks what they leave behind: notes, clips, undo steps,
 * status messages and WAV files. MIDI goes in by moving the playhead and delivering a message,
 * audio by calling the engine's device callback directly, so neither depends on real time passing.
 * A test sets up its song and lets the rebuild settle before it records; for audio it also opens
 * the fake device's inputs and switches audio recording on first. The remaining tests cover where
 * take files go and how the recording settings are stored.
 */
#include "app/WindowTestSupport.h"
#include "audio/FakeAudioDevice.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <regex>

using UiTestSupport::HeadlessMain;
using WindowTestSupport::AlertAnswers;
using WindowTestSupport::findAlert;

namespace
{
    // The fake device and the hand-made buffers share this size, so the expected WAV lengths are
    // multiples of it: 10 blocks give 5120 samples, 20 give 10240.
    constexpr int kRecordingBlock = 512;

    // Builds a new device type on each call and hands over its ownership. The function itself can
    // therefore be given to several setups, or called once for a window's options.
    std::unique_ptr<juce::AudioIODeviceType> oneFakeDevice()
    {
        return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Interface", 48000.0, kRecordingBlock, 2 } });
    }

    void openInputs (AudioEngine& engine)
    {
        // An empty string is the success result, as any text would be an error. The next check is
        // separate because a device can be open with no input channel active.
        ASSERT_EQ (openFakeDeviceInputs (engine.getDeviceManager()), juce::String());
        ASSERT_FALSE (engine.getDeviceManager().getCurrentAudioDevice()->getActiveInputChannels().isZero());
    }

    /** Runs the engine's callback as the device would, with a tone on both inputs. */
    void playIntoInputs (AudioEngine& engine, int blocks)
    {
        juce::AudioBuffer<float> inputs (2, kRecordingBlock), outputs (2, kRecordingBlock);
        for (int i = 0; i < kRecordingBlock; ++i)
            for (int channel = 0; channel < 2; ++channel)
                inputs.setSample (channel, i, 0.25f * std::sin ((float) i * 0.05f));
        // The callback runs on the test's own thread, so all blocks have been handed over when
        // this returns. The same input is used each time and the tone restarts at every block
        // border; that is harmless, since the tests measure length and not sound.
        for (int b = 0; b < blocks; ++b)
        {
            outputs.clear();
            engine.audioDeviceIOCallbackWithContext (inputs.getArrayOfReadPointers(), 2, outputs.getArrayOfWritePointers(), 2,
                                                     kRecordingBlock, {});
        }
    }

    /** The length in samples of the WAV file, or -1 when it does not read as one. */
    juce::int64 wavLength (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The caller owns the reader that createReaderFor returns, and gets null for a missing or
        // unreadable file. The -1 then given back can't match an expected length, so the
        // comparison in the test fails with a clear number.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr ? reader->lengthInSamples : -1;
    }

    /** One track with one empty clip, both selected: recording needs nothing more. */
    void openRecordableSong (HeadlessMain& hub)
    {
        hub->getProject() = SongBuilders::emptySong();
        hub->getProject().tracks.push_back (SongBuilders::trackWithClip ("Keys", "melody", 0, 1920, 0));
        hub->projectChanged();
        ASSERT_TRUE (hub.settle());
        // The baseline is reset only after the song is in place and settled, so that unsaved
        // changes found later come from the take and not from this preparation.
        hub->getBackupManager().resetBaseline (hub->getProject());
        hub->setSelectedTrackIndex (0);
    }

    // Seeking before each message sets the tick at which the note starts or ends, without waiting
    // for playback. The playhead is left at toTick, and a test that needs another position must
    // seek again.
    void playNote (HeadlessMain& hub, int pitch, int fromTick, int toTick)
    {
        hub->getTransport().seek (fromTick);
        ASSERT_TRUE (hub.receiveMidi (juce::MidiMessage::noteOn (1, pitch, (juce::uint8) 100)));
        hub->getTransport().seek (toTick);
        ASSERT_TRUE (hub.receiveMidi (juce::MidiMessage::noteOff (1, pitch)));
    }
}

TEST (MainComponentRecording, WithNoTrackTheFirstNoteGetsATrackAndAOneBarClipAtItsBar)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    hub->getProject() = SongBuilders::emptySong();
    hub->projectChanged();
    ASSERT_TRUE (hub.settle());
    hub->getTransport().seek (2000);

    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('r', {}, 'r')));
    // This is a reference to the live project, so the checks below see what the recording adds
    // without fetching it again.
    auto& song = hub->getProject();
    EXPECT_TRUE (hub->getTransport().isRecording());
    EXPECT_TRUE (song.tracks.empty()) << "nothing is made before a note arrives";

    playNote (hub, 64, 2100, 2400);
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress (' ', {}, ' ')));
    ASSERT_EQ (song.tracks.size(), 1u);
    EXPECT_EQ (song.tracks[0].name, "Track 1");
    EXPECT_EQ (song.tracks[0].role, "melody");
    EXPECT_EQ (song.tracks[0].instrument.kind, "builtin_synth");
    ASSERT_EQ (song.tracks[0].clips.size(), 1u);
    EXPECT_EQ (song.tracks[0].clips[0].name, "Take");
    // The note came at tick 2100, and the clip begins at the start of that bar, 1920, rather than
    // at the note or at 2000 where recording was started.
    EXPECT_EQ (song.tracks[0].clips[0].startTick, 1920);
    ASSERT_EQ (song.tracks[0].clips[0].notes.size(), 1u);
    EXPECT_EQ (song.tracks[0].clips[0].notes[0].pitch, 64);

    // The take made the track, its clip and its notes: one undo takes them all back.
    ASSERT_TRUE (song.undo());
    EXPECT_TRUE (song.tracks.empty());
    // With nothing left to undo, the single undo above must have covered the whole take; separate
    // steps for track, clip and notes would leave some behind.
    EXPECT_FALSE (song.canUndo());
}

TEST (MainComponentRecording, AnAudioTakeIntoASongWithoutTracksIsOneUndoStep)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    setup.audioDevices = oneFakeDevice;
    HeadlessMain hub (setup);
    hub->getProject() = SongBuilders::emptySong();
    hub->projectChanged();
    ASSERT_TRUE (hub.settle());
    // The inputs are opened and audio recording is enabled before R is pressed, as the take looks
    // for an active input when it starts.
    openInputs (hub->getAudioEngine());
    hub->setRecordAudioInputEnabled (true);

    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('r', {}, 'r')));
    // Checked before any block is played: if no audio take were running, the callback would leave
    // nothing to record and the later clip count would fail without showing why.
    ASSERT_TRUE (hub->getAudioRecorder().isTakeActive());
    playIntoInputs (hub->getAudioEngine(), 10);
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress (' ', {}, ' ')));

    auto& song = hub->getProject();
    ASSERT_EQ (song.tracks.size(), 1u);
    EXPECT_EQ (song.tracks[0].audioClips.size(), 1u);
    ASSERT_TRUE (song.undo());
    EXPECT_TRUE (song.tracks.empty()) << "the track, its clip and the take are one step";
    EXPECT_FALSE (song.canUndo());
}

TEST (MainComponentRecording, WithoutDevicesRecordLeavesNoClipAndPlaySaysThereIsNoOutput)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    // The status messages are compared as English text, so the language is fixed for the length of
    // the test.
    const ScopedLanguage english (false);
    HeadlessMain::Setup setup;
    setup.inWindow = true;
    HeadlessMain hub (setup);
    openRecordableSong (hub);
    // With no clip selected and the playhead well past the start of the existing one, a take that
    // made its clip before any note arrived would raise the clip count to 2.
    hub->setSelectedClipIndex (-1);
    auto& song = hub->getProject();
    ASSERT_TRUE (hub->getMidiEngine().getEnabledInputIds().isEmpty()) << "no MIDI input device here";
    hub->getTransport().seek (4000);

    // R records, a while passes with nothing played, Space ends the take.
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('r', {}, 'r')));
    EXPECT_TRUE (hub->getTransport().isRecording());
    EXPECT_TRUE (hub->getStatusMessage().startsWith ("No MIDI or audio input device")) << hub->getStatusMessage();
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress (' ', {}, ' ')));
    EXPECT_FALSE (hub->getTransport().isRecording());
    ASSERT_EQ (song.tracks.size(), 1u);
    EXPECT_EQ (song.tracks[0].clips.size(), 1u) << "no empty take clip";
    EXPECT_FALSE (song.canUndo()) << "and no undo step";

    // Space plays: the status bar says why nothing sounds.
    hub->setStatusMessage ({});
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress (' ', {}, ' ')));
    EXPECT_TRUE (hub->getStatusMessage().startsWith ("No audio output device")) << hub->getStatusMessage();
}

TEST (MainComponentRecording, ATakeIsOneUndoStepAndPlayPauseEndsIt)
{
    HeadlessMain hub;
    openRecordableSong (hub);
    auto& song = hub->getProject();
    auto& transport = hub->getTransport();

    hub->setRecordingEnabled (true);
    ASSERT_TRUE (transport.isRecording());
    EXPECT_TRUE (transport.isPlaying());
    playNote (hub, 60, 0, 240);
    playNote (hub, 62, 480, 720);
    // Moves the playhead past the last note-off at 720, to a position that only a pause keeps. Had
    // the take ended with stopPlayback, the playhead would be back at 0.
    transport.seek (960);

    hub->togglePlayPause();
    EXPECT_FALSE (transport.isRecording());
    EXPECT_FALSE (transport.isPlaying()) << "play/pause while recording ends the take and pauses";
    EXPECT_EQ (transport.getPlayheadTick(), 960);
    // Both notes go into the clip that was already there, so undoing the take empties that clip
    // but leaves the track and the clip itself in place.
    ASSERT_EQ (song.tracks[0].clips[0].notes.size(), 2u);
    EXPECT_TRUE (hub->hasUnsavedChanges());

    ASSERT_TRUE (song.undo());
    EXPECT_TRUE (song.tracks[0].clips[0].notes.empty()) << "one undo step takes the whole take back";
    EXPECT_FALSE (song.canUndo());
}

TEST (MainComponentRecording, TakeFilesAreNamedByTrackAndTimeBesideTheSongOrAmongTheUnsaved)
{
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    for (const auto* name : { "A", "B", "C" })
        song.tracks.push_back (SongBuilders::trackWithClip (name, "melody", 0, 1920, 0));
    hub->getProject() = song;
    hub->projectChanged();
    // File names count tracks from one: the third track, index 2, is what gives the "t3" expected
    // below.
    hub->setSelectedTrackIndex (2);

    const auto saved = hub.root.getChildFile ("songs/My Song.tesk");
    saved.getParentDirectory().createDirectory();
    saved.replaceWithText ("{}");

    struct Case { const char* name; juce::File songFile; juce::File folder; };
    // A song with a file keeps its takes in a folder beside it, named after the file without its
    // extension: "My Song.tesk" leads to "My Song_audio". An empty file stands for a song that was
    // never saved.
    const Case cases[] = {
        { "never saved", {}, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Brindlestave/Recordings/Unsaved") },
        { "saved", saved, saved.getSiblingFile ("My Song_audio") },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The current file is set directly, with no load, so the project keeps its three tracks
        // and the "{}" on disk is never parsed here.
        hub->getProjectManager().currentFile = c.songFile;
        EXPECT_TRUE (c.folder.isAChildOf (hub.root)) << "the documents folder is this test's";

        // Two takes in one second: the second gets "_2". Retried when the clock's second turned between them.
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            const auto first = hub->buildAudioRecordingOutputFile();
            // The first name has to exist on disk before the second is requested; otherwise
            // nothing would be there for the second name to avoid.
            ASSERT_TRUE (first.replaceWithText ("take"));
            const auto second = hub->buildAudioRecordingOutputFile();
            const auto stamp = first.getFileNameWithoutExtension().fromFirstOccurrenceOf ("take_t3_", false, false);
            EXPECT_EQ (first.getParentDirectory(), c.folder);
            EXPECT_TRUE (first.getFileName().startsWith ("take_t3_")) << first.getFileName();
            EXPECT_TRUE (std::regex_match (stamp.toStdString(), std::regex ("\\d{8}-\\d{6}"))) << stamp;
            // The stamp contains a hyphen but no underscore, so cutting at the next underscore
            // removes a "_2" and leaves the bare time. The two stamps can then be compared whether
            // or not the suffix is present.
            const auto secondStamp = second.getFileNameWithoutExtension().fromFirstOccurrenceOf ("take_t3_", false, false)
                                                                         .upToFirstOccurrenceOf ("_", false, false);
            if (secondStamp != stamp)
                continue;   // a new second began
            EXPECT_EQ (second.getFileName(), "take_t3_" + stamp + "_2.wav");
            break;
        }
    }
}

TEST (MainComponentRecording, WithoutAnInputTheTakeStartsAndSaysItRecordsMidiOnly)
{
    const ScopedLanguage english (false);
    // An empty function means that no device type is supplied. In the other case a device exists,
    // but openInputs is deliberately not called, so it has no active input; both must end in the
    // same message.
    struct Case { const char* name; std::function<std::unique_ptr<juce::AudioIODeviceType>()> devices; };
    const Case cases[] = {
        { "a device without inputs open", oneFakeDevice },
        { "no device at all", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain::Setup setup;
        setup.audioDevices = c.devices;
        HeadlessMain hub (setup);
        openRecordableSong (hub);
        hub->setRecordAudioInputEnabled (true);

        hub->setRecordingEnabled (true);
        EXPECT_TRUE (hub->getTransport().isRecording());
        // Recording is on for the transport while the audio recorder stays idle, and the note
        // played next shows that MIDI is still taken down.
        EXPECT_FALSE (hub->getAudioRecorder().isTakeActive());
        EXPECT_TRUE (hub->getStatusMessage().startsWith ("No audio input is active")) << hub->getStatusMessage();

        playNote (hub, 60, 0, 240);
        hub->stopPlayback();
        EXPECT_EQ (hub->getProject().tracks[0].clips[0].notes.size(), 1u) << "the MIDI take went on";
        // stopPlayback ends the take and also rewinds, unlike togglePlayPause, which leaves the
        // playhead where it was.
        EXPECT_EQ (hub->getTransport().getPlayheadTick(), 0);
    }
}

TEST (MainComponentRecording, ReplacingTheSongWhileRecordingFirstPutsTheTakeIntoIt)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);

    // Each entry replaces the song in its own way but returns true only when the replacement went
    // through, so one loop body can check all three.
    struct Case { const char* name; std::function<bool (HeadlessMain&, const juce::File&)> replace; };
    const Case cases[] = {
        { "new", [] (HeadlessMain& hub, const juce::File&) { return hub->newProject(); } },
        { "open", [] (HeadlessMain& hub, const juce::File& other) { return hub->openProjectFile (other); } },
        { "restore", [] (HeadlessMain& hub, const juce::File&)
          {
              // The backup is captured while the take is still running, and the question is asked
              // before the restore. If the question were cancelled, the && would keep the restore
              // from running at all.
              const auto backup = hub->captureAIPreApplyBackup ("before");
              return hub->confirmUnsavedChangesBeforeRestore() && hub->restoreFromBackupFile (backup);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HeadlessMain::Setup setup;
        setup.audioDevices = oneFakeDevice;
        HeadlessMain hub (setup);
        openRecordableSong (hub);
        openInputs (hub->getAudioEngine());
        hub->setRecordAudioInputEnabled (true);
        const auto other = WindowTestSupport::writeSong (hub.root.getChildFile ("songs/other.tesk"), 77.0f);
        const auto target = hub.root.getChildFile ("songs/with take.tesk");
        // Stands in for the file dialog: the song has no file yet, so saving it has to ask for
        // one. The target is captured by value because the chooser keeps the function beyond this
        // statement.
        hub->getProjectManager().chooseFile = [target] (const ProjectManager::ChooserRequest&) { return target; };

        hub->setRecordingEnabled (true);
        ASSERT_TRUE (hub->getAudioRecorder().isTakeActive());
        playIntoInputs (hub->getAudioEngine(), 20);

        {
            // Answers the question with button 1 for as long as this block lasts. The count must
            // be exactly 1: none would mean the song was replaced without asking, two that the
            // user was asked twice.
            const AlertAnswers save ("Unsaved Changes", 1);
            EXPECT_TRUE (c.replace (hub, other));
            EXPECT_EQ (save.given(), 1);
        }
        EXPECT_FALSE (hub->getTransport().isRecording());

        // By now the project in memory is the new one, so the take can only be found by reading
        // the saved file back.
        MusicProject written;
        ASSERT_TRUE (written.fromJson (target.loadFileAsString())) << "the question saved the song with its take";
        ASSERT_EQ (written.tracks[0].audioClips.size(), 1u);
        // The full 10240 samples show that the take was closed and its file completed, with no
        // block lost when the song was replaced.
        EXPECT_EQ (wavLength (juce::File (written.tracks[0].audioClips[0].filePath)), 20 * kRecordingBlock);
    }
}

TEST (MainComponentRecording, QuittingWhileRecordingAsksAndKeepsTheTake)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("quit-recording");
    // Must come before the settings are written and the window is built, so that both use this
    // test's own folder. It has to stay in scope until the end for the same reason.
    TestSupport::ScopedEnvironmentVariable data (AppBrand::kDataFolderVariable, folder.getChildFile ("data").getFullPathName());
    SettingsFile (0).setValue ("alphaNoticeAccepted", true);

    auto options = UiTestSupport::withoutAudioDevices();
    options.audioDeviceType = oneFakeDevice();
    MainWindow window ("test window", std::move (options));
    int quits = 0;
    // Counts quit requests instead of ending the test process, and must be in place before
    // requestClose is called.
    window.quitApplication = [&quits] { ++quits; };
    auto& main = *window.getMainComponent();

    // The same steps in the same order as openRecordableSong, written out because that helper
    // takes a HeadlessMain and this test needs a real MainWindow that can be closed.
    main.getProject() = SongBuilders::emptySong();
    main.getProject().tracks.push_back (SongBuilders::trackWithClip ("Keys", "melody", 0, 1920, 0));
    main.projectChanged();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 10000));
    main.getBackupManager().resetBaseline (main.getProject());
    main.setSelectedTrackIndex (0);
    openInputs (main.getAudioEngine());
    main.setRecordAudioInputEnabled (true);

    main.setRecordingEnabled (true);
    playIntoInputs (main.getAudioEngine(), 10);
    // The call returns while the question is still open, which is why the count is checked once
    // before the answer and once after it.
    window.requestClose();
    EXPECT_EQ (quits, 0) << "the take made the song unsaved";
    ASSERT_TRUE (WindowTestSupport::answerAlert ("Confirm", 2));   // No: quit without saving
    EXPECT_EQ (quits, 1);

    // Declining to save leaves the song file unwritten but doesn't discard the take: the clip is
    // still in the project and its file holds all 5120 samples.
    ASSERT_EQ (main.getProject().tracks[0].audioClips.size(), 1u);
    EXPECT_EQ (wavLength (juce::File (main.getProject().tracks[0].audioClips[0].filePath)), 10 * kRecordingBlock)
        << "the take's file is complete on disk";
}

TEST (MainComponentRecording, SettersClampAndWriteOnlyChangedValues)
{
    HeadlessMain hub;
    const auto settingsFile = AppBrand::settingsFile();

    struct Case
    {
        const char* name;
        std::function<void (MainComponent&)> set;
        const char* key;
        const char* stored;   // empty: the file stays as it was
    };
    // The rows share one hub and run in order, each building on the last. Setting 1000 is limited
    // to 240, and only because of that is the following 240 no change; moved to the front, that
    // row would write to the file and fail.
    const Case cases[] = {
        { "autosave -1", [] (MainComponent& m) { m.setAutosaveIntervalMinutes (-1); }, "project.autosaveMinutes", "0" },
        { "autosave 1000", [] (MainComponent& m) { m.setAutosaveIntervalMinutes (1000); }, "project.autosaveMinutes", "240" },
        { "autosave 240 again", [] (MainComponent& m) { m.setAutosaveIntervalMinutes (240); }, "project.autosaveMinutes", "" },
        { "overdub off again", [] (MainComponent& m) { m.setRecordOverdubMode (false); }, "midi.recordOverdub", "" },
        { "overdub on", [] (MainComponent& m) { m.setRecordOverdubMode (true); }, "midi.recordOverdub", "1" },
        { "audio input off again", [] (MainComponent& m) { m.setRecordAudioInputEnabled (false); }, "record.audioInput", "" },
        { "audio input on", [] (MainComponent& m) { m.setRecordAudioInputEnabled (true); }, "record.audioInput", "1" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = settingsFile.loadFileAsString();
        // A rewritten file takes the time of its writing: dated well before now, any rewrite shows.
        ASSERT_TRUE (settingsFile.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10)));
        // Read back from the file rather than taken from the time just computed, because a file
        // system may store times more coarsely and the comparison below is exact.
        const auto modified = settingsFile.getLastModificationTime();
        c.set (hub.main());

        if (juce::String (c.stored).isEmpty())
        {
            EXPECT_EQ (settingsFile.loadFileAsString(), before);
            EXPECT_EQ (settingsFile.getLastModificationTime(), modified);
        }
        else
        {
            // Asks a newly built SettingsFile instead of the component, so the value must really
            // have been stored and not just be held in memory.
            EXPECT_EQ (SettingsFile (0).getValue (c.key), juce::String (c.stored));
        }
    }
    // The rows above look only at the file; these confirm that the setters also changed the
    // running component and its MIDI recorder.
    EXPECT_EQ (hub->getAutosaveIntervalMinutes(), 240);
    EXPECT_TRUE (hub->getMidiRecorder().overdub);
    EXPECT_TRUE (hub->isRecordAudioInputEnabled());
}
