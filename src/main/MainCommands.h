#pragma once

#include "main/KeyBindings.h"

class MainComponent;

/** The main window's commands in one table: each one's text in English and Japanese, its key (one
    of the user's bindings or a fixed key), whether it can run now, and what it does. The toolbar's
    menus show and run them from here, and the window finds a pressed key here, so a key rebound in
    the settings is the one the menus show and the one that works. */
namespace MainCommands
{
    /** The ids lie above the menus' own item ids, so one menu can hold both. */
    enum Id : int
    {
        newProject = 100, openProject, importAudio, importMidi, importVideo, save, saveAs, backupHistory,
        exportMidi, exportAudio, quickExport, audioMidiSettings, quit,
        undo, redo, copyClip, pasteClip, deleteClip, quantizeClip, addTrack, changeInstrument, deleteTrack,
        playPause, record, loopToggle, loopSetIn, loopSetOut, midiEditorWindow,
        shortcutList, checkForUpdates, about
    };

    /** The command's menu item: its text in the interface language, its key in the menu's key
        column, greyed when it cannot run now. */
    juce::PopupMenu::Item menuItem (MainComponent& main, Id id);

    /** The command's text with its key as bound now, for a button's tooltip: "Undo (Ctrl+Z)". */
    juce::String tooltip (MainComponent& main, Id id);

    /** Whether the command can run now (what greys its menu item and stills its key). */
    bool canRun (MainComponent& main, Id id);

    /** Runs a command chosen in a menu. Its action checks again what it needs, since the choice
        arrives after the menu closed. False when the id is not a command's. */
    bool perform (MainComponent& main, int id);

    /** Finds the command whose key this is and runs it when it can run now. True when the key is a
        window command's key, run or not; keys that belong to a view (the clip keys of the lanes)
        are left to it. */
    bool performKey (MainComponent& main, const juce::KeyPress& key);

    /** The keys an editor window (MIDI editor, drum sequencer, falling notes, variation
        generator, a plug-in's editor) passes on when its content left them unused: only play / pause, save, save as,
        undo, redo, record and quit run, so a key never changes the main window's tool, tab or view
        unseen. True when the key is one of theirs, run or not. */
    bool performEditorWindowKey (MainComponent& main, const juce::KeyPress& key);
    /** performEditorWindowKey for `main`, as a window's onUnusedKey. */
    std::function<bool (const juce::KeyPress&)> editorWindowKeys (MainComponent& main);

    /** The text of the command whose fixed key (not one of the user's bindings) `key` is, in the
        interface language; empty when none. */
    juce::String fixedKeyHolder (const KeyBindings::Binding& key);

    /** Whether the key is the command's key as bound in `keys`. */
    bool isKeyOf (const KeyBindings& keys, Id id, const juce::KeyPress& key);
}
