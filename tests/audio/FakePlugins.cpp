/*
 * Gives tests a plug-in whose output and call record reveal exactly how its host treated it. A
 * test wraps one with hostFake, reaches the instance behind the host through fakeIn, sets its
 * throw flags or reset hook, and reads the counters and recorded MIDI after rendering. Counters
 * for preparing and processing rise only after the throw check, so they count the calls that went
 * through.
 */
#include "audio/FakePlugins.h"

#include <stdexcept>

namespace
{
    juce::AudioChannelSet channelsOf (int count)
    {
        return count == 1 ? juce::AudioChannelSet::mono()
             : count == 2 ? juce::AudioChannelSet::stereo()
                          : juce::AudioChannelSet::discreteChannels (count);
    }
}

juce::AudioProcessor::BusesProperties FakePlugin::busesFor (int inputs, int outputs)
{
    BusesProperties buses;
    // A count of 0 adds no bus at all, so the main bus then reports 0 channels, as
    // isBusesLayoutSupported expects.
    if (inputs > 0)
        buses = buses.withInput ("In", channelsOf (inputs), true);
    if (outputs > 0)
        buses = buses.withOutput ("Out", channelsOf (outputs), true);
    return buses;
}

FakePlugin::FakePlugin (bool isInstrument, int numInputs, int numOutputs, juce::String name)
    : juce::AudioPluginInstance (busesFor (numInputs, numOutputs)),
      instrument (isInstrument), inputs (numInputs), outputs (numOutputs), pluginName (std::move (name))
{
    // processBlock records only up to this capacity, so the vector never reallocates while
    // rendering.
    midiSeen.reserve (100000);
}

int FakePlugin::count (const char* kind) const
{
    const juce::String what (kind);
    int n = 0;
    // JUCE counts a note-on with velocity 0 as a note-off, and so does this. An unknown kind gives
    // 0.
    for (const auto& [position, message] : midiSeen)
        n += (what == "on" && message.isNoteOn()) || (what == "off" && message.isNoteOff())
             || (what == "cc" && message.isController()) ? 1 : 0;
    return n;
}

void FakePlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    description.name = pluginName;
    description.isInstrument = instrument;
    description.pluginFormatName = "Fake";
    description.numInputChannels = inputs;
    description.numOutputChannels = outputs;
}

void FakePlugin::prepareToPlay (double, int)
{
    if (throwInPrepare.load())
        throw std::runtime_error ("prepare failed");
    ++prepareCalls;
}

void FakePlugin::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Thrown before anything is touched: buffer, MIDI record and counters stay as they were.
    if (throwInProcess.load())
        throw std::runtime_error ("process failed");

    ++processCalls;
    channelsSeen = buffer.getNumChannels();
    largestBlock = std::max (largestBlock.load(), buffer.getNumSamples());

    for (const auto metadata : midi)
        if (midiSeen.size() < midiSeen.capacity())
            midiSeen.emplace_back (metadata.samplePosition, metadata.getMessage());

    // An instrument overwrites the buffer with 0.25 even without a note, so the level shows that
    // it was called, not which notes it got. An effect scales what is there: 0.25 becomes 0.125.
    if (instrument)
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.25f, buffer.getNumSamples());
    else
        buffer.applyGain (0.5f);
}

void FakePlugin::reset()
{
    ++resetCalls;
    // Runs on the thread that called reset, so a test can hold that thread inside the plug-in.
    if (onReset)
        onReset();
}

bool FakePlugin::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainInputChannels() == inputs && layout.getMainOutputChannels() == outputs;
}

std::shared_ptr<HostedPlugin> hostFake (bool isInstrument, int numInputs, int numOutputs, juce::String name)
{
    return std::make_shared<HostedPlugin> (std::make_unique<FakePlugin> (isInstrument, numInputs, numOutputs, std::move (name)));
}

FakePlugin& fakeIn (const std::shared_ptr<HostedPlugin>& hosted)
{
    // Throws std::bad_cast if the instance is not a FakePlugin. The reference is good only as long
    // as the hosted plug-in lives.
    return dynamic_cast<FakePlugin&> (hosted->getInstance());
}
