// ToolbarComponent: the record-mode, File, Edit, View and Help menus. Each is built afresh when it
// opens, so its texts follow the current language and its keys and states the moment of opening.
// The commands' items (text, key, state, action) come from the main window's command table; a
// choice runs the command, which checks its preconditions again.

#include "mixing/ToolbarComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "main/MainCommands.h"
#include "main/MainComponent.h"

namespace
{
    using View = MainComponent::WorkspaceView;

    // Items appear in the order of the list. Their ids come from the command table, so a menu
    // built this way needs a handler that passes the chosen id to MainCommands::perform.
    void addCommands (juce::PopupMenu& menu, MainComponent& main, std::initializer_list<MainCommands::Id> ids)
    {
        for (const auto id : ids)
            menu.addItem (MainCommands::menuItem (main, id));
    }
}

// Returns at once; the choice arrives later through the callback. The handler is a member pointer,
// which lets all five menus share this path while each keeps its own meaning for the ids.
void ToolbarComponent::showMenu (const juce::PopupMenu& builtMenu, juce::Component& attachTo,
                                 void (ToolbarComponent::*handler) (int))
{
    // The toolbar may be deleted while the menu is open. The safe pointer then turns null and the
    // callback does nothing, where a captured `this` would dangle.
    juce::Component::SafePointer<ToolbarComponent> safe (this);
    // showMenuAsync is not a const method, so it needs a copy of the menu passed in.
    juce::PopupMenu menu (builtMenu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&attachTo),
                        [safe, handler] (int id)
                        {
                            if (safe != nullptr && id != 0)
                                ((*safe).*handler) (id);
                        });
}

void ToolbarComponent::showRecordModeMenu() { showMenu (buildRecordModeMenu(), recordButton, &ToolbarComponent::handleRecordModeChoice); }
void ToolbarComponent::showFileMenu()       { showMenu (buildFileMenu(), fileButton, &ToolbarComponent::handleCommandChoice); }
void ToolbarComponent::showEditMenu()       { showMenu (buildEditMenu(), editButton, &ToolbarComponent::handleCommandChoice); }
// This menu has its own handler because it mixes ids of its own with an item from the command
// table.
void ToolbarComponent::showViewMenu()       { showMenu (buildViewMenu(), viewButton, &ToolbarComponent::handleViewChoice); }
void ToolbarComponent::showHelpMenu()       { showMenu (buildHelpMenu(), helpButton, &ToolbarComponent::handleCommandChoice); }

//==============================================================================
juce::PopupMenu ToolbarComponent::buildRecordModeMenu() const
{
    // Read once for both items, whose ticks are opposites, so exactly one of them is ticked.
    const bool overdub = owner.getMidiRecorder().overdub;
    juce::PopupMenu menu;
    menu.addSectionHeader (L10n::text ("Record Mode", "録音モード"));
    menu.addItem (1, L10n::text ("Replace (overwrite existing notes)", "上書き（既存ノートを置き換え）"), true, ! overdub);
    menu.addItem (2, L10n::text ("Overdub (layer on top of existing notes)", "オーバーダブ（既存ノートに重ねる）"), true, overdub);
    return menu;
}

