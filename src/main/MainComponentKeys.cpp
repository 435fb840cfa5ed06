// MainComponent: the key bindings and the keys of the main window. The commands' keys come from the
// command table; the keys that depend on what is in view (Escape, Delete, tools, tabs) are answered here.
#include "main/MainComponent.h"

#include "app/foundation/SettingsFile.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/KeyBindingMatch.h"
#include "main/KeyboardFocusKeeper.h"
#include "main/MainCommands.h"
#include "main/WelcomeTipsCard.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"

namespace
{
    /** Keys a writable text field keeps even when it leaves them unused: every key without Ctrl,
        and with Ctrl its editing keys (select all, copy, cut, paste, undo, redo, the caret and
        deletion keys). The program's other Ctrl shortcuts (save, open, new, export...) reach the
        program from the field. */
    bool isTextFieldKey (const juce::KeyPress& key)
    {
        if (! key.getModifiers().isCommandDown())
            return true;

        const auto code = KeyBindingMatch::keyCodeOf (key);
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
    // Typing stays in a writable text field; the song's undo and redo keys are the field's too,
    // except in an empty field: one that passed the key on had nothing of its own to undo (the
    // prompt just emptied by an Apply), so the key undoes the song.
    auto* editor = focusedTextEditor();
    const bool undoOrRedo = MainCommands::isKeyOf (keyBindings, MainCommands::undo, key)
                         || MainCommands::isKeyOf (keyBindings, MainCommands::redo, key);
    if (editor != nullptr && ! editor->isReadOnly() && (isTextFieldKey (key) || undoOrRedo) && ! (undoOrRedo && editor->isEmpty()))
        return false;

    const auto code = KeyBindingMatch::keyCodeOf (key);
    const auto modifiers = key.getModifiers();
    const bool command = modifiers.isCommandDown(), shift = modifiers.isShiftDown();

    // Q quantises the clips drawn selected, only while they are in view (as Delete below).
    if (MainCommands::isKeyOf (keyBindings, MainCommands::quantizeClip, key) && ! clipKeysReachTheLanes())
        return false;
    if (MainCommands::performKey (*this, key))
        return true;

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
        if (welcomeCard != nullptr && welcomeCard->isVisible())
        {
            welcomeCard->setVisible (false);
            return true;
        }
    }

    // The clip keys are the lanes': from elsewhere in the window (a piano roll with no note
    // selected passes them on) they act on the clips selected there, while the lanes are in view.
    // A page that shows no clips (the mixer, the effects page, the inspector) gives them no meaning.
    if (key.isKeyCode (juce::KeyPress::deleteKey) || key.isKeyCode (juce::KeyPress::backspaceKey))
        return clipKeysReachTheLanes() && timeline->getArrangement().keyPressed (key);

    // Ctrl+Shift+D: Ctrl+D duplicates the selected notes in a piano roll.
    if (command && shift && code == 'D' && selectedTrackIndex >= 0 && selectedTrackIndex < (int) project.tracks.size()
        && project.tracks[(size_t) selectedTrackIndex].role == "drums")
    {
        showDrumSequencerWindow (selectedTrackIndex);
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

    // The chord helper of the piano roll in view, when the key did not start in one and no
    // binding of the user's took it above.
    if (code == 'K')
        for (auto* roll : { midiEditorPage.get(), lowerPanel != nullptr ? &lowerPanel->getPianoRoll() : nullptr, midiEditorWindowRoll })
            if (roll != nullptr && roll->isShowing())
                return roll->getNoteGrid().keyPressed (key);

    // Tabs: Ctrl+Tab and Ctrl+Shift+Tab step through them (round), Ctrl+1 to 9 jump to one.
    const auto tabCount = (int) project.tabs.size();
    if (key.isKeyCode (juce::KeyPress::tabKey))
    {
        if (tabCount > 1)
            switchToTab ((project.activeTabIndex + (shift ? tabCount - 1 : 1)) % tabCount);
        return true;
    }
    if (code >= '1' && code <= '9' && ! shift)
    {
        if (code - '1' < tabCount)
            switchToTab (code - '1');
        return true;
    }
    return false;
}

bool MainComponent::clipKeysReachTheLanes() const
{
    return workspaceView == WorkspaceView::arrangement && timeline != nullptr && ! keysAreOnAPageWithoutClips();
}

bool MainComponent::keysAreOnAPageWithoutClips() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr)
        return false;
    juce::Component* pages[] = { inspector.get(), lowerPanel != nullptr ? &lowerPanel->getMixerPage() : nullptr,
                                 lowerPanel != nullptr ? &lowerPanel->getEffectsPage() : nullptr };
    for (auto* page : pages)
        if (page != nullptr && (page == focused || page->isParentOf (focused)))
            return true;
    return false;
}

void MainComponent::giveKeysToWindow()
{
    if (focusKeeper != nullptr)
        focusKeeper->giveKeysToContent();
    else
        grabKeyboardFocus();
}

//==============================================================================
void MainComponent::setKeyBindings (const KeyBindings& bindings)
{
    keyBindings = bindings;
}

void MainComponent::saveKeyBindings()
{
    SettingsFile settings;
    keyBindings.saveToProperties (settings);
    settings.save();
}
