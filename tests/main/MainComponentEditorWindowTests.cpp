/*
 * Exercises the windows that open beside the main one (MIDI editor, drum sequencer, falling-note
 * view, variation generator and video preview) on a real desktop. The fixture owns the main
 * component, gives it a three-track song and dismisses left-over alert boxes afterwards. Tests
 * open a window through the main component, act on it with key presses, close requests or
 * transport calls, and read the outcome from the project, the transport or the component. Closing,
 * file opening and frame decoding may finish on later turns of the message loop, so checks that
 * depend on them pump messages first. Windows that may be deleted meanwhile are watched through
 * SafePointers.
 */
#include "editors/DrumSequencerComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "main/DrumSequencerWindow.h"
#include "main/PianoRollWindow.h"
#include "main/ResponsivePianoRollWindow.h"
#include "main/VideoPreviewContent.h"
#include "main/VideoPreviewWindow.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // GoogleTest builds a new fixture object for each test, so a window or selection left by one
    // test does not reach the next through `hub`.
    class EditorWindows : public ::testing::Test
    {
    protected:
        // A skip here keeps the test body from running, but GoogleTest still calls TearDown, which
        // therefore has to work without a song or an open window.
        void SetUp() override
        {
            if (! HeadlessMain::windowsAvailable())
                GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
            auto song = SongBuilders::emptySong();
            // The order is part of the contract: tests address Kick, Snare and Hats as tracks 0, 1
            // and 2. Their clips end at tick 1920, which is also where the song ends in the
            // playback tests.
            for (const auto* name : { "Kick", "Snare", "Hats" })
                song.tracks.push_back (SongBuilders::trackWithClip (name, "drums", 0, 1920, 4));
            // The song is assigned without an undo snapshot, so a test can expect canUndo() to
            // stay false. Nothing is announced either: tests that play the song call
            // projectChanged() and settle() themselves.
            hub->getProject() = song;
        }

        void TearDown() override
        {
            // Counting down keeps the indices still to be visited valid if dismissing a box takes
            // it off the list of windows.
            for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
                if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                    alert->exitModalState (0);
            // The follow-up of exitModalState() comes through the message loop. It is delivered
            // here, while `hub` still exists, as members are destroyed only after TearDown.
            TestSupport::deliverPostedCalls();
        }

        /** Each editor window, opened: its name and the component that holds the keyboard focus
            as the user meets it. */
        struct EditorWindowCase
        {
            // Names the case in failure traces; the last test also compares it with "MIDI Editor"
            // to tell that window from the others.
            const char* window;
            // Opens the window when called, not when the list is built, and returns a component
            // owned elsewhere, or null if the window was not found.
            std::function<juce::Component*()> open;
        };
        // The functions capture `this`, so the list must not outlive the fixture. Building it
        // opens nothing; a test runs the cases one by one, and windows opened by earlier cases
        // stay open behind later ones.
        std::vector<EditorWindowCase> editorWindows()
        {
            return {
                { "MIDI Editor", [this]
                  {
                      // -1 asks for no particular tick. The keyboard target is the note grid
                      // inside the piano roll, not the window or the roll around it.
                      hub->showMidiEditorWindow (-1);
                      return (juce::Component*) &hub->getMidiEditorWindowRoll()->getNoteGrid();
                  } },
                { "drum sequencer", [this]
                  {
                      hub->showDrumSequencerWindow (0);
                      return (juce::Component*) hub->getDrumSequencer();
                  } },
                { "falling-note view", [this]
                  {
                      hub->showResponsivePianoRollWindow();
                      return (juce::Component*) hub->getResponsivePianoRoll();
                  } },
                { "variation generator", [this]
                  {
                      hub->showMidiReferenceGeneratorWindow();
                      // The generator window is looked up among the desktop's windows by its
                      // title, so a changed title makes this case return null and the caller's
                      // assertion fail.
                      for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
                          if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                              if (window->getName() == "MIDI Reference Generator")
                                  return window->getContentComponent();
                      // The cast gives both return statements of this lambda the same type,
                      // Component*, which return type deduction requires.
                      return (juce::Component*) nullptr;
                  } },
            };
        }

        // `hub->` reaches the main component, `hub.` the harness around it, such as main(),
        // settle() and root.
        HeadlessMain hub;
    };

    // Takes the first alert whatever its title, so the same search serves both interface
    // languages. The pointer is borrowed and dangles once the box is dismissed and deleted.
    juce::AlertWindow* findAnyAlert()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return alert;
        return nullptr;
    }

    /** A video made by ffmpeg from its test source. */
    juce::File makeClip (const juce::String& name, double seconds)
    {
        // The folder name contains the file name, so two clips made in one test do not share a
        // folder.
        const auto file = TestSupport::freshFolder ("video-" + name).getChildFile (name);
        // The source is 160 by 120 pixels at 25 frames a second, so two seconds make 50 frames 40
        // ms apart. A later test recognises the decoded picture by its width of 160.
        const auto run = TestSupport::runProcess ({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
                                                    "testsrc=duration=" + juce::String (seconds) + ":size=160x120:rate=25",
                                                    "-pix_fmt", "yuv420p", "-c:v", "mpeg4", file.getFullPathName() },
                                                  {}, 60000);
        // An ASSERT would need a function that returns void. EXPECT records ffmpeg's output and
        // lets the function return the path all the same.
        EXPECT_EQ (run.exitCode, 0) << run.output;
        return file;
    }

    // `knownMs` is the length of the source, not of the clip: zero or less stands for a length not
    // known yet, which a preview fills in, while a positive one is kept.
    VideoClip clipOf (const juce::File& file, int start, int length, double knownMs)
    {
        VideoClip clip;
        clip.id = juce::Uuid().toString();
        clip.name = file.getFileNameWithoutExtension();
        clip.filePath = file.getFullPathName();
        clip.startTick = start;
        clip.lengthTick = length;
        clip.sourceDurationMs = knownMs;
        return clip;
    }
}

