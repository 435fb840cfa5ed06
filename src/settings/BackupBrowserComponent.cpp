/*
 * Shows the song's backups beside a preview and restores the chosen one. refreshList() copies the
 * backup manager's entries into `entries`, and the list box reads them back through the
 * ListBoxModel overrides, so a row number is also an index into that array. A change of selection
 * leads to updatePreviewForSelection(), which inspects the file and sets the Restore button. A
 * restore first asks the owner about unsaved changes, then waits for an asynchronous confirmation
 * box, whose callback ends in finishRestore().
 */
#include "settings/BackupBrowserComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "main/MainComponent.h"

namespace
{
    constexpr int kBackupsMargin = 16;
    // Part of the content width left of the divider. Both listShare() and paint() use it, which
    // keeps the divider in the gap between list and preview.
    constexpr float kListShare = 0.52f;

    void styleQuietButton (juce::TextButton& button)
    {
        button.setColour (juce::TextButton::buttonColourId, Theme::zinc800);
        button.setColour (juce::TextButton::textColourOffId, Theme::textSecondary);
    }

    void styleSmallLabel (juce::Label& label, juce::Colour colour)
    {
        label.setColour (juce::Label::textColourId, colour);
        label.setFont (Theme::fontOptions (12.0f));
        label.setJustificationType (juce::Justification::centredLeft);
    }

    // Shrinks `area` in place and returns the strip cut off. Strip and gap are capped at the
    // height left: with 20 pixels left, a height of 18 and a gap of 6 give a strip of 18 and drop
    // the last 2.
    juce::Rectangle<int> takeTop (juce::Rectangle<int>& area, int height, int gapAfter)
    {
        auto taken = area.removeFromTop (juce::jmin (height, area.getHeight()));
        area.removeFromTop (juce::jmin (gapAfter, area.getHeight()));
        return taken;
    }

    /** The list's share of the content width: the list ends 8 pixels before it, the preview starts 8 after. */
    int listShare (int contentWidth)
    {
        return juce::jmin (contentWidth, (int) ((float) contentWidth * kListShare));
    }
}

//==============================================================================
BackupBrowserComponent::BackupBrowserComponent (MainComponent& mainComponent)
    : owner (mainComponent)
{
    titleLabel.setText (L10n::text ("Backup History", "バックアップ履歴"), juce::dontSendNotification);
    titleLabel.setFont (Theme::fontOptions (16.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, Theme::textBright);
    styleSmallLabel (folderLabel, Theme::textDim);
    styleSmallLabel (statusLabel, Theme::textSecondary);

    backupList.setName ("Backup List");
    // From here on the list box calls back into this object, so the destructor has to detach it
    // again.
    backupList.setModel (this);
    backupList.setRowHeight (28);
    backupList.setColour (juce::ListBox::backgroundColourId, Theme::bgDarker);
    backupList.setColour (juce::ListBox::outlineColourId, Theme::textFaint.withAlpha (0.25f));
    backupList.setOutlineThickness (1);

    previewEditor.setReadOnly (true);
    previewEditor.setMultiLine (true, true);
    previewEditor.setScrollbarsShown (true);
    previewEditor.setColour (juce::TextEditor::backgroundColourId, Theme::bgDarker);
    previewEditor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
    previewEditor.setColour (juce::TextEditor::outlineColourId, Theme::textFaint.withAlpha (0.25f));
    previewEditor.setFont (Theme::fontOptions (13.0f));

    refreshButton.setButtonText (L10n::text ("Refresh", "更新"));
    openFolderButton.setButtonText (L10n::text ("Open Folder", "フォルダーを開く"));
    restoreButton.setButtonText (L10n::text ("Restore", "復元"));
    closeButton.setButtonText (L10n::text ("Close", "閉じる"));
    styleQuietButton (refreshButton);
    styleQuietButton (openFolderButton);
    styleQuietButton (closeButton);
    restoreButton.setColour (juce::TextButton::buttonColourId, Theme::cyan600);
    restoreButton.setColour (juce::TextButton::textColourOffId, Theme::textBright);
    // Nothing is selected yet; updatePreviewForSelection() turns the button on once a preview has
    // succeeded.
    restoreButton.setEnabled (false);

    refreshButton.onClick = [this] { refreshList(); };
    openFolderButton.onClick = [this] { openBackupFolder(); };
    restoreButton.onClick = [this] { restoreSelectedBackup(); };
    // Closing hides the panel without clearing it; showForCurrentProject() reads the list again
    // before the next showing.
    closeButton.onClick = [this] { setVisible (false); };

    // The element type is spelled out because the pointers have different types. The children are
    // members of this class, and adding them passes no ownership.
    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &folderLabel, &statusLabel, &backupList, &previewEditor,
                                                                 &refreshButton, &openFolderButton, &restoreButton, &closeButton })
        addAndMakeVisible (child);
}

BackupBrowserComponent::~BackupBrowserComponent()
{
    // The members are destroyed after this body, so the list box must let go of its model while
    // the model is still whole.
    backupList.setModel (nullptr);
}

