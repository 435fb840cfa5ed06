/*
 * Drives the main component's imports from request to result: new clips, audio, video and MIDI
 * files, generated songs, and saved songs that refer to unusual audio files. ChooserAnswers takes
 * the place of the file dialog, and HeldMidiReading stops a MIDI reading part way so that a test
 * can act in the middle of it. Outcomes are read from alert boxes, which helpers wait for and
 * answer, and from the project, often compared as JSON before and after: a refused import changes
 * nothing, an accepted one is a single undo step. Video and MIDI files are read off the message
 * thread, so tests pump messages until the result appears.
 */
#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/SafeJson.h"
#include "app/foundation/SettingsFile.h"
#include "app/foundation/Theme.h"
#include "main/MidiFileImport.h"
#include "model/SongLimits.h"
#include "support/BenchSongs.h"
#include "support/FixtureSong.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/TickGaps.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"
#include "support/WavHeaders.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <set>
#include <thread>

using SongBuilders::twoTabSong;
using UiTestSupport::HeadlessMain;
using UiTestSupport::openSong;

namespace
{
    /** Answers the file chooser of every import with `answer`, remembering what was asked. */
    struct ChooserAnswers
    {
        // The installed function keeps `this`, so the object must stay alive, and at the same
        // address, for as long as the main component may ask for a file.
        explicit ChooserAnswers (MainComponent& main)
        {
            main.setImportFileChooser ([this] (const ImportFileRequest& request, std::function<void (const juce::File&)> onChosen)
            {
                requests.push_back (request);
                // The answer is given inside the request, so the import goes on within the call
                // that opened the chooser. What it does on the message thread is finished when
                // that call returns.
                onChosen (answer);
            });
        }

        // Set before the import is started. A default File() stands for a cancelled chooser.
        juce::File answer;
        // Oldest first; an empty list shows that no file was asked for.
        std::vector<ImportFileRequest> requests;
    };

    /** Waits for the alert box titled `title` and returns its message; empty when none opened. */
    juce::String alertMessage (const juce::String& title)
    {
        // Boxes may open on a later turn of the message loop, hence the wait. Reading leaves the
        // box open, so callers follow with answerAlert() or closeAlerts(), or the same box would
        // be found again.
        if (! TestSupport::pumpMessagesUntil ([&title] { return UiInput::findAlert (title) != nullptr; }, 10000))
            return {};
        return UiInput::messageOf (*UiInput::findAlert (title));
    }

    /** Presses button `button` of the box titled `title` once it is open; false when it never opened. */
    bool answerAlert (const juce::String& title, int button)
    {
        if (! TestSupport::pumpMessagesUntil ([&title] { return UiInput::findAlert (title) != nullptr; }, 10000))
            return false;
        // The number is handed over as the modal result, just as a click on that button would. In
        // the MIDI question 0 cancels, 1 replaces the song and 2 adds a new tab.
        UiInput::findAlert (title)->exitModalState (button);
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the answer's follow-up ran
        return true;
    }

    // Writes a quiet tone as 16-bit WAV and returns the same file, so that a call can stand where
    // its path is needed.
    juce::File writeWav (const juce::File& file, double seconds, double sampleRate, int channels)
    {
        file.getParentDirectory().createDirectory();
        // A FileOutputStream on an existing file continues at its end, so an older file has to go
        // first.
        file.deleteFile();
        // 2.0 seconds at 44100 Hz make 88200 frames. Zero seconds make a valid header with no
        // frames, which one test uses as a file without sound.
        juce::AudioBuffer<float> buffer (channels, (int) std::lround (seconds * sampleRate));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.25f * (float) std::sin (i * 0.05));
        juce::WavAudioFormat wav;
        // A successfully made writer owns the stream. Destroying the writer on return finishes the
        // header and closes the file, so the caller gets a complete WAV.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (file), sampleRate, (unsigned int) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        return file;
    }

    /** A Standard MIDI File at 480 ticks per quarter and 100 bpm: a named track playing `notes`
        (pitch, start and length in quarters). */
    juce::File writeMidi (const juce::File& file, const char* trackName, std::initializer_list<std::array<double, 3>> notes)
    {
        // The tempo goes on a track of its own and the notes on a second one, so the file has two
        // tracks although the import counts one.
        juce::MidiMessageSequence conductor, track;
        // The tempo is given in microseconds per quarter: 60,000,000 / 600,000 = 100 bpm.
        conductor.addEvent (juce::MidiMessage::tempoMetaEvent (600000));
        // Text event type 3 is the track name in Standard MIDI Files; the import takes the name of
        // the song's track from it.
        track.addEvent (juce::MidiMessage::textMetaEvent (3, trackName));
        for (const auto& [pitch, start, length] : notes)
        {
            // Quarters times 480 give ticks: { 64, 2, 0.5 } starts at 960 and ends at 1200.
            track.addEvent (juce::MidiMessage::noteOn (1, (int) pitch, (juce::uint8) 100), start * 480.0);
            track.addEvent (juce::MidiMessage::noteOff (1, (int) pitch), (start + length) * 480.0);
        }
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (480);
        midi.addTrack (conductor);
        midi.addTrack (track);
        file.getParentDirectory().createDirectory();
        // Deleted first for the same reason as in writeWav(): the stream would otherwise add to
        // the old content.
        file.deleteFile();
        juce::FileOutputStream out (file);
        midi.writeTo (out, 1);
        return file;
    }

    // Only answers the question: GTEST_SKIP returns from the function it stands in, so each test
    // has to skip for itself.
    bool displayMissing()
    {
        return ! HeadlessMain::windowsAvailable();
    }

    /** The button of the box that reads `text`, or null. */
    juce::Button* buttonOf (juce::AlertWindow& box, const juce::String& text)
    {
        // Looks at direct children and compares the text shown, so the caller passes it in the
        // language the box was opened in.
        for (auto* child : box.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    /** How far the box's progress bar stands (0..1), as a screen reader reads it; -1 without a bar. */
    double progressShown (juce::AlertWindow& box)
    {
        // The value comes from the accessibility interface. A bar without a handler or a value
        // interface also ends in -1, so the result means "nothing readable", not only "no bar".
        for (auto* child : box.getChildren())
            if (auto* bar = dynamic_cast<juce::ProgressBar*> (child))
                if (auto* handler = bar->getAccessibilityHandler(); handler != nullptr && handler->getValueInterface() != nullptr)
                    return handler->getValueInterface()->getCurrentValue();
        return -1.0;
    }

    /** A Standard MIDI File of 400,000 notes over 16 tracks (about 2.8 MB), written once: large
        enough that its reading stands behind the progress window and takes a while on any machine. */
    const juce::File& largeMidiFile()
    {
        // The static makes the first caller write the file and the later ones share it. Tests must
        // leave it unchanged, since they may run in any order.
        static const auto file = BenchSongs::writeLargeMidiFile (TestSupport::freshFolder ("midi-large").getChildFile ("Etudes.mid"), 400000);
        return file;
    }

    /** Reads MIDI files as the program does, but holds the reading of one file at its first report
        of progress until the test lets it go on or the import is told to stop: whatever the test
        does meanwhile meets the reading under way, however fast or loaded the machine. */
    class HeldMidiReading
    {
    public:
        // Must be made before the import starts. The function takes its own copy of the shared
        // state, so it may still run after this object is gone.
        HeldMidiReading (MainComponent& main, const juce::File& fileToHold)
        {
            main.setMidiFileReader ([held = fileToHold, state = state] (const juce::File& file, MusicProject& song, juce::String& summary,
                                                                         juce::String& error, const MidiImportWatch& watch)
            {
                // Other files are read without a stop, so a test can queue a small one behind the
                // held one.
                if (file != held)
                    return importMidiAsProject (file, song, summary, error, watch);
                // The copy keeps the import's way of asking whether to stop and replaces only the
                // progress report. It refers to `watch` by reference, which holds because the
                // reading ends before this function returns.
                MidiImportWatch holding = watch;
                holding.onProgress = [&watch, state] (double progress)
                {
                    // The report is passed on before the hold begins, so the progress window
                    // already has a value to show while the reading stands still.
                    watch.onProgress (progress);
                    state->reached = true;
                    // Asking shouldStop() here lets a cancelled import end without a release. Once
                    // released, later reports run straight through, as the flag is never set back.
                    while (! state->released && ! watch.shouldStop())
                        std::this_thread::sleep_for (std::chrono::milliseconds (1));
                };
                return importMidiAsProject (file, song, summary, error, holding);
            });
        }

        /** Lets the held reading go on: also when the test ends early, so that it never hangs. */
        ~HeldMidiReading() { release(); }

        /** True once the reading is held part way. */
        bool reached() const { return state->reached; }
        void release() { state->released = true; }

    private:
        struct State
        {
            // Atomic because the reading runs on a worker while the test sets and reads the flags
            // on the message thread.
            std::atomic<bool> reached { false }, released { false };
        };
        // Initialised before the constructor's body runs, so the function installed there copies a
        // valid pointer.
        const std::shared_ptr<State> state = std::make_shared<State>();
    };
}

//==============================================================================
TEST (MainComponentImport, NewClipsStartAtZeroOrLaterLastAtLeastAQuarterAndAvoidOtherClips)
{
    HeadlessMain hub;
    auto song = SongBuilders::emptySong();
    song.tracks.push_back (SongBuilders::trackWithClip ("Keys", "chords", 0, 1920, 2));
    song.tracks.push_back (SongBuilders::trackWithClip ("Empty", "melody", 0, 480, 0));
    // The helper adds a clip, so it is removed here to get a track that exists but has none.
    song.tracks[1].clips.clear();
    openSong (hub.main(), song);

    struct Case
    {
        int track, start, length;
        const char* name;
        int expectedIndex, expectedStart, expectedLength;
        const char* expectedName;
    };
    // The rows build on each other. -5 becomes 0 and 10 becomes the minimum of 480, which collides
    // with 0..1920 and moves to 1920..2400. The third, 100 with 5000, then overlaps both clips and
    // starts at 2400. Tracks 2 and -1 do not exist and give -1.
    const Case cases[] = {
        { 1, -50, 10, "", 0, 0, 480, "Clip" },
        { 0, -5, 10, "Fill", 1, 1920, 480, "Fill" },    // moved past the clip at 0..1920
        { 0, 100, 5000, "Verse", 2, 2400, 5000, "Verse" },
        { 2, 0, 480, "", -1, 0, 0, "" },
        { -1, 0, 480, "", -1, 0, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.track) + " " + juce::String (c.start) + "+" + juce::String (c.length));
        // Remembered for each row, because by the time the refused rows come the accepted ones
        // have already made undo steps.
        const auto undoable = hub->getProject().canUndo();
        const auto index = hub->addClipToTrack (c.track, c.start, c.length, c.name);
        ASSERT_EQ (index, c.expectedIndex);
        if (index < 0)
        {
            // A refused clip must not leave an empty undo step behind.
            EXPECT_EQ (hub->getProject().canUndo(), undoable);
            continue;
        }
        const auto& clip = hub->getProject().tracks[(size_t) c.track].clips[(size_t) index];
        EXPECT_EQ (clip.startTick, c.expectedStart);
        EXPECT_EQ (clip.lengthTick, c.expectedLength);
        EXPECT_EQ (clip.name, c.expectedName);
        EXPECT_TRUE (clip.notes.empty());
        // The new clip becomes the selection, so what the user does next applies to it.
        EXPECT_EQ (hub->getSelectedTrackIndex(), c.track);
        EXPECT_EQ (hub->getSelectedClipIndex(), index);
        EXPECT_TRUE (hub->getProject().canUndo());
    }
}

