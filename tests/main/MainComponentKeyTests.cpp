/*
 * Presses keys in a main component that runs in a headless window and checks what became of the
 * song, the transport, the files, the tools and the open windows. The table tests hand their rows
 * to runCases, which gives each row a fresh KeyRig: stage, press, deliver the posted calls, check.
 * Tests that need several keys in a row, or another component as the target, drive a rig or hub
 * themselves. UiInput::pressKey is told which component gets the key, while pressWhereFocused goes
 * through the window's peer and so depends on where the focus really is.
 */
#include "app/foundation/SettingsFile.h"
#include "assistant/AIPanelComponent.h"
#include "editors/ArrangementComponent.h"
#include "editors/NoteGridComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AddTrackDialogContent.h"
#include "main/DialogTestSupport.h"
#include "main/DrumSequencerWindow.h"
#include "main/MainCommands.h"
#include "main/PianoRollWindow.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "settings/ShortcutListComponent.h"
#include "support/SongBuilders.h"

#include <map>
#include <optional>

using namespace DialogTestSupport;

namespace
{
    // JUCE's command modifier is the Ctrl bit on Linux and Windows and the Command bit on a Mac,
    // so the same tests hold on each platform. Or-ing it with Shift gives a plain int, which
    // converts to ModifierKeys.
    constexpr auto kKeyCtrl = juce::ModifierKeys::commandModifier;
    constexpr auto kKeyShift = juce::ModifierKeys::shiftModifier;
    // Written into the song file before a test starts. A save replaces it, so finding any other
    // text in the file means that a save took place.
    constexpr const char* kKeysNotSaved = "not saved yet";

    /** Adds "Tab 2" and "Tab 3" after the song's first tab, as copies of it. */
    void addTwoTabs (MusicProject& song)
    {
        // Reads tabs[0], so the song must already have a tab. The passes give "tab1" with the name
        // "Tab 2" and "tab2" with the name "Tab 3". The copy is a local one, so the push_back may
        // move the vector's storage without harm.
        for (int tab = 1; tab < 3; ++tab)
        {
            auto extra = song.tabs[0];
            extra.id = "tab" + juce::String (tab);
            extra.name = "Tab " + juce::String (tab + 1);
            song.tabs.push_back (extra);
        }
    }

    /** Where the keyboard focus is when the key arrives. */
    enum class Focus { mainWindow, writableEditor, readOnlyEditor };

    /** A main component in a window, a text field inside it, and a song file and chooser the test
        watches. */
    struct KeyRig
    {
        KeyRig()
            : hub ([] { UiTestSupport::HeadlessMain::Setup setup; setup.inWindow = true; return setup; }())
        {
            // The field is a child of the main component, so a key that the field doesn't use
            // travels up to the main component, as JUCE offers an unused key to the parents. That
            // is how Ctrl+S pressed in the field can still save.
            auto& main = hub.main();
            main.addAndMakeVisible (field);
            field.setBounds (10, 10, 100, 24);
            // The file is written before it becomes the current file, so that a plain save has a
            // place to go and asks nobody.
            songFile.replaceWithText (kKeysNotSaved);
            main.getProjectManager().currentFile = songFile;
            main.getProjectManager().chooseFile = [this] (const ProjectManager::ChooserRequest&)
            {
                // Counts the request and answers with an empty File, as a cancelled chooser does.
                // The rows can thus tell that a command asked for a file without any file being
                // opened or written.
                ++choosersShown;
                return juce::File();
            };
        }

        // Dialogs are closed while the main component is still alive, and the field is taken out
        // of it before the members go. Members are destroyed in reverse order of declaration: the
        // field first, then the hub with the field's old parent.
        ~KeyRig()
        {
            closeAll();
            hub.main().removeChildComponent (&field);
        }

        /** Presses the key where `focus` says, through the window; true when a component used it. */
        bool press (const juce::KeyPress& key, Focus focus)
        {
            // Set afresh at each press, since one rig may be pressed with different focuses: a
            // field left read-only by an earlier press becomes writable again.
            field.setReadOnly (focus == Focus::readOnlyEditor);
            if (focus == Focus::mainWindow)
                return UiInput::pressKey (hub.main(), key);
            return UiInput::pressKey (field, key);
        }

        /** An edit of the song, as every edit is made: the tempo becomes `bpm`. */
        void editTempo (float bpm)
        {
            // The order matters. The snapshot has to be taken before the tempo changes, or undo
            // would bring back the new value; projectChanged comes last, so that the transport and
            // the views are told of the finished edit. With editTempo (90) on a new song, Ctrl+Z
            // must lead back to 120.
            auto& main = hub.main();
            main.getProject().pushUndoSnapshot ("tempo");
            main.getProject().tempoBpm = bpm;
            main.projectChanged();
        }

        // Pushes no undo snapshot: this is a starting position, not an edit to be taken back.
        // projectChanged carries the three values on to the transport, whose own loop expectLoop
        // compares as well.
        void setLoop (int start, int end, bool enabled)
        {
            auto& project = hub.main().getProject();
            project.loopStartTick = start;
            project.loopEndTick = end;
            project.loopEnabled = enabled;
            hub.main().projectChanged();
        }

        /** Whether the song was written over the file it was opened from. */
        bool saved() const { return songFile.loadFileAsString() != kKeysNotSaved; }

        MainComponent& main() { return hub.main(); }
        MusicProject& song() { return hub.main().getProject(); }
        TransportState& transport() { return hub.main().getTransport(); }

        // Has to stay declared above songFile, whose initialiser reads hub.root; members are
        // initialised in the order of their declaration, not in that of their use.
        UiTestSupport::HeadlessMain hub;
        juce::TextEditor field;
        const juce::File songFile = hub.root.getChildFile ("song.tesk");
        int choosersShown = 0;
    };

    // One row of a key table. `handled` is what the press must return, that is, whether some
    // component used the key. `stage` may be empty, but `check` is called without a test, so a row
    // with nothing to check passes a function that does nothing.
    struct KeyCase
    {
        const char* name;
        juce::KeyPress key;
        Focus focus;
        std::function<void (KeyRig&)> stage;
        bool handled;
        std::function<void (KeyRig&)> check;
    };

    // GTEST_SKIP and a failed ASSERT return only from the function they stand in, not from the
    // test that called it. The tests therefore call this as their last step, so that nothing runs
    // on after a skip.
    void runCases (const std::vector<KeyCase>& cases)
    {
        if (! UiTestSupport::HeadlessMain::windowsAvailable())
            GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
        ScopedLanguage english (false);

        for (const auto& c : cases)
        {
            // Names the row in each failure message, since all rows fail on the same few lines.
            // The rig is built inside the loop, so tempo, loop, tool and windows left by one row
            // can't reach the next.
            SCOPED_TRACE (c.name);
            KeyRig rig;
            if (c.stage)
                c.stage (rig);
            // The return value is compared before the posted calls run; the check comes after
            // them, because a command may do part of its work in a message it posts. Without the
            // delivery, a check could look at a state the key has not reached yet.
            EXPECT_EQ (rig.press (c.key, c.focus), c.handled);
            EXPECT_TRUE (TestSupport::deliverPostedCalls());
            c.check (rig);
        }
    }

