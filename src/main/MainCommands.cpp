/*
 * Answers menus, tooltips and key presses from one static table of commands. A menu or tooltip
 * looks its row up by id through find, while a key press walks the table in performKeyOf under a
 * filter that says which rows the caller may run. Both ways end in the row's run function, which
 * works on the MainComponent passed in; nothing here keeps state of its own. Changes to the song
 * made here go through main.edit, so each is a named undo step, except undo and redo, which call
 * the song's history directly and then refresh the selection and the window.
 */
#include "main/MainCommands.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/KeyBindingMatch.h"
#include "main/KeyBindingText.h"
#include "main/MainComponent.h"
#include "model/TickMath.h"

namespace
{
    using MainCommands::Id;
    using Binding = KeyBindings::Binding;

    // JUCE's commandModifier is Ctrl on Windows and Linux and Cmd on macOS, so one table serves
    // each platform.
    constexpr int kCtrl = juce::ModifierKeys::commandModifier;
    constexpr int kShift = juce::ModifierKeys::shiftModifier;
    /** A new loop spans four 4/4 bars. */
    constexpr int kNewLoopQuarters = 16;

    //==========================================================================
    bool trackSelected (MainComponent& main)
    {
        // Index -1 stands for no track, and an index equal to the track count is refused as well.
        return juce::isPositiveAndBelow (main.getSelectedTrackIndex(), (int) main.getProject().tracks.size());
    }

    // The clip commands act on the clips drawn selected in the lanes only (never on a track's
    // first clip chosen with its track elsewhere).
    bool clipsChosen (MainComponent& main)
    {
        auto* timeline = main.getTimeline();
        return timeline != nullptr && ! timeline->getArrangement().chosenClips().empty();
    }

    // clipsChosen must come first: it proves that the timeline exists before the second test
    // dereferences it.
    bool canQuantizeClips (MainComponent& main)
    {
        return clipsChosen (main) && main.getTimeline()->getArrangement().hasChosenClipWithNotes();
    }

    // Pasting needs a target track as well as a filled clipboard, so a copied clip alone does not
    // enable the command.
    bool canPasteClip (MainComponent& main)
    {
        auto* timeline = main.getTimeline();
        return timeline != nullptr && trackSelected (main) && timeline->getArrangement().hasClipboard();
    }

    //==========================================================================
    // A take still running would go on writing into a clip the undo or redo took away, and a
    // drag still under way would write into the song the undo or redo brings back.
    void undoOrRedo (MainComponent& main, bool undo)
    {
        // Gestures and the take end before the history is asked, so the answer counts whatever
        // they leave in it.
        main.endEditGestures();
        if (main.getTransport().isRecording())
            main.setRecordingEnabled (false);
        auto& song = main.getProject();
        // Asked again although the table's canRun asks the same, because perform runs an action
        // without consulting canRun.
        if (undo ? ! song.canUndo() : ! song.canRedo())
            return;
        if (undo)
            song.undo();
        else
            song.redo();
        // The restored song may have other tracks than the one just left, so the selection is
        // brought into line before projectChanged tells the rest of the window.
        main.takeSelectionOfRestoredState();
        main.projectChanged();
    }

    // Removes the selected track as one undo step and keeps the selection on a row that exists.
    // With three tracks, deleting index 0 leaves 0 selected, now the former second track; deleting
    // index 2 leaves two tracks, so the selection moves to 1; deleting the only track gives -1.
    void deleteSelectedTrack (MainComponent& main)
    {
        auto& song = main.getProject();
        const int index = main.getSelectedTrackIndex();
        if (! juce::isPositiveAndBelow (index, (int) song.tracks.size()))
            return;

        main.edit ("delete track", [&main, index] (MusicProject& target)
        {
            target.removeTrackAt (index);
            const int count = (int) target.tracks.size();
            // Removing the last row selects the new last one; with no track left, none.
            if (index >= count)
                main.setSelectedTrackIndex (count > 0 ? count - 1 : -1);
        });
    }