TEST (MainComponentImport, AClipWithoutASelectedTrackGetsANewTrackFirst)
{
    HeadlessMain hub;
    openSong (hub.main(), SongBuilders::emptySong());
    // The song has no tracks, so there is nothing that could be selected.
    ASSERT_EQ (hub->getSelectedTrackIndex(), -1);

    // The call makes the track, selects it and puts the clip on it; the 0 returned is the clip's
    // index on that new track.
    EXPECT_EQ (hub->addClipToSelectedTrackAt (960, 1920, "Idea"), 0);
    ASSERT_EQ (hub->getProject().tracks.size(), 1u);
    const auto& track = hub->getProject().tracks[0];
    EXPECT_EQ (track.name, "New Track");
    EXPECT_EQ (track.role, "melody");
    EXPECT_EQ (track.instrument.preset, "Built-in Synth");
    ASSERT_EQ (track.clips.size(), 1u);
    EXPECT_EQ (track.clips[0].startTick, 960);

    // A length of 100 grows to 480, so the clip takes 0..480 and fits before the one at 960. It
    // still gets index 1: new clips go to the end of the list, not to their place in time.
    EXPECT_EQ (hub->addClipToSelectedTrackAt (0, 100, ""), 1) << "the selected track takes the next one";
    EXPECT_EQ (hub->getProject().tracks.size(), 1u);
}

//==============================================================================
TEST (MainComponentImport, AudioFilesBecomeClipsAsLongAsTheyPlayOnTheSelectedOrANewAudioTrack)
{
    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());
    ChooserAnswers chooser (hub.main());
    const auto folder = TestSupport::freshFolder ("audio-import");
    const auto music = juce::File::getSpecialLocation (juce::File::userMusicDirectory);
    // Refers to the live project, so the checks see each import and each undo without fetching it
    // again.
    auto& song = hub->getProject();

    // No track selected: a new audio track, in the tab on screen, named after the file.
    chooser.answer = writeWav (folder.getChildFile ("takes/Take 1.wav"), 2.0, 44100.0, 2);
    hub->setSelectedTrackIndex (-1);
    // The playhead decides where the clip goes: tick 960 becomes its start.
    hub->getTransport().seek (960);
    // Audio files are imported within this call, so the checks can follow with no messages pumped.
    hub->showAudioImportDialog();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Import Audio File");
    EXPECT_EQ (chooser.requests[0].patterns, "*.wav;*.wave;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.m4a");
    EXPECT_EQ (chooser.requests[0].initialFolder, music);

    ASSERT_EQ (song.tracks.size(), 4u);
    const auto& track = song.tracks[3];
    EXPECT_EQ (track.name, "Take 1");
    EXPECT_EQ (track.role, "audio");
    EXPECT_EQ (track.instrument.kind, "audio");
    EXPECT_EQ (track.instrument.preset, "Audio");
    EXPECT_EQ (track.colour, Theme::trackColour (3).getARGB());
    // The new track is number 3 and joins the tab that held tracks 1 and 2; a track missing from
    // the tab's list would not belong to the tab on screen.
    EXPECT_EQ (song.tabs[1].trackIndices, (std::vector<int> { 1, 2, 3 })) << "in the active tab, not the first";
    ASSERT_EQ (track.audioClips.size(), 1u);
    const auto& clip = track.audioClips[0];
    EXPECT_EQ (clip.name, "Take 1");
    EXPECT_EQ (clip.filePath, chooser.answer.getFullPathName());
    EXPECT_EQ (clip.startTick, 960);
    // Two seconds at two beats a second are four beats of 480 ticks, 1920.
    EXPECT_EQ (clip.lengthTick, 1920) << "two seconds at 120 bpm";
    EXPECT_DOUBLE_EQ (clip.sourceSampleRate, 44100.0);
    EXPECT_EQ (clip.sourceNumChannels, 2);
    // 2.0 seconds times 44100 frames a second.
    EXPECT_EQ (clip.sourceLengthSamples, 88200);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 3);
    EXPECT_EQ (hub->getSelectedClipIndex(), -1);
    // A newly made SettingsFile finds the folder, so it was stored and not only kept in memory.
    EXPECT_EQ (SettingsFile (0).getValue ("audio.lastImportDir"), folder.getChildFile ("takes").getFullPathName());

    // The remembered folder comes back; the selected track takes the next clip, in start order.
    chooser.answer = writeWav (folder.getChildFile ("takes/Take 2.wav"), 0.5, 48000.0, 1);
    hub->getTransport().seek (0);
    hub->showAudioImportDialog();
    EXPECT_EQ (chooser.requests[1].initialFolder, folder.getChildFile ("takes"));
    ASSERT_EQ (song.tracks.size(), 4u);
    ASSERT_EQ (song.tracks[3].audioClips.size(), 2u);
    // Take 2 starts at 0 and Take 1 at 960, so the later import stands first: audio clips are kept
    // in start order.
    EXPECT_EQ (song.tracks[3].audioClips[0].name, "Take 2");
    EXPECT_EQ (song.tracks[3].audioClips[0].lengthTick, 480);
    EXPECT_EQ (song.tracks[3].audioClips[1].name, "Take 1");

    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tracks[3].audioClips.size(), 1u) << "the second import is one undo step";
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tracks.size(), 3u) << "the first made the track and its clip in one step";

    // An instrument track selected, blank or playing MIDI, is left alone: the file gets an audio track of its own.
    hub->projectChanged();
    hub->addTrack ("", "", "");
    // Track 3 is the blank one just added and track 1 holds MIDI notes. The new audio tracks go to
    // the end, so index 1 still means the same track in the second pass.
    for (const auto selected : { 3, 1 })
    {
        SCOPED_TRACE (selected);
        // Taken before the import and compared as text afterwards, so that a change in any saved
        // field of the track shows.
        const auto instrumentTrack = song.tracks[(size_t) selected].toVar();
        const auto tracksBefore = song.tracks.size();
        hub->setSelectedTrackIndex (selected);
        chooser.answer = folder.getChildFile ("takes/Take 1.wav");
        hub->showAudioImportDialog();
        ASSERT_EQ (song.tracks.size(), tracksBefore + 1);
        EXPECT_EQ (SafeJson::toString (song.tracks[(size_t) selected].toVar()), SafeJson::toString (instrumentTrack));
        EXPECT_EQ (song.tracks.back().name, "Take 1");
        EXPECT_EQ (song.tracks.back().instrument.kind, "audio");
        EXPECT_EQ (song.tracks.back().audioClips.size(), 1u);
        // The selection moves to the new audio track, so one more file would join it there.
        EXPECT_EQ (hub->getSelectedTrackIndex(), (int) song.tracks.size() - 1);
    }

    // A take recorded in the program keeps the built-in synth and a new track's role: its track of
    // sound still takes the next file.
    const auto takeIndex = (int) song.tracks.size() - 1;
    // After this edit neither the kind nor the role says audio, yet the track holds an audio clip.
    // It has to be told apart from the blank instrument track that was left alone above.
    hub->edit ("recorded take", [takeIndex] (MusicProject& edited)
    {
        edited.tracks[(size_t) takeIndex].instrument.kind = "builtin_synth";
        edited.tracks[(size_t) takeIndex].role = "melody";
    });
    const auto tracksBefore = song.tracks.size();
    hub->setSelectedTrackIndex (takeIndex);
    chooser.answer = folder.getChildFile ("takes/Take 1.wav");
    hub->showAudioImportDialog();
    EXPECT_EQ (song.tracks.size(), tracksBefore);
    EXPECT_EQ (song.tracks[(size_t) takeIndex].audioClips.size(), 2u);

    // A remembered folder that has gone gives way to the music folder; cancelling changes nothing.
    folder.getChildFile ("takes").deleteRecursively();
    const auto before = song.toJson();
    // A default File() is what a cancelled chooser hands back.
    chooser.answer = juce::File();
    hub->showAudioImportDialog();
    EXPECT_EQ (chooser.requests.back().initialFolder, music);
    EXPECT_EQ (song.toJson(), before);
}

