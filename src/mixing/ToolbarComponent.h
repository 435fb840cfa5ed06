#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

class MainComponent;

/** The strip across the top of the main window: the song's name, the File, Edit, View and Help
    menus, undo and redo, the transport, the edit snap, tempo, time signature, playback time, master
    volume, Settings, the update badge and Export. It keeps no model: every refresh reads the song
    and the transport through the main component. */
class ToolbarComponent : public juce::Component
{
public:
    explicit ToolbarComponent (MainComponent& owner);
    ~ToolbarComponent() override;

    /** Brings the transport controls, time readout, tempo, time signature, master volume, loop and
        snap controls in line with the transport and the song. */
    void updateTransportDisplay();
    /** Shows the update badge for a non-empty version and hides it for an empty one. */
    void setUpdateAvailable (const juce::String& version);

    void showRecordModeMenu();
    void showFileMenu();
    void showEditMenu();
    void showViewMenu();
    void showHelpMenu();

    /** Each menu as it opens now (texts in the current language, enabled and ticked states of this
        moment), and the handler of its chosen item id (0: dismissed, nothing happens). */
    juce::PopupMenu buildRecordModeMenu() const;
    juce::PopupMenu buildFileMenu() const;
    juce::PopupMenu buildEditMenu() const;
    juce::PopupMenu buildViewMenu() const;
    juce::PopupMenu buildHelpMenu() const;
    void handleRecordModeChoice (int id);
    /** Runs the command chosen in the File, Edit or Help menu. */
    void handleCommandChoice (int id);
    void handleViewChoice (int id);

    /** The playback time of `seconds` as hours:minutes:seconds.milliseconds. */
    static juce::String formatTime (double seconds);
    /** The snap box's item id for a song's snap at `ppq` ticks per quarter, and back. */
    static int snapIdForTicks (int snapGridTicks, int ppq);
    static int snapTicksForId (int id, int ppq);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** A button whose tooltip is made when it is shown, so it names the key bound at that moment. */
    struct CommandButton : juce::TextButton
    {
        juce::String getTooltip() override { return tooltipText != nullptr ? tooltipText() : juce::TextButton::getTooltip(); }
        std::function<juce::String()> tooltipText;
    };

    // The controls, for the main window's tests and views.
    juce::TextButton fileButton, editButton, viewButton, helpButton, updateButton;
    juce::TextButton playButton, recordButton, stopButton, loopButton;
    CommandButton undoButton, redoButton;
    juce::Label tempoField, timeSigLabel, timeDisplay, snapLabel;
    juce::Slider masterVolumeSlider;
    juce::ComboBox snapCombo;
    juce::TextButton exportButton, settingsButton;

private:
    MainComponent& owner;
    bool updateAvailable = false;
    juce::String updateVersion;
    bool shownPause = false, shownWaiting = false, shownRecording = false, shownLooping = false;
    /** The tempo last shown or accepted: bad entries fall back to it. */
    float lastTempo = 120.0f;
    std::optional<float> masterVolumeAtPress;   // the song's master volume while a drag of the slider runs
    /** Set by a pop-up press on record: the click that follows opens no recording. */
    bool recordPopupPress = false;

    /** What a row keeps of the items that may give way; tempo and metre are in every row. */
    struct RowFit
    {
        bool settingsCaption, timeReadout, snapCaption, exportCaption, wideMenus, snapBox;
    };

    void buildControls();
    /** Places the row keeping what `fit` keeps; false when one of those items did not fit. */
    bool layOut (const RowFit& fit);
    /** Ends a drag of the slider: its value becomes the song's master volume as one undo step
        (none when unchanged). */
    void commitMasterVolume (float volume);
    void applyTempoEntry();
    void switchLanguage (bool japanese);
    void showMenu (const juce::PopupMenu&, juce::Component& attachTo, void (ToolbarComponent::*handler) (int));

    JUCE_DECLARE_NON_COPYABLE (ToolbarComponent)
};
