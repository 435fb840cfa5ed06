/*
 * Brings up an output device at start and reacts when the device manager reports a change.
 * openDevice tries the saved XML state first and falls back to the system default, with
 * isValidDevice deciding at each stage whether the result is usable. It ends by setting
 * hadValidDevice, which changeListenerCallback reads later to tell a lost device from one that was
 * not there. The saved state also acts as a lock: while it exists, changes of the system default
 * are not followed.
 */
#include "audio/AudioEngine.h"

#include "app/foundation/SettingsFile.h"

// Opening the audio device at start, following the system default, and keeping the user's
// device choice in the settings file.

namespace
{
    const char* const kDeviceStateKey = "audioDeviceState";
    const char* const kAsioAttemptedKey = "audio.asioDefaultAttempted";

    // Null stands for both nothing saved and text that does not parse as XML, so openDevice goes
    // to the system default in either case.
    std::unique_ptr<juce::XmlElement> loadSavedAudioDeviceState()
    {
        const SettingsFile settings;
        const auto text = settings.getValue (kDeviceStateKey);
        return text.isNotEmpty() ? juce::parseXML (text) : nullptr;
    }

    // The `true` lets JUCE open a default device when the saved one fails, so success does not
    // prove that the saved device is running. An empty error is not enough either; the device must
    // also pass isValidDevice.
    bool initialiseDeviceManager (juce::AudioDeviceManager& manager, int numInputs, int numOutputs, const juce::XmlElement* state)
    {
        const auto error = manager.initialise (numInputs, numOutputs, state, true, {}, nullptr);
        return error.isEmpty() && AudioEngine::isValidDevice (manager.getCurrentAudioDevice());
    }

    bool anyTypeHasOutputDevice (juce::AudioDeviceManager& manager, const juce::String& name)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
        {
            type->scanForDevices();
            if (type->getDeviceNames (false).contains (name))
                return true;
        }
        return false;
    }

    // For example, 256 samples at 48000 Hz give 5.3; a rate of zero gives 0.0 instead of a
    // division by zero.
    juce::String latencyMs (int samples, double sampleRate)
    {
        return juce::String (sampleRate > 0.0 ? samples * 1000.0 / sampleRate : 0.0, 1);
    }
}

// The limits are inclusive: 192000 Hz with a block of 16 passes, 8 samples do not. A device open
// with inputs alone fails on the output channel count.
bool AudioEngine::isValidDevice (juce::AudioIODevice* device)
{
    if (device == nullptr)
        return false;

    const auto rate = device->getCurrentSampleRate();
    const auto block = device->getCurrentBufferSizeSamples();
    return rate >= 8000.0 && rate <= 192000.0 && block >= 16 && block <= 8192
        && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
}

bool AudioEngine::hasValidOutputDevice() const
{
    return isValidDevice (deviceManager.getCurrentAudioDevice());
}

void AudioEngine::openDevice()
{
    auto state = loadSavedAudioDeviceState();

    if (state != nullptr)
    {
        auto name = state->getStringAttribute ("audioOutputDeviceName");
        // JUCE state may hold one name for both directions instead of separate input and output
        // names.
        if (name.isEmpty())
            name = state->getStringAttribute ("audioDeviceName");

        // Checked before initialising, because JUCE would otherwise replace a missing device with
        // a default while the stale choice stayed in the settings.
        if (name.isNotEmpty() && ! anyTypeHasOutputDevice (deviceManager, name))
        {
            juce::Logger::writeToLog ("Audio: saved output device unavailable (" + name + "), clearing and using system default.");
            clearSavedDeviceManagerState();
            state.reset();
        }
    }

    if (state != nullptr)
    {
        // The second attempt, with two inputs, runs only if the output-only one gave no valid
        // device.
        if (! initialiseDeviceManager (deviceManager, 0, 2, state.get())
             && ! initialiseDeviceManager (deviceManager, 2, 2, state.get()))
        {
            juce::Logger::writeToLog ("Audio: saved device state invalid, clearing and using system defaults.");
            clearSavedDeviceManagerState();
            openSystemDefaultOutput();
        }
    }
    else
    {
        openSystemDefaultOutput();
    }

    maybeDefaultToAsio();

    if (! hasValidOutputDevice())
    {
        juce::Logger::writeToLog ("Audio: no valid output after init, forcing system default.");
        openSystemDefaultOutput();
    }

    logDeviceState();
    // Set last, so it reflects the outcome of all attempts above.
    hadValidDevice = hasValidOutputDevice();
}

