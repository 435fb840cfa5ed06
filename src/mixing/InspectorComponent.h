#pragma once

#include "mixing/EffectEditorWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class MainComponent;

/** The track inspector: the selected track's name, instrument, routing, mute, solo, volume, pan,
    built-in effects, insert effects and delete, or a narrow rail. It keeps no copy of the song:
    every refresh reads the track at the main component's selection. Owns the four effect editor
    windows, at most one of each kind. */
class InspectorComponent : public juce::Component
{
public:
    explicit InspectorComponent (MainComponent& owner);
    ~InspectorComponent() override;

    /** Reloads every control from the selected track. */
    void updateContent();
    /** Switches between the full column and the narrow rail. */
    void setRailMode (bool rail);
    bool isRailMode() const noexcept { return railMode; }

    /** Asks the main component to collapse (true) or expand (false) the inspector. */
    std::function<void (bool rail)> onRailModeChanged;

    /** The area around "<<" that collapses the column. */
    juce::Rectangle<int> getCollapseHitArea() const { return { getWidth() - 46, 8, 40, 30 }; }

    /** The volume readout of a linear gain: decibels with one decimal, at least -60. */
    static juce::String volumeText (float gain);
    /** The name an instrument shows on the change-instrument button. */
    static juce::String instrumentDisplayName (const juce::String& kind, const juce::String& preset);

    // Editors of the built-in effects: each call opens a fresh window of its kind, replacing the
    // one before (a track's and the master's EQ, or compressor, share one window).
    void showEQEditorForSelectedTrack();
    void showCompEditorForSelectedTrack();
    void showReverbEditorForSelectedTrack();
    void showDelayEditorForSelectedTrack();
    void showMasterEQEditor();
    void showMasterCompEditor();
    EQWindow* getEQWindow() const noexcept         { return eqWindow.get(); }
    CompWindow* getCompWindow() const noexcept     { return compWindow.get(); }
    ReverbWindow* getReverbWindow() const noexcept { return reverbWindow.get(); }
    DelayWindow* getDelayWindow() const noexcept   { return delayWindow.get(); }

    /** Offers the known effect plug-ins for the selected track, or asks to scan when none is known. */
    void addFxPlugin();
    void addFxPluginForSelectedTrack() { addFxPlugin(); }
    /** The effect menu for the given plug-in names, as addFxPlugin (or, with its header, the
        master's chooser) shows it. */
    static juce::PopupMenu buildAddEffectMenu (const juce::StringArray& pluginNames,
                                               const juce::String& header = "Insert Effect Plugin");

    // Insert effects: the selected track's (for its slot rows and the effects page) and the
    // master's. Each change keeps the model's slot i and the processor's slot i together, and is
    // one undo step.
    void addMasterFxPlugin();
    void removeSelectedTrackFx (int slot)        { removeFxSlot (slot); }
    void removeMasterFx (int slot);
    void toggleSelectedTrackFxBypass (int slot)  { toggleFxBypass (slot); }
    void toggleMasterFxBypass (int slot);
    void openSelectedTrackFxEditor (int slot)    { openFxEditor (slot); }
    void openMasterFxEditor (int slot);
    /** Answers the add-effect menu: `trackId` names the track that was selected when it opened. */
    void handleAddEffectChoice (int chosenId, const juce::Array<juce::PluginDescription>& plugins,
                                const juce::String& trackId, int managerItemId);
    /** Answers the master's effect menu. */
    void handleAddMasterEffectChoice (int chosenId, const juce::Array<juce::PluginDescription>& plugins, int managerItemId);

    /** One insert slot's row: bypass switch, name (opens the editor) and remove. */
    struct FxSlotUI
    {
        juce::TextButton bypass, name, remove { "x" };
    };
    /** Rebuilds the slot rows from the selected track's chain. */
    void rebuildFxUI();
    const std::vector<std::unique_ptr<FxSlotUI>>& getFxSlotRows() const noexcept { return fxSlotRows; }
    /** True while the slot rows have room (a wide inspector); a narrow column hides them. */
    bool isWideArrangement() const noexcept      { return getWidth() > 379 && getWidth() >= getHeight(); }