    /** Two clips of notes on the first track, the second selected as a click in the lanes selects it. */
    void selectSecondOfTwoClips (KeyRig& rig)
    {
        // The reference stays good while only the track's clips are replaced. The loop passes 0
        // and then 1920 for the two clips, so they don't share a position.
        auto& track = rig.song().tracks[0];
        track.clips.clear();
        for (int c = 0; c < 2; ++c)
            track.clips.push_back (SongBuilders::track ({ { 60, 0, 240, 100, "n" } }, c * 1920).clips[0]);
        // Both notes are built from the same values, the id "n" included. Separate ids are what
        // lets expectOnlyTheFirstClipLeft tell which of the two clips survived.
        track.clips[0].notes[0].id = "first-note";
        track.clips[1].notes[0].id = "second-note";
        // The change is announced before anything is selected, as the indexes below point into the
        // new clips. The selection is then set in two places: the main component's track and clip
        // index, and the arrangement's own set, where { 0, 1 } is track 0, clip 1.
        rig.main().projectChanged();
        rig.main().setSelectedTrackIndex (0);
        rig.main().setSelectedClipIndex (1);
        rig.main().getTimeline()->getArrangement().setSelectedClips ({ { 0, 1 } });
    }

    void expectOnlyTheFirstClipLeft (KeyRig& rig)
    {
        // The sizes are asserted before the elements are read, so a deletion that took both clips
        // ends here with a message instead of reading past the end. Checking the id rules out that
        // the wrong clip was deleted and one was left all the same.
        const auto& clips = rig.song().tracks[0].clips;
        ASSERT_EQ (clips.size(), 1u) << "the selected clip went";
        ASSERT_EQ (clips[0].notes.size(), 1u) << "the other clip keeps its note";
        EXPECT_EQ (clips[0].notes[0].id, "first-note");
    }

    // The loop is held twice, in the song and in the transport. Both are compared with the same
    // three values, so a key that changes the song but doesn't pass the change on fails here.
    void expectLoop (KeyRig& rig, bool enabled, int start, int end)
    {
        EXPECT_EQ (rig.song().loopEnabled, enabled);
        EXPECT_EQ (rig.song().loopStartTick, start);
        EXPECT_EQ (rig.song().loopEndTick, end);
        EXPECT_EQ (rig.transport().isLoopEnabled(), enabled);
        EXPECT_EQ (rig.transport().getLoopStartTick(), start);
        EXPECT_EQ (rig.transport().getLoopEndTick(), end);
    }
}

// The rows cover who gets a key: a writable field keeps Space, Ctrl+A and Ctrl+Z for itself, but
// lets Ctrl+S, Ctrl+O and Ctrl+N through to the song's commands. A row that expects false shows
// that a key is left unused, not merely that it had no effect.
TEST (MainComponentKeys, EachKeyReachesItsCommand)
{
    const auto nothing = [] (KeyRig&) {};
    // The loop rows count in ticks. Four bars are 4 bars x 4 beats x 480 ticks = 7680, which is
    // what L makes of an empty loop at 0. With the playhead at 9600, beyond a loop that ends at
    // 7680, "[" starts a new one there: 9600 + 7680 = 17280. Inside the loop, at 960, it moves the
    // start and keeps the end.
    std::vector<KeyCase> cases = {
        { "Space types into a writable text field", juce::KeyPress (' ', {}, ' '), Focus::writableEditor, nothing, true,
          [] (KeyRig& rig)
          {
              // The character in the field and the idle transport are both needed: together they
              // show that Space was typed and did not also start playback.
              EXPECT_EQ (rig.field.getText(), " ");
              EXPECT_FALSE (rig.transport().isPlaying());
          } },
        { "Space over a read-only text field is the main window's", juce::KeyPress (' ', {}, ' '), Focus::readOnlyEditor,
          nothing, true, [] (KeyRig& rig) { EXPECT_EQ (rig.field.getText(), ""); } },
        { "Ctrl+S saves", juce::KeyPress ('s', kKeyCtrl, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig)
          {
              // No chooser may appear, because the rig has set a current file; a plain save writes
              // over it.
              EXPECT_TRUE (rig.saved());
              EXPECT_EQ (rig.choosersShown, 0);
          } },
        { "Ctrl+S while typing in a text field saves", juce::KeyPress ('s', kKeyCtrl, 0), Focus::writableEditor, nothing,
          true, [] (KeyRig& rig) { EXPECT_TRUE (rig.saved()); } },
        { "Shift+Ctrl+S from a text field asks where to save", juce::KeyPress ('S', kKeyCtrl | kKeyShift, 0), Focus::writableEditor,
          nothing, true, [] (KeyRig& rig) { EXPECT_EQ (rig.choosersShown, 1); } },
        { "Ctrl+O from a text field opens", juce::KeyPress ('o', kKeyCtrl, 0), Focus::writableEditor, nothing, true,
          [] (KeyRig& rig) { EXPECT_EQ (rig.choosersShown, 1); } },
        { "Ctrl+N from a text field starts a new song", juce::KeyPress ('n', kKeyCtrl, 0), Focus::writableEditor,
          [] (KeyRig& rig) { rig.main().getBackupManager().resetBaseline (rig.song()); }, true,
          [] (KeyRig& rig) { EXPECT_NE (rig.main().getProjectManager().currentFile, rig.songFile); } },
        { "Ctrl+Z in a text field is the field's undo, not the song's", juce::KeyPress ('z', kKeyCtrl, 0), Focus::writableEditor,
          [] (KeyRig& rig)
          {
              // Gives the song an undo step of its own, so that there are two possible takers for
              // Ctrl+Z. If the key went past the field, the tempo would fall back from 90 to 120.
              rig.editTempo (90.0f);
              // The field takes a text set in code only once the message loop has turned (its value
              // notice puts it back otherwise); the typed letter comes later.
              rig.field.setText ("abc");
              TestSupport::deliverPostedCalls();
              rig.field.insertTextAtCaret ("d");
          }, true,
          [] (KeyRig& rig)
          {
              // The tempo is still 90, so the song's undo was not touched, and the field has lost
              // the "d" that was its last step.
              EXPECT_FLOAT_EQ (rig.song().tempoBpm, 90.0f);
              EXPECT_EQ (rig.field.getText(), "abc");
          } },
        { "Ctrl+A in a text field selects its text", juce::KeyPress ('a', kKeyCtrl, 0), Focus::writableEditor,
          [] (KeyRig& rig) { rig.field.setText ("abc"); }, true,
          [] (KeyRig& rig) { EXPECT_EQ (rig.field.getHighlightedText(), "abc"); } },
        { "Ctrl+K from a text field is nobody's", juce::KeyPress ('k', kKeyCtrl, 0), Focus::writableEditor, nothing, false, nothing },
        { "Shift+Ctrl+S is not a plain save", juce::KeyPress ('S', kKeyCtrl | kKeyShift, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig) { EXPECT_FALSE (rig.saved()); } },
        { "Ctrl+Z with nothing to undo is swallowed", juce::KeyPress ('z', kKeyCtrl, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig)
          {
              // The key counts as used although there is no step to take back, and the tempo stays
              // at the 120 a new song has.
              EXPECT_FALSE (rig.song().canUndo());
              EXPECT_FLOAT_EQ (rig.song().tempoBpm, 120.0f);
          } },
        { "Ctrl+Z undoes", juce::KeyPress ('z', kKeyCtrl, 0), Focus::mainWindow, [] (KeyRig& rig) { rig.editTempo (90.0f); }, true,
          [] (KeyRig& rig)
          {
              // The song's tempo alone would not be enough: the transport keeps its own, and it
              // has to follow an undo as it follows an edit.
              EXPECT_FLOAT_EQ (rig.song().tempoBpm, 120.0f);
              EXPECT_FLOAT_EQ (rig.transport().getTempoBpm(), 120.0f) << "through the change fan-out";
          } },
        { "Ctrl+Y redoes", juce::KeyPress ('y', kKeyCtrl, 0), Focus::mainWindow,
          [] (KeyRig& rig) { rig.editTempo (90.0f); rig.song().undo(); }, true,
          [] (KeyRig& rig) { EXPECT_FLOAT_EQ (rig.song().tempoBpm, 90.0f); } },
        { "Shift+Ctrl+Z redoes", juce::KeyPress ('Z', kKeyCtrl | kKeyShift, 0), Focus::mainWindow,
          [] (KeyRig& rig) { rig.editTempo (90.0f); rig.song().undo(); }, true,
          [] (KeyRig& rig) { EXPECT_FLOAT_EQ (rig.song().tempoBpm, 90.0f); } },
        { "L on an empty loop makes four bars", juce::KeyPress ('l', {}, 'l'), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (0, 0, false); }, true,
          [] (KeyRig& rig) { expectLoop (rig, true, 0, 7680); } },
        { "L turns a loop off", juce::KeyPress ('l', {}, 'l'), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (960, 1920, true); }, true,
          [] (KeyRig& rig) { expectLoop (rig, false, 960, 1920); } },
        { "[ past the loop end starts four bars there", juce::KeyPress ('[', {}, '['), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (0, 7680, true); rig.transport().seek (9600); }, true,
          [] (KeyRig& rig) { expectLoop (rig, true, 9600, 17280); } },
        { "[ inside the loop moves its start", juce::KeyPress ('[', {}, '['), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (0, 7680, true); rig.transport().seek (960); }, true,
          [] (KeyRig& rig) { expectLoop (rig, true, 960, 7680); } },
        { "] before the loop start changes nothing", juce::KeyPress (']', {}, ']'), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (1920, 7680, true); rig.transport().seek (960); }, true,
          [] (KeyRig& rig) { expectLoop (rig, true, 1920, 7680); } },
        { "] after the loop start ends the loop there", juce::KeyPress (']', {}, ']'), Focus::mainWindow,
          [] (KeyRig& rig) { rig.setLoop (1920, 7680, true); rig.transport().seek (9600); }, true,
          [] (KeyRig& rig) { expectLoop (rig, true, 1920, 9600); } },
        { "Ctrl+D on a track that is not drums", juce::KeyPress ('d', kKeyCtrl, 0), Focus::mainWindow,
          [] (KeyRig& rig) { rig.main().setSelectedTrackIndex (0); rig.song().tracks[0].role = "melody"; }, false,
          [] (KeyRig& rig) { EXPECT_EQ (rig.main().getDrumSequencer(), nullptr); } },
        { "Ctrl+T opens the add-track dialog", juce::KeyPress ('t', kKeyCtrl, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig&) { EXPECT_NE (findContent<AddTrackDialogContent>(), nullptr); } },
        { "Escape hides the backup history", juce::KeyPress (juce::KeyPress::escapeKey), Focus::mainWindow,
          [] (KeyRig& rig) { rig.main().getBackupBrowser()->setVisible (true); }, true,
          [] (KeyRig& rig) { EXPECT_FALSE (rig.main().getBackupBrowser()->isVisible()); } },
        { "Escape with nothing to close", juce::KeyPress (juce::KeyPress::escapeKey), Focus::mainWindow, nothing, false,
          nothing },
        { "Ctrl+/ is handled", juce::KeyPress ('/', kKeyCtrl, 0), Focus::mainWindow, nothing, true, nothing },
        { "Ctrl with another key is not", juce::KeyPress ('j', kKeyCtrl, 0), Focus::mainWindow, nothing, false, nothing },
        { "Shift+3 is not a tool", juce::KeyPress ('3', kKeyShift, 0), Focus::mainWindow, nothing, false,
          [] (KeyRig& rig) { EXPECT_EQ (rig.main().getEditTool(), MainComponent::EditTool::Select); } },
        { "3 over a read-only text field is not a tool", juce::KeyPress ('3', {}, '3'), Focus::readOnlyEditor, nothing, false,
          [] (KeyRig& rig) { EXPECT_EQ (rig.main().getEditTool(), MainComponent::EditTool::Select); } },
    };

    // Each row starts from Range, so that digit 1 has something to change: a new main component
    // already has Select. The check relies on EditTool's values following the keys, digit 1 for
    // value 0 up to digit 7 for value 6. The digit is captured by value because the check runs
    // after this loop has ended.
    for (int digit = 1; digit <= 7; ++digit)
        cases.push_back ({ "a digit picks its tool", juce::KeyPress ('0' + digit, {}, (juce::juce_wchar) ('0' + digit)),
                           Focus::mainWindow, [] (KeyRig& rig) { rig.main().setEditTool (MainComponent::EditTool::Range); },
                           true, [digit] (KeyRig& rig) { EXPECT_EQ ((int) rig.main().getEditTool(), digit - 1); } });
    runCases (cases);
}

