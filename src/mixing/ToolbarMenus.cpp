// ToolbarComponent: the record-mode, File, Edit, View and Help menus. Each is built afresh when it
// opens, so its texts follow the current language and its states the moment of opening; a choice is
// answered by the menu's handler, which checks its preconditions again.

#include "mixing/ToolbarComponent.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "main/KeyBindingText.h"
#include "main/MainComponent.h"

namespace
{
    using View = MainComponent::WorkspaceView;

    /** A menu item with its key shown in the menu's own key column. */
    juce::PopupMenu::Item commandItem (int id, const juce::String& text, const juce::String& keys, bool enabled = true)
    {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isEnabled = enabled;
        item.shortcutKeyDescription = keys;
        return item;
    }
}

void ToolbarComponent::showMenu (const juce::PopupMenu& builtMenu, juce::Component& attachTo,
                                 void (ToolbarComponent::*handler) (int))
{
    juce::Component::SafePointer<ToolbarComponent> safe (this);
    juce::PopupMenu menu (builtMenu);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&attachTo),
                        [safe, handler] (int id)
                        {
                            if (safe != nullptr && id != 0)
                                ((*safe).*handler) (id);
                        });
}

void ToolbarComponent::showRecordModeMenu() { showMenu (buildRecordModeMenu(), recordButton, &ToolbarComponent::handleRecordModeChoice); }
void ToolbarComponent::showFileMenu()       { showMenu (buildFileMenu(), fileButton, &ToolbarComponent::handleFileChoice); }
void ToolbarComponent::showEditMenu()       { showMenu (buildEditMenu(), editButton, &ToolbarComponent::handleEditChoice); }
void ToolbarComponent::showViewMenu()       { showMenu (buildViewMenu(), viewButton, &ToolbarComponent::handleViewChoice); }
void ToolbarComponent::showHelpMenu()       { showMenu (buildHelpMenu(), helpButton, &ToolbarComponent::handleHelpChoice); }

//==============================================================================
juce::PopupMenu ToolbarComponent::buildRecordModeMenu() const
{
    const bool overdub = owner.getMidiRecorder().overdub;
    juce::PopupMenu menu;
    menu.addSectionHeader (L10n::text ("Record Mode", "録音モード"));
    menu.addItem (1, L10n::text ("Replace (overwrite existing notes)", "上書き（既存ノートを置き換え）"), true, ! overdub);
    menu.addItem (2, L10n::text ("Overdub (layer on top of existing notes)", "オーバーダブ（既存ノートに重ねる）"), true, overdub);
    return menu;
}