TEST (MainComponentImport, FilesNoReaderOpensAreRefusedWithTheAudioImportBox)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    // The messages are compared word for word, so the language is fixed first.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());
    ChooserAnswers chooser (hub.main());
    const auto folder = TestSupport::freshFolder ("audio-import-failures");
    // A proper WAV with no frames: it has a valid header but nothing to play, and is refused with
    // the same message as the text files.
    const auto empty = writeWav (folder.getChildFile ("silence.wav"), 0.0, 44100.0, 1);

    for (const auto& file : { folder.getChildFile ("notes.wav"), folder.getChildFile ("voice.m4a"), empty })
    {
        SCOPED_TRACE (file.getFileName());
        // The silent file must keep its WAV header; only the other two are filled with text.
        if (file != empty)
            file.replaceWithText ("this is no audio");
        chooser.answer = file;
        const auto before = hub->getProject().toJson();
        hub->showAudioImportDialog();
        EXPECT_EQ (alertMessage ("Audio Import Failed"),
                   "This file could not be opened as a supported audio file.\n\nSupported formats depend on the installed JUCE codecs, "
                   "and normally include WAV, AIFF, FLAC and MP3.");
        EXPECT_EQ (hub->getProject().toJson(), before);
        // With no change to the song there must be nothing to undo.
        EXPECT_FALSE (hub->getProject().canUndo());
        EXPECT_EQ (SettingsFile (0).getValue ("audio.lastImportDir"), folder.getFullPathName()) << "the folder is remembered all the same";
        // Closed before the next file, or the search for the same title would find this box and
        // pass on the old message.
        UiInput::closeAlerts();
    }
}

//==============================================================================
TEST (MainComponentImport, VideoFilesAreReadOffTheMessageThreadAndBecomeEightBarClipsWithTheirDuration)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub;
    auto song = twoTabSong();
    // Three beats a bar make the expected length tell: 8 x 3 x 480 = 11520 ticks, where 4/4 would
    // give 15360.
    song.timeSigNumerator = 3;
    openSong (hub.main(), song);
    ChooserAnswers chooser (hub.main());

    // No track selected: the user is asked to choose one, and no file.
    hub->setSelectedTrackIndex (-1);
    hub->showVideoImportDialog();
    EXPECT_EQ (alertMessage ("Video Import"), "Please select a track first.");
    // The missing track is reported before a file is asked for, so the user does not choose one in
    // vain.
    EXPECT_TRUE (chooser.requests.empty());
    UiInput::closeAlerts();

    hub->setSelectedTrackIndex (2);
    hub->getTransport().seek (240);
    chooser.answer = FixtureSong::committedFolder().getChildFile ("fixture-clip.mp4");
    hub->showVideoImportDialog();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Import Video File");
    EXPECT_EQ (chooser.requests[0].patterns, "*.mp4;*.avi;*.mov;*.wmv;*.mkv;*.webm");
    EXPECT_EQ (chooser.requests[0].initialFolder, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    // The worker's result arrives through the message loop, which has not run since the call, so
    // the clip cannot be there yet.
    EXPECT_TRUE (hub->getProject().tracks[2].videoClips.empty()) << "the file is read on a worker first";

    // Refers to the project's own list, so the wait below sees the clip as soon as it is added.
    const auto& clips = hub->getProject().tracks[2].videoClips;
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&clips] { return ! clips.empty(); }, 10000));
    EXPECT_EQ (clips[0].name, "fixture-clip");
    EXPECT_EQ (clips[0].filePath, chooser.answer.getFullPathName());
    EXPECT_EQ (clips[0].startTick, 240);
    EXPECT_EQ (clips[0].lengthTick, 11520) << "eight bars of 3/4";
    EXPECT_NEAR (clips[0].sourceDurationMs, 1000.0, 50.0);
    // A UUID as JUCE writes it: 32 hexadecimal digits without dashes.
    EXPECT_EQ (clips[0].id.length(), 32);

    // A file the video reader cannot open is refused with its reason.
    const auto text = TestSupport::freshFolder ("video-import").getChildFile ("notes.mp4");
    text.replaceWithText ("this is no video");
    chooser.answer = text;
    const auto before = hub->getProject().toJson();
    hub->showVideoImportDialog();
    const auto message = alertMessage ("Video Import");
    EXPECT_TRUE (message.startsWith ("This file could not be imported as a video.\n\n")) << message;
    // The reason comes from the video reader, so its wording is left open; the check asks only
    // that there is one.
    EXPECT_TRUE (message.fromFirstOccurrenceOf ("\n\n", false, false).isNotEmpty()) << "the reason follows";
    EXPECT_EQ (hub->getProject().toJson(), before);
    UiInput::closeAlerts();
}

