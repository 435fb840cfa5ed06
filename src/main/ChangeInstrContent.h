#pragma once

#include "main/DialogLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class MainComponent;
class PluginHost;

/** The window in which the user picks the instrument of one track: an instrument plug-in the host
    knows or, unless it was opened for a new track, one of the 129 built-in choices. Plug-in files
    never scanned are scanned on a worker while the window shows that it is looking through them;
    the instruments found then join the list, and an effect never does. Choosing writes the
    instrument into the track in one undo step, rebuilds the processors, selects the track and
    closes the window with result 1; a plug-in then opens its editor. A window opened for a new
    track adds that track ("Instrument n", at the end of the song and the active tab) with the
    chosen plug-in as one undo step; closed without a choice, it leaves the song and its history as
    they were. Children carry component ids: "title", "count", "pluginTab", "builtInTab", "search",
    "list", "select", "cancel", "status". Message thread only. */
class ChangeInstrContent : public juce::Component,
                           private juce::ListBoxModel,
                           private juce::TextEditor::Listener
{
public:
    static constexpr int kWidth = 820;
    static constexpr int kHeight = 620;
    static constexpr int kRowHeight = 64;
    /** The format name of the built-in rows. */
    static constexpr const char* kBuiltInFormat = "BuiltIn";

    /** The candidate rows: the known instruments, de-duplicated and sorted by manufacturer and name
        (formats this build cannot host left out), then, unless `pluginsOnly`, the drum kit and the
        128 General MIDI programs. */
    static std::vector<juce::PluginDescription> buildRows (PluginHost& host, bool pluginsOnly);
    /** The plug-in files in the plug-in folders that the host has never scanned. */
    static juce::StringArray filesNeverScanned (PluginHost& host);
    /** The plug-in files of those folders that are on the scan's skip list. */
    static juce::StringArray filesSkipped (PluginHost& host);

    /** For a new track, `trackIndex` is the index it will take: the song's track count. */
    ChangeInstrContent (MainComponent& owner, int trackIndex, bool newTrack, std::vector<juce::PluginDescription> rows);
    ~ChangeInstrContent() override;

    const std::vector<juce::PluginDescription>& getAllRows() const noexcept { return allRows; }
    /** The rows the list shows, as indices into getAllRows(), in list order. */
    const std::vector<int>& getVisibleRows() const noexcept { return visibleRows; }
    bool isBuiltInMode() const noexcept { return builtInMode; }
    bool isBusy() const noexcept { return busy.load(); }

    /** Shows the rows of the current tab that match the search text, and selects the first match
        (with a search text) or the track's current instrument. */
    void filterList();
    /** Gives the track the instrument of visible row `row`; nothing while an assignment runs. */
    void performAssign (int row);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void assignBuiltIn (const juce::PluginDescription& row);
    /** The plug-in step, posted so that the status line is painted before the work starts. */
    void applyDescAndClose (const juce::PluginDescription& row);
    /** Starts the worker that scans the plug-in files never scanned, and says so. */
    void checkFilesNeverScanned();
    /** The worker's findings are in the host's list: the rows as the host now knows them. */
    void filesChecked();
    /** The status says what the list leaves out: with no plug-in instrument, why and where the
        built-in sounds are; and the plug-in files skipped because their scan crashed or hung. */
    void explainWhatIsNotListed();
    void showStatus (const juce::String& text);
    /** Locks the controls and shows `status` while an assignment runs. */
    void showBusy (const juce::String& status);
    void restoreControls();
    /** Ends the window's modal state; the completion of an assignment passes 1. */
    void close (int result);
    void setBuiltInMode (bool builtIn);
    void updateTabColours();
    void updateSelection (int row);
    /** The row id the track's current instrument has in the list ("builtin:..." for built-in ones). */
    juce::String currentInstrumentId() const;
    /** The track to change is in the song, or, for a new track, the song is still open. */
    bool isTrackValid() const;
    /** Where the track to change is now, found by its id (an edit since the window opened may have
        moved it), or -1 when it is gone; for a new track, the index it will take. */
    int trackIndexNow() const;

    juce::Component::SafePointer<MainComponent> owner;
    int trackIndex;
    /** The id of the track to change; empty for a new track. */
    juce::String trackId;
    std::vector<juce::PluginDescription> allRows;
    std::vector<int> visibleRows;
    juce::Label titleLabel, countLabel;
    juce::TextEditor searchBox;
    juce::ListBox list;
    juce::TextButton pluginTab, builtInTab;
    bool builtInMode = false;
    juce::TextButton selectButton, cancelButton;
    juce::Label statusLabel;
    std::atomic<bool> busy { false };
    DialogLookAndFeel look { DialogLookAndFeel::Background::flat, DialogLookAndFeel::FontScale::large };
    bool newTrack;

    JUCE_DECLARE_NON_COPYABLE (ChangeInstrContent)
};