TEST_F (EditorWindows, TheMidiEditorWindowComesBackWithOrWithoutATickToShow)
{
    // The window exists before it is first shown, and closing only hides it. One raw pointer
    // therefore serves the whole test, where the drum sequencer's window needs a SafePointer.
    auto* window = hub->getMidiEditorWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isVisible());

    hub->showMidiEditorWindow (-1);
    EXPECT_TRUE (window->isOnDesktop());
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (window->isAlwaysOnTop());
    EXPECT_EQ (window->getName(), "MIDI Editor");

    window->userTriedToCloseWindow();
    EXPECT_FALSE (window->isVisible());
    // The second showing names a tick, where the first passed -1 for none; both have to bring up
    // the same window.
    hub->showMidiEditorWindow (960);
    EXPECT_EQ (hub->getMidiEditorWindow(), window);
    EXPECT_TRUE (window->isVisible());
    EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the focus task runs and finds its piano roll
}

TEST_F (EditorWindows, OneDrumSequencerWindowFollowsTheTrackAskedFor)
{
    // An index of -1 means the selected track. With nothing selected there is no track to fall
    // back on, so no window is made.
    hub->setSelectedTrackIndex (-1);
    hub->showDrumSequencerWindow (-1);
    EXPECT_EQ (hub->getDrumSequencerWindow(), nullptr) << "no track selected";
    // The song has tracks 0 to 2, so 3 is the first index past the end.
    hub->showDrumSequencerWindow (3);
    EXPECT_EQ (hub->getDrumSequencerWindow(), nullptr) << "no such track";

    hub->setSelectedTrackIndex (2);
    // Now -1 resolves to the selection, track 2, which is why the title reads Hats.
    hub->showDrumSequencerWindow (-1);
    // The SafePointer turns null when the window is deleted; that is how the replacement further
    // down is noticed without touching freed memory.
    juce::Component::SafePointer<DrumSequencerWindow> first (hub->getDrumSequencerWindow());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first->getName(), "Drum Sequencer - Hats");
    EXPECT_EQ (first->getContentComponent(), hub->getDrumSequencer());
    EXPECT_EQ (hub->getDrumSequencer()->getTrackIndex(), 2);
    EXPECT_EQ (first->getBounds().getWidth(), 720);
    EXPECT_EQ (first->getBounds().getHeight(), 348);

    // The name is changed directly in the project. Asking for track 2 again finds its window open
    // and brings that one forward, so the title is not built anew.
    hub->getProject().tracks[2].name = "Renamed";
    hub->showDrumSequencerWindow (2);
    EXPECT_EQ (hub->getDrumSequencerWindow(), first.getComponent()) << "the same track fronts its window";
    EXPECT_EQ (first->getName(), "Drum Sequencer - Hats") << "the title keeps the name it was opened with";

    // Replacement happens inside the call: the old window is gone straight afterwards, with no
    // messages pumped in between.
    hub->showDrumSequencerWindow (1);
    EXPECT_EQ (first, nullptr) << "another track replaces the window";
    ASSERT_NE (hub->getDrumSequencerWindow(), nullptr);
    EXPECT_EQ (hub->getDrumSequencer()->getTrackIndex(), 1);

    // Closing deletes it on a later turn, unless it was shown again before that.
    juce::Component::SafePointer<DrumSequencerWindow> second (hub->getDrumSequencerWindow());
    // The close request only posts the deletion. The window is shown again in the same turn, so
    // when the posted call runs it finds the window wanted and leaves it.
    second->userTriedToCloseWindow();
    hub->showDrumSequencerWindow (1);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the posted close ran
    EXPECT_EQ (hub->getDrumSequencerWindow(), second.getComponent()) << "shown again before the close ran";

    // This time nothing shows the window again, so the posted call deletes it, and the main
    // component's pointers to the window and to the sequencer both become null.
    second->userTriedToCloseWindow();
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return second == nullptr; }, 10000));
    EXPECT_EQ (hub->getDrumSequencerWindow(), nullptr);
    EXPECT_EQ (hub->getDrumSequencer(), nullptr);
    hub->showDrumSequencerWindow (1);
    EXPECT_NE (hub->getDrumSequencer(), nullptr) << "a fresh component";
}

