#pragma once

#include "export/AudioExporter.h"
#include "model/MusicProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

class FileBox;

#include <functional>
#include <memory>

class MainComponent;
class SettingsFile;

/** The song an export works on: a copy of `source` holding only the tracks of one tab (`tabIndex`,
    the active tab when negative, clamped to the tabs; every track when there are none), in the
    tab's order without invalid or repeated indices, under one new tab of the same name. Tempo,
    resolution, loop, markers and master settings are copied unchanged. */
MusicProject makeActiveTabExportProject (const MusicProject& source, int tabIndex);

/** The path when it has at most `maxChars` characters, else "..." and its last `maxChars` - 3. */
juce::String trimPathLabel (const juce::String& path, int maxChars);

/** The export panel (460 x 540, centred by the main component over its scrim), hidden until one
    of its three modes is shown: Export Audio (a mix, optionally with per-track stems), Quick Export
    (the mix with the last choices, at once, under a new name) and Export MIDI. Every export runs on
    an ExportWorker thread of its own while the window stays responsive; the dialog polls it at
    20 Hz, pauses playback meanwhile and restores it afterwards. Its choices, the last output file
    and the ten most recent exports live in the settings file ("export." keys).

    The controls carry their member names as component IDs ("formatBox", "exportButton", ...).
    Message thread only. */
class ExportDialogComponent : public juce::Component,
                              private juce::Timer
{
public:
    class ExportWorker;

    explicit ExportDialogComponent (MainComponent& owner);
    /** Ends a running export first (see endRunningExport). */
    ~ExportDialogComponent() override;

    // The three modes do nothing while an export runs.
    void showAudioExport();
    void showMidiExport();
    /** Shows the dialog and starts a mix export into buildQuickExportFile() at once. */
    void quickExportAudio();
    /** Escape: cancels a running export, or hides the dialog when none runs. */
    void requestCancelOrClose();

    /** Everything the Export button does once the save chooser returned `chosen`: the extension
        made to fit the mode (or the format chosen by it), a question before replacing an existing
        file the chooser did not ask about, then startExport. */
    void exportToChosenFile (const juce::File& chosen);
    /** Checks the request and, when it passes, starts the export thread; a refused request is
        reported in the status line and an "Export Not Started" box. */
    void startExport (const juce::File& outputFile, bool allowStems);
    /** The file the save chooser proposes, for audio and MIDI alike: the song's name (see
        getSongStem) with the mode's extension, in the last export folder (else Documents). */
    juce::File getChooserStartFile() const;
    /** A new file in the last export folder named after the tab, the time and the format; never
        an existing file. */
    juce::File buildQuickExportFile() const;

    bool isExportRunning() const noexcept   { return worker != nullptr; }
    double getProgress() const noexcept     { return progressValue; }
    /** Runs `onIdle` at once when no export runs; otherwise cancels the export and runs it once
        the run has ended and playback was put back (quitting waits for the worker this way, with
        the message loop running, and playback does not resume). */
    void cancelExportThen (std::function<void()> onIdle);
    /** Teardown: cancels a running export and waits for its worker while dispatching messages
        (the worker creates and destroys plug-ins through the message thread), then moves the
        playhead back without resuming playback. A worker that does not end within 30 s is
        left to end on its own, never killed. */
    void endRunningExport();
    /** The view shots: the running state (controls disabled, progress bar at `progress`) without
        a run. */
    void showRunningStateForView (const juce::File& outputFile, double progress);
    /** The view shots: the box that ends a run whose mix and stems measured as given. */
    void showCompletionForView (const juce::File& outputFile, const AudioExporter::MixLevels& levels,
                                const std::vector<AudioExporter::StemLevels>& stemLevels);

    void paint (juce::Graphics&) override;
    void resized() override;

    // The outside world; tests replace these.
    /** The local time of quick-export names. */
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };
    /** Shows the file in the system's file manager (the completion box's "Show File"). */
    std::function<void (const juce::File&)> revealFile = [] (const juce::File& file) { file.revealToUser(); };
    /** Shows a message box; `onResult` gets the pressed button's result (1 the first of two, 0 the second). */
    std::function<void (const juce::MessageBoxOptions&, std::function<void (int)>)> showMessageBox =
        [] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
        { juce::AlertWindow::showAsync (options, std::move (onResult)); };