void ToolbarComponent::handleRecordModeChoice (int id)
{
    // Ids 1 and 2 must match the items of buildRecordModeMenu. Other ids change nothing, and the
    // comparison with 2 gives the overdub flag directly.
    if (id == 1 || id == 2)
        owner.setRecordOverdubMode (id == 2);
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildFileMenu() const
{
    using Id = MainCommands::Id;
    juce::PopupMenu menu;
    addCommands (menu, owner, { Id::newProject, Id::openProject, Id::importAudio, Id::importMidi, Id::importVideo,
                                Id::save, Id::saveAs });
    menu.addSeparator();
    addCommands (menu, owner, { Id::backupHistory });
    menu.addSeparator();
    addCommands (menu, owner, { Id::exportMidi, Id::exportAudio, Id::quickExport });
    menu.addSeparator();
    addCommands (menu, owner, { Id::audioMidiSettings });
    menu.addSeparator();
    addCommands (menu, owner, { Id::quit });
    return menu;
}

juce::PopupMenu ToolbarComponent::buildEditMenu() const
{
    using Id = MainCommands::Id;
    juce::PopupMenu menu;
    addCommands (menu, owner, { Id::undo, Id::redo });
    menu.addSeparator();
    addCommands (menu, owner, { Id::copyClip, Id::pasteClip, Id::deleteClip });
    menu.addSeparator();
    addCommands (menu, owner, { Id::quantizeClip });
    menu.addSeparator();
    addCommands (menu, owner, { Id::addTrack, Id::changeInstrument, Id::deleteTrack });
    return menu;
}

// Suits only menus made up wholly of command items, as File, Edit and Help are: the id goes to the
// command table untranslated.
void ToolbarComponent::handleCommandChoice (int id)
{
    MainCommands::perform (owner, id);
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildViewMenu() const
{
    const auto current = owner.getWorkspaceView();
    juce::PopupMenu workspace, panel, windows, detach, language;
    // The ids here are tied to the cases of handleViewChoice, not to the display order: 14 stands
    // second. As those cases are tested before the command table gets the id, a number used here
    // must not also be the id of a command shown in this menu.
    workspace.addItem (11, L10n::text ("Timeline", "タイムライン"), true, current == View::arrangement);
    workspace.addItem (14, L10n::text ("MIDI Editor", "MIDIエディタ"), true, current == View::midiEditor);
    workspace.addItem (12, L10n::text ("Mixer", "ミキサー"), true, current == View::mixer);
    workspace.addItem (13, L10n::text ("Effects", "エフェクト"), true, current == View::effects);

    // These ids must stay consecutive, because the handler subtracts 31 to get the tab index: 31
    // gives 0 for the MIDI editor, 32 gives 1 for the mixer and 33 gives 2 for the effects.
    panel.addItem (31, L10n::text ("MIDI Editor", "MIDIエディタ"));
    panel.addItem (32, L10n::text ("Mixer", "ミキサー"));
    panel.addItem (33, L10n::text ("Effects", "エフェクト"));

    windows.addItem (21, L10n::text ("Mixer Window", "ミキサーウィンドウ"));
    windows.addItem (22, L10n::text ("Effects Window", "エフェクトウィンドウ"));
    // Taken from the command table, unlike its neighbours, so it has no case in handleViewChoice
    // and reaches its action through the default branch.
    windows.addItem (MainCommands::menuItem (owner, MainCommands::midiEditorWindow));
    windows.addItem (24, L10n::text ("AI Assistant Window", "AIアシスタントウィンドウ"));

    // The tick shows that the panel is detached now, and choosing the item toggles that state, so
    // one item serves both directions.
    detach.addItem (25, L10n::text ("AI Assistant Panel", "AIアシスタントパネル"), true, owner.isAIPanelDetached());
    detach.addItem (26, L10n::text ("Editor Panel", "編集パネル"), true, owner.isLowerPanelDetached());

    // The language chosen, which the next start shows, may not be the one running.
    SettingsFile settings (0);
    // Whether the key exists is passed apart from its value, along with the system's language, so
    // a language never chosen can be told from a stored one.
    const bool japanese = L10n::isJapaneseSetting (settings.getValue ("ui.language"), settings.containsKey ("ui.language"),
                                                   juce::SystemStats::getUserLanguage());
    // The two language names are the same in either interface language, so users can find their
    // own even when they cannot read the rest of the menu.
    language.addItem (41, "English", true, ! japanese);
    language.addItem (42, juce::String::fromUTF8 ("日本語"), true, japanese);

    juce::PopupMenu menu;
    menu.addSubMenu (L10n::text ("Workspace", "ワークスペース"), workspace);
    menu.addSubMenu (L10n::text ("Editor Panel", "編集パネル"), panel);
    menu.addSubMenu (L10n::text ("Open in New Window", "新しいウィンドウで開く"), windows);
    menu.addSubMenu (L10n::text ("Detach Panel", "パネルを分離"), detach);
    menu.addSeparator();
    menu.addSubMenu (L10n::text ("Language", "言語 (Language)"), language);
    menu.addSeparator();
    menu.addItem (1, L10n::text ("Settings...", "設定..."));
    menu.addItem (3, L10n::text ("Vertical Piano Roll", "縦表示ピアノロール"));
    return menu;
}

void ToolbarComponent::handleViewChoice (int id)
{
    switch (id)
    {
        case 11: owner.switchWorkspace (View::arrangement); break;
        case 14: owner.switchWorkspace (View::midiEditor); break;
        case 12: owner.switchWorkspace (View::mixer); break;
        case 13: owner.switchWorkspace (View::effects); break;
        case 31: case 32: case 33: owner.setLowerPanelTab (id - 31); break;
        case 21: owner.showWorkspaceWindow (View::mixer); break;
        case 22: owner.showWorkspaceWindow (View::effects); break;
        case 24: owner.showWorkspaceWindow (View::aiWorkspace); break;
        case 25: owner.toggleAIPanelDetached(); break;
        case 26: owner.toggleLowerPanelDetached(); break;
        case 41: case 42: switchLanguage (id == 42); break;
        case 1:  owner.showSettingsDialog (0, nullptr); break;
        case 3:  owner.showResponsivePianoRollWindow(); break;
        // Takes each id without a case above, which is how the MIDI editor window's command is
        // run.
        default: MainCommands::perform (owner, id); break;
    }
}

// Stores the choice first, then tells the user what to expect by comparing it with the running
// language, not with the stored one. Running in English, choosing Japanese announces a change at
// restart; choosing English again before restarting stores English and reports that the language
// stays.
void ToolbarComponent::switchLanguage (bool japanese)
{
    // Written also when unchanged: the choice is the user's, whatever the system language says.
    {
        SettingsFile settings (0);
        // buildViewMenu reads this same key, so the tick moves the next time the menu opens,
        // although the texts are still in the old language.
        settings.setValue ("ui.language", japanese ? "Japanese" : "English");
        settings.save();
    }
    // The whole window changes language at the next start, not a part of it now.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("Language", "言語"),
                                            japanese == L10n::isJapanese()
                                                ? L10n::text ("Brindlestave keeps this language.", "言語はこのままです。")
                                                : L10n::text ("The new language takes effect when Brindlestave restarts.",
                                                              "新しい言語はBrindlestaveの再起動後に反映されます。"));
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildHelpMenu() const
{
    using Id = MainCommands::Id;
    juce::PopupMenu menu;
    addCommands (menu, owner, { Id::shortcutList });
    menu.addSeparator();
    addCommands (menu, owner, { Id::checkForUpdates });
    menu.addSeparator();
    addCommands (menu, owner, { Id::about });
    return menu;
}