void ToolbarComponent::handleRecordModeChoice (int id)
{
    if (id == 1 || id == 2)
        owner.setRecordOverdubMode (id == 2);
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildFileMenu() const
{
    const auto& keys = owner.getKeyBindings();
    juce::PopupMenu menu;
    menu.addItem (commandItem (1, L10n::text ("New Project", "新規プロジェクト"), KeyBindingText::describe (keys.newProject)));
    menu.addItem (commandItem (2, L10n::text ("Open...", "開く..."), KeyBindingText::describe (keys.open)));
    menu.addItem (13, L10n::text ("Audio Import...", "オーディオをインポート..."));
    menu.addItem (commandItem (8, L10n::text ("MIDI Import...", "MIDIをインポート..."), "Ctrl+I"));
    menu.addItem (14, L10n::text ("Video Import...", "動画をインポート..."));
    menu.addItem (commandItem (3, L10n::text ("Save", "保存"), KeyBindingText::describe (keys.save)));
    menu.addItem (commandItem (4, L10n::text ("Save As...", "名前を付けて保存..."), "Ctrl+Shift+S"));
    menu.addSeparator();
    menu.addItem (5, L10n::text ("Backup History...", "バックアップ履歴..."));
    menu.addSeparator();
    menu.addItem (10, L10n::text ("MIDI Export...", "MIDIを書き出し..."));
    menu.addItem (11, L10n::text ("Audio Export...", "オーディオを書き出し..."));
    menu.addItem (commandItem (12, L10n::text ("Quick Export", "クイック書き出し"), "Ctrl+E"));
    menu.addSeparator();
    menu.addItem (6, L10n::text ("Audio / MIDI...", "オーディオ / MIDI..."));
    menu.addSeparator();
    menu.addItem (99, L10n::text ("Quit", "終了"));
    return menu;
}

void ToolbarComponent::handleFileChoice (int id)
{
    switch (id)
    {
        case 1:  owner.newProject(); break;
        case 2:  owner.openProject(); break;
        case 13: owner.showAudioImportDialog(); break;
        case 8:  owner.showMidiImportDialog(); break;
        case 14: owner.showVideoImportDialog(); break;
        case 3:  owner.saveProject(); break;
        case 4:  owner.saveProjectAs(); break;
        case 5:  owner.showBackupHistory(); break;
        case 10: owner.showMidiExportDialog(); break;
        case 11: owner.showAudioExportDialog(); break;
        case 12: owner.quickAudioExport(); break;
        case 6:  owner.showSettingsDialog (0, nullptr); break;
        // Quit as the system asks it, which first asks about unsaved changes.
        case 99:
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
            break;
        default: break;
    }
}

//==============================================================================
namespace
{
    struct EditState
    {
        bool trackSelected = false, clipSelected = false, clipsChosen = false, clipboard = false, timeline = false;
    };

    EditState editStateOf (MainComponent& main)
    {
        EditState state;
        const auto& tracks = main.getProject().tracks;
        const int track = main.getSelectedTrackIndex();
        state.trackSelected = juce::isPositiveAndBelow (track, (int) tracks.size());
        state.clipSelected = state.trackSelected
                             && juce::isPositiveAndBelow (main.getSelectedClipIndex(), (int) tracks[(size_t) track].clips.size());
        if (auto* timeline = main.getTimeline())
        {
            state.timeline = true;
            state.clipsChosen = ! timeline->getArrangement().getSelectedClips().empty();
            state.clipboard = timeline->getArrangement().hasClipboard();
        }
        return state;
    }
}

juce::PopupMenu ToolbarComponent::buildEditMenu() const
{
    const auto state = editStateOf (owner);
    const bool canCopy = state.timeline && (state.clipSelected || state.clipsChosen);
    const auto& keys = owner.getKeyBindings();
    juce::PopupMenu menu;
    menu.addItem (commandItem (1, L10n::text ("Undo", "元に戻す"), KeyBindingText::describe (keys.undo), owner.getProject().canUndo()));
    menu.addItem (commandItem (2, L10n::text ("Redo", "やり直し"), KeyBindingText::describe (keys.redo), owner.getProject().canRedo()));
    menu.addSeparator();
    menu.addItem (commandItem (4, L10n::text ("Copy Clip", "クリップをコピー"), "Ctrl+C", canCopy));
    menu.addItem (commandItem (5, L10n::text ("Paste Clip", "クリップを貼り付け"), "Ctrl+V",
                               state.timeline && state.trackSelected && state.clipboard));
    menu.addItem (commandItem (6, L10n::text ("Delete Clip", "クリップを削除"), "Del", canCopy));
    menu.addSeparator();
    menu.addItem (commandItem (3, L10n::text ("Quantize Selected Clip", "選択クリップをクオンタイズ"), "Ctrl+Q", state.clipSelected));
    menu.addSeparator();
    menu.addItem (7, L10n::text ("Add Track...", "トラックを追加..."));
    menu.addItem (8, L10n::text ("Change Instrument...", "インストゥルメントを変更..."), state.trackSelected);
    menu.addItem (9, L10n::text ("Delete Track", "トラックを削除"), state.trackSelected);
    return menu;
}

void ToolbarComponent::handleEditChoice (int id)
{
    auto* timeline = owner.getTimeline();
    switch (id)
    {
        case 1: undo(); break;
        case 2: redo(); break;
        case 4: if (timeline != nullptr) timeline->getArrangement().copySelectedClip(); break;
        case 5: if (timeline != nullptr) timeline->getArrangement().pasteClip(); break;
        case 6: if (timeline != nullptr) timeline->getArrangement().deleteSelectedClip(); break;
        case 3: owner.quantizeSelectedClipNotes(); break;
        case 7: owner.showAddTrackDialog(); break;
        case 8:
            if (editStateOf (owner).trackSelected)
                owner.showChangeInstrumentDialog (owner.getSelectedTrackIndex(), false);
            break;
        case 9: deleteSelectedTrack(); break;
        default: break;
    }
}

void ToolbarComponent::deleteSelectedTrack()
{
    auto& song = owner.getProject();
    const int index = owner.getSelectedTrackIndex();
    if (! juce::isPositiveAndBelow (index, (int) song.tracks.size()))
        return;

    song.pushUndoSnapshot();
    if (! song.removeTrackAt (index))
        return;
    const int count = (int) song.tracks.size();
    // Removing the last row selects the new last one; with no track left, none.
    if (index >= count)
        owner.setSelectedTrackIndex (count > 0 ? count - 1 : -1);
    owner.projectChanged();
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildViewMenu() const
{
    const auto current = owner.getWorkspaceView();
    juce::PopupMenu workspace, panel, windows, detach, language;
    workspace.addItem (11, L10n::text ("Timeline", "タイムライン"), true, current == View::arrangement);
    workspace.addItem (14, L10n::text ("MIDI Editor", "MIDIエディタ"), true, current == View::midiEditor);
    workspace.addItem (12, L10n::text ("Mixer", "ミキサー"), true, current == View::mixer);
    workspace.addItem (13, L10n::text ("Effects", "エフェクト"), true, current == View::effects);

    panel.addItem (31, L10n::text ("MIDI Editor", "MIDIエディタ"));
    panel.addItem (32, L10n::text ("Mixer", "ミキサー"));
    panel.addItem (33, L10n::text ("Effects", "エフェクト"));

    windows.addItem (21, L10n::text ("Mixer Window", "ミキサーウィンドウ"));
    windows.addItem (22, L10n::text ("Effects Window", "エフェクトウィンドウ"));
    windows.addItem (23, L10n::text ("MIDI Editor Window", "MIDIエディタウィンドウ"));
    windows.addItem (24, L10n::text ("AI Assistant Window", "AIアシスタントウィンドウ"));

    detach.addItem (25, L10n::text ("AI Assistant Panel", "AIアシスタントパネル"), true, owner.isAIPanelDetached());
    detach.addItem (26, L10n::text ("Editor Panel", "編集パネル"), true, owner.isLowerPanelDetached());

    const bool japanese = L10n::isJapanese();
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
        case 23: owner.showWorkspaceWindow (View::midiEditor); break;
        case 24: owner.showWorkspaceWindow (View::aiWorkspace); break;
        case 25: owner.toggleAIPanelDetached(); break;
        case 26: owner.toggleLowerPanelDetached(); break;
        case 41: case 42: switchLanguage (id == 42); break;
        case 1:  owner.showSettingsDialog (0, nullptr); break;
        case 3:  owner.showResponsivePianoRollWindow(); break;
        default: break;
    }
}

void ToolbarComponent::switchLanguage (bool japanese)
{
    // Written also when unchanged: the choice is the user's, whatever the system language says.
    {
        SettingsFile settings (0);
        settings.setValue ("ui.language", japanese ? "Japanese" : "English");
        settings.save();
    }
    L10n::refreshLanguageCache();
    if (auto* top = getTopLevelComponent())
        top->repaint();
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("Language", "言語"),
                                            L10n::text ("Language changed. Restart Brindlestave to apply it to every label.",
                                                "言語を切り替えました。すべての表示に反映するにはBrindlestaveを再起動してください。"));
}