// These rows follow the keys as far as the running transport: whether it plays or records once the
// posted calls are through. A read-only field types nothing, so Space pressed there must start
// playback just as it does in the main window.
TEST (MainComponentKeys, KeysReachTheTransportAndFileCommands)
{
    const auto nothing = [] (KeyRig&) {};
    runCases ({
        { "Space plays", juce::KeyPress (' ', {}, ' '), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig) { EXPECT_TRUE (rig.transport().isPlaying()); } },
        { "Space over a read-only text field plays", juce::KeyPress (' ', {}, ' '), Focus::readOnlyEditor, nothing, true,
          [] (KeyRig& rig) { EXPECT_TRUE (rig.transport().isPlaying()); } },
        { "Shift+Ctrl+S asks where to save", juce::KeyPress ('S', kKeyCtrl | kKeyShift, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig) { EXPECT_EQ (rig.choosersShown, 1); } },
        { "R arms recording", juce::KeyPress ('r', {}, 'r'), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig) { EXPECT_TRUE (rig.transport().isRecording()); } },
        { "Ctrl+Z while recording ends the take first", juce::KeyPress ('z', kKeyCtrl, 0), Focus::mainWindow,
          [] (KeyRig& rig)
          {
              // The tempo edit comes before recording is switched on, so that Ctrl+Z finds a step
              // in the song as well as a take in progress.
              rig.editTempo (90.0f);
              rig.main().setRecordingEnabled (true);
              // A failed ASSERT leaves only this lambda; the key is still pressed and the check
              // still runs, so the trace may show later failures that follow from this one.
              ASSERT_TRUE (rig.transport().isRecording());
          },
          true,
          [] (KeyRig& rig)
          {
              EXPECT_FALSE (rig.transport().isRecording());
          } },
    });
}

