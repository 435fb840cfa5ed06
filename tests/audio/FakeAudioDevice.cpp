/*
 * Stands in for audio hardware: blocks are rendered on the calling thread, and only while a
 * callback is started. The device type hands out devices built from a list of specs, found by
 * name. A device keeps the callback given to start, render calls it once per block and joins the
 * results, and stop lets go of it. Rate, block size and output count come from the spec, whatever
 * open is asked for.
 */
#include "audio/FakeAudioDevice.h"

FakeAudioDevice::FakeAudioDevice (FakeDeviceSpec s)
    : juce::AudioIODevice (s.name, "Fake"), spec (std::move (s))
{
}

juce::StringArray FakeAudioDevice::getOutputChannelNames()
{
    juce::StringArray names;
    for (int i = 0; i < spec.outputs; ++i)
        names.add ("Out " + juce::String (i + 1));
    return names;
}

juce::StringArray FakeAudioDevice::getInputChannelNames()
{
    return { "In 1", "In 2" };
}

juce::String FakeAudioDevice::open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int)
{
    activeOutputs = outputs;
    // Clears the requested bits beyond the outputs that exist. With 2 outputs and bits 0 to 3
    // requested, the highest bit is 3, so 2 bits are cleared from bit 2 on and 0 and 1 remain. An
    // empty request has highest bit -1, and max keeps the count at 0.
    activeOutputs.setRange (spec.outputs, std::max (0, activeOutputs.getHighestBit() + 1 - spec.outputs), false);
    activeInputs = inputs;
    // The same for the two fixed inputs: highest bit + 1 - 2.
    activeInputs.setRange (2, std::max (0, activeInputs.getHighestBit() - 1), false);
    opened = true;
    return {};
}

void FakeAudioDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    // A second start while one callback runs is ignored; stop has to come first.
    if (newCallback != nullptr && callback == nullptr)
    {
        newCallback->audioDeviceAboutToStart (this);
        callback = newCallback;
    }
}

void FakeAudioDevice::stop()
{
    // The callback is cleared before it is told, so isPlaying is already false inside
    // audioDeviceStopped and a repeated stop tells nobody.
    if (auto* previous = std::exchange (callback, nullptr))
        previous->audioDeviceStopped();
}

juce::AudioBuffer<float> FakeAudioDevice::render (int numBlocks)
{
    // A device without outputs still yields one silent channel, though the callback is told of 0
    // outputs.
    const auto channels = std::max (1, spec.outputs);
    juce::AudioBuffer<float> result (channels, numBlocks * spec.bufferSize);
    result.clear();
    juce::AudioBuffer<float> block (channels, spec.bufferSize);

    // The callback is checked before each block, since it may stop the device while rendering. The
    // result keeps its full length and the blocks not rendered stay silent.
    for (int b = 0; b < numBlocks && callback != nullptr; ++b)
    {
        // Output that the callback leaves unwritten must read as silence, not as the previous
        // block.
        block.clear();
        callback->audioDeviceIOCallbackWithContext (nullptr, 0, block.getArrayOfWritePointers(), spec.outputs,
                                                    spec.bufferSize, {});
        for (int c = 0; c < channels; ++c)
            result.copyFrom (c, b * spec.bufferSize, block, c, 0, spec.bufferSize);
    }
    return result;
}

//==============================================================================
FakeAudioDeviceType::FakeAudioDeviceType (std::vector<FakeDeviceSpec> d, int defaultDevice)
    : juce::AudioIODeviceType ("Fake"), devices (std::move (d)), defaultIndex (defaultDevice)
{
}

juce::StringArray FakeAudioDeviceType::getDeviceNames (bool) const
{
    juce::StringArray names;
    for (const auto& device : devices)
        names.add (device.name);
    return names;
}

int FakeAudioDeviceType::getDefaultDeviceIndex (bool) const
{
    return devices.empty() ? -1 : defaultIndex;
}

int FakeAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Matched by name, so of two devices with the same name the first index is returned.
    return device != nullptr ? getDeviceNames (false).indexOf (device->getName()) : -1;
}

juce::AudioIODevice* FakeAudioDeviceType::createDevice (const juce::String& outputName, const juce::String& inputName)
{
    // The input name counts only when no output name is given. An unknown name gives nullptr;
    // otherwise the caller owns the new device.
    const auto& name = outputName.isNotEmpty() ? outputName : inputName;
    for (const auto& device : devices)
        if (device.name == name)
            return new FakeAudioDevice (device);
    return nullptr;
}

juce::String openFakeDeviceInputs (juce::AudioDeviceManager& devices)
{
    // Starting from the current set-up keeps its output, rate and block size unchanged.
    auto setup = devices.getAudioDeviceSetup();
    setup.inputDeviceName = setup.outputDeviceName;
    setup.useDefaultInputChannels = false;
    setup.inputChannels.clear();
    setup.inputChannels.setRange (0, 2, true);
    return devices.setAudioDeviceSetup (setup, true);
}