TEST_F (EditorWindows, ClosingTheFallingNoteWindowDeletesItsViewAfterTheCloseHandler)
{
    hub->showResponsivePianoRollWindow();
    juce::Component::SafePointer<ResponsivePianoRollWindow> window (hub->getResponsivePianoRollWindow());
    auto* view = hub->getResponsivePianoRoll();
    ASSERT_TRUE (window != nullptr && view != nullptr);
    EXPECT_EQ (window->getName(), "Responsive Piano Roll");
    EXPECT_EQ (window->view, view);
    EXPECT_TRUE (view->isTimerRunning());
    // A second request while the window is open must keep the view, and with it any practice under
    // way.
    hub->showResponsivePianoRollWindow();
    EXPECT_EQ (hub->getResponsivePianoRoll(), view) << "shown again, not rebuilt";

    // Closing waits for the posted close handler, which ends practice and then deletes the view.
    // (A listener cannot read the flag while the view is being deleted: the view is no longer whole.)
    juce::Component::SafePointer<juce::Component> viewAlive (view);
    // Practice is started so that there is a state to see: it must still be on right after the
    // close request, which proves that the work is left to the posted handler.
    view->startPractice();
    window->userTriedToCloseWindow();
    EXPECT_TRUE (view->isPracticeMode()) << "nothing happens inside the close handler";
    // After this wait `view` is a dangling pointer; `viewAlive` is the one that may still be read.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return window == nullptr; }, 10000));
    EXPECT_EQ (viewAlive, nullptr);
    EXPECT_EQ (hub->getResponsivePianoRoll(), nullptr);
}

