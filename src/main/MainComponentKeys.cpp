// MainComponent: the key bindings and the keyboard commands of the main window.
#include "main/MainComponent.h"

#include "app/foundation/SettingsFile.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "model/TickMath.h"

namespace
{
    constexpr int kSettingsSaveDelayMs = 200;
    /** A new loop spans four 4/4 bars. */
    constexpr int kNewLoopQuarters = 16;

    constexpr int kComparedModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::altModifier
                                     | juce::ModifierKeys::commandModifier;

    /** Letters as upper case, whichever case the system delivered. */
    int keyCodeOf (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        return code > 0 && code < 256 ? (int) juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) code) : code;
    }

    /** The same key with Shift, Alt and Command as the binding has them. Ctrl plays the Command
        role here, so there is no separate Ctrl flag to leave out. */
    bool matches (const juce::KeyPress& key, const KeyBindings::Binding& binding)
    {
        return keyCodeOf (key) == binding.keyCode
            && (key.getModifiers().getRawFlags() & kComparedModifiers) == binding.modifiers;
    }

    /** Keys a writable text field keeps even when it leaves them unused: every key without Ctrl,
        and with Ctrl its editing keys (select all, copy, cut, paste, undo, redo, the caret and
        deletion keys). The program's other Ctrl shortcuts (save, open, new, export...) reach the
        program from the field. */
    bool isTextFieldKey (const juce::KeyPress& key)
    {
        if (! key.getModifiers().isCommandDown())
            return true;

        const auto code = keyCodeOf (key);
        for (const int fieldKey : { (int) 'A', (int) 'C', (int) 'V', (int) 'X', (int) 'Z', (int) 'Y',
                                    juce::KeyPress::insertKey, juce::KeyPress::leftKey, juce::KeyPress::rightKey,
                                    juce::KeyPress::upKey, juce::KeyPress::downKey, juce::KeyPress::homeKey,
                                    juce::KeyPress::endKey, juce::KeyPress::pageUpKey, juce::KeyPress::pageDownKey,
                                    juce::KeyPress::backspaceKey, juce::KeyPress::deleteKey })
            if (code == fieldKey)
                return true;
        return false;
    }

    /** The text editor that holds the keyboard focus (the focused component or its nearest text
        editor ancestor), or null. */
    juce::TextEditor* focusedTextEditor()
    {
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (focused == nullptr)
            return nullptr;
        if (auto* editor = dynamic_cast<juce::TextEditor*> (focused))
            return editor;
        return focused->findParentComponentOfClass<juce::TextEditor>();
    }
}