// The windows these keys open are built in another branch; enable once it is on main.
TEST (MainComponentKeys, KeysReachTheCommandsOfWindows)
{
    const auto nothing = [] (KeyRig&) {};
    runCases ({
        { "Delete in the mixer view is not the main window's", juce::KeyPress (juce::KeyPress::deleteKey), Focus::mainWindow,
          [] (KeyRig& rig)
          {
              // The row expects false: in the mixer the main window must leave Delete unused, so
              // that it can't delete a clip the user isn't looking at.
              rig.main().switchWorkspace (MainComponent::WorkspaceView::mixer);
              ASSERT_EQ (rig.main().getWorkspaceView(), MainComponent::WorkspaceView::mixer);
          },
          false, nothing },
        { "Delete in the main window deletes the clip selected in the lanes, and only it", juce::KeyPress (juce::KeyPress::deleteKey),
          Focus::mainWindow, [] (KeyRig& rig) { selectSecondOfTwoClips (rig); }, true,
          [] (KeyRig& rig) { expectOnlyTheFirstClipLeft (rig); } },
        { "Backspace in the main window does the same", juce::KeyPress (juce::KeyPress::backspaceKey), Focus::mainWindow,
          [] (KeyRig& rig) { selectSecondOfTwoClips (rig); }, true, [] (KeyRig& rig) { expectOnlyTheFirstClipLeft (rig); } },
        { "Ctrl+Shift+D on a drum track opens its step sequencer", UiInput::keyboardLetter ('d', juce::ModifierKeys (kKeyCtrl | kKeyShift)), Focus::mainWindow,
          [] (KeyRig& rig) { rig.main().setSelectedTrackIndex (0); rig.song().tracks[0].role = "drums"; }, true,
          [] (KeyRig& rig) { EXPECT_NE (rig.main().getDrumSequencer(), nullptr); } },
        { "Ctrl+M opens the MIDI editor window", juce::KeyPress ('m', kKeyCtrl, 0), Focus::mainWindow, nothing, true,
          [] (KeyRig& rig) { EXPECT_TRUE (rig.main().getMidiEditorWindow()->isVisible()); } },
    });
}

// Follows the bindings in a full circle: stored settings are read at start, one binding is changed
// and saved, the file is read back, the keys are tried, and a new KeyBindings object loads the
// result.
TEST (KeyBindings, StoredBindingsAreReadWithTheirMeaningAndWrittenBack)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";

    // The settings go into the setup before the hub is built from it, because the main component's
    // bindings are expected to be there as soon as it exists.
    UiTestSupport::HeadlessMain::Setup setup;
    setup.settings.set ("shortcut.undo.keyCode", "-1");            // keeps the default
    // This 1 would be Shift, but it is ignored along with the unusable key code beside it: the
    // binding falls back as a whole, and undo stays Ctrl+Z.
    setup.settings.set ("shortcut.undo.modifiers", "1");
    setup.settings.set ("shortcut.save.keyCode", juce::String ((int) 'P'));   // no modifiers stored
    setup.settings.set ("shortcut.open.keyCode", juce::String ((int) 'O'));
    // The file has a numbering of its own, 1 for Shift and 8 for Command, on each platform. In
    // memory JUCE's values count: on Linux the command modifier is the Ctrl bit, 2, so a stored 9
    // is read as 2 + 1 = 3 and must be written back as 9.
    setup.settings.set ("shortcut.open.modifiers", "9");           // Shift + Command
    setup.settings.set ("shortcut.record.keyCode", juce::String ((int) 'R'));
    // 10 is 8 + 2. The 2 is dropped on reading, and what remains is the Command bit alone, turned
    // into kKeyCtrl.
    setup.settings.set ("shortcut.record.modifiers", "10");        // a Mac Control flag beside Command
    setup.inWindow = true;
    UiTestSupport::HeadlessMain hub (setup);

    const auto& bindings = hub->getKeyBindings();
    EXPECT_EQ (bindings.undo.keyCode, 'Z');
    EXPECT_EQ (bindings.undo.modifiers, kKeyCtrl);
    EXPECT_EQ (bindings.save.keyCode, 'P');
    // A key code without stored modifiers means a key pressed alone. The default's Ctrl isn't put
    // in for the missing value, so save becomes plain P.
    EXPECT_EQ (bindings.save.modifiers, 0);
    EXPECT_EQ (bindings.open.modifiers, kKeyCtrl | kKeyShift);
    EXPECT_EQ (bindings.record.modifiers, kKeyCtrl) << "Control had no part in a match";

    // Rebound and saved: Ctrl+K toggles the loop, and the settings file keeps Command as 8.
    auto changed = bindings;
    // `changed` started as a copy of all the bindings, so setting it back replaces one of them and
    // keeps the others as they were read.
    changed.loopToggle = { 'K', kKeyCtrl };
    hub->setKeyBindings (changed);
    // Setting the bindings and writing them to the settings are separate steps; the file is looked
    // at only after this one.
    hub->saveKeyBindings();
    {
        // A second SettingsFile reads what was stored rather than what the main component
        // remembers. The open binding, which nobody changed, has to come through the reading and
        // writing as the same 9.
        SettingsFile settings (0);
        EXPECT_EQ (settings.getIntValue ("shortcut.loopToggle.keyCode"), (int) 'K');
        EXPECT_EQ (settings.getIntValue ("shortcut.loopToggle.modifiers"), 8);
        EXPECT_EQ (settings.getIntValue ("shortcut.open.modifiers"), 9);
    }

    // The old key must be dead, not just joined by a new one: L goes unused and the loop stays off
    // before Ctrl+K is tried.
    EXPECT_FALSE (UiInput::pressKey (hub.main(), juce::KeyPress ('l', {}, 'l')));
    EXPECT_FALSE (hub->getProject().loopEnabled);
    EXPECT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('k', kKeyCtrl, 0)));
    EXPECT_TRUE (hub->getProject().loopEnabled);

    // What the next start reads.
    KeyBindings reloaded;
    reloaded.loadFromProperties (SettingsFile (0));
    EXPECT_EQ (reloaded.loopToggle.keyCode, 'K');
    EXPECT_EQ (reloaded.loopToggle.modifiers, kKeyCtrl);
}