void BackupBrowserComponent::showForCurrentProject()
{
    // Refreshing comes first so that the panel does not appear with the rows of its last use.
    // Moving to the front comes last because a hidden component cannot take the keyboard focus.
    refreshList();
    setVisible (true);
    toFront (true);
}

void BackupBrowserComponent::refreshList()
{
    auto& backups = owner.getBackupManager();
    // The array is replaced before the list box is told, so until updateContent() runs the list
    // box still works with the old row count.
    entries = backups.listBackupsForCurrentProject();
    folderLabel.setText (L10n::text ("Folder: ", "フォルダー: ") + backups.getCurrentBackupDirectory().getFullPathName(),
                         juce::dontSendNotification);
    // The old row number may stand for another backup, or for none, in the new array. Dropping a
    // selection also calls selectedRowsChanged(); the texts that this writes are replaced further
    // down.
    backupList.deselectAllRows();
    backupList.updateContent();
    backupList.repaint();

    // With no entries there is no row to select, so this branch writes its own hint and turns
    // Restore off itself.
    if (entries.isEmpty())
    {
        statusLabel.setText (L10n::text ("No backups found for the current project.", "現在のプロジェクトのバックアップは見つかりません。"),
                             juce::dontSendNotification);
        previewEditor.setText (L10n::text ("Create edits (or apply AI) and wait for auto-backup (10min), then refresh.",
                                           "編集（またはAI適用）後、自動バックアップ（10分）を待ってから更新してください。"),
                               false);
        restoreButton.setEnabled (false);
        return;
    }

    statusLabel.setText (juce::String (entries.size())
                             + L10n::text (" backup(s) found. Select one to preview.", " 件のバックアップが見つかりました。プレビューするものを選択してください。"),
                         juce::dontSendNotification);
    backupList.selectRow (0);
    updatePreviewForSelection();
}

// Turns the list's selection into an index that `entries` can take, or -1. getSelectedRow() gives
// -1 when nothing is selected; the upper check catches a selection left over from a longer list,
// such as row 4 with 3 entries.
int BackupBrowserComponent::selectedEntryIndex() const
{
    const auto row = backupList.getSelectedRow();
    return row >= 0 && row < entries.size() ? row : -1;
}

// Has three outcomes: no selection, a successful inspection and a failed one. Each sets both the
// preview text and the Restore button, so neither keeps the state of the row selected before. The
// status line stays as it was when nothing is selected.
void BackupBrowserComponent::updatePreviewForSelection()
{
    const auto index = selectedEntryIndex();
    if (index < 0)
    {
        previewEditor.setText (L10n::text ("Select a backup to preview.", "プレビューするバックアップを選択してください。"), false);
        restoreButton.setEnabled (false);
        return;
    }

    const auto& entry = entries.getReference (index);
    const auto details = owner.getBackupManager().inspectBackup (entry.file);
    if (details.ok)
    {
        previewEditor.setText (details.detailsText, false);
        statusLabel.setText (L10n::text ("Previewing: ", "プレビュー中: ") + BackupManager::formatEntryLabel (entry), juce::dontSendNotification);
        restoreButton.setEnabled (true);
        return;
    }

    previewEditor.setText (L10n::text ("Failed to preview backup.\n\n", "バックアップのプレビューに失敗しました。\n\n") + details.error, false);
    statusLabel.setText (L10n::text ("Preview failed for selected backup.", "選択したバックアップのプレビューに失敗しました。"),
                         juce::dontSendNotification);
    restoreButton.setEnabled (false);
}

void BackupBrowserComponent::restoreSelectedBackup()
{
    const auto index = selectedEntryIndex();
    // The index is tested first, so without a selection the owner is not asked at all. A refusal
    // ends the restore before the confirmation box appears.
    if (index < 0 || ! owner.confirmUnsavedChangesBeforeRestore())
        return;

    const auto entry = entries[index];
    // The box is answered after this method has returned, and the panel may be gone by then. The
    // callback therefore holds a pointer that turns null with the panel, and its own copy of the
    // file, which a later refresh or change of selection cannot alter.
    juce::Component::SafePointer<BackupBrowserComponent> safeThis (this);
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, L10n::text ("Restore Backup", "バックアップを復元"),
                                        L10n::backupRestoreConfirmPrompt (BackupManager::formatEntryLabel (entry)),
                                        L10n::text ("Restore", "復元"), L10n::text ("Cancel", "キャンセル"), this,
                                        juce::ModalCallbackFunction::create ([safeThis, file = entry.file] (int result)
                                        {
                                            // The box reports 0 for Cancel and 1 for OK.
                                            if (result != 0 && safeThis != nullptr)
                                                safeThis->finishRestore (file);
                                        }));
}

// Runs from the confirmation callback. The panel hides on success; after a failure it stays open,
// so another backup can be chosen, and the message box does not block.
void BackupBrowserComponent::finishRestore (const juce::File& file)
{
    if (owner.restoreFromBackupFile (file))
    {
        setVisible (false);
        return;
    }
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, L10n::text ("Restore Failed", "復元に失敗しました"),
                                            L10n::text ("Could not restore the selected backup.", "選択したバックアップを復元できませんでした。"),
                                            {}, this);
}