bool MainComponent::keyPressed (const juce::KeyPress& key)
{
    // Typing stays in a writable text field; the song's undo and redo keys are the field's too.
    auto* editor = focusedTextEditor();
    if (editor != nullptr && ! editor->isReadOnly()
        && (isTextFieldKey (key) || matches (key, keyBindings.undo) || matches (key, keyBindings.redo)))
        return false;

    const auto code = keyCodeOf (key);
    const auto modifiers = key.getModifiers();
    const bool command = modifiers.isCommandDown(), shift = modifiers.isShiftDown();

    if (matches (key, keyBindings.play))
    {
        togglePlayPause();
        return true;
    }
    if (matches (key, keyBindings.newProject))
    {
        newProject();
        return true;
    }
    if (matches (key, keyBindings.save) && ! shift)
    {
        saveProject();
        return true;
    }
    if (shift && command && code == 'S')
    {
        saveProjectAs();
        return true;
    }
    if (matches (key, keyBindings.open))
    {
        openProject();
        return true;
    }

    if (command && code == 'E')
    {
        quickAudioExport();
        return true;
    }
    if (command && code == 'Q')
    {
        quantizeSelectedClipNotes();
        return true;
    }
    if (command && code == 'I')
    {
        if (shift)
            showAudioImportDialog();
        else
            showMidiImportDialog();
        return true;
    }

    // A take still running would go on writing into a clip the undo or redo took away.
    const bool undoKey = matches (key, keyBindings.undo) && ! shift;
    const bool redoKey = ! undoKey && (matches (key, keyBindings.redo) || (shift && command && code == 'Z'));
    if (undoKey || redoKey)
    {
        // A drag still under way would write into the song the undo or redo brings back.
        endEditGestures();
        if (transport.isRecording())
            setRecordingEnabled (false);
        if (undoKey ? project.canUndo() : project.canRedo())
        {
            if (undoKey)
                project.undo();
            else
                project.redo();
            projectChanged();
        }
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        if (exportDialog != nullptr && exportDialog->isVisible())
        {
            exportDialog->requestCancelOrClose();
            return true;
        }
        if (backupBrowser != nullptr && backupBrowser->isVisible())
        {
            backupBrowser->setVisible (false);
            return true;
        }
    }

    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        return workspaceView == WorkspaceView::arrangement && timeline != nullptr && timeline->keyPressed (key);

    if (matches (key, keyBindings.midiEditor))
    {
        showMidiEditorWindow (-1);
        return true;
    }

    if (command && code == 'D' && selectedTrackIndex >= 0 && selectedTrackIndex < (int) project.tracks.size()
        && project.tracks[(size_t) selectedTrackIndex].role == "drums")
    {
        showDrumSequencerWindow (selectedTrackIndex);
        return true;
    }

    if (matches (key, keyBindings.loopToggle))
    {
        const bool looping = ! transport.isLoopEnabled();
        transport.setLoopEnabled (looping);
        project.loopEnabled = looping;
        if (looping && project.loopEndTick <= project.loopStartTick)
        {
            project.loopStartTick = 0;
            project.loopEndTick = TickMath::clampTick ((std::int64_t) kNewLoopQuarters * project.ppq);
            transport.setLoopPoints (project.loopStartTick, project.loopEndTick);
        }
        projectChanged();
        return true;
    }
    if (matches (key, keyBindings.record))
    {
        setRecordingEnabled (! transport.isRecording());
        return true;
    }
    if (matches (key, keyBindings.newTrack))
    {
        showAddTrackDialog();
        return true;
    }
    if (matches (key, keyBindings.loopSetIn))
    {
        project.loopStartTick = TickMath::clampTick (transport.getPlayheadTick());
        if (project.loopEndTick <= project.loopStartTick)
            project.loopEndTick = TickMath::clampTick ((std::int64_t) project.loopStartTick + (std::int64_t) kNewLoopQuarters * project.ppq);
        transport.setLoopPoints (project.loopStartTick, project.loopEndTick);
        projectChanged();
        return true;
    }
    if (matches (key, keyBindings.loopSetOut))
    {
        const auto playhead = transport.getPlayheadTick();
        if (playhead > project.loopStartTick)
        {
            project.loopEndTick = TickMath::clampTick (playhead);
            transport.setLoopPoints (project.loopStartTick, project.loopEndTick);
            projectChanged();
        }
        return true;
    }

    if (! command)
    {
        if (shift || modifiers.isAltDown() || editor != nullptr)
            return false;
        if (code >= '1' && code <= '7')
        {
            static constexpr EditTool toolMap[] = { EditTool::Select, EditTool::Cut, EditTool::Pencil, EditTool::Eraser,
                                                    EditTool::Mute, EditTool::Glue, EditTool::Range };
            setEditTool (toolMap[code - '1']);
            return true;
        }
        return false;
    }

    if (code == '/')
    {
        showShortcutList();
        return true;
    }
    return false;
}

//==============================================================================
void MainComponent::setKeyBindings (const KeyBindings& bindings)
{
    keyBindings = bindings;
}

void MainComponent::saveKeyBindings()
{
    SettingsFile settings (kSettingsSaveDelayMs);
    keyBindings.saveToProperties (settings);
    settings.save();
}