// Runs the same keys twice, once on the arrangement and once on the note grid, and expects the
// same effect from both. The keys come in one long sequence on one rig, so each step starts from
// the state the one before it left.
TEST (MainComponentKeys, TheSheetsKeysWorkFromTheTimelineAndThePianoRoll)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    ScopedLanguage english (false);

    enum class Where { lanes, pianoRoll };
    for (const auto where : { Where::lanes, Where::pianoRoll })
    {
        SCOPED_TRACE (where == Where::lanes ? "focus in the arrangement" : "focus in the piano roll below it");
        KeyRig rig;
        auto& main = rig.main();
        auto& song = rig.song();
        // ensureTabsExist has to come between the clearing and addTwoTabs, which copies tabs[0].
        // The cases below count on exactly three tabs, with the indexes 0 to 2.
        song.tabs.clear();
        song.ensureTabsExist();
        addTwoTabs (song);
        song.tracks[0].role = "drums";
        main.projectChanged();
        main.setSelectedTrackIndex (0);
        auto& grid = main.getLowerPanel()->getPianoRoll().getNoteGrid();
        // JUCE gives the keyboard focus only to a component that is showing, so with a hidden grid
        // the keys below would not arrive where they are meant to.
        ASSERT_TRUE (grid.isShowing());
        // The cast gives both arms of the conditional the same type; without it the two component
        // classes have no common reference type.
        juce::Component& target = where == Where::lanes ? (juce::Component&) main.getTimeline()->getArrangement() : grid;
        const auto press = [&target] (const juce::KeyPress& key) { return UiInput::pressKey (target, key); };

        // Ctrl+K shows and hides the chord helper of the piano roll in view.
        ASSERT_FALSE (grid.showChordPanel);
        EXPECT_TRUE (press (juce::KeyPress ('k', kKeyCtrl, 0)));
        EXPECT_TRUE (grid.showChordPanel);
        EXPECT_TRUE (press (juce::KeyPress ('k', kKeyCtrl, 0)));
        EXPECT_FALSE (grid.showChordPanel);

        // Ctrl+Tab, Ctrl+Shift+Tab and Ctrl+number move between the tabs, round at the ends.
        struct TabCase { juce::KeyPress key; int tab; };
        // The cases run in order, each from the tab the last one reached: 0 to 1, 1 to 2, then
        // round to 0, and back round to 2 with Shift. Ctrl+9 and Ctrl+4 leave tab 2 active in a
        // song of three tabs but still count as used, and Ctrl+1 returns to the first tab.
        const TabCase tabCases[] = {
            { juce::KeyPress (juce::KeyPress::tabKey, kKeyCtrl, 0), 1 },  { juce::KeyPress (juce::KeyPress::tabKey, kKeyCtrl, 0), 2 },
            { juce::KeyPress (juce::KeyPress::tabKey, kKeyCtrl, 0), 0 },  { juce::KeyPress (juce::KeyPress::tabKey, kKeyCtrl | kKeyShift, 0), 2 },
            { juce::KeyPress ('9', kKeyCtrl, 0), 2 }, { juce::KeyPress ('4', kKeyCtrl, 0), 2 }, { juce::KeyPress ('1', kKeyCtrl, 0), 0 },
        };
        for (const auto& c : tabCases)
        {
            EXPECT_TRUE (press (c.key)) << c.key.getTextDescription();
            EXPECT_EQ (song.activeTabIndex, c.tab) << c.key.getTextDescription();
        }

        // Ctrl+Shift+D opens the drum sequencer of the selected drum track from both, writing
        // nothing; Ctrl+D (Duplicate in the piano roll) with no note selected does nothing at all.
        main.setSelectedTrackIndex (0);
        // The whole song as JSON and the number of undo steps are both kept. An edit that was made
        // and put back would leave the JSON equal, but the extra step would still show in the
        // count.
        const auto songBefore = song.toJson();
        const auto stepsBefore = song.getUndoManager()->getHistory().getUndoDescriptions().size();
        // What this press returns is not compared, since the test cares about effects: no
        // sequencer opens, and the song and step count checked below are unchanged.
        press (UiInput::keyboardLetter ('d', kKeyCtrl));
        EXPECT_EQ (main.getDrumSequencer(), nullptr);
        EXPECT_TRUE (press (UiInput::keyboardLetter ('d', juce::ModifierKeys (kKeyCtrl | kKeyShift))));
        EXPECT_NE (main.getDrumSequencer(), nullptr);
        EXPECT_TRUE (song.toJson() == songBefore);
        EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescriptions().size(), stepsBefore);
        closeAll();
    }
}

// Space is a key binding like any other: with Play on P and Record on Space, Space records from
// every view, and the views that kept it for playback of their own leave it to the bindings.
TEST (MainComponentKeys, SpaceFollowsTheBindingsInTheEditorsAndTheAssistant)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    ScopedLanguage english (false);

    enum class Where { pianoRoll, fallingNotes, assistant };
    for (const auto where : { Where::pianoRoll, Where::fallingNotes, Where::assistant })
    {
        SCOPED_TRACE (where == Where::pianoRoll ? "piano roll" : where == Where::fallingNotes ? "falling-note view" : "assistant");
        KeyRig rig;
        auto& main = rig.main();
        // A copy of the present bindings, changed and set back as a whole. Play and Record are
        // moved together, so that Space belongs to one command at a time.
        auto bindings = main.getKeyBindings();
        bindings.play = { 'P', 0 };
        bindings.record = { juce::KeyPress::spaceKey, 0 };
        main.setKeyBindings (bindings);
        main.setSelectedTrackIndex (0);

        juce::Component* target = nullptr;
        if (where == Where::pianoRoll)
        {
            target = &main.getLowerPanel()->getPianoRoll().getNoteGrid();
        }
        else if (where == Where::fallingNotes)
        {
            // The window is opened first, as the target is fetched from the main component
            // straight afterwards; the assertions below catch a view that is missing or hidden.
            main.showResponsivePianoRollWindow();
            target = main.getResponsivePianoRoll();
        }
        else
        {
            // The chat transcript: a read-only text field, where Space types nothing.
            TestSupport::deliverPostedCalls();
            // findChildWithID looks only among a component's direct children and returns null if
            // none matches, so the transcript has to sit directly in the panel under this ID.
            target = main.getAIPanel()->findChildWithID ("chatDisplay");
        }
        ASSERT_NE (target, nullptr);
        ASSERT_TRUE (target->isShowing());

        // Space is sent with its character, as a real keyboard sends it, so a view that wanted to
        // take it for itself would have the chance.
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_TRUE (rig.transport().isRecording()) << "Space is Record here";

        // Back to a standstill before P is tried, or the playback check could pass on what Space
        // had started. togglePlayPause switches either way, so it may be called only while the
        // transport plays.
        main.setRecordingEnabled (false);
        if (rig.transport().isPlaying())
            main.togglePlayPause();
        EXPECT_TRUE (UiInput::pressKey (*target, juce::KeyPress ('p', {}, 'p')));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        EXPECT_TRUE (rig.transport().isPlaying()) << "P is Play here";
        EXPECT_FALSE (rig.transport().isRecording());
        // Playback is known to be on at this point, so the toggle stops it before the windows are
        // closed and the next view gets its own rig.
        main.togglePlayPause();
        closeAll();
    }
}