TEST_F (EditorWindows, AMissingVideoIsReportedWithItsPathInTheLanguageOfTheInterface)
{
    for (const bool japanese : { false, true })
    {
        // Declared inside the loop, so that each pass opens its box under its own language.
        const ScopedLanguage language (japanese);
        hub->showVideoPreviewWindow ("/nowhere/clip.mp4");
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findAnyAlert() != nullptr; }, 10000)) << "no box opened";
        auto* alert = findAnyAlert();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getAlertType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (alert->getName(), japanese ? juce::String::fromUTF8 ("動画プレビュー") : "Video Preview");
        // Only the end of the description is compared, which pins the sentence and the path and
        // leaves open what stands before them.
        EXPECT_TRUE (alert->getDescription().endsWith ((japanese ? juce::String::fromUTF8 ("動画ファイルが見つかりません:\n")
                                                                 : juce::String ("Video file not found:\n"))
                                                       + "/nowhere/clip.mp4"))
            << alert->getDescription();
        alert->exitModalState (0);
        // Both the preview and the box must be gone before the next pass; otherwise findAnyAlert()
        // could return the box of the previous language.
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return hub->getVideoPreviewWindow() == nullptr && findAnyAlert() == nullptr; }, 10000));
        EXPECT_EQ (hub->getVideoPreviewWindow(), nullptr);
    }
}

TEST_F (EditorWindows, APreviewedVideoKeepsOneWindowAndFillsInUnknownClipLengths)
{
    const auto clip = makeClip ("two-seconds.mp4", 2.0);
    const auto other = makeClip ("one-second.mp4", 1.0);
    auto& song = hub->getProject();
    // All three clips name the same file but differ in their stored length: 0.0 and -1.0 count as
    // unknown and are filled in, 1234.0 is positive and stays although it differs from the file.
    song.tracks[0].videoClips.push_back (clipOf (clip, 0, 1920, 0.0));
    song.tracks[1].videoClips.push_back (clipOf (clip, 960, 1920, -1.0));
    song.tracks[2].videoClips.push_back (clipOf (clip, 0, 1920, 1234.0));

    hub->showVideoPreviewWindow (clip.getFullPathName());
    juce::Component::SafePointer<VideoPreviewWindow> window (hub->getVideoPreviewWindow());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Video Preview");
    EXPECT_TRUE (window->isAlwaysOnTop());
    auto* content = dynamic_cast<VideoPreviewContent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_TRUE (content->isLoading()) << "the file opens on a worker, not on the message thread";
    EXPECT_EQ (content->getInfoLabel().getText(), "two-seconds.mp4");

    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return content->isLoaded(); }, 10000));
    // The tolerance of 50 ms leaves room for one frame, 40 ms at 25 frames a second.
    EXPECT_NEAR (content->getDurationSeconds(), 2.0, 0.05);
    EXPECT_NEAR (song.tracks[0].videoClips[0].sourceDurationMs, 2000.0, 50.0);
    EXPECT_NEAR (song.tracks[1].videoClips[0].sourceDurationMs, 2000.0, 50.0);
    EXPECT_EQ (song.tracks[2].videoClips[0].sourceDurationMs, 1234.0) << "a known length stays";
    // Filling in a length is not an edit by the user, so it must not give them something to undo.
    EXPECT_FALSE (song.canUndo()) << "no undo step";

    // Closing only hides it; the same file brings the same window back.
    window->userTriedToCloseWindow();
    EXPECT_FALSE (window->isVisible());
    hub->showVideoPreviewWindow (clip.getFullPathName());
    EXPECT_EQ (hub->getVideoPreviewWindow(), window.getComponent());
    EXPECT_TRUE (window->isVisible());

    // A different path deletes the old window within the call, unlike closing, which keeps it
    // hidden for the next time.
    hub->showVideoPreviewWindow (other.getFullPathName());
    EXPECT_EQ (window, nullptr) << "another file replaces the window";
    ASSERT_NE (hub->getVideoPreviewWindow(), nullptr);
}

TEST_F (EditorWindows, ABrokenVideoSaysWhyUnderAnEmptyArea)
{
    const auto broken = TestSupport::freshFolder ("broken-video").getChildFile ("broken.mp4");
    // The file exists, so it gets past the check for a missing file and fails only when the video
    // reader opens it.
    broken.replaceWithText ("this is no video");
    hub->getProject().tracks[0].videoClips.push_back (clipOf (broken, 0, 1920, 0.0));

    hub->showVideoPreviewWindow (broken.getFullPathName());
    auto* content = dynamic_cast<VideoPreviewContent*> (hub->getVideoPreviewWindow()->getContentComponent());
    // The wait is for the end of loading, as isLoaded() never becomes true for this file.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! content->isLoading(); }, 10000));
    EXPECT_FALSE (content->isLoaded());
    EXPECT_TRUE (content->getInfoLabel().getText().startsWith ("Error: ")) << content->getInfoLabel().getText();
    // "Error: " is seven characters long, so a longer text means that a reason follows it.
    EXPECT_GT (content->getInfoLabel().getText().length(), 7) << "with the reason";
    // A failed load leaves the unknown length at 0.0 instead of storing a made-up one.
    EXPECT_EQ (hub->getProject().tracks[0].videoClips[0].sourceDurationMs, 0.0);
    EXPECT_FALSE (content->getVideo().getCurrentFrame().isValid());
}