    // The loop is part of the song: switching it and moving its points are undo steps, so that an
    // undo of another edit leaves it as it is.
    void toggleLoop (MainComponent& main)
    {
        // The new state is worked out from the transport before the edit starts, then stored in
        // the song; the lambda only carries the result.
        const bool looping = ! main.getTransport().isLoopEnabled();
        main.edit ("loop on/off", [looping] (MusicProject& song)
        {
            song.loopEnabled = looping;
            // Only an empty or reversed range is replaced, and only when switching on; a loop with
            // a positive length comes back where the user left it.
            if (looping && song.loopEndTick <= song.loopStartTick)
            {
                song.loopStartTick = 0;
                // Widened to 64 bits before multiplying, so the product cannot overflow an int
                // before clampTick limits it. At 480 ticks per quarter the new loop ends at 16 *
                // 480 = 7680.
                song.loopEndTick = TickMath::clampTick ((std::int64_t) kNewLoopQuarters * song.ppq);
            }
        });
    }

    // Moves the loop's start to the playhead and pushes the end along only when it would no longer
    // lie after the start. At 480 ticks per quarter, with the end at 7680 and the playhead at
    // 9600, the end becomes 9600 + 7680 = 17280; with the playhead at 1920 the end stays at 7680.
    // Whether the loop is on is left alone.
    void setLoopIn (MainComponent& main)
    {
        const auto playhead = TickMath::clampTick (main.getTransport().getPlayheadTick());
        main.edit ("loop start", [playhead] (MusicProject& song)
        {
            song.loopStartTick = playhead;
            if (song.loopEndTick <= song.loopStartTick)
                song.loopEndTick = TickMath::clampTick ((std::int64_t) song.loopStartTick + (std::int64_t) kNewLoopQuarters * song.ppq);
        });
    }

    // Unlike setLoopIn, this never moves the other point: a playhead at or before the loop's start
    // is ignored, and no undo step is made. With the start at 1920, a playhead at 1920 does
    // nothing and one at 3840 sets the end there.
    void setLoopOut (MainComponent& main)
    {
        const auto playhead = main.getTransport().getPlayheadTick();
        if (playhead <= main.getProject().loopStartTick)
            return;
        main.edit ("loop end", [playhead] (MusicProject& song) { song.loopEndTick = TickMath::clampTick (playhead); });
    }