//==============================================================================
TEST (MidiImportIntoTheSong, ReplaceAllAndAddToNewTabKeepMusicalPositionsInASongOfAnotherResolution)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    // Two notes: pitch 60 at beat 1 for one beat, pitch 64 at beat 2 for half a beat, counted from
    // 0 at 100 bpm.
    const auto file = writeMidi (TestSupport::freshFolder ("midi-into-song").getChildFile ("Hook.mid"), "Lead",
                                 { { 60, 1, 1 }, { 64, 2, 0.5 } });

    // A 2/4 song at 960 per quarter: its loop runs from beat 5 to beat 9, its markers at beats 2 and 5.
    auto base = twoTabSong (960);
    base.timeSigNumerator = 2;
    base.loopStartTick = 3840;
    base.loopEndTick = 7680;
    base.loopEnabled = true;
    base.markers = { { 960, "Verse" }, { 3840, "Chorus" } };
    base.snapGridTicks = 240;

    struct Case
    {
        const char* what;
        int button;
    };
    // Each pass has its own main component and opens `base` again, so no answer sees the effects
    // of another.
    for (const auto& c : { Case { "cancel", 0 }, Case { "add to new tab", 2 }, Case { "replace all", 1 } })
    {
        SCOPED_TRACE (c.what);
        HeadlessMain hub;
        openSong (hub.main(), base);
        auto& song = hub->getProject();
        // Off zero on purpose, so that the playhead's return to the start after an import can be
        // noticed.
        hub->getTransport().seek (1000);
        const auto before = song.toJson();

        hub->showMidiImportDialogFromFile (file);
        // The question appears once the file has been read, as it counts the incoming tracks and
        // notes next to the song's own.
        EXPECT_EQ (alertMessage ("Import MIDI"),
                   "How would you like to import the MIDI file?\n\nCurrent: 3 tracks, 7 notes\nIncoming: Imported 1 tracks / 2 notes");
        ASSERT_TRUE (answerAlert ("Import MIDI", c.button));

        if (c.button == 0)
        {
            EXPECT_EQ (song.toJson(), before);
            // A cancelled import ends in silence: no message that anything was imported.
            EXPECT_EQ (UiInput::findAlert ("MIDI Imported"), nullptr);
            continue;
        }

        EXPECT_EQ (alertMessage ("MIDI Imported"),
                   c.button == 2 ? "Imported 1 tracks / 2 notes\nAdded as a new tab. The song keeps its tempo and time signature "
                                   "(120.0 BPM, 2/4); the file's notes (100.0 BPM, 4/4) were retimed to it, each sounding at its own time."
                                 : "Imported 1 tracks / 2 notes\nTempo: 100.0 BPM, Time Signature: 4/4");
        UiInput::closeAlerts();
        EXPECT_EQ (hub->getTransport().getPlayheadTick(), 0);

        if (c.button == 2)
        {
            EXPECT_EQ (song.ppq, 960) << "the song keeps its resolution";
            EXPECT_FLOAT_EQ (song.tempoBpm, 120.0f) << "and its tempo: the tabs already there play as they did";
            EXPECT_EQ (song.timeSigNumerator, 2);
            EXPECT_EQ (song.timeSigDenominator, 4);
            ASSERT_EQ (song.tracks.size(), 4u);
            const auto& added = song.tracks[3];
            EXPECT_EQ (added.name, "Hook - Lead");
            ASSERT_EQ (added.clips.size(), 1u);
            // At 100 bpm a beat lasts 0.6 s, 1.2 beats of the 120-bpm song: every note keeps its time.
            EXPECT_EQ (added.clips[0].startTick, 1152) << "0.6 s into the file is 0.6 s into the song";
            ASSERT_EQ (added.clips[0].notes.size(), 2u);
            EXPECT_EQ (added.clips[0].notes[0].durationTick, 1152);
            // Note starts count from the clip's start. The second note sounds at 1.2 s, tick 2304
            // of the song, which is 1152 after a clip that begins at 1152.
            EXPECT_EQ (added.clips[0].notes[1].startTick, 1152);
            // Half a beat at 100 bpm is 0.3 s, 0.6 beats at 120 bpm, and 0.6 x 960 = 576.
            EXPECT_EQ (added.clips[0].notes[1].durationTick, 576);
            EXPECT_EQ (song.tracks[1].clips[0].startTick, 1920) << "the song's own tracks stay where they were";
            ASSERT_EQ (song.tabs.size(), 3u);
            EXPECT_EQ (song.tabs[2].name, "Hook");
            EXPECT_EQ (song.tabs[2].trackIndices, std::vector<int> { 3 });
            EXPECT_EQ (song.activeTabIndex, 2);
            // Adding a tab leaves the loop at its old ticks, since the song's resolution did not
            // change.
            EXPECT_EQ (song.loopEndTick, 7680);
            EXPECT_EQ (hub->getSelectedTrackIndex(), 3);
            EXPECT_EQ (hub->getSelectedClipIndex(), 0);
        }
        else
        {
            // Replacing takes over the file's resolution, so everything kept from the old song is
            // scaled by 480 / 960.
            EXPECT_EQ (song.ppq, 480);
            EXPECT_FLOAT_EQ (song.tempoBpm, 100.0f) << "the file's song replaces the open one";
            EXPECT_EQ (song.timeSigNumerator, 4);
            ASSERT_EQ (song.tracks.size(), 1u);
            EXPECT_EQ (song.tracks[0].name, "Lead");
            EXPECT_EQ (song.tracks[0].clips[0].startTick, 480);
            ASSERT_EQ (song.tabs.size(), 1u) << "the old tabs named tracks that are gone";
            EXPECT_EQ (song.tabs[0].name, "Tab 1");
            EXPECT_EQ (song.tabs[0].trackIndices, std::vector<int> { 0 });
            EXPECT_EQ (song.activeTabIndex, 0);
            // 3840 x 480 / 960 = 1920, the fifth beat as before. In the file's 4/4 that is the
            // start of bar 2; in the old 2/4 it was bar 3.
            EXPECT_EQ (song.loopStartTick, 1920) << "the loop is still bar 2";
            EXPECT_EQ (song.loopEndTick, 3840);
            EXPECT_TRUE (song.loopEnabled);
            // The markers are halved as well, 960 to 480 and 3840 to 1920, and so stay on beats 2
            // and 5.
            EXPECT_EQ (song.markers[0].tick, 480);
            EXPECT_EQ (song.markers[1].tick, 1920);
            // A quarter of a beat in both songs: 240 of 960 and 120 of 480.
            EXPECT_EQ (song.snapGridTicks, 120);
            EXPECT_EQ (hub->getSelectedTrackIndex(), 0);
            EXPECT_EQ (hub->getSelectedClipIndex(), 0);
            // The transport has to follow the new resolution, or its ticks would run at the wrong
            // speed.
            EXPECT_EQ (hub->getTransport().getPpq(), 480);
        }

        // The undo has to bring back resolution, tabs, loop and markers together, which the JSON
        // comparison checks in one go.
        ASSERT_TRUE (song.undo());
        EXPECT_EQ (song.toJson(), before) << "one undo step";
    }
}

// Added as a new tab, a file keeps nothing of its own tempo and metre: the message says what was
// done, in the interface's language.
TEST (MidiImportIntoTheSong, AddToNewTabSaysTheSongKeptItsTempoAndMetre)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto folder = TestSupport::freshFolder ("midi-new-tab-message");
    struct Case
    {
        const char* name;
        bool japanese;
        double fileBpm;
        int fileNumerator, fileDenominator;
        const char* expected;
    };
    // The first two rows ask for the same import in two languages. The third file has the song's
    // own tempo and metre, so nothing is retimed and the shorter sentence is expected.
    const Case cases[] = {
        { "another tempo and metre", false, 66.0, 9, 8,
          "\nAdded as a new tab. The song keeps its tempo and time signature (120.0 BPM, 2/4); the file's notes "
          "(66.0 BPM, 9/8) were retimed to it, each sounding at its own time." },
        { "another tempo and metre, in Japanese", true, 66.0, 9, 8,
          "\n新しいタブに追加しました。曲のテンポと拍子（120.0 BPM, 2/4）はそのままで、ファイルのノート（66.0 BPM, 9/8）は"
          "それに合わせて置き直し、元の時間に鳴ります。" },
        { "the song's own tempo and metre", false, 120.0, 2, 4,
          "\nAdded as a new tab, in the song's tempo and time signature (120.0 BPM, 2/4)." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScopedLanguage language (c.japanese);
        HeadlessMain hub;
        auto song = twoTabSong (480);
        // With the tempo of 120 this gives the 2/4 that the expected messages quote for the song.
        song.timeSigNumerator = 2;
        openSong (hub.main(), song);
        const auto file = SongBuilders::writeMidiFile (folder.getChildFile (juce::String (c.fileBpm) + ".mid"), c.fileBpm,
                                                       c.fileNumerator, c.fileDenominator);

        hub->showMidiImportDialogFromFile (file);
        // Button 2 adds the file as a new tab. The title is translated too, so the box has to be
        // looked for under the name of its language.
        ASSERT_TRUE (answerAlert (c.japanese ? juce::String::fromUTF8 ("MIDIのインポート") : juce::String ("Import MIDI"), 2));
        const auto message = alertMessage (c.japanese ? juce::String::fromUTF8 ("MIDIをインポートしました") : juce::String ("MIDI Imported"));
        // The summary of tracks and notes stands in front, so only the end of the message is
        // compared.
        EXPECT_TRUE (message.endsWith (juce::String::fromUTF8 (c.expected))) << message;
        UiInput::closeAlerts();
        // Even where the file brings 66 bpm and 9/8, the song's own values stay.
        EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, 120.0f);
        EXPECT_EQ (hub->getProject().timeSigNumerator, 2);
    }
}

TEST (MidiImportIntoTheSong, AnEmptySongIsReplacedWithoutAQuestionAndFailuresAreShown)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("midi-into-empty-song");
    HeadlessMain hub;
    openSong (hub.main(), SongBuilders::emptySong());

    const auto text = folder.getChildFile ("notes.mid");
    text.replaceWithText ("this is no MIDI file");
    hub->showMidiImportDialogFromFile (text);
    EXPECT_EQ (alertMessage ("MIDI Import Failed"), "MIDI parse failed.");
    // A failed import leaves the song empty, which the next one relies on to go ahead without a
    // question.
    EXPECT_TRUE (hub->getProject().tracks.empty());
    UiInput::closeAlerts();

    hub->showMidiImportDialogFromFile (writeMidi (folder.getChildFile ("Riff.mid"), "Riff", { { 40, 0, 1 } }));
    EXPECT_EQ (alertMessage ("MIDI Imported"), "Imported 1 tracks / 1 notes\nTempo: 100.0 BPM, Time Signature: 4/4");
    // With the success message already open, a question that still existed would have been
    // skipped, so its absence is checked here.
    EXPECT_TRUE (UiInput::alertClosed ("Import MIDI")) << "an empty song is replaced without a question";
    ASSERT_EQ (hub->getProject().tracks.size(), 1u);
    EXPECT_EQ (hub->getProject().tracks[0].name, "Riff");
    UiInput::closeAlerts();
}