TEST_F (EditorWindows, TheVideoFollowsThePlayheadInsideItsClipOnly)
{
    // A two-second video on a clip from bar 3 (tick 3840) lasting four bars (8 s at 120 bpm).
    const auto file = makeClip ("follow.mp4", 2.0);
    hub->getProject().tracks[1].videoClips.push_back (clipOf (file, 3840, 7680, 2000.0));
    auto& transport = hub->getTransport();

    hub->showVideoPreviewWindow (file.getFullPathName());
    auto* content = dynamic_cast<VideoPreviewContent*> (hub->getVideoPreviewWindow()->getContentComponent());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return content->isLoaded(); }, 10000));
    auto& video = content->getVideo();

    transport.play();
    struct Step
    {
        int tick;
        bool playing;
        double position;   // seconds; negative: as it was
    };
    // At 120 bpm and 480 ticks a beat a second is 960 ticks, so the video position is (tick -
    // 3840) / 960: tick 4320 gives 0.5 s, 5280 gives 1.5 s and 6000 gives 2.25 s.
    const Step steps[] = {
        { 1920, false, 0.0 },    // before the clip: stopped
        { 4320, true, 0.5 },     // half a second in: follows and plays
        { 5280, true, 1.5 },
        { 6000, true, -1.0 },    // 2.25 s: past the video's end, left alone
        { 3000, false, -1.0 },   // before again: stopped
    };
    // The steps build on each other: a negative position is compared with where the previous step
    // left the video, so their order matters.
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.tick);
        const auto before = video.getPlayPosition();
        transport.seek (step.tick);
        // Called by hand, so that the result does not depend on when the program's own timer runs.
        hub->syncVideoPreviewToTransport();
        EXPECT_EQ (video.isPlaying(), step.playing);
        // The margin of 0.15 s allows for a playing video moving on between the sync and the
        // reading of its position.
        EXPECT_NEAR (video.getPlayPosition(), step.position >= 0.0 ? step.position : before, 0.15);
    }

    // The picture at the playhead is decoded on the worker and arrives on the message thread.
    transport.pause();
    transport.seek (4320);
    hub->syncVideoPreviewToTransport();
    EXPECT_FALSE (video.isPlaying());
    // Waiting for the frame time, not just for a valid frame, rules out a picture left from one of
    // the earlier positions.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return std::abs (video.getCurrentFrameTime() - 0.5) < 0.01; }, 5000));
    EXPECT_EQ (video.getCurrentFrame().getWidth(), 160);
}

TEST_F (EditorWindows, APlayingVideoStopsWithPlayPauseStopAndTheStopPastTheSongsEnd)
{
    // A four-second video (3840 ticks) from the song's start; the song (its MIDI clips) ends at tick 1920.
    const auto file = makeClip ("stops.mp4", 4.0);
    hub->getProject().tracks[1].videoClips.push_back (clipOf (file, 0, 7680, 4000.0));
    // The clip was added directly to the project, so the main component is told and given time to
    // finish before playback starts.
    hub->projectChanged();
    ASSERT_TRUE (hub.settle());
    auto& transport = hub->getTransport();

    hub->showVideoPreviewWindow (file.getFullPathName());
    auto* content = dynamic_cast<VideoPreviewContent*> (hub->getVideoPreviewWindow()->getContentComponent());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return content->isLoaded(); }, 10000));
    auto& video = content->getVideo();

    struct Case
    {
        const char* road;
        std::function<void()> stop;
    };
    // The functions capture local variables by reference, so they may be called only within this
    // test.
    const Case cases[] = {
        { "Space pauses", [&] { UiInput::pressKey (hub.main(), juce::KeyPress (' ', {}, ' ')); } },
        { "Stop", [&] { hub->stopPlayback(); } },
        // One beat past the song's end the playback stops by itself, and the video with it.
        { "the end of the song", [&]
          {
              // The song ends at tick 1920 and a beat is 480 ticks, so playback stops at 2400;
              // 2401 is the first tick past that point.
              transport.seek (2401);
              EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! transport.isPlaying(); }, 5000));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.road);
        // Each case starts again from tick 480, inside both the song and the video, as the case
        // before it may have left the playhead elsewhere.
        transport.seek (480);
        hub->togglePlayPause();
        ASSERT_TRUE (transport.isPlaying());
        ASSERT_TRUE (video.isPlaying());

        c.stop();
        EXPECT_FALSE (transport.isPlaying());
        EXPECT_FALSE (video.isPlaying());
    }
}