// The keys are taken from the shortcut sheet and then pressed, so a sheet that promises one key
// while the grid listens to another fails the test.
TEST (MainComponentKeys, ThePianoRollsSnapKeysAreTheOnesTheSheetShows)
{
    if (! UiTestSupport::HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    KeyRig rig;
    auto& grid = rig.main().getLowerPanel()->getPianoRoll().getNoteGrid();
    const auto ppq = rig.song().ppq;
    // Maps the sheet's action names to grid steps worked out from the song's own resolution. At
    // 480 ticks a beat they are 1920, 480, 240, 120 and 60.
    const std::map<juce::String, int> snapOf { { "Snap: Bar", 4 * ppq }, { "Snap: Beat (1/4)", ppq }, { "Snap: 1/8", ppq / 2 },
                                                 { "Snap: 1/16", ppq / 4 }, { "Snap: 1/32", ppq / 8 } };
    int checked = 0;
    const ShortcutListComponent sheet;
    for (const auto& category : sheet.getCategories())
        for (const auto& entry : category.entries)
            if (category.title == "Piano Roll" && snapOf.count (entry.action) > 0)
            {
                SCOPED_TRACE (entry.action + ": " + entry.keys);
                // 7 is none of the expected steps, so a key that does nothing can't pass by
                // finding its value already set.
                grid.snapTicks = 7;
                const auto character = entry.keys.getLastCharacter();
                // Puts the text together again from its last character and compares all of it. A
                // sheet entry in another form, with a second key for instance, stops here before a
                // wrong key is pressed.
                ASSERT_EQ (entry.keys, "Alt+" + juce::String::charToString (character));
                EXPECT_TRUE (UiInput::pressKey (grid, juce::KeyPress ((int) character, UiInput::alt, 0)));
                // The same digit without Alt picks a tool, so this shows that the Alt key wasn't
                // taken for the plain one.
                EXPECT_EQ (rig.main().getEditTool(), MainComponent::EditTool::Select) << "the timeline's tool stays";
                EXPECT_EQ (grid.snapTicks, snapOf.at (entry.action));
                ++checked;
            }
    // An entry that was renamed or moved out of "Piano Roll" would be passed over in silence by
    // the loop; the count makes that a failure.
    EXPECT_EQ (checked, 5);
}

namespace
{
    /** Delivers a key to whatever holds the focus in the window, as the desktop does: no component
        is given the focus for it. */
    bool pressWhereFocused (juce::Component& inWindow, const juce::KeyPress& key)
    {
        // A component that is in no window has no peer; the key then counts as unused. The posted
        // calls are delivered in either case, so the caller can look at the result at once.
        auto* peer = inWindow.getPeer();
        const bool used = peer != nullptr && peer->handleKeyPress (key);
        TestSupport::deliverPostedCalls();
        return used;
    }

    /** Clicks the button of the alert box once it is open, from a timer (for a box that waits for
        its answer in a loop of its own); sets `clicked` then. */
    void clickAlertButtonLater (const juce::String& title, const juce::String& buttonText, bool& clicked, int triesLeft = 200)
    {
        // Looks every 50 ms and starts itself again with one try fewer: with 200 tries left that
        // is at most 201 looks, about ten seconds, after which it gives up and `clicked` stays
        // false. The texts are copied into the timer's lambda, but `clicked` is a reference, so
        // the caller's variable must live until the click or the last try.
        juce::Timer::callAfterDelay (50, [title, buttonText, &clicked, triesLeft]
        {
            auto* alert = UiInput::findAlert (title);
            if (alert == nullptr)
            {
                if (triesLeft > 0)
                    clickAlertButtonLater (title, buttonText, clicked, triesLeft - 1);
                return;
            }
            // JUCE's AlertWindow holds its buttons as child components, so the right one is found
            // by its type and its text. If none has this text, `clicked` stays false and the
            // caller notices.
            for (auto* component : alert->getChildren())
                if (auto* button = dynamic_cast<juce::TextButton*> (component); button != nullptr && button->getButtonText() == buttonText)
                {
                    UiInput::click (*button, button->getLocalBounds().getCentre());
                    clicked = true;
                }
        });
    }

    /** Waits for the alert box and clicks its button; false when either is missing. */
    bool answerBox (const juce::String& title, const juce::String& button)
    {
        // For boxes that open without holding up the caller, unlike those clickAlertButtonLater is
        // for. The null test comes first, so a missing box gives false and is never dereferenced.
        auto* alert = UiInput::waitForAlert (title);
        return alert != nullptr && clickAlertButton (*alert, button);
    }
}

// Ctrl+Q quits, as the desktop does everywhere; the quantise box moved to Q.
TEST (MainComponentKeys, CtrlQIsQuitAndQOpensTheQuantizeBox)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    KeyRig rig;
    EXPECT_EQ (MainCommands::menuItem (rig.main(), MainCommands::quit).shortcutKeyDescription, "Ctrl+Q");
    EXPECT_EQ (MainCommands::menuItem (rig.main(), MainCommands::quantizeClip).shortcutKeyDescription, "Q");

    // The quantise box needs a clip to work on, so one is selected in the main component and in
    // the lanes. Without it, a missing box after Ctrl+Q would prove little.
    rig.main().setSelectedTrackIndex (0);
    rig.main().setSelectedClipIndex (0);
    rig.main().getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
    EXPECT_TRUE (rig.press (juce::KeyPress ('q', kKeyCtrl, 0), Focus::mainWindow));
    EXPECT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (UiInput::findAlert ("Quantize"), nullptr) << "Ctrl+Q is not the quantise box";

    bool answered = false;
    // The timer must be set before Q is pressed: the box waits in a loop of its own, and the press
    // returns only when it has been answered. That is also why `answered` can be checked straight
    // after the press.
    clickAlertButtonLater ("Quantize", "Cancel", answered);
    EXPECT_TRUE (rig.press (juce::KeyPress ('q', {}, 'q'), Focus::mainWindow));
    EXPECT_TRUE (answered) << "Q opened the quantise box";
    EXPECT_TRUE (rig.press (juce::KeyPress ('q', {}, 'q'), Focus::writableEditor));
    EXPECT_EQ (rig.field.getText(), "q") << "typed into a field, Q is a letter";
}