void BackupBrowserComponent::openBackupFolder()
{
    // A folder that cannot be created is still handed to the file browser, which says what is wrong.
    const auto folder = owner.getBackupManager().getCurrentBackupDirectory();
    if (! folder.isDirectory())
        folder.createDirectory();
    owner.launchBrowser (juce::URL (folder));
}

//==============================================================================
int BackupBrowserComponent::getNumRows()
{
    // The list box keeps its own idea of the row count until updateContent() makes it ask here
    // again.
    return entries.size();
}

void BackupBrowserComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (selected)
        g.fillAll (Theme::cyan600.withAlpha (0.22f));
    else if (row % 2 == 1)
        g.fillAll (Theme::bgPanel.withAlpha (0.35f));

    // A list box may also paint rows beyond the last entry. Those get the striped background but
    // no text.
    if (row < 0 || row >= entries.size())
        return;

    const auto& entry = entries.getReference (row);
    // Leaves 8 pixels at either side and 4 above and below. The lower limit of 0 keeps a row 10
    // pixels wide from giving a text width of -6.
    const auto textWidth = juce::jmax (0, width - 16);
    const auto textHeight = juce::jmax (0, height - 8);
    const auto firstLine = juce::jmin (14, textHeight);
    g.setFont (Theme::fontOptions (12.0f));
    g.setColour (Theme::textPrimary);
    g.drawText (BackupManager::formatEntryLabel (entry), 8, 4, textWidth, firstLine, juce::Justification::centredLeft, true);
    g.setColour (Theme::textDim);
    g.drawText (entry.file.getFileName(), 8, 4 + firstLine, textWidth, textHeight - firstLine, juce::Justification::centredLeft, true);
}

// The argument is ignored because selectedEntryIndex() asks the list box itself and checks the
// range. Selections made by code, as in refreshList(), arrive here too.
void BackupBrowserComponent::selectedRowsChanged (int)
{
    updatePreviewForSelection();
}

void BackupBrowserComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // restoreSelectedBackup() takes no row and works from the selection, so the clicked row has to
    // be selected first.
    backupList.selectRow (row);
    restoreSelectedBackup();
}

//==============================================================================
void BackupBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::zinc900);
    g.setColour (Theme::textFaint.withAlpha (0.25f));
    g.drawRect (getLocalBounds(), 1);

    // Repeats the geometry of resized(), so the two must change together. In a panel 632 pixels
    // wide the content is 600 and the divider stands at x = 16 + 312 = 328, between the list's
    // edge at 320 and the preview's at 336.
    const auto contentWidth = juce::jmax (0, getWidth() - 2 * kBackupsMargin);
    const auto contentHeight = juce::jmax (0, getHeight() - 2 * kBackupsMargin);
    g.setColour (Theme::textFaint.withAlpha (0.18f));
    // The labels end 24 + 24 + 18 = 66 pixels below the margin and the list starts at 74, so the
    // line begins between them. In a panel too short for that its height becomes 0.
    g.fillRect (kBackupsMargin + (int) ((float) contentWidth * kListShare), kBackupsMargin + juce::jmin (68, contentHeight), 1,
                contentHeight - juce::jmin (68, contentHeight));
}

void BackupBrowserComponent::resized()
{
    auto area = getLocalBounds().reduced (kBackupsMargin);
    area.setSize (juce::jmax (0, area.getWidth()), juce::jmax (0, area.getHeight()));
    titleLabel.setBounds (takeTop (area, 24, 0));
    folderLabel.setBounds (takeTop (area, 18, 6));
    statusLabel.setBounds (takeTop (area, 18, 8));

    // The button row is cut off before the list and the preview are placed, so those two share
    // what is left and give up height first.
    auto buttons = area.removeFromBottom (juce::jmin (34, area.getHeight()));
    // Placed from the right edge inwards, so Close is rightmost and Refresh, the last, loses width
    // first. In a row of 400 pixels the others and their gaps use 324, which leaves Refresh 76 of
    // its 86.
    for (auto [button, width] : { std::pair<juce::TextButton*, int> { &closeButton, 90 }, { &restoreButton, 100 },
                                  { &openFolderButton, 110 }, { &refreshButton, 86 } })
    {
        button->setBounds (buttons.removeFromRight (juce::jmin (width, buttons.getWidth())));
        buttons.removeFromRight (juce::jmin (8, buttons.getWidth()));
    }

    // For a width of 600 the share is 312: the list gets 304, and the preview starts at 320 and
    // gets 280.
    const auto share = listShare (area.getWidth());
    backupList.setBounds (area.getX(), area.getY(), juce::jmax (0, share - 8), area.getHeight());
    previewEditor.setBounds (area.getX() + share + 8, area.getY(), juce::jmax (0, area.getWidth() - share - 8), area.getHeight());
}
