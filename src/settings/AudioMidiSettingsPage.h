#pragma once

#include "app/foundation/SettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>
#include <functional>
#include <memory>

class MainComponent;

/** The settings file for one read or write action of a settings page (saved 200 ms after a
    change, at the latest when dropped). Never null here; callers still treat null as nothing to do. */
std::unique_ptr<SettingsFile> createAppSettingsFile();

/** "1/16 (120 ticks)" and the like for the eight grid values; "<n> ticks" for any other. */
juce::String midiTickLabel (int ticks);

/** The "Audio / MIDI" settings page: what the output is doing now (device, rate, buffer, latency,
    MIDI activity), a test tone, the device selector, the MIDI input, four MIDI input filters and
    the recording options. Every change acts on the running engines at once and is stored; there is
    no Apply. While it exists the page is the MIDI engine's device-list callback, and it gives the
    callback it replaced back when it goes. Message thread only. */
class AudioMidiSettingsPage : public juce::Component,
                              private juce::Timer
{
public:
    explicit AudioMidiSettingsPage (MainComponent& owner);
    ~AudioMidiSettingsPage() override;

    /** Lists the MIDI inputs again and shows the engine's choice (the combo sends nothing). */
    void refreshMidiState();
    /** Rewrites the device name, detail line and MIDI status line, and the activity dot. */
    void refreshDeviceStatus();
    /** Writes "midi.inputDeviceId" from the engine's state. */
    void saveMidiInputPreference();
    /** Pushes the recording controls into the recorder, stores them when `persist` is set and
        rewrites the recording status line. */
    void applyMidiRecordingSettings (bool persist);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Milliseconds of the clock the MIDI engine stamps notes with (tests move it). */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    // What tests and the view shots reach.
    juce::Label& getDeviceNameLabel() noexcept       { return deviceNameLabel; }
    juce::Label& getDeviceDetailLabel() noexcept     { return deviceDetailLabel; }
    juce::Label& getMidiStatusLabel() noexcept       { return midiStatusLabel; }
    juce::Label& getCurrentInputLabel() noexcept     { return currentInputLabel; }
    juce::Label& getRecordingStatusLabel() noexcept  { return recordingStatusLabel; }
    juce::TextButton& getTestToneButton() noexcept   { return testToneButton; }
    juce::ComboBox& getMidiInputCombo() noexcept     { return midiInputCombo; }
    juce::ComboBox& getGridCombo() noexcept          { return gridCombo; }
    juce::ComboBox& getMinLengthCombo() noexcept     { return minLengthCombo; }
    juce::ComboBox& getRecordModeCombo() noexcept    { return recordModeCombo; }
    juce::ToggleButton& getQuantizeToggle() noexcept { return quantizeToggle; }
    juce::ToggleButton& getAudioCaptureToggle() noexcept { return audioCaptureToggle; }
    /** 0 aftertouch, 1 SysEx, 2 program change, 3 pitch bend. */
    juce::ToggleButton& getFilterToggle (int index) noexcept { return filterToggles[(size_t) index]; }
    bool isMidiActivityLit() const noexcept          { return midiActivityLit; }
    int getSelectorExtraHeight() const noexcept      { return selectorExtraHeight; }

private:
    struct Panels
    {
        juce::Rectangle<int> status, audioDevice, midiInput, recording, filter;
    };

    void timerCallback() override;
    void handleInputChoice();
    void storeFilterSettings();
    Panels layoutPanels() const;

    int selectorExtraHeight = 0;
    MainComponent& owner;
    std::unique_ptr<juce::AudioDeviceSelectorComponent> deviceSelector;
    juce::Label titleLabel, hintLabel, deviceNameLabel, deviceDetailLabel, midiStatusLabel, audioSectionLabel, midiSectionLabel;
    juce::TextButton testToneButton;
    juce::Rectangle<int> activityDotBounds;
    bool midiActivityLit = false;
    juce::Label deviceFieldLabel;
    juce::ComboBox midiInputCombo;
    juce::TextButton refreshButton, disableButton;
    juce::Label currentInputLabel;
    juce::Label filterSectionLabel;
    std::array<juce::ToggleButton, 4> filterToggles;
    juce::Label recordingSectionLabel;
    juce::ToggleButton quantizeToggle;
    juce::Label gridLabel;
    juce::ComboBox gridCombo;
    juce::Label minLengthLabel;
    juce::ComboBox minLengthCombo;
    juce::ToggleButton audioCaptureToggle;
    juce::Label recordModeLabel;
    juce::ComboBox recordModeCombo;
    juce::Label recordingStatusLabel;
    juce::Array<juce::MidiDeviceInfo> midiDevices;
    /** The MIDI engine's device-list callback before this page took it over. */
    std::function<void()> previousDevicesChanged;

    JUCE_DECLARE_NON_COPYABLE (AudioMidiSettingsPage)
};