private:
    using SafeThis = juce::Component::SafePointer<ExportDialogComponent>;

    enum class Mode { audio, quick, midi };

    // Controls, modes and layout (ExportDialogComponent.cpp).
    void buildControls();
    void showMode (Mode mode);
    void updateFormatDependentControls();
    void applyPreset (int presetId);
    void choiceChanged (bool formatChanged);
    void updateControlState (bool busy);
    void setStatus (const juce::String& text);
    void launchSaveChooser();
    juce::String currentExtension() const;
    void selectFormatForExtension (const juce::String& extension);

    // Settings and recent exports (ExportDialogSettings.cpp).
    std::unique_ptr<SettingsFile> createSettingsFile() const;
    void loadSettings();
    void saveSettings() const;
    void updateRecentExportsUi();
    void addRecentExport (const juce::File& file);
    juce::File getSelectedRecentExportFile() const;
    juce::File getLastExportDirectory() const;
    void showSelectedRecentExport();

    // Tabs and names (ExportDialogNames.cpp).
    void refreshTabSelector();
    int getSelectedTabIndex() const;
    juce::String getSelectedExportTabStem() const;
    /** The song's file name without its extension; for a song never saved, the tab's stem. */
    juce::String getSongStem() const;

    // Runs (ExportDialogRun.cpp).
    /** The request the controls make; `rangeNote` says why a chosen loop range does not apply. */
    AudioExporter::Settings settingsFromControls (const MusicProject& exportProject, bool allowStems,
                                                  juce::String& rangeNote) const;
    juce::String checkRequest (const MusicProject& exportProject, const juce::File& outputFile,
                               const AudioExporter::Settings& settings) const;
    void refuseExport (const juce::String& message);
    void beginRun (const juce::File& outputFile, AudioExporter::Settings settings, const juce::String& rangeNote);
    void timerCallback() override;
    void finishExport();
    void cancelClicked();
    void cancelRunningExport();
    void pausePlaybackForExport();
    void restorePlaybackAfterExport (bool resumePlaying);
    /** Deletes an ended worker; one still running is let go, never killed. */
    void releaseWorker (int waitMs);
    void showBox (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);
    /** The box that says a run is done, with "Show File": where it went, and for a mix or stems
        that clipped, their peaks and how many samples reached full scale; then any warnings. A box
        with something to warn of says so in its title and icon. */
    void showCompletion (const juce::File& file, const AudioExporter::MixLevels& levels,
                         const std::vector<AudioExporter::StemLevels>& stemLevels, const juce::String& warnings);

    MainComponent& owner;
    juce::ComboBox tabBox, rangeBox, presetBox, formatBox, sampleRateBox, bitDepthBox, bitrateBox, recentBox;
    juce::ToggleButton stemsToggle;
    juce::TextButton exportButton, cancelButton;
    juce::Label titleLabel, statusLabel;
    double progressValue = 0.0;
    juce::ProgressBar progressBar { progressValue };
    std::unique_ptr<ExportWorker> worker;
    juce::Array<juce::var> recentExports;
    juce::File lastOutputFile;
    bool midiMode = false;
    bool pausedForExport = false, wasPlayingBeforeExport = false;
    int playheadTickBeforeExport = 0;

    /** True while the status line shows the last run's success, which the next show keeps. */
    bool statusShowsSuccess = false;
    /** Whether that success was a MIDI export's: the other mode does not show it. */
    bool statusIsMidi = false;
    /** What runs once the current run has ended (a quit waiting for it). */
    std::function<void()> afterRun;
    std::unique_ptr<FileBox> chooser;

    JUCE_DECLARE_NON_COPYABLE (ExportDialogComponent)
};
