#pragma once

#include "model/BackupManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The history of the open song's backups, newest first, with a text preview of the selected one
    and a restore after a confirmation; hidden until shown. The list is read when the panel is
    shown and on Refresh only. Message thread only. */
class BackupBrowserComponent : public juce::Component,
                               private juce::ListBoxModel
{
public:
    /** Asked before a backup replaces the open song. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** True lets the restore go on (the unsaved song was saved or may be discarded). */
        virtual bool confirmUnsavedChangesBeforeRestore() = 0;
    };

    explicit BackupBrowserComponent (MainComponent& owner);
    ~BackupBrowserComponent() override;

    /** Lists the open song's backups and shows the browser in front, with keyboard focus. */
    void showForCurrentProject();
    /** Reads the backups again and selects the newest. */
    void refreshList();
    /** Previews the selected backup; Restore is enabled exactly while that preview succeeds. */
    void updatePreviewForSelection();
    /** Asks about unsaved changes, then (asynchronously) for confirmation, then restores the
        selected backup and hides the panel; a failed restore is reported and the panel stays. */
    void restoreSelectedBackup();

    void paint (juce::Graphics&) override;
    void resized() override;

    // What tests and the view shots reach.
    const juce::Array<BackupManager::BackupEntry>& getEntries() const noexcept { return entries; }
    juce::ListBox& getBackupList() noexcept          { return backupList; }
    juce::TextEditor& getPreviewEditor() noexcept    { return previewEditor; }
    juce::Label& getStatusLabel() noexcept           { return statusLabel; }
    juce::Label& getFolderLabel() noexcept           { return folderLabel; }
    juce::TextButton& getRefreshButton() noexcept    { return refreshButton; }
    juce::TextButton& getOpenFolderButton() noexcept { return openFolderButton; }
    juce::TextButton& getRestoreButton() noexcept    { return restoreButton; }
    juce::TextButton& getCloseButton() noexcept      { return closeButton; }

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void openBackupFolder();
    void finishRestore (const juce::File& file);
    int selectedEntryIndex() const;

    MainComponent& owner;
    juce::Array<BackupManager::BackupEntry> entries;
    juce::Label titleLabel, folderLabel, statusLabel;
    juce::ListBox backupList;
    juce::TextEditor previewEditor;
    juce::TextButton refreshButton, openFolderButton, restoreButton, closeButton;

    JUCE_DECLARE_NON_COPYABLE (BackupBrowserComponent)
};