// Files asked for together (dropped at once) join the song one after another: the second, small
// and read at once, waits until the first, large, is in the song; its question counts what the
// first added, and the user's click on its answer adds to that and leaves the first file's tracks
// and tab as they were.
TEST (MidiImportIntoTheSong, FilesAskedForTogetherJoinTheSongInTurn)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    const auto& large = largeMidiFile();
    ASSERT_TRUE (large.existsAsFile());
    HeadlessMain hub (HeadlessMain::inWindow());
    openSong (hub.main(), SongBuilders::emptySong());

    hub->showMidiImportDialogFromFile (large);
    // Asked for while the first file is still being read. No messages are pumped between the two
    // calls, so the first cannot have joined the song yet.
    hub->showMidiImportDialogFromFile (writeMidi (TestSupport::freshFolder ("midi-in-turn").getChildFile ("Hook.mid"), "Lead", { { 60, 0, 1 } }));
    // The first file meets an empty song and goes in without a question, so the one that appears
    // belongs to the second.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::findAlert ("Import MIDI") != nullptr; }, 120000));
    EXPECT_EQ (alertMessage ("Import MIDI"),
               "How would you like to import the MIDI file?\n\nCurrent: 16 tracks, 400000 notes\nIncoming: Imported 1 tracks / 1 notes");
    const auto& song = hub->getProject();
    // Taken with the first file already in the song: this is the state that undoing the second has
    // to bring back.
    const auto before = song.toJson();
    std::vector<juce::String> firstFile;
    for (const auto& track : song.tracks)
        firstFile.push_back (juce::JSON::toString (track.toVar()));

    auto* question = UiInput::findAlert ("Import MIDI");
    auto* addToNewTab = buttonOf (*question, "Add to New Tab");
    ASSERT_NE (addToNewTab, nullptr);
    // The button's centre is converted to the box's coordinates, as the click is aimed relative to
    // the box.
    ASSERT_TRUE (X11Desktop::click (*question, question->getLocalPoint (addToNewTab, addToNewTab->getLocalBounds().getCentre())));
    // The click travels through the X server and the message loop, so the result is waited for: 16
    // tracks and one more.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&song] { return song.tracks.size() == 17; }, 60000));
    for (size_t t = 0; t < firstFile.size(); ++t)
        EXPECT_EQ (juce::JSON::toString (song.tracks[t].toVar()), firstFile[t]) << "the first file's track " << t << " stays";
    EXPECT_EQ (song.tracks[16].name, "Hook - Lead");
    ASSERT_EQ (song.tabs.size(), 2u);
    EXPECT_EQ (song.tabs[0].trackIndices.size(), 16u);
    // The second file's only track has index 16, right after the first file's 0 to 15.
    EXPECT_EQ (song.tabs[1].trackIndices, std::vector<int> { 16 });
    ASSERT_TRUE (hub->getProject().undo());
    EXPECT_EQ (song.toJson(), before) << "the second file is one undo step";
    UiInput::closeAlerts();
}

// A file of hundreds of thousands of notes takes a while to read. It is read beside the window,
// which answers meanwhile and shows how far the reading is; the song stays as it was until the
// user says how the file joins it, and then takes every note of it.
TEST (MidiImportIntoTheSong, ALargeFileIsReadWhileTheWindowAnswersAndShowsHowFarItIs)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    const auto& file = largeMidiFile();
    ASSERT_TRUE (file.existsAsFile());
    HeadlessMain hub (HeadlessMain::inWindow());
    openSong (hub.main(), twoTabSong());
    auto& song = hub->getProject();
    const auto before = song.toJson();
    std::vector<juce::String> ownTracks;
    for (const auto& track : song.tracks)
        ownTracks.push_back (juce::JSON::toString (track.toVar()));

    // Counts timer ticks on the message thread; the count stands still for as long as something
    // blocks that thread.
    TestSupport::TickGaps ticks;
    // Declared after `hub` and so destroyed before it: if an assertion ends the test early, the
    // destructor lets the reading go on before the main component is taken down.
    HeldMidiReading reading (hub.main(), file);
    hub->showMidiImportDialogFromFile (file);
    auto* progress = UiInput::findAlert ("Importing MIDI");
    ASSERT_NE (progress, nullptr) << "the call returns while the file is read, behind a progress window";
    EXPECT_EQ (UiInput::messageOf (*progress), "Etudes.mid");
    EXPECT_NE (buttonOf (*progress, "Cancel"), nullptr);
    EXPECT_EQ (UiInput::findAlert ("Import MIDI"), nullptr) << "the question waits for the reading";

    int ticksWhileReading = 0;
    double furthestShown = 0.0;
    bool songKept = true;
    // The condition runs again and again while messages are pumped. It gathers evidence while the
    // progress window is open, releases the reading once there is enough, and ends when the
    // question appears.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
    {
        if (auto* box = UiInput::findAlert ("Importing MIDI"))
        {
            // Copied only while the progress window is open, so ticks after the reading has ended
            // do not count.
            ticksWhileReading = ticks.ticks;
            // Keeps the largest value seen. A missing bar reports -1, which cannot lower a maximum
            // that starts at 0.
            furthestShown = juce::jmax (furthestShown, progressShown (*box));
        }
        // The reading goes on once the window has shown it answers meanwhile.
        if (ticksWhileReading >= 3 && furthestShown > 0.0)
            reading.release();
        // Once false it stays false, so a change to the song that was taken back again would still
        // be noticed.
        songKept = songKept && song.toJson() == before;
        return UiInput::findAlert ("Import MIDI") != nullptr;
    }, 120000)) << "the file was read";
    // The release waits for three ticks, so on a fast machine too the reading lasts long enough to
    // show that the window answers.
    EXPECT_GE (ticksWhileReading, 3) << "the window's timers ran while the file was read";
    EXPECT_GT (furthestShown, 0.0) << "the bar moved";
    EXPECT_LE (furthestShown, 1.0);
    EXPECT_TRUE (songKept) << "the song stays as it was while the file is read";
    EXPECT_TRUE (UiInput::alertClosed ("Importing MIDI"));

    EXPECT_EQ (alertMessage ("Import MIDI"),
               "How would you like to import the MIDI file?\n\nCurrent: 3 tracks, 7 notes\nIncoming: Imported 16 tracks / 400000 notes");
    ASSERT_TRUE (answerAlert ("Import MIDI", 2));   // Add to New Tab
    // The file's tempo and metre match the song's, so the message has no retiming to report.
    EXPECT_EQ (alertMessage ("MIDI Imported"),
               "Imported 16 tracks / 400000 notes\nAdded as a new tab, in the song's tempo and time signature (120.0 BPM, 4/4).");
    UiInput::closeAlerts();

    // The song's three tracks stay at 0 to 2 and the file's sixteen follow as 3 to 18.
    ASSERT_EQ (song.tracks.size(), 3u + 16u);
    for (size_t t = 0; t < ownTracks.size(); ++t)
        EXPECT_EQ (juce::JSON::toString (song.tracks[t].toVar()), ownTracks[t]) << "the song's own track " << t << " stays";
    EXPECT_EQ (PromptMeasures::noteCount (song), 7 + 400000);
    // Added as a tab, a track is named after the file and itself: "Etudes" from Etudes.mid and
    // "Part 1" from the track.
    EXPECT_EQ (song.tracks[3].name, "Etudes - Part 1");
    EXPECT_EQ (song.tracks[18].name, "Etudes - Part 16");
    // The 400,000 notes are spread evenly over 16 tracks: 25,000 each.
    EXPECT_EQ (PromptMeasures::noteCount (song.tracks[18]), 25000);
    ASSERT_EQ (song.tabs.size(), 3u);
    EXPECT_EQ (song.tabs[2].name, "Etudes");
    EXPECT_EQ (song.tabs[2].trackIndices.size(), 16u);
    EXPECT_EQ (song.activeTabIndex, 2);
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.toJson(), before) << "one undo step";
}

// Cancel, by its button or by Escape, closes the progress window at once and leaves the song
// exactly as it was: nothing added, nothing to undo, no question and no message. A file asked for
// meanwhile is read after it.
TEST (MidiImportIntoTheSong, CancellingALargeFilesReadingLeavesTheSongAsItWas)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto& large = largeMidiFile();
    ASSERT_TRUE (large.existsAsFile());
    // The small file is imported after the cancel, to show that a cancelled reading does not block
    // the queue.
    const auto small = writeMidi (TestSupport::freshFolder ("midi-after-cancel").getChildFile ("Riff.mid"), "Riff", { { 40, 0, 1 } });
    struct Case
    {
        const char* what;
        bool japanese, byEscape;
        const char *reading, *cancel, *question, *imported, *failed;
    };
    // Each row lists the box titles and the button text of its language; the last two titles are
    // for boxes that must not appear.
    const Case cases[] = {
        { "the Cancel button", false, false, "Importing MIDI", "Cancel", "Import MIDI", "MIDI Imported", "MIDI Import Failed" },
        { "Escape, in Japanese", true, true, "MIDIをインポートしています", "キャンセル", "MIDIのインポート", "MIDIをインポートしました",
          "MIDIインポート失敗" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const ScopedLanguage language (c.japanese);
        const auto reading = juce::String::fromUTF8 (c.reading), question = juce::String::fromUTF8 (c.question);
        HeadlessMain hub (HeadlessMain::inWindow());
        openSong (hub.main(), twoTabSong());
        auto& song = hub->getProject();
        const auto before = song.toJson();

        // Holds the reading so that the cancel meets it under way even on a fast machine. It is
        // never released by hand: the hold ends by itself once the import is told to stop.
        HeldMidiReading held (hub.main(), large);
        hub->showMidiImportDialogFromFile (large);
        auto* progress = UiInput::findAlert (reading);
        ASSERT_NE (progress, nullptr);
        auto* cancel = buttonOf (*progress, juce::String::fromUTF8 (c.cancel));
        ASSERT_NE (cancel, nullptr);
        // The cancel comes part way through the reading.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&held] { return held.reached(); }, 60000));
        if (c.byEscape)
            EXPECT_TRUE (UiInput::pressKey (*cancel, juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            UiInput::click (*progress, progress->getLocalPoint (cancel, cancel->getLocalBounds().getCentre()));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&reading] { return UiInput::alertClosed (reading); }, 10000))
            << "the progress window closes";

        // The next file waits for the cancelled reading to end: its question comes after it.
        hub->showMidiImportDialogFromFile (small);
        // The question can only be the small file's, since its summary names one track and one
        // note where the large file has 16 tracks.
        const auto message = alertMessage (question);
        EXPECT_TRUE (message.contains ("Imported 1 tracks / 1 notes") || message.contains (juce::String::fromUTF8 ("1トラック / 1ノート")))
            << message;
        EXPECT_EQ (song.toJson(), before) << "the cancelled file added nothing";
        // The song came fresh from a file, so any undo step here would have been left by the
        // cancelled import.
        EXPECT_FALSE (song.canUndo());
        EXPECT_TRUE (UiInput::alertClosed (juce::String::fromUTF8 (c.imported)));
        EXPECT_TRUE (UiInput::alertClosed (juce::String::fromUTF8 (c.failed)));
        // Answer 0 cancels, so the song still equals `before` after both files.
        ASSERT_TRUE (answerAlert (question, 0));   // and this one is not wanted either
        EXPECT_EQ (song.toJson(), before);
    }
}