    // The box is asynchronous, so this returns at once, while the box is still open.
    void showAbout()
    {
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, L10n::text ("About Brindlestave", "Brindlestave について"),
            juce::String (AppBrand::kAppName) + "\n" + AppBrand::kAppVersion + "\n\n"
                + L10n::text ("AI-assisted music production. Describe a vibe, get playable MIDI.",
                              "AI支援の音楽制作。雰囲気を伝えると、再生可能なMIDIが得られます。")
                + "\n\n" + L10n::text ("Alpha preview — not for production use.", "アルファ版 — 本番用途には使用しないでください。"));
    }

    //==========================================================================
    /** Who answers the command's key: the main window, or the view that shows what the command
        works on (the lanes hold the clip keys, and only while they are in view). */
    enum class KeyOwner { window, lanes };

    // One row of the table. The binding is a pointer to a member of KeyBindings, not a key, so a
    // row reads the current key from whichever KeyBindings it is given and needs no update after a
    // rebinding.
    struct Command
    {
        Id id;
        const char* english;
        const char* japanese;
        /** The user's binding, or null for a fixed key. */
        Binding KeyBindings::* binding;
        /** The key when there is no binding ({} for none), and a second key (redo's Ctrl+Shift+Z). */
        Binding fixedKey, secondKey;
        // performKey passes over rows owned by the lanes, so the window reports such a key as
        // unused and the view can take it.
        KeyOwner keyOwner;
        /** Null: it can always run. */
        bool (*canRun) (MainComponent&);
        // perform calls this without asking canRun, so an action that needs a selection or an undo
        // step must cope with finding none.
        void (*run) (MainComponent&);
    };

    // Key code 0 means no key; keyText and fixedKeyHolder both test for it.
    constexpr Binding kNoKey {};
    constexpr auto kWindow = KeyOwner::window;

    // The window tries the keys in this order. A binding never takes another's key or a fixed
    // key (FixedKeys), so at most one command answers a key.
    const Command kCommands[] = {
        { MainCommands::playPause, "Play / Pause", "再生 / 一時停止", &KeyBindings::play, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.togglePlayPause(); } },
        { MainCommands::newProject, "New Project", "新規プロジェクト", &KeyBindings::newProject, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.newProject(); } },
        { MainCommands::save, "Save", "保存", &KeyBindings::save, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.saveProject(); } },
        { MainCommands::saveAs, "Save As...", "名前を付けて保存...", nullptr, { 'S', kCtrl | kShift }, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.saveProjectAs(); } },
        { MainCommands::openProject, "Open...", "開く...", &KeyBindings::open, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.openProject(); } },
        { MainCommands::quickExport, "Quick Export", "クイック書き出し", nullptr, { 'E', kCtrl }, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.quickAudioExport(); } },
        { MainCommands::importAudio, "Audio Import...", "オーディオをインポート...", nullptr, { 'I', kCtrl | kShift }, kNoKey, kWindow,
          nullptr, [] (MainComponent& m) { m.showAudioImportDialog(); } },
        { MainCommands::importMidi, "MIDI Import...", "MIDIをインポート...", nullptr, { 'I', kCtrl }, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showMidiImportDialog(); } },
        { MainCommands::undo, "Undo", "元に戻す", &KeyBindings::undo, kNoKey, kNoKey, kWindow,
          [] (MainComponent& m) { return m.getProject().canUndo(); }, [] (MainComponent& m) { undoOrRedo (m, true); } },
        { MainCommands::redo, "Redo", "やり直し", &KeyBindings::redo, kNoKey, { 'Z', kCtrl | kShift }, kWindow,
          [] (MainComponent& m) { return m.getProject().canRedo(); }, [] (MainComponent& m) { undoOrRedo (m, false); } },
        { MainCommands::midiEditorWindow, "MIDI Editor Window", "MIDIエディタウィンドウ", &KeyBindings::midiEditor, kNoKey, kNoKey,
          kWindow, nullptr, [] (MainComponent& m) { m.showMidiEditorWindow (-1); } },
        { MainCommands::loopToggle, "Loop On/Off", "ループのオン / オフ", &KeyBindings::loopToggle, kNoKey, kNoKey, kWindow, nullptr,
          toggleLoop },
        { MainCommands::record, "Record", "録音", &KeyBindings::record, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.setRecordingEnabled (! m.getTransport().isRecording()); } },
        { MainCommands::addTrack, "Add Track...", "トラックを追加...", &KeyBindings::newTrack, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showAddTrackDialog(); } },
        { MainCommands::loopSetIn, "Loop In (start) point", "ループの開始位置", &KeyBindings::loopSetIn, kNoKey, kNoKey, kWindow,
          nullptr, setLoopIn },
        { MainCommands::loopSetOut, "Loop Out (end) point", "ループの終了位置", &KeyBindings::loopSetOut, kNoKey, kNoKey, kWindow,
          nullptr, setLoopOut },
        { MainCommands::shortcutList, "Keyboard Shortcuts", "キーボードショートカット", nullptr, { '/', kCtrl }, kNoKey, kWindow,
          nullptr, [] (MainComponent& m) { m.showShortcutList(); } },

        // Q alone: Ctrl+Q is the desktop's key for Quit.
        { MainCommands::quantizeClip, "Quantize Selected Clip", "選択クリップをクオンタイズ", nullptr, { 'Q', 0 }, kNoKey, kWindow,
          canQuantizeClips, [] (MainComponent& m) { m.quantizeSelectedClipNotes(); } },

        { MainCommands::copyClip, "Copy Clip", "クリップをコピー", nullptr, { 'C', kCtrl }, kNoKey, KeyOwner::lanes, clipsChosen,
          [] (MainComponent& m) { if (auto* t = m.getTimeline()) t->getArrangement().copySelectedClip(); } },
        { MainCommands::pasteClip, "Paste Clip", "クリップを貼り付け", nullptr, { 'V', kCtrl }, kNoKey, KeyOwner::lanes, canPasteClip,
          [] (MainComponent& m) { if (auto* t = m.getTimeline()) t->getArrangement().pasteClip(); } },
        { MainCommands::deleteClip, "Delete Clip", "クリップを削除", nullptr, { juce::KeyPress::deleteKey, 0 }, kNoKey,
          KeyOwner::lanes, clipsChosen,
          [] (MainComponent& m) { if (auto* t = m.getTimeline()) t->getArrangement().deleteSelectedClip(); } },

        { MainCommands::importVideo, "Video Import...", "動画をインポート...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showVideoImportDialog(); } },
        { MainCommands::backupHistory, "Backup History...", "バックアップ履歴...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showBackupHistory(); } },
        { MainCommands::exportMidi, "MIDI Export...", "MIDIを書き出し...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showMidiExportDialog(); } },
        { MainCommands::exportAudio, "Audio Export...", "オーディオを書き出し...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showAudioExportDialog(); } },
        { MainCommands::audioMidiSettings, "Audio / MIDI...", "オーディオ / MIDI...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.showSettingsDialog (0, nullptr); } },
        // Quit as the system asks it, which first asks about unsaved changes.
        { MainCommands::quit, "Quit", "終了", nullptr, { 'Q', kCtrl }, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.requestQuit(); } },
        { MainCommands::changeInstrument, "Change Instrument...", "インストゥルメントを変更...", nullptr, kNoKey, kNoKey, kWindow,
          trackSelected,
          [] (MainComponent& m)
          {
              // Tested again at run time, since the selection can change between opening the menu
              // and choosing; without a track the index could be -1.
              if (trackSelected (m))
                  m.showChangeInstrumentDialog (m.getSelectedTrackIndex(), false);
          } },
        { MainCommands::deleteTrack, "Delete Track", "トラックを削除", nullptr, kNoKey, kNoKey, kWindow, trackSelected,
          deleteSelectedTrack },
        { MainCommands::checkForUpdates, "Check for Updates...", "アップデートを確認...", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent& m) { m.promptToInstallUpdate(); } },
        { MainCommands::about, "About Brindlestave", "Brindlestave について", nullptr, kNoKey, kNoKey, kWindow, nullptr,
          [] (MainComponent&) { showAbout(); } },
    };

    // Takes a plain int because a menu's result can be any number, such as the 0 JUCE returns for
    // a dismissed menu. The ids start at 100, so 0 gives null. The pointer leads into the static
    // table and stays valid.
    const Command* find (int id)
    {
        for (const auto& command : kCommands)
            if (command.id == id)
                return &command;
        return nullptr;
    }

    // A user binding wins over fixedKey, which is read only when there is no binding. The second
    // key is left out, so menus and tooltips for redo show the bound key and not Ctrl+Shift+Z.
    Binding keyOf (const Command& command, const KeyBindings& keys)
    {
        return command.binding != nullptr ? keys.*command.binding : command.fixedKey;
    }

    juce::String keyText (const Binding& key)
    {
        if (key.keyCode == 0)
            return {};
        return KeyBindingText::describe (key);
    }

    /** Runs the first command of those `answers` takes whose key this is, when it can run now.
        True when the key is such a command's, run or not. */
    template <typename Answers>
    bool performKeyOf (MainComponent& main, const juce::KeyPress& key, Answers answers)
    {
        for (const auto& command : kCommands)
        {
            // The filter is asked first, so a key belonging to a row outside the caller's set is
            // not consumed here.
            if (! answers (command) || ! MainCommands::isKeyOf (main.getKeyBindings(), command.id, key))
                continue;
            if (command.canRun == nullptr || command.canRun (main))
                command.run (main);
            // The key counts as used even when the command could not run: pressing the undo key
            // with nothing to undo does nothing and goes no further.
            return true;
        }
        return false;
    }
}

namespace MainCommands
{
    // The id must have a row in the table, since the row is dereferenced straight after the
    // assertion. The enabled state and the key text are taken at the moment of the call, so a menu
    // has to build its items afresh each time it opens to show the current ones.
    juce::PopupMenu::Item menuItem (MainComponent& main, Id id)
    {
        const auto* command = find (id);
        jassert (command != nullptr);
        juce::PopupMenu::Item item (L10n::text (command->english, command->japanese));
        // The menu hands this id back as its result, and perform accepts it as it is.
        item.itemID = id;
        item.isEnabled = canRun (main, id);
        item.shortcutKeyDescription = keyText (keyOf (*command, main.getKeyBindings()));
        return item;
    }

    // Built from the menu item, so button and menu always agree on wording and key. A command
    // without a key, such as Delete Track, gives its text alone, with no empty brackets.
    juce::String tooltip (MainComponent& main, Id id)
    {
        const auto item = menuItem (main, id);
        return item.shortcutKeyDescription.isEmpty() ? item.text : item.text + " (" + item.shortcutKeyDescription + ")";
    }

    // An unknown id cannot run, while a row whose canRun is null always can.
    bool canRun (MainComponent& main, Id id)
    {
        const auto* command = find (id);
        return command != nullptr && (command->canRun == nullptr || command->canRun (main));
    }

    // Returning false for a foreign id lets a menu that mixes these commands with its own items
    // try this first and then handle the rest itself.
    bool perform (MainComponent& main, int id)
    {
        const auto* command = find (id);
        if (command == nullptr)
            return false;
        command->run (main);
        return true;
    }

    // Ctrl+C, for example, gives false here because Copy Clip belongs to the lanes.
    bool performKey (MainComponent& main, const juce::KeyPress& key)
    {
        return performKeyOf (main, key, [] (const Command& command) { return command.keyOwner == KeyOwner::window; });
    }

    bool performEditorWindowKey (MainComponent& main, const juce::KeyPress& key)
    {
        return performKeyOf (main, key, [] (const Command& command)
        {
            // The list decides alone: Ctrl+E is a window key for performKey, but quickExport is
            // missing here, so an editor window's Ctrl+E is reported as unused. A new command
            // stays out of editor windows until its id is added.
            for (const auto id : { playPause, save, saveAs, undo, redo, record, quit })
                if (command.id == id)
                    return true;
            return false;
        });
    }

    // The returned function holds `main` by reference, so whoever keeps it must not call it after
    // the MainComponent is gone.
    std::function<bool (const juce::KeyPress&)> editorWindowKeys (MainComponent& main)
    {
        return [&main] (const juce::KeyPress& key) { return performEditorWindowKey (main, key); };
    }

    juce::String fixedKeyHolder (const KeyBindings::Binding& key)
    {
        // Without the test for key code 0, an unset key would equal the empty second key of the
        // first row and be reported as held by Play / Pause. A second key counts as fixed even on
        // a row with a user binding, so Ctrl+Shift+Z is reported as Redo's.
        for (const auto& command : kCommands)
            if (key.keyCode != 0 && ((command.binding == nullptr && command.fixedKey == key) || command.secondKey == key))
                return L10n::text (command.english, command.japanese);
        return {};
    }

    // The bindings come in as a parameter instead of being read from the main window, so any set
    // can be tested. The second key matches whatever the user bound, so redo keeps answering
    // Ctrl+Shift+Z after a rebinding.
    bool isKeyOf (const KeyBindings& keys, Id id, const juce::KeyPress& key)
    {
        const auto* command = find (id);
        return command != nullptr
            && (KeyBindingMatch::matches (key, keyOf (*command, keys)) || KeyBindingMatch::matches (key, command->secondKey));
    }
}