// A preview closed while it plays decodes nothing more: not while the song plays on, not after a
// pause; shown again, it follows the transport once more.
TEST_F (EditorWindows, AClosedVideoPreviewStopsDecodingAndFollowsAgainWhenShown)
{
    const auto file = makeClip ("closed.mp4", 4.0);
    hub->getProject().tracks[1].videoClips.push_back (clipOf (file, 0, 7680, 4000.0));
    hub->projectChanged();
    ASSERT_TRUE (hub.settle());
    auto& transport = hub->getTransport();

    hub->showVideoPreviewWindow (file.getFullPathName());
    juce::Component::SafePointer<VideoPreviewWindow> window (hub->getVideoPreviewWindow());
    auto* content = dynamic_cast<VideoPreviewContent*> (window->getContentComponent());
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return content->isLoaded(); }, 10000));
    auto& video = content->getVideo();

    transport.seek (480);
    hub->togglePlayPause();
    ASSERT_TRUE (video.isPlaying());
    // Hiding has to stop the video at once, although the transport keeps playing.
    window->userTriedToCloseWindow();
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (video.isPlaying()) << "closed while the song plays";
    // The timer's work is run by hand. It would start the video again here if it followed the
    // transport without regard to the window being hidden.
    hub->timerCallback();
    EXPECT_FALSE (video.isPlaying()) << "the playback's follow-up leaves a hidden preview alone";

    hub->togglePlayPause();
    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (video.isPlaying()) << "and after the pause";

    // The transport starts again while the preview is still hidden, so the showing that follows
    // has to pick up a playback already under way.
    hub->togglePlayPause();
    hub->showVideoPreviewWindow (file.getFullPathName());
    EXPECT_EQ (hub->getVideoPreviewWindow(), window.getComponent()) << "the same window comes back";
    EXPECT_TRUE (video.isPlaying()) << "shown again while playing, it follows the transport";
    hub->stopPlayback();
    EXPECT_FALSE (video.isPlaying());
}

TEST_F (EditorWindows, UndoRedoAndSaveKeysWorkInEveryEditorWindow)
{
    const auto songFile = hub.root.getChildFile ("keys.tesk");
    // The snapshot comes before the change, so undo returns to the tempo that was there. The other
    // order would record the new tempo and leave undo nothing to restore.
    const auto editTempo = [this] (float bpm)
    {
        hub->getProject().pushUndoSnapshot ("tempo");
        hub->getProject().tempoBpm = bpm;
        hub->projectChanged();
    };
    const auto cases = editorWindows();
    // JUCE's command modifier is Ctrl on Linux and Windows and the Command key on macOS.
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window);
        auto* target = c.open();
        ASSERT_NE (target, nullptr);
        ASSERT_NE (target->getPeer(), nullptr) << "the key arrives through the editor's own window";
        // The tempo goes from 120 to 97; undo must bring back 120 and redo 97.
        editTempo (97.0f);

        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress ('z', ctrl, 0)));
        EXPECT_EQ (hub->getProject().tempoBpm, 120.0f) << "Ctrl+Z";
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress ('Z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (hub->getProject().tempoBpm, 97.0f) << "Ctrl+Shift+Z";

        // The placeholder text makes a save visible: any other content means the file was written.
        // Setting it as the current file gives the save a destination.
        songFile.replaceWithText ("not saved");
        hub->getProjectManager().currentFile = songFile;
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress ('s', ctrl, 0)));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return songFile.loadFileAsString() != "not saved"; }, 5000)) << "Ctrl+S";

        // Delete stays in the window: it would take the arrangement's clips.
        hub->setSelectedTrackIndex (1);
        // With clip 0 of track 1 selected, a Delete that reached the arrangement would have
        // something to remove and the clip count would drop to 0.
        hub->setSelectedClipIndex (0);
        UiInput::pressKey (*target, juce::KeyPress (juce::KeyPress::deleteKey));
        EXPECT_EQ (hub->getProject().tracks[1].clips.size(), 1u);
        // Back to 120, the value the next window's Ctrl+Z is expected to restore.
        editTempo (120.0f);
    }
}