// After Return (or Escape) in the tempo or metre field the keys are the song's again: Ctrl+Z
// undoes, with nothing clicked in between.
TEST (MainComponentKeys, ReturnOrEscapeInTheTempoOrMetreFieldHandsTheKeysBack)
{
    SKIP_WITHOUT_DISPLAY();
    // One way of leaving a toolbar field. `undone` says whether the song is back where it was
    // before the step that Ctrl+Z should take back.
    struct Case
    {
        const char* name;
        bool metre;
        const char* typed;
        int endingKey;
        std::function<bool (KeyRig&)> undone;
    };
    // With Return, the typed value is itself the undo step: 99 goes back to 120, and 3/4 to 4/4.
    // With Escape, the 99 is thrown away and makes no step, so the loop below edits the tempo to
    // 90 first and expects 120 after the undo.
    const Case cases[] = {
        { "a tempo and Return", false, "99", juce::KeyPress::returnKey, [] (KeyRig& rig) { return rig.song().tempoBpm == 120.0f; } },
        { "a metre and Return", true, "3/4", juce::KeyPress::returnKey,
          [] (KeyRig& rig) { return rig.song().timeSigNumerator == 4 && rig.song().timeSigDenominator == 4; } },
        { "Escape in the tempo field", false, "99", juce::KeyPress::escapeKey,
          [] (KeyRig& rig) { return rig.song().tempoBpm == 120.0f; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeyRig rig;
        if (c.endingKey == juce::KeyPress::escapeKey)
            rig.editTempo (90.0f);   // the step Ctrl+Z takes back
        auto& toolbar = *rig.main().getToolbar();
        auto& field = c.metre ? toolbar.timeSigLabel : toolbar.tempoField;
        field.showEditor();
        ASSERT_NE (field.getCurrentTextEditor(), nullptr);
        // Selects the old text, so that the first typed character replaces it; otherwise the
        // digits would be added to the value already shown.
        field.getCurrentTextEditor()->selectAll();
        for (const auto character : juce::String (c.typed))
            pressWhereFocused (rig.main(), juce::KeyPress (character, {}, character));
        pressWhereFocused (rig.main(), juce::KeyPress (c.endingKey));
        // The inline editor may go away only after some messages. Ctrl+Z has to wait for that, as
        // an editor still open would take the key for its own undo.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&field] { return field.getCurrentTextEditor() == nullptr; }, 10000));
        ASSERT_TRUE (TestSupport::deliverPostedCalls());

        // Goes to whatever holds the focus. KeyRig::press would not do here, because it names the
        // component that gets the key and would hide a focus that was lost or left behind.
        EXPECT_TRUE (pressWhereFocused (rig.main(), juce::KeyPress ('z', kKeyCtrl, 0)));
        EXPECT_TRUE (c.undone (rig));
        EXPECT_TRUE (pressWhereFocused (rig.main(), juce::KeyPress (' ', {}, ' ')));
        EXPECT_TRUE (rig.transport().isPlaying()) << "Space plays";
    }
}

// When a box or dialog closes, the keys go back where they were: typing goes on in the field
// that had the focus, or the window's single keys and shortcuts work when the window had it.
TEST (MainComponentKeys, AfterABoxOrDialogClosesTheKeysGoBackWhereTheyWere)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    // `openAndClose` must leave with its box gone, since the focus is examined right after it. Its
    // assertions end only the lambda; the rest of the round still runs.
    struct Box
    {
        const char* name;
        std::function<void (KeyRig&)> openAndClose;
    };
    const Box boxes[] = {
        { "the MIDI Imported message", [] (KeyRig& rig)
          {
              // The import goes through two boxes, one that asks where the notes should go and one
              // that reports the result. The file comes from the chooser set in the loop below, so
              // no real chooser opens.
              pressWhereFocused (rig.main(), juce::KeyPress ('i', kKeyCtrl, 0));
              ASSERT_TRUE (answerBox ("Import MIDI", "Add to New Tab"));
              ASSERT_TRUE (answerBox ("MIDI Imported", "OK"));
          } },
        { "the Quantize box", [] (KeyRig& rig)
          {
              // The box waits for its answer inside the menu's choice: it is answered from a timer.
              bool answered = false;
              clickAlertButtonLater ("Quantize", "Cancel", answered);
              auto& editButton = rig.main().getToolbar()->editButton;
              UiInput::click (editButton, editButton.getLocalBounds().getCentre());
              // The menu may take a few turns of the message loop to open, so the choice is tried
              // again until it succeeds or ten seconds are over.
              ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return UiInput::chooseMenuItem ("Quantize Selected Clip"); }, 10000));
              ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&answered] { return answered; }, 10000));
          } },
        { "the Add Track dialog", [] (KeyRig& rig)
          {
              pressWhereFocused (rig.main(), juce::KeyPress ('t', kKeyCtrl, 0));
              ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<AddTrackDialogContent>() != nullptr; }, 10000));
              auto* dialog = findContent<AddTrackDialogContent>()->findParentComponentOfClass<juce::DialogWindow>();
              ASSERT_NE (dialog, nullptr);
              // A SafePointer turns null when its component is deleted, so the wait below ends
              // when the dialog is really gone, not merely hidden, and no dangling pointer is
              // compared.
              juce::Component::SafePointer<juce::DialogWindow> open (dialog);
              dialog->userTriedToCloseWindow();
              ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&open] { return open == nullptr; }, 10000));
          } },
    };

    // Three boxes with two starting places each make six rounds, and each has its own rig, so that
    // neither the focus nor the selection is inherited.
    for (const auto& box : boxes)
        for (const bool inField : { true, false })
        {
            SCOPED_TRACE (juce::String (box.name) + (inField ? ", typing in a field" : ", the window's keys"));
            KeyRig rig;
            std::vector<ImportFileRequest> asked;
            const auto midiFile = SongBuilders::writeMidiFile (rig.hub.root.getChildFile ("riff.mid"), 100.0, 4, 4);
            rig.main().setImportFileChooser ([&asked, midiFile] (const ImportFileRequest& request, std::function<void (const juce::File&)> answer)
            {
                // The answer is given at once, inside the call. A request for MIDI gets the file
                // written above; any other gets an empty File, so the audio import further down
                // ends after its request has been recorded.
                asked.push_back (request);
                answer (request.patterns.contains ("mid") ? midiFile : juce::File());
            });
            rig.main().setSelectedTrackIndex (0);
            rig.main().setSelectedClipIndex (0);
            rig.main().getTimeline()->getArrangement().setSelectedClips ({ { 0, 0 } });
            // The window is settled (its own focus grab at opening done) before the user puts the keys somewhere.
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            // The focus is set here by the test itself, before the box opens; from now on keys are
            // sent only through the window, so where they land depends on the box giving the focus
            // back.
            if (inField)
                rig.field.grabKeyboardFocus();
            else
                rig.main().grabKeyboardFocus();
            ASSERT_TRUE (TestSupport::deliverPostedCalls());

            box.openAndClose (rig);
            ASSERT_TRUE (TestSupport::deliverPostedCalls());
            // The window may get the keys back from the display a moment later: the keys are where
            // they were, or with nobody (the framework may leave them so when the window got them
            // back while the box was still there; the next key reaches them all the same).
            juce::Component* const expected = inField ? (juce::Component*) &rig.field : &rig.main();
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&rig, expected]
            {
                UiInput::readDisplayNotices (rig.main());
                auto* focused = juce::Component::getCurrentlyFocusedComponent();
                return focused == expected || focused == nullptr;
            }, 10000));
            // L toggles the loop, so the test compares with the state before the key instead of
            // expecting a fixed value.
            const auto loopBefore = rig.song().loopEnabled;
            pressWhereFocused (rig.main(), juce::KeyPress ('l', {}, 'l'));
            if (inField)
            {
                EXPECT_TRUE (rig.field.getText().endsWith ("l")) << "the letter went on into the field";
                EXPECT_EQ (rig.song().loopEnabled, loopBefore);
            }
            else
            {
                EXPECT_NE (rig.song().loopEnabled, loopBefore) << "L switched the loop";
            }

            // The MIDI round has already asked for a file. Cleared, the list must hold exactly the
            // one request made by the next key, which also shows that shortcuts pass through the
            // field.
            asked.clear();
            EXPECT_TRUE (pressWhereFocused (rig.main(), juce::KeyPress ('I', kKeyCtrl | kKeyShift, 0)));
            ASSERT_EQ (asked.size(), 1u) << "Ctrl+Shift+I asked for an audio file";
            EXPECT_TRUE (asked[0].patterns.contains ("wav"));
        }
}

