#pragma once

#include "settings/PluginListComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The "Plugins" settings page: the plug-in folders (stored as "plugins.vstFolders"), the
    recommended folders, a scan of the folders on a worker thread with a progress line, the Plugin
    Manager and the plug-in list below. One scan runs per plug-in host at a time: a page opened
    while a scan runs shows that scan and its end. Message thread only. */
class PluginSettingsPage : public juce::Component
{
public:
    explicit PluginSettingsPage (MainComponent& owner);
    ~PluginSettingsPage() override;

    /** The host's recommended VST3 folders, then its VST2 folders not among them. */
    juce::FileSearchPath getRecommendedPluginFolders() const;
    /** Writes "plugins.vstFolders" = the folder text trimmed. */
    void saveFolderSettings();
    /** Saves the folders and scans them on a worker thread; the status line follows the scan. */
    void startScan();

    void resized() override;

    // What tests and the view shots reach.
    juce::TextEditor& getFolderEditor() noexcept          { return folderEditor; }
    juce::TextButton& getRecommendedButton() noexcept     { return recommendedButton; }
    juce::TextButton& getSaveButton() noexcept            { return saveButton; }
    juce::TextButton& getScanButton() noexcept            { return scanButton; }
    juce::TextButton& getPluginManagerButton() noexcept   { return managerButton; }
    juce::Label& getStatusLabel() noexcept                { return statusLabel; }
    PluginListComponent& getPluginList() noexcept         { return pluginList; }
    /** The scan's result line: what it found, and the files it skipped (see SkippedPluginFiles). */
    void showScanFinished (int found, const juce::StringArray& skipped);

private:
    friend struct PluginScanDisplay;

    void showScanning();
    void showScanProgress (const juce::String& fileName, int index, int total);

    static constexpr int kStatusLines = 3;

    MainComponent& owner;
    juce::Label titleLabel, folderLabel;
    juce::TextEditor folderEditor;
    juce::TextButton recommendedButton, saveButton, scanButton, managerButton;
    juce::Label statusLabel;
    PluginListComponent pluginList;

    JUCE_DECLARE_NON_COPYABLE (PluginSettingsPage)
};

/** The full path names of the folders joined by line breaks (none at the end). */
juce::String folderPathToMultilineText (const juce::FileSearchPath& path);
