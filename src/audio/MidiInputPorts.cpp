#include "audio/MidiInputPorts.h"

juce::Array<juce::MidiDeviceInfo> DeviceManagerMidiPorts::getAvailableDevices()
{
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
