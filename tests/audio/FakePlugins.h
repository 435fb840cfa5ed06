#pragma once

#include "audio/HostedPlugin.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

/** A plug-in made in the test. An instrument writes a steady 0.25 on each of its outputs whenever
    it is called, so a test hears whether it played; an effect halves what passes through it. It
    accepts only its own bus layout, records what it was given (without allocating, up to its
    reserve) and throws when told to. */
class FakePlugin : public juce::AudioPluginInstance
{
public:
    FakePlugin (bool isInstrument, int numInputs, int numOutputs, juce::String name = "Fake");

    std::atomic<bool> throwInProcess { false }, throwInPrepare { false };
    std::atomic<int> processCalls { 0 }, prepareCalls { 0 }, resetCalls { 0 };
    std::atomic<int> channelsSeen { -1 }, largestBlock { 0 };
    std::vector<std::pair<int, juce::MidiMessage>> midiSeen;   // position and message, in order
    std::function<void()> onReset;

    /** The events received that are of the given kind, in order ("on", "off", "cc"). */
    int count (const char* kind) const;

    void fillInPluginDescription (juce::PluginDescription& description) const override;
    const juce::String getName() const override                { return pluginName; }
    void prepareToPlay (double, int) override;
    void releaseResources() override                           {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioPluginInstance::processBlock;
    void reset() override;
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    double getTailLengthSeconds() const override               { return 0.0; }
    bool acceptsMidi() const override                          { return instrument; }
    bool producesMidi() const override                         { return false; }
    juce::AudioProcessorEditor* createEditor() override        { return nullptr; }
    bool hasEditor() const override                            { return false; }
    int getNumPrograms() override                              { return 1; }
    int getCurrentProgram() override                           { return 0; }
    void setCurrentProgram (int) override                      {}
    const juce::String getProgramName (int) override           { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override     {}
    void setStateInformation (const void*, int) override       {}

private:
    static BusesProperties busesFor (int inputs, int outputs);

    bool instrument;
    int inputs, outputs;
    juce::String pluginName;
};

/** A fake plug-in hosted as the strips host plug-ins. */
std::shared_ptr<HostedPlugin> hostFake (bool isInstrument, int numInputs, int numOutputs, juce::String name = "Fake");

/** The fake plug-in a hosted plug-in runs. */
FakePlugin& fakeIn (const std::shared_ptr<HostedPlugin>& hosted);
