#pragma once

#include "mixing/EffectEditorWindows.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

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
    /** The effect menu for the given plug-in names, as addFxPlugin shows it. */
    static juce::PopupMenu buildAddEffectMenu (const juce::StringArray& pluginNames);

    // Insert effects, for the effects page.
    void addMasterFxPlugin();
    void removeSelectedTrackFx (int slot);
    void removeMasterFx (int slot);
    void toggleSelectedTrackFxBypass (int slot);
    void toggleMasterFxBypass (int slot);
    void openSelectedTrackFxEditor (int slot);
    void openMasterFxEditor (int slot);
    /** Answers the add-effect menu: `trackId` names the track that was selected when it opened. */
    void handleAddEffectChoice (int chosenId, const juce::Array<juce::PluginDescription>& plugins,
                                const juce::String& trackId, int managerItemId);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The controls, for the main window's tests and views.
    juce::Label trackNameLabel;
    juce::TextButton muteButton { "M" }, soloButton { "S" }, instrumentButton { "I" };
    juce::Slider volumeSlider, panSlider;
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

    bool hasSelectedTrack() const;
    /** Puts a new window in a slot, destroying the one before, and brings it to the front. */
    template <typename Window>
    void openInSlot (std::unique_ptr<Window>& slot, int trackIndex, const juce::String& title);

    // Handlers of the visible controls.
    void muteClicked();
    void soloClicked();
    void instrumentClicked();
    void volumeChanged();
    void panChanged();
    void changeInstrumentClicked();
    void deleteClicked();

    JUCE_DECLARE_NON_COPYABLE (InspectorComponent)
};