TEST (MidiImportIntoTheSong, TheChooserStartsInTheFolderOfTheLastImportWhileItExists)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub;
    openSong (hub.main(), SongBuilders::emptySong());
    ChooserAnswers chooser (hub.main());
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    // The subfolder is made when the MIDI file is written into it, and can be deleted later
    // without touching the fresh folder around it.
    const auto folder = TestSupport::freshFolder ("midi-chooser").getChildFile ("sketches");

    chooser.answer = writeMidi (folder.getChildFile ("Idea.mid"), "Idea", { { 60, 0, 1 } });
    hub->showMidiImportDialog();
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Import MIDI File");
    EXPECT_EQ (chooser.requests[0].patterns, "*.mid;*.midi");
    // Nothing has been imported yet, so the documents folder is the fallback.
    EXPECT_EQ (chooser.requests[0].initialFolder, documents);
    EXPECT_EQ (alertMessage ("MIDI Imported").upToFirstOccurrenceOf ("\n", false, false), "Imported 1 tracks / 1 notes");
    UiInput::closeAlerts();

    chooser.answer = juce::File();   // cancelled
    hub->showMidiImportDialog();
    // The folder of the first import is offered. The chooser is cancelled this time, and that must
    // neither forget the folder nor add a track.
    EXPECT_EQ (chooser.requests[1].initialFolder, folder);
    EXPECT_EQ (hub->getProject().tracks.size(), 1u);

    folder.deleteRecursively();
    // The answer is still the cancelled one; this call is made only to see which folder is
    // offered.
    hub->showMidiImportDialog();
    EXPECT_EQ (chooser.requests[2].initialFolder, documents);
}

TEST (MidiImportIntoTheSong, GeneratedSongsBecomeTabsWithNamesOfTheirOwnAndIdsNoOtherTrackHas)
{
    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());
    auto& song = hub->getProject();

    auto generated = SongBuilders::emptySong();
    // Tempo and metre differ from the song's, so the checks below would notice if they were taken
    // over.
    generated.tempoBpm = 90.0f;
    generated.timeSigNumerator = 6;
    generated.timeSigDenominator = 8;
    generated.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 3));
    // The audio and video clips carry fixed ids. Added several times without new ids, they would
    // clash along with the clip and note ids.
    AudioClip audio;
    audio.id = "audio-1";
    generated.tracks[0].audioClips.push_back (audio);
    VideoClip video;
    video.id = "video-1";
    generated.tracks[0].videoClips.push_back (video);

    hub->importGeneratedProjectAsNewTab (SongBuilders::emptySong(), "Nothing");   // no tracks: nothing happens
    EXPECT_EQ (song.tabs.size(), 2u);
    EXPECT_FALSE (song.canUndo());

    // All three labels are blank and fall back to "Candidate", numbered from the second on; the
    // middle one shows that spaces count as blank.
    for (const auto* label : { "", "   ", "" })
        hub->importGeneratedProjectAsNewTab (generated, label);
    hub->importGeneratedProjectAsNewTab (generated, "Verse");

    // Two tabs of the song and one for each of the four additions.
    ASSERT_EQ (song.tabs.size(), 6u);
    EXPECT_EQ (song.tabs[2].name, "Candidate");
    EXPECT_EQ (song.tabs[3].name, "Candidate 2");
    EXPECT_EQ (song.tabs[4].name, "Candidate 3");
    EXPECT_EQ (song.tabs[5].name, "Verse");
    EXPECT_EQ (song.tracks[3].name, "Lead");
    EXPECT_EQ (song.tracks[4].name, "Lead") << "a label of blanks names nothing";
    // A real label goes in front of the track's name, whereas the blank ones above left it as
    // plain "Lead".
    EXPECT_EQ (song.tracks[6].name, "Verse - Lead");
    EXPECT_EQ (song.activeTabIndex, 5);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 6);
    EXPECT_FLOAT_EQ (song.tempoBpm, 120.0f) << "a generated song added as a tab leaves the song's tempo and metre";
    EXPECT_EQ (song.timeSigNumerator, 4);
    EXPECT_EQ (song.timeSigDenominator, 4);
    // Generated music is not retimed as a MIDI file is. Kept in seconds, four beats at 90 bpm
    // would become 5.33 beats at 120 bpm, 2560 ticks instead of 1920.
    EXPECT_EQ (song.tracks[6].clips[0].lengthTick, 1920) << "generated music keeps its four beats at the song's tempo";

    // The same song added four times leaves no id used twice.
    std::set<juce::String> ids;
    size_t count = 0;
    // A set drops repeated entries while the counter does not, so the two agree only if each id
    // occurs once.
    const auto collect = [&] (const juce::String& id) { ids.insert (id); ++count; };
    for (const auto& track : song.tracks)
        collect (track.id);
    // Tracks 0 to 2 are the song's own; the clip and note ids are collected from the added ones,
    // which begin at 3.
    for (size_t t = 3; t < song.tracks.size(); ++t)
    {
        const auto& track = song.tracks[t];
        for (const auto& clip : track.clips)
        {
            collect (clip.id);
            for (const auto& note : clip.notes)
                collect (note.id);
        }
        for (const auto& clip : track.audioClips)
            collect (clip.id);
        for (const auto& clip : track.videoClips)
            collect (clip.id);
    }
    EXPECT_EQ (ids.size(), count);

    ASSERT_TRUE (song.undo());
    EXPECT_EQ (song.tabs.size(), 5u) << "each addition is one undo step";
    EXPECT_EQ (song.tracks.size(), 6u);
}

TEST (MidiImportIntoTheSong, TracksThatWouldTakeTheSongPastItsLimitAreRefused)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub;
    UiTestSupport::settle (hub.main());   // the start's rebuild, before the song grows
    auto song = SongBuilders::emptySong();
    // One below the limit, 9999 tracks: a single track would still fit, but the two that follow
    // would make 10001.
    song.tracks.resize ((size_t) MusicProject::kMaxTracks - 1, SongBuilders::trackWithClip ("Many", "melody", 0, 480, 1));
    // Assigned without projectChanged(), so the main component is not asked to rebuild for
    // thousands of tracks.
    hub->getProject() = std::move (song);

    auto generated = SongBuilders::emptySong();
    generated.tracks.resize (2, SongBuilders::trackWithClip ("Pair", "melody", 0, 480, 1));
    hub->importGeneratedProjectAsNewTab (generated, "Too many");
    EXPECT_EQ (alertMessage ("Too Many Tracks"), "A song holds at most 10000 tracks, so nothing was added.");
    // Neither of the two tracks is added, not even the one that would have fitted: the import is
    // refused as a whole.
    EXPECT_EQ ((int) hub->getProject().tracks.size(), MusicProject::kMaxTracks - 1);
    EXPECT_FALSE (hub->getProject().canUndo());
    UiInput::closeAlerts();
}

// Calls the reader directly, with no main component and no progress watch, so the test needs no
// display.
TEST (MidiImportIntoTheSong, TheMidiFileTheViewsImportIsABandOfThreeTracks)
{
    const ScopedLanguage english (false);
    MusicProject song;
    juce::String summary, error;
    ASSERT_TRUE (importMidiAsProject (juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("midi/fixture-import.mid"), song, summary, error))
        << error;
    // The two tempo events appear in the summary, while the song carries one tempo, checked below
    // as 96 bpm.
    EXPECT_EQ (summary, "Imported 3 tracks / 128 notes (preserved 2 tempo events timing)");
    ASSERT_EQ (song.tracks.size(), 3u);
    EXPECT_EQ (song.tracks[0].name, "Piano");
    EXPECT_EQ (song.tracks[1].role, "bass");
    EXPECT_EQ (song.tracks[2].role, "drums");
    EXPECT_FLOAT_EQ (song.tempoBpm, 96.0f);
}

