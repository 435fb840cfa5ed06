#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

// An audio device type and devices that exist only in the test: they open instantly, never start
// a thread of their own, and render blocks only when a test asks.

struct FakeDeviceSpec
{
    juce::String name;
    double sampleRate = 48000.0;
    int bufferSize = 512;
    int outputs = 2;
};

class FakeAudioDevice : public juce::AudioIODevice
{
public:
    explicit FakeAudioDevice (FakeDeviceSpec spec);

    /** Renders blocks through the started callback into a buffer of all output channels. */
    juce::AudioBuffer<float> render (int numBlocks);

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override    { return { spec.sampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override       { return { spec.bufferSize }; }
    int getDefaultBufferSize() override                       { return spec.bufferSize; }
    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override;
    void close() override                                     { stop(); opened = false; }
    bool isOpen() override                                    { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override;
    void stop() override;
    bool isPlaying() override                                 { return callback != nullptr; }
    juce::String getLastError() override                      { return {}; }
    int getCurrentBufferSizeSamples() override                { return spec.bufferSize; }
    double getCurrentSampleRate() override                    { return spec.sampleRate; }
    int getCurrentBitDepth() override                         { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override  { return activeInputs; }
    int getOutputLatencyInSamples() override                  { return 256; }
    int getInputLatencyInSamples() override                   { return 128; }

private:
    FakeDeviceSpec spec;
    bool opened = false;
    juce::BigInteger activeOutputs, activeInputs;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (std::vector<FakeDeviceSpec> devices = {}, int defaultIndex = 0);

    /** The system default changes. */
    void setDefaultIndex (int index) { defaultIndex = index; }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String& inputName) override;

private:
    std::vector<FakeDeviceSpec> devices;
    int defaultIndex;
};

/** Chooses the running device's two inputs as well, as a user would in the settings dialog (the
    default set-up opens outputs only). The empty string on success, else the manager's error. */
juce::String openFakeDeviceInputs (juce::AudioDeviceManager& devices);