TEST_F (EditorWindows, AnEditorWindowPassesOnOnlyTheWindowCommandsKeys)
{
    // Nine tabs, so that each of Ctrl+1 ... 9 names one; the arrangement's tool is Select.
    auto& song = hub->getProject();
    song.tabs.clear();
    for (int i = 0; i < 9; ++i)
        song.tabs.push_back ({ "tab-" + juce::String (i), "Tab " + juce::String (i + 1), { 0, 1, 2 } });
    song.activeTabIndex = 0;
    hub->projectChanged();
    hub->setEditTool (EditTool::Select);
    hub->setSelectedTrackIndex (1);
    hub->setSelectedClipIndex (0);

    const auto cases = editorWindows();
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    std::vector<juce::KeyPress> keys;
    for (const auto digit : { '4', '5', '6', '7' })
        keys.emplace_back ((int) digit, juce::ModifierKeys(), (juce::juce_wchar) digit);   // the arrangement's tools
    // Ctrl+1 is left out because its tab is already the active one, so passing it on would change
    // nothing that the checks could see.
    for (char digit = '2'; digit <= '9'; ++digit)
        keys.emplace_back ((int) digit, ctrl, 0);                                          // the song's tabs
    keys.emplace_back (juce::KeyPress::tabKey, ctrl, 0);
    keys.emplace_back ('l', juce::ModifierKeys(), 'l');                                   // loop on
    keys.emplace_back ('[', juce::ModifierKeys(), '[');                                   // loop start
    keys.emplace_back ('m', ctrl, 0);                                                     // the MIDI editor window
    keys.emplace_back ('t', ctrl, 0);                                                     // the add-track dialog
    keys.emplace_back (juce::KeyPress::deleteKey);                                        // the arrangement's clips

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.window);
        const auto inMidiEditor = juce::String (c.window) == "MIDI Editor";
        // Hidden before each case, so that afterwards the window is visible only if the case
        // opened it or Ctrl+M got through.
        hub->getMidiEditorWindow()->setVisible (false);
        auto* target = c.open();
        ASSERT_NE (target, nullptr);
        ASSERT_NE (target->getPeer(), nullptr) << "the key arrives through the editor's own window";
        // Both records are taken after the window has opened, as opening it may add to the number
        // of windows.
        const auto before = song.toJson();
        const auto windows = juce::TopLevelWindow::getNumTopLevelWindows();

        for (const auto& key : keys)
        {
            SCOPED_TRACE (key.getTextDescription());
            UiInput::pressKey (*target, key);
            // An action may be posted instead of done at once; delivering the calls lets it show
            // before the checks.
            TestSupport::deliverPostedCalls();
            EXPECT_EQ (hub->getEditTool(), EditTool::Select);
            EXPECT_EQ (song.activeTabIndex, 0);
            EXPECT_EQ (song.toJson(), before) << "no loop, no deleted clip, no track";
            EXPECT_EQ (hub->getMidiEditorWindow()->isVisible(), inMidiEditor);
            EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), windows) << "no dialog opens";
        }

        // The transport's key still plays and pauses, whichever window is in front.
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_TRUE (hub->getTransport().isPlaying());
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        EXPECT_FALSE (hub->getTransport().isPlaying());
    }
}
