#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

/** The MIDI input devices the MIDI input engine can open: the audio device manager's in the
    program, a stand-in in tests (there may be no MIDI hardware). Message thread only. */
class MidiInputPorts
{
public:
    virtual ~MidiInputPorts() = default;

    /** The devices present now, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Opens the device and routes its messages to the callback. */
    virtual void enable (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;

    /** Stops routing the device's messages to the callback and closes it; once this returns, the
        callback receives nothing more from that device. */
    virtual void disable (const juce::String& identifier, juce::MidiInputCallback& callback) = 0;
};

/** The inputs of an audio device manager (which delivers each message on its MIDI thread). */
class DeviceManagerMidiPorts : public MidiInputPorts
{
public:
    explicit DeviceManagerMidiPorts (juce::AudioDeviceManager& managerToUse) : manager (managerToUse) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    void enable (const juce::String& identifier, juce::MidiInputCallback& callback) override;
    void disable (const juce::String& identifier, juce::MidiInputCallback& callback) override;

private:
    juce::AudioDeviceManager& manager;
};