// One key, one meaning wherever the keys are (the timeline, the piano roll below it, the MIDI
// editor window): Ctrl+Q quits, Shift+Q quantises a piano roll's selected notes, Ctrl+D
// duplicates notes and Ctrl+Shift+D opens the drum sequencer, Ctrl+digits go to a tab and
// Alt+digits set a piano roll's grid, and a digit picks the same tool in the timeline and the
// piano roll (a digit whose tool the view has not does nothing there).
TEST (MainComponentKeys, EachKeyMeansOneThingWhereverTheKeysAre)
{
    SKIP_WITHOUT_DISPLAY();
    using UiInput::keyboardLetter;
    const auto ctrl = juce::ModifierKeys (kKeyCtrl), alt = UiInput::alt;
    // A digit pressed with a modifier types nothing, so its character is 0; a plain digit carries
    // itself as the character.
    const auto digit = [] (char d, juce::ModifierKeys mods = {}) { return juce::KeyPress (d, mods, mods.isAnyModifierKeyDown() ? 0 : d); };

    enum class Where { lanes, pianoRoll, editorWindow };
    for (const auto where : { Where::lanes, Where::pianoRoll, Where::editorWindow })
    {
        SCOPED_TRACE (where == Where::lanes ? "the timeline" : where == Where::pianoRoll ? "the piano roll below it" : "the MIDI editor window");
        KeyRig rig;
        auto& main = rig.main();
        auto& song = rig.song();
        addTwoTabs (song);
        song.tracks[0].role = "drums";
        // An undo puts back a copy of the track: the notes are looked up afresh each time.
        const auto notes = [&song] () -> std::vector<MusicNote>& { return song.tracks[0].clips[0].notes; };
        // Replaces whatever notes the rig's song came with, so that the starts and counts below
        // depend only on the two notes added here.
        notes().clear();
        for (const int start : { 125, 490 })   // off the 1/16 grid
        {
            MusicNote note;
            note.id = juce::Uuid().toString();
            note.pitch = 60;
            note.startTick = start;
            note.durationTick = 240;
            note.velocity = 100;
            notes().push_back (note);
        }
        main.projectChanged();
        main.setSelectedTrackIndex (0);
        main.setSelectedClipIndex (0);
        main.setEditTool (MainComponent::EditTool::Select);

        // Stays null for the timeline, and the rest of the round uses that as its test for whether
        // there are notes to select, quantise or duplicate.
        NoteGridComponent* grid = nullptr;
        if (where == Where::pianoRoll)
            grid = &main.getLowerPanel()->getPianoRoll().getNoteGrid();
        if (where == Where::editorWindow)
        {
            main.showMidiEditorWindow (-1);
            ASSERT_NE (main.getMidiEditorWindowRoll(), nullptr);
            grid = &main.getMidiEditorWindowRoll()->getNoteGrid();
        }
        juce::Component& target = grid != nullptr ? (juce::Component&) *grid : main.getTimeline()->getArrangement();
        ASSERT_TRUE (target.isShowing());
        const auto press = [&target] (const juce::KeyPress& key) { return UiInput::pressKey (target, key); };
        const auto selectBothNotes = [&]
        {
            // Does nothing for the timeline. In a grid the old selection is cleared first; the
            // last number of each entry tells the two notes apart. It is called again after an
            // undo, which has replaced the notes.
            if (grid != nullptr)
            {
                grid->clearSelection();
                grid->addToSelection ({ 0, 0, 0 });
                grid->addToSelection ({ 0, 0, 1 });
            }
        };

        // Puts the start ticks into one string, "125 490" at first, so that a single comparison
        // covers the number of notes, their order and their positions.
        const auto starts = [&notes]
        {
            juce::StringArray list;
            for (const auto& note : notes())
                list.add (juce::String (note.startTick));
            return list.joinIntoString (" ");
        };

        // Ctrl+Q quits and touches no note.
        selectBothNotes();
        press (keyboardLetter ('q', ctrl));
        // The hub counts requests to quit, so the test can go on after Ctrl+Q. The count stays at
        // 1 through the whole round, and the last line confirms that no later key asked again.
        EXPECT_EQ (rig.hub.quitRequests, 1) << "Ctrl+Q is Quit";
        EXPECT_EQ (starts(), "125 490") << "Ctrl+Q quantised nothing";

        if (grid != nullptr)
        {
            // Shift+Q quantises the selected notes, as one undo step.
            EXPECT_TRUE (press (keyboardLetter ('Q', juce::ModifierKeys (kKeyShift))));
            // Each start goes to the nearest multiple of 120, a sixteenth at 480 ticks a beat: 125
            // is 5 past 120, and 490 is 10 past 480.
            EXPECT_EQ (notes()[0].startTick, 120);
            EXPECT_EQ (notes()[1].startTick, 480);
            EXPECT_EQ (rig.hub.quitRequests, 1);
            // Undo is called on the song directly, not through a key, so the views have to be told
            // of the change by hand.
            song.undo();
            main.projectChanged();

            // Ctrl+D duplicates them; Ctrl+Shift+D is not Duplicate.
            selectBothNotes();
            EXPECT_TRUE (press (keyboardLetter ('d', ctrl)));
            // Two notes were selected, and their two copies make four; the undo after this has to
            // bring back two for the checks that follow.
            EXPECT_EQ (notes().size(), 4u) << "Ctrl+D duplicated the notes";
            song.undo();
            main.projectChanged();
        }

        // Ctrl+Shift+D opens the drum sequencer of the selected drum track from the main window,
        // and Ctrl+D never does.
        selectBothNotes();
        press (keyboardLetter ('d', ctrl));
        EXPECT_EQ (main.getDrumSequencer(), nullptr) << "Ctrl+D is not the drum sequencer";
        // In a grid this Ctrl+D has duplicated the notes again, so that step is taken back, and
        // the count of 2 below can show that Ctrl+Shift+D added none. In the timeline no notes
        // were selected for it.
        if (grid != nullptr)
            song.undo();
        main.projectChanged();
        if (where != Where::editorWindow)
        {
            EXPECT_TRUE (press (keyboardLetter ('d', juce::ModifierKeys (kKeyCtrl | kKeyShift))));
            EXPECT_NE (main.getDrumSequencer(), nullptr) << "Ctrl+Shift+D opened the drum sequencer";
            EXPECT_EQ (notes().size(), 2u) << "Ctrl+Shift+D duplicated nothing";
            main.getDrumSequencerWindow()->closeButtonPressed();
            // Closing may finish only after some messages. The sequencer must be gone before the
            // next keys are pressed, so that they meet the same windows as before.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&main] { return main.getDrumSequencer() == nullptr; }, 10000));
        }

        // Ctrl+2 goes to the second tab and leaves a piano roll's grid; Alt+2 sets the grid to a
        // beat and leaves the tab.
        if (where != Where::editorWindow)
        {
            const auto snapBefore = grid != nullptr ? grid->snapTicks : 0;
            EXPECT_TRUE (press (digit ('2', ctrl)));
            EXPECT_EQ (song.activeTabIndex, 1) << "Ctrl+2 is tab 2";
            if (grid != nullptr)
            {
                EXPECT_EQ (grid->snapTicks, snapBefore) << "Ctrl+2 left the grid";
            }
            // Back to the first tab, which the Alt+2 check expects to find still active.
            main.switchToTab (0);
        }
        if (grid != nullptr)
        {
            EXPECT_TRUE (press (digit ('2', alt)));
            EXPECT_EQ (grid->snapTicks, song.ppq) << "Alt+2 is a beat's grid";
            EXPECT_EQ (song.activeTabIndex, 0);
        }

        // A digit picks the same tool in both: 3 the pencil, 4 the eraser, 1 the selection; the
        // cut tool (2) and the timeline's last three have no note tool.
        struct ToolCase { char key; MainComponent::EditTool arrangementTool; std::optional<NoteEditTool> noteTool; };
        // `noteTool` is empty where the piano roll has no tool for the digit. The order makes each
        // change visible: Select is the tool at the start, so 3 comes first, and 1 comes last,
        // when another tool is active.
        const ToolCase tools[] = {
            { '3', MainComponent::EditTool::Pencil, NoteEditTool::Pencil }, { '4', MainComponent::EditTool::Eraser, NoteEditTool::Eraser },
            { '2', MainComponent::EditTool::Cut, std::nullopt },           { '5', MainComponent::EditTool::Mute, std::nullopt },
            { '7', MainComponent::EditTool::Range, std::nullopt },         { '1', MainComponent::EditTool::Select, NoteEditTool::Select },
        };
        for (const auto& c : tools)
        {
            SCOPED_TRACE (juce::String ("key ") + c.key);
            const auto arrangementBefore = main.getEditTool();
            const auto noteBefore = grid != nullptr ? grid->getTool() : NoteEditTool::Select;
            press (digit (c.key));
            if (grid == nullptr)
            {
                EXPECT_EQ (main.getEditTool(), c.arrangementTool);
                continue;
            }
            // With no tool for the digit, the grid must keep what it had. After 4 picks the
            // eraser, the keys 2, 5 and 7 each leave it at Eraser, and 1 then changes it to
            // Select.
            EXPECT_EQ (grid->getTool(), c.noteTool.value_or (noteBefore));
            EXPECT_EQ (main.getEditTool(), arrangementBefore) << "the timeline's tool stays as it was";
        }
        EXPECT_EQ (rig.hub.quitRequests, 1);
    }
}