void AudioEngine::logDeviceState()
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (! isValidDevice (device))
    {
        juce::Logger::writeToLog ("[AudioEngine] WARNING: No valid audio output device after init!");
        return;
    }

    const auto rate = device->getCurrentSampleRate();
    juce::Logger::writeToLog ("[AudioEngine] Audio device ready: " + device->getName()
                              + " SR=" + juce::String (rate) + " BS=" + juce::String (device->getCurrentBufferSizeSamples())
         + " latency in=" + latencyMs (device->getInputLatencyInSamples(), rate)
         + "ms out=" + latencyMs (device->getOutputLatencyInSamples(), rate) + "ms");
}

bool AudioEngine::openSystemDefaultOutput()
{
    auto error = deviceManager.initialiseWithDefaultDevices (0, 2);
    if (error.isEmpty() && hasValidOutputDevice())
        return true;

    if (error.isNotEmpty())
        juce::Logger::writeToLog ("Audio init (default, 0 in / 2 out) failed: " + error);

    error = deviceManager.initialiseWithDefaultDevices (2, 2);
    if (error.isNotEmpty())
    {
        juce::Logger::writeToLog ("Audio init (default, 2 in / 2 out) failed: " + error);
        return false;
    }
    // No error can still mean no usable device, so validity decides the result.
    return hasValidOutputDevice();
}

void AudioEngine::maybeDefaultToAsio()
{
    SettingsFile settings;
    if (settings.getBoolValue (kAsioAttemptedKey))
    {
        juce::Logger::writeToLog ("Audio: keeping saved device.");
        return;
    }

    settings.setValue (kAsioAttemptedKey, true);
    settings.save();
    juce::Logger::writeToLog ("Audio: ASIO device type not available in this build.");
}

void AudioEngine::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &deviceManager)
        return;

    if (hasValidOutputDevice())
    {
        hadValidDevice = true;
        followSystemDefaultOutputIfUnlocked();
        return;
    }

    // Only a device that was there and went away is worth reopening; without any device every
    // attempt would announce another change.
    if (hadValidDevice)
    {
        // Cleared before reopening, so a failed attempt is not repeated on the next change; a
        // valid device sets it again.
        hadValidDevice = false;
        juce::Logger::writeToLog ("Audio: output lost after device change, restoring system default.");
        openSystemDefaultOutput();
    }
}

void AudioEngine::followSystemDefaultOutputIfUnlocked()
{
    // Either a stored choice or one made in this session, which createStateXml reports, stops the
    // following.
    if (SettingsFile().containsKey (kDeviceStateKey) || deviceManager.createStateXml() != nullptr)
        return;

    auto* type = deviceManager.getCurrentDeviceTypeObject();
    if (type == nullptr && ! deviceManager.getAvailableDeviceTypes().isEmpty())
        type = deviceManager.getAvailableDeviceTypes().getFirst();
    if (type == nullptr)
        return;

    type->scanForDevices();
    const auto names = type->getDeviceNames (false);
    // An index outside the list yields an empty name, which the next check turns into doing
    // nothing.
    const auto name = names[type->getDefaultDeviceIndex (false)];
    if (name.isEmpty())
        return;

    auto setup = deviceManager.getAudioDeviceSetup();
    // Switching devices announces another change that leads back here; the matching name ends that
    // round.
    if (setup.outputDeviceName == name)
        return;

    juce::Logger::writeToLog ("Audio: following system default output -> " + name);
    setup.outputDeviceName = name;
    // Passing `false` keeps this switch from counting as the user's choice, so later default
    // changes are still followed.
    const auto error = deviceManager.setAudioDeviceSetup (setup, false);
    if (error.isNotEmpty())
        juce::Logger::writeToLog ("Audio: failed to follow system default output: " + error);
}

void AudioEngine::saveDeviceManagerState (juce::AudioDeviceManager& manager)
{
    // An unusable device leaves the previously saved choice untouched.
    if (! isValidDevice (manager.getCurrentAudioDevice()))
        return;

    // Null means no explicit choice was made; nothing is written, so the default stays followed.
    if (const auto state = manager.createStateXml())
    {
        SettingsFile settings;
        settings.setValue (kDeviceStateKey, state->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
        settings.save();
    }
}

void AudioEngine::clearSavedDeviceManagerState()
{
    SettingsFile settings;
    settings.removeValue (kDeviceStateKey);
    settings.save();
}