    /** Opens the volume slider's MIDI-learn menu beside the slider (a right-button press on it). */
    void showVolumeLearnMenu();
    /** The volume slider's MIDI-learn menu as it stands now. */
    juce::PopupMenu buildVolumeLearnMenu() const;
    /** Answers the volume slider's MIDI-learn menu. */
    void handleVolumeLearnChoice (int chosenId);
    static constexpr const char* volumeParamId = "track.volume";

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The selected track's name. A click gives it the keys; a double-click, or Return while it
        has the keys, edits the name, which Return in the field gives the track (one undo step)
        and Escape leaves as it was. */
    class TrackNameLabel : public juce::Label
    {
    public:
        bool keyPressed (const juce::KeyPress& key) override;
    };

    // The controls, for the main window's tests and views.
    TrackNameLabel trackNameLabel;
    juce::TextButton muteButton { "M" }, soloButton { "S" }, instrumentButton { "I" };
    /** Leaves a right-button press to the MIDI-learn menu instead of moving the value. */
    class LearnableSlider : public juce::Slider
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

    private:
        bool rightButtonPress = false;
    };
    LearnableSlider volumeSlider;
    juce::Slider panSlider;
    juce::Label volumeReadout;
    juce::TextButton changeInstrumentButton;
    juce::Label midiInputDisplay, outputDisplay;
    juce::TextButton eqButton { "EQ" }, compButton, reverbButton, delayButton, addEffectButton, deleteButton;

private:
    MainComponent& owner;
    bool railMode = false;
    std::unique_ptr<EQWindow> eqWindow;
    std::unique_ptr<CompWindow> compWindow;
    std::unique_ptr<ReverbWindow> reverbWindow;
    std::unique_ptr<DelayWindow> delayWindow;

    std::vector<std::unique_ptr<FxSlotUI>> fxSlotRows;

    /** Hands a right-button press on the volume slider to the inspector's mouseDown. */
    struct VolumeSliderListener : juce::MouseListener
    {
        explicit VolumeSliderListener (InspectorComponent& o) : inspector (o) {}
        void mouseDown (const juce::MouseEvent& e) override { inspector.mouseDown (e.getEventRelativeTo (&inspector)); }
        InspectorComponent& inspector;
    };
    VolumeSliderListener volumeSliderListener { *this };

    bool hasSelectedTrack() const;
    /** Puts a new window in a slot, destroying the one before, and brings it to the front. */
    template <typename Window>
    void openInSlot (std::unique_ptr<Window>& slot, int trackIndex, const juce::String& title);

    // Handlers of the visible controls.
    /** Gives the selected track the name typed into its label (trimmed; an empty one is refused). */
    void renameTrack (const juce::String& typed);
    void muteClicked();
    void soloClicked();
    void instrumentClicked();
    void volumeChanged();
    void panChanged();
    void changeInstrumentClicked();
    void deleteClicked();

    // Insert chains (InspectorInsertChains.cpp).
    void openFxEditor (int slot);
    /** Opens the editor of a slot of the track's chain (an empty id: the master's), once the
        song's own plug-ins run when `allowRebuild` (a song's load may still be rebuilding them). */
    void openInsertEditor (const juce::String& trackId, int slot, bool allowRebuild);
    void toggleFxBypass (int slot);
    void removeFxSlot (int slot);
    void showNoEffectPluginsBox();
    using AddEffectAnswer = std::function<void (InspectorComponent&, int chosen, const juce::Array<juce::PluginDescription>& plugins,
                                                int managerItemId)>;
    /** Opens the add-effect menu of the installed effect plug-ins (the "No Effect Plugins" box when
        there are none); `onAnswer` gets the answer while this inspector still exists. */
    void showAddEffectMenu (const juce::String& header, juce::PopupMenu::Options options, AddEffectAnswer onAnswer);
    /** Places the slot rows in the area, or hides them all when the area is empty. */
    void layoutFxSlotRows (juce::Rectangle<int> area);
    /** The column's width: the whole inspector, or its left 250 pixels in the wide arrangement. */
    int columnWidth() const noexcept { return isWideArrangement() ? 250 : getWidth(); }

    JUCE_DECLARE_NON_COPYABLE (InspectorComponent)
};