TEST (MainComponentImport, AudioFilesWhoseHeaderLiesAreRefusedAtImportAndLeaveTheirClipsSilentInAnOpenedSong)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());
    ChooserAnswers chooser (hub.main());
    const auto folder = TestSupport::freshFolder ("lying-audio");
    // An honest 60 KB file of 6000 channels (the framework's reader never finishes a frame over
    // 5,760 bytes) and a 4 KB file that claims 4 GB.
    const auto wide = TestSupport::writeWavHeader (folder.getChildFile ("wide.wav"), 6000, 16, 44100, 60000, 60000);
    // The claimed size is just under 4 GB and 4000 bytes follow. 4000 / 1024 = 3.9, the figure the
    // message quotes.
    const auto lying = TestSupport::writeWavHeader (folder.getChildFile ("lying.wav"), 2, 16, 44100, 0xfffffff0u, 4000);
    const juce::String wideReason = juce::String::fromUTF8 ("\xe2\x80\x9cwide.wav\xe2\x80\x9d has 6000 channels; an audio clip plays files of at most 64 channels.");
    const juce::String lyingReason = juce::String::fromUTF8 ("The header of \xe2\x80\x9clying.wav\xe2\x80\x9d claims 4.0 GB of audio, but the file holds only 3.9 KB: the file is damaged.");
    // And an MP3 whose frames drive the framework's decoder into copying from outside its buffers.
    const auto damaged = folder.getChildFile ("damaged.mp3");
    ASSERT_TRUE (juce::File (BRINDLESTAVE_FIXTURES_DIR).getChildFile ("mp3/reservoir-past-skipped-bytes.mp3").copyFileTo (damaged));
    // The literal is split after \x9c because the "d" of "damaged" is a hexadecimal digit and
    // would otherwise be read as part of the escape.
    const juce::String damagedReason = juce::String::fromUTF8 ("\xe2\x80\x9c" "damaged.mp3\xe2\x80\x9d is damaged: its MP3 frames refer back to audio data the file does not hold.");

    // Each file is refused for a reason of its own, and the same texts are used again below when a
    // song refers to these files.
    for (const auto& [file, reason] : { std::pair (wide, wideReason), std::pair (lying, lyingReason), std::pair (damaged, damagedReason) })
    {
        SCOPED_TRACE (file.getFileName());
        const auto before = hub->getProject().toJson();
        chooser.answer = file;
        hub->showAudioImportDialog();
        EXPECT_EQ (alertMessage ("Audio Import Failed"), reason + "\n\nNothing was added.");
        EXPECT_EQ (hub->getProject().toJson(), before);
        UiInput::closeAlerts();
    }

    // A song that refers to them opens (it used to hang), says why they stay silent, and takes edits.
    auto song = twoTabSong();
    for (const auto& file : { wide, lying, damaged })
    {
        AudioClip clip;
        clip.id = juce::Uuid().toString();
        // The path is written straight into a song, past the checks of the import, as in a song
        // whose files were changed after it was saved.
        clip.filePath = file.getFullPathName();
        song.tracks[0].audioClips.push_back (clip);
    }
    const auto songFile = folder.getChildFile ("uses lying audio.tesk");
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (songFile, song.toJson()));
    hub->getBackupManager().resetBaseline (hub->getProject());   // nothing to save: no question
    ASSERT_TRUE (hub->openProjectFile (songFile));
    // One box names all the files, in the order of their clips, with a blank line between the
    // reasons.
    EXPECT_EQ (alertMessage ("Audio File Not Played"),
               wideReason + "\n\n" + lyingReason + "\n\n" + damagedReason + "\n\nThe clips that play these files stay silent.");
    UiInput::closeAlerts();
    // A null entry means that nothing was decoded for the file, which is why its clips are silent.
    EXPECT_EQ (hub->getAudioEngine().getCachedAudioFile (wide.getFullPathName()), nullptr);
    EXPECT_EQ (hub->getAudioEngine().getCachedAudioFile (damaged.getFullPathName()), nullptr);

    // The first edit used to end the program.
    auto& project = hub->getProject();
    project.pushUndoSnapshot ("mute");
    project.tracks[0].muted = true;
    // The edit makes the main component go through the clips again; the files must stay refused
    // without a second box.
    hub->projectChanged();
    EXPECT_EQ (UiInput::findAlert ("Audio File Not Played"), nullptr) << "the files are named once, when the song opens";
    EXPECT_TRUE (project.tracks[0].muted);
}

//==============================================================================
TEST (MidiImportIntoTheSong, MoreNotesThanASongHoldsAreRefusedBeforeTheFileIsReadOrTheSongGrows)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());

    // One note past the limit, in 12 MB: note-ons in running status, each three bytes (a delta of
    // 0, a pitch, a velocity), between a tempo event and the track's end. Reading it whole took
    // gigabytes.
    const auto notes = (size_t) SongLimits::kMaxNotes + 1;
    juce::MemoryOutputStream track;
    // The lengths are passed explicitly because the data contains zero bytes, which would end a C
    // string early.
    track.write ("\x00\xff\x51\x03\x07\xa1\x20", 7);
    track.write ("\x00\x90\x3c\x64", 4);
    // Counting starts at 1 as the line above already wrote the first note, so the track holds
    // exactly `notes` note-ons.
    for (size_t i = 1; i < notes; ++i)
        track.write (i % 2 == 0 ? "\x00\x3c\x64" : "\x00\x40\x64", 3);
    track.write ("\x00\xff\x2f\x00", 4);
    juce::MemoryOutputStream midi;
    midi.write ("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14);
    midi.write ("MTrk", 4);
    // A MIDI track chunk gives its length in bytes, big-endian, before its data, so the track is
    // built in a stream of its own first.
    midi.writeIntBigEndian ((int) track.getDataSize());
    midi << track.getMemoryBlock();
    const auto file = TestSupport::freshFolder ("midi-too-many-notes").getChildFile ("Etude.mid");
    ASSERT_TRUE (file.replaceWithData (midi.getData(), midi.getDataSize()));

    const auto before = hub->getProject().toJson();
    hub->showMidiImportDialogFromFile (file);
    EXPECT_EQ (alertMessage ("MIDI Import Failed"), "This MIDI file has 4000001 notes; a song holds at most 4000000 notes, so it was not read.");
    EXPECT_EQ (hub->getProject().toJson(), before);
    UiInput::closeAlerts();
    {
        // Ends with the block, so the later messages are expected in English again.
        const ScopedLanguage japanese (true);
        MusicProject song;
        juce::String summary, error;
        // The direct call fails as well, so the limit belongs to the reader and not only to the
        // main component's import.
        EXPECT_FALSE (importMidiAsProject (file, song, summary, error));
        EXPECT_EQ (error, juce::String::fromUTF8 ("このMIDIファイルには4000001個のノートがあります。1つの曲に入るのは最大4000000ノートまでのため、読み込みませんでした。"));
    }

    // Songs that fit each alone but not together: nothing is added.
    auto full = twoTabSong();
    // 3,999,996 notes here and 3 in the other tracks make 3,999,999. The two notes to come would
    // give 4,000,001, one past the limit.
    full.tracks[0].clips[0].notes.resize ((size_t) SongLimits::kMaxNotes - 4);   // and 3 in the other tracks
    hub->getProject() = std::move (full);
    auto generated = SongBuilders::emptySong();
    generated.tracks.push_back (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 2));
    hub->importGeneratedProjectAsNewTab (generated, "Verse");
    EXPECT_EQ (alertMessage ("Too Many Notes"), "The song would then hold 4000001 notes; a song holds at most 4000000 notes, so nothing was added.");
    // The refused song must not leave an empty tab or an empty track behind.
    EXPECT_EQ (hub->getProject().tabs.size(), 2u);
    EXPECT_EQ (hub->getProject().tracks.size(), 3u);
    EXPECT_FALSE (hub->getProject().canUndo());
    UiInput::closeAlerts();
}

