#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class MainComponent;

/** The searchable list of known plug-ins on the plug-in settings page: instruments first, the most
    used first, narrowed by text and kind; it assigns the chosen instrument plug-in (or the
    built-in synthesiser) to the track selected in the main window, as one undo step. Each plug-in
    assignment counts one use in "plugin-usage.xml" in the data folder. Message thread only. */
class PluginListComponent : public juce::Component,
                            private juce::ListBoxModel,
                            private juce::TextEditor::Listener
{
public:
    using UsageCounts = juce::HashMap<juce::String, int>;

    explicit PluginListComponent (MainComponent& owner);
    ~PluginListComponent() override;

    /** Copies and sorts the host's known plug-ins again and rebuilds the rows. */
    void refreshPlugins();
    /** Applies the search and kind filter; updates the count line and the buttons. */
    void rebuildFilteredRows();
    void refreshSelectedTrackLabel();
    /** Assigns the selected row's instrument to the selected track (tells the user otherwise). */
    void assignSelectedPluginToTrack();
    /** Makes the selected track play the built-in synthesiser; nothing without a selected track. */
    void assignBuiltInSynth();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Instruments first, then the higher use count, then manufacturer + " " + name lower-cased. */
    static void sortPlugins (juce::Array<juce::PluginDescription>& plugins, const UsageCounts& counts);
    /** The counts of the usage file; empty when it is missing, damaged or of another kind. */
    static void loadUsageCounts (const juce::File& file, UsageCounts& counts);
    /** Replaces the usage file with the counts; false when it could not be written. */
    static bool saveUsageCounts (const juce::File& file, const UsageCounts& counts);
    /** "plugin-usage.xml" in the data folder. */
    static juce::File usageFile();

    // What tests and the view shots reach.
    const juce::Array<juce::PluginDescription>& getPlugins() const noexcept { return plugins; }
    const std::vector<int>& getFilteredRows() const noexcept            { return filteredRows; }
    int getUsageCount (const juce::String& identifier) const            { return usageCounts[identifier]; }
    juce::ListBox& getListBox() noexcept                                { return listBox; }
    juce::TextEditor& getSearchEditor() noexcept                        { return searchEditor; }
    juce::ComboBox& getKindFilter() noexcept                            { return kindFilter; }
    juce::Label& getCountLabel() noexcept                               { return countLabel; }
    juce::Label& getSelectedTrackLabel() noexcept                       { return selectedTrackLabel; }
    juce::TextButton& getAssignButton() noexcept                        { return assignButton; }
    juce::TextButton& getBuiltInSynthButton() noexcept                  { return builtInButton; }
    juce::TextButton& getRefreshButton() noexcept                       { return refreshButton; }

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void textEditorTextChanged (juce::TextEditor&) override;

    void updateButtonStates();
    /** The description of the list's selected row, or null. */
    const juce::PluginDescription* selectedDescription() const;
    bool hasSelectedTrack() const;

    MainComponent& owner;
    juce::Label titleLabel, countLabel, selectedTrackLabel;
    juce::TextEditor searchEditor;
    juce::ComboBox kindFilter;
    juce::ListBox listBox;
    juce::TextButton refreshButton, assignButton, builtInButton;
    juce::Array<juce::PluginDescription> plugins;
    std::vector<int> filteredRows;
    UsageCounts usageCounts;

    JUCE_DECLARE_NON_COPYABLE (PluginListComponent)
};