//==============================================================================
juce::PopupMenu ToolbarComponent::buildHelpMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (commandItem (1, L10n::text ("Keyboard Shortcuts", "キーボードショートカット"), "Ctrl+/"));
    menu.addSeparator();
    menu.addItem (3, L10n::text ("Check for Updates...", "アップデートを確認..."));
    menu.addSeparator();
    menu.addItem (2, L10n::text ("About Brindlestave", "Brindlestave について"));
    return menu;
}

void ToolbarComponent::handleHelpChoice (int id)
{
    if (id == 1)
        owner.showShortcutList();
    else if (id == 3)
        owner.promptToInstallUpdate();
    else if (id == 2)
        juce::AlertWindow::showMessageBoxAsync (
            juce::MessageBoxIconType::InfoIcon, L10n::text ("About Brindlestave", "Brindlestave について"),
            juce::String (AppBrand::kAppName) + "\n" + AppBrand::kAppVersion + "\n\n"
                + L10n::text ("AI-assisted music production. Describe a vibe, get playable MIDI.",
                      "AI支援の音楽制作。雰囲気を伝えると、再生可能なMIDIが得られます。")
                + "\n\n" + L10n::text ("Alpha preview — not for production use.", "アルファ版 — 本番用途には使用しないでください。"));
}