//==============================================================================
// A pipe named like a file blocks whoever opens it for reading until a writer comes, which none
// does. A song naming one opened, hung, and hung again at every start (it was already among the
// recent files); every path that reads a file the user named refuses it instead.
TEST (MainComponentImport, AFileWhoseOpenWouldBlockIsRefusedWhereverItIsRead)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("pipes");
    const auto audioPipe = folder.getChildFile ("stream.wav"), midiPipe = folder.getChildFile ("stream.mid");
    for (const auto& pipe : { audioPipe, midiPipe })
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    // Stands before the main component and so outlives it, which puts the import, the opening and
    // the shutdown under its watch.
    const TestSupport::HangGuard guard ("reading a pipe named like a file", 60000);

    HeadlessMain hub;
    openSong (hub.main(), twoTabSong());
    ChooserAnswers chooser (hub.main());
    const auto before = hub->getProject().toJson();
    const auto reason = juce::String::fromUTF8 ("\xe2\x80\x9cstream.wav\xe2\x80\x9d is not an audio file but a folder, pipe or device.");

    chooser.answer = audioPipe;
    hub->showAudioImportDialog();
    EXPECT_EQ (alertMessage ("Audio Import Failed"), reason + "\n\nNothing was added.");
    UiInput::closeAlerts();

    hub->showMidiImportDialogFromFile (midiPipe);
    // The MIDI import is a way of its own to the file and has its own wording, so it is tried
    // separately from the audio import.
    EXPECT_EQ (alertMessage ("MIDI Import Failed"), "This is not a MIDI file but a folder, pipe or device.");
    UiInput::closeAlerts();
    EXPECT_EQ (hub->getProject().toJson(), before);

    // A song whose clip plays the pipe opens, says why the clip is silent, and is remembered.
    auto song = twoTabSong();
    AudioClip clip;
    clip.id = juce::Uuid().toString();
    clip.filePath = audioPipe.getFullPathName();
    song.tracks[0].audioClips.push_back (clip);
    const auto songFile = folder.getChildFile ("plays a pipe.tesk");
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (songFile, song.toJson()));
    // The baseline is set to the current project, so opening another song does not stop to ask
    // about saving.
    hub->getBackupManager().resetBaseline (hub->getProject());
    ASSERT_TRUE (hub->openProjectFile (songFile));
    EXPECT_EQ (alertMessage ("Audio File Not Played"), reason + "\n\nThe clips that play this file stay silent.");
    UiInput::closeAlerts();
    ASSERT_TRUE (hub.settle());
    // The cache is looked at only after decoding has ended; before that, a missing entry would
    // prove nothing.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->getAudioEngine().isDecodingAudioClips(); }, 30000));
    EXPECT_EQ (hub->getAudioEngine().getCachedAudioFile (audioPipe.getFullPathName()), nullptr);
    // The song stands first in the list although one of its files was refused: it did open.
    EXPECT_EQ (hub->getProjectManager().getRecentFiles()[0], songFile.getFullPathName());
}

// A name of many megabytes froze the window while a label painted it, and every copy of the song
// carried it. Names are held to a sane length as the song is read.
TEST (MainComponentImport, AHugeTrackNameIsHeldToASaneLengthWhenTheSongIsRead)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    HeadlessMain hub (HeadlessMain::inWindow());
    auto song = twoTabSong();
    // Five characters repeated 4 x 1,048,576 times make 20,971,520 characters.
    const auto hugeName = juce::String::repeatedString ("Lead ", 4 << 20);   // 20 MB
    song.tracks[0].name = hugeName;
    // The id is made huge as well, since it is held to a length of its own, checked below.
    song.tracks[0].id = juce::String::repeatedString ("f", 1 << 20);
    const auto songFile = TestSupport::freshFolder ("huge-name").getChildFile ("huge name.tesk");
    ASSERT_TRUE (songFile.replaceWithText (juce::JSON::toString (song.toVar(), true)));
    // Lets go of the large texts before the song is read back.
    song = {};

    ASSERT_TRUE (hub->openProjectFile (songFile));
    ASSERT_TRUE (hub.settle());
    const auto& track = hub->getProject().tracks[0];
    // The first 512 characters are kept as they are: "Lead " 102 times and then "Le".
    EXPECT_EQ (track.name, hugeName.substring (0, 512));
    EXPECT_EQ (track.id.length(), 256);
    // The limit of 1,048,576 characters is far below the original name alone, so a copy of it kept
    // anywhere in the saved song would show.
    EXPECT_LT (hub->getProject().toJson().length(), 1 << 20) << "the song carries no megabytes of name";
    hub->setSelectedTrackIndex (0);
    // Track 0 is selected first, so that views of the selected track have the long name to paint
    // too.
    UiInput::paintEntire (hub.main());   // the labels that show the name
}

// A compressed file whose header claims far more frames than it holds: its clip takes the length
// that decodes, decoded off the message thread, and the memory of that length only.
TEST (MainComponentImport, ACompressedFileWhoseHeaderLiesDecodesToWhatItHolds)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const auto folder = TestSupport::freshFolder ("lying-flac");
    // One second of sound at 44100 Hz: what each file really holds, against the far larger count
    // its header claims.
    constexpr int kFrames = 44100;
    auto song = twoTabSong();
    juce::StringArray paths;
    for (auto* name : { "one.flac", "two.flac", "three.flac" })
    {
        // Each claims 1000 frames a byte: hundreds of millions of frames, most of a gigabyte decoded.
        const auto file = TestSupport::writeLyingFlac (folder.getChildFile (name), kFrames, 1000);
        AudioClip clip;
        clip.id = juce::Uuid().toString();
        clip.filePath = file.getFullPathName();
        clip.sourceSampleRate = 44100.0;
        // The clip starts out with the false length, so the last check shows that it was corrected
        // and not merely right from the beginning.
        clip.sourceLengthSamples = (int) (file.getSize() * 1000);   // as an import took it from the header
        song.tracks[0].audioClips.push_back (clip);
        paths.add (file.getFullPathName());
    }
    const auto songFile = folder.getChildFile ("lying flac.tesk");
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (songFile, song.toJson()));

    HeadlessMain hub;
    ASSERT_TRUE (hub->openProjectFile (songFile));
    // No messages have been pumped since the song was opened, so decoding must still be under way;
    // finished here, it would have been done within the call.
    EXPECT_TRUE (hub->getAudioEngine().isDecodingAudioClips()) << "the files are decoded off the message thread";
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->getAudioEngine().isDecodingAudioClips(); }, 60000));

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path);
        const auto entry = hub->getAudioEngine().getCachedAudioFile (path);
        ASSERT_NE (entry, nullptr);
        // The buffer is as long as the sound that was decoded. Sized from the header it would have
        // hundreds of millions of frames.
        EXPECT_EQ (entry->buffer.getNumSamples(), kFrames);
        EXPECT_EQ (entry->buffer.getNumChannels(), 1);
    }
    // The decoded length is written back to the clips of the project, not only to the engine's
    // cache.
    for (const auto& clip : hub->getProject().tracks[0].audioClips)
        EXPECT_EQ (clip.sourceLengthSamples, kFrames) << "the clip plays what the file holds";
}

// The decoded files of all clips share one budget of memory; a file that would pass it is named.
TEST (MainComponentImport, TheSongsAudioFilesShareOneMemoryBudgetAndTheFileThatWouldPassItIsNamed)
{
    if (displayMissing())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    const ScopedLanguage english (false);
    const auto folder = TestSupport::freshFolder ("audio-budget");
    auto song = twoTabSong();
    for (auto* name : { "a.wav", "b.wav", "c.wav" })
    {
        // 50,000 stereo frames decode to 400,000 bytes each.
        AudioClip clip;
        clip.id = juce::Uuid().toString();
        // The fraction is the duration that rounds to 50,000 frames. Two channels of four-byte
        // floats make 50,000 x 2 x 4 = 400,000 bytes.
        clip.filePath = writeWav (folder.getChildFile (name), 50000.0 / 44100.0, 44100.0, 2).getFullPathName();
        song.tracks[0].audioClips.push_back (clip);
    }
    const auto songFile = folder.getChildFile ("three files.tesk");
    ASSERT_TRUE (ProjectManager::atomicWriteTextFile (songFile, song.toJson()));

    HeadlessMain hub;
    // Set before the song is opened, as opening starts the loading. Two files take 800,000 bytes
    // and fit; a third would make 1,200,000. The message shows the budget as 1,000,000 / 1024 =
    // 976.6 KB.
    hub->getAudioEngine().setAudioClipBudgetBytes (1000000);
    ASSERT_TRUE (hub->openProjectFile (songFile));
    EXPECT_EQ (alertMessage ("Audio Files Too Large"),
               "This audio file was not loaded: with the song's other audio files it would take more than 976.6 KB of memory:\n"
               + folder.getChildFile ("c.wav").getFullPathName()
               + "\n\nTheir clips stay silent. Remove audio clips or use shorter files; the files are tried again at the next edit.");
    UiInput::closeAlerts();
    // Files are taken in the order of their clips: the first two keep their place and the one that
    // would pass the budget is left out.
    EXPECT_NE (hub->getAudioEngine().getCachedAudioFile (folder.getChildFile ("a.wav").getFullPathName()), nullptr);
    EXPECT_NE (hub->getAudioEngine().getCachedAudioFile (folder.getChildFile ("b.wav").getFullPathName()), nullptr);
    EXPECT_EQ (hub->getAudioEngine().getCachedAudioFile (folder.getChildFile ("c.wav").getFullPathName()), nullptr);

    // Without one of the others, it fits.
    hub->getProject().pushUndoSnapshot ("remove clip");
    // The first clip plays a.wav. Without it b.wav and c.wav need 800,000 bytes together, which is
    // within the budget.
    hub->getProject().tracks[0].audioClips.erase (hub->getProject().tracks[0].audioClips.begin());
    // The edit is what makes the refused file be tried again; decoding then runs off the message
    // thread, hence the wait.
    hub->projectChanged();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! hub->getAudioEngine().isDecodingAudioClips(); }, 30000));
    EXPECT_NE (hub->getAudioEngine().getCachedAudioFile (folder.getChildFile ("c.wav").getFullPathName()), nullptr);
}
