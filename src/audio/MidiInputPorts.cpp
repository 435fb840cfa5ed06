#include "audio/MidiInputPorts.h"

juce::Array<juce::MidiDeviceInfo> DeviceManagerMidiPorts::getAvailableDevices()
{
    // Without the ALSA sequencer there are no MIDI inputs, and asking for them would print an
    // ALSA error at every poll of the device list.
    if (! juce::File ("/dev/snd/seq").exists())
        return {};

    return juce::MidiInput::getAvailableDevices();
}

void DeviceManagerMidiPorts::enable (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    manager.setMidiInputDeviceEnabled (identifier, true);
    manager.addMidiInputDeviceCallback (identifier, &callback);
}

void DeviceManagerMidiPorts::disable (const juce::String& identifier, juce::MidiInputCallback& callback)
{
    // The manager delivers under its own callback lock, so no message is in flight once removed.
    manager.removeMidiInputDeviceCallback (identifier, &callback);
    manager.setMidiInputDeviceEnabled (identifier, false);
}
