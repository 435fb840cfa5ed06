/*
 * Wraps one plug-in instance so that the audio thread can run it while other threads prepare,
 * release or use it. One lock guards the instance: prepare, release and withExclusiveAccess wait
 * for it, whereas run, behind both renderInstrument and processEffect, only tries it and reports
 * busy. Audio passes through a scratch buffer in chunks of at most the prepared block size, so
 * prepare has to come before rendering. An exception while processing marks the plug-in as failed
 * and leaves its text for takeFailure to collect.
 */
#include "audio/HostedPlugin.h"

#include <algorithm>
#include <cstring>

namespace
{
    constexpr int kChunkMidiEvents = 4096;

    // At least 1, so the scratch buffer has a channel even for a plug-in without audio inputs and
    // outputs.
    int channelsNeeded (const juce::AudioPluginInstance& plugin)
    {
        return std::max ({ 1, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels() });
    }
}

// The name is read from the member, because the parameter has been moved from by then; `instance`
// must therefore stay declared before `name`.
HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instanceToHost, juce::String identifierLoaded,
                            juce::MemoryBlock stateLoaded)
    : instance (std::move (instanceToHost)),
      identifier (std::move (identifierLoaded)),
      name (instance != nullptr ? instance->getName() : juce::String()),
      savedState (std::move (stateLoaded))
{
    jassert (instance != nullptr);
    chunkMidi.reserve (kChunkMidiEvents);
    instance->addListener (this);
}

HostedPlugin::~HostedPlugin()
{
    // Unregisters first, so the plug-in cannot call back into an object whose members are being
    // destroyed.
    instance->removeListener (this);
}

// Plug-ins call these from any thread, the audio thread too: they only set a flag.
void HostedPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    stateChanged = true;
}

void HostedPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A change of latency alone does not count as a change of state.
    if (details.programChanged || details.nonParameterStateChanged || details.parameterInfoChanged)
        stateChanged = true;
}

bool HostedPlugin::prepare (double sampleRate, int blockSize, juce::String& error)
{
    const juce::ScopedLock scoped (lock);
    try
    {
        instance->prepareToPlay (sampleRate, blockSize);
        // The channel counts are read after prepareToPlay, so a layout changed during that call is
        // sized correctly.
        scratch.setSize (channelsNeeded (*instance), blockSize);
        preparedRate = sampleRate;
        preparedBlockSize = blockSize;
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
    }
    catch (...)
    {
        error.clear();
    }
    // From here on run returns failed without touching the plug-in. failurePending stays unset, as
    // the caller already gets the error from this call.
    failed = true;
    return false;
}

void HostedPlugin::release()
{
    const juce::ScopedLock scoped (lock);
    try { instance->releaseResources(); } catch (...) {}
}

// Rendering reports busy for as long as `use` runs, so keep it short. An exception from `use`
// reaches the caller, with the lock released.
void HostedPlugin::withExclusiveAccess (const std::function<void (juce::AudioPluginInstance&)>& use)
{
    const juce::ScopedLock scoped (lock);
    use (*instance);
}

void HostedPlugin::fail (const char* what) noexcept
{
    // Copies into a fixed array, so nothing is allocated on the audio thread. strncpy adds no
    // terminator when the text fills the space, hence the last byte is set by hand.
    std::strncpy (failureText.data(), what != nullptr ? what : "", failureText.size() - 1);
    failureText.back() = 0;
    failed = true;
    // Raised last, so that a reader who sees it finds the text already written.
    failurePending = true;
}

bool HostedPlugin::takeFailure (juce::String& what)
{
    // The exchange hands each pending failure to one caller only; without one, `what` is left
    // alone.
    if (! failurePending.exchange (false))
        return false;
    what = juce::String::fromUTF8 (failureText.data());
    return true;
}

HostedPlugin::Outcome HostedPlugin::renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    return run (buffer, &midi);
}

HostedPlugin::Outcome HostedPlugin::processEffect (juce::AudioBuffer<float>& buffer)
{
    return run (buffer, nullptr);
}

// A null `midi` marks an effect, anything else an instrument. Failed or busy at the start leaves
// the buffer untouched, so the caller decides what is heard.
HostedPlugin::Outcome HostedPlugin::run (juce::AudioBuffer<float>& buffer, juce::MidiBuffer* midi)
{
    if (failed.load())
        return Outcome::failed;

    const juce::GenericScopedTryLock<juce::CriticalSection> scoped (lock);
    if (! scoped.isLocked())
        return Outcome::busy;

    const auto isInstrument = midi != nullptr;
    const auto numSamples = buffer.getNumSamples();
    const auto inputs = instance->getTotalNumInputChannels();
    const auto outputs = instance->getTotalNumOutputChannels();
    const auto channels = std::max ({ 1, inputs, outputs });
    // At most the first two channels of the buffer take part.
    const auto bufferChannels = std::min (buffer.getNumChannels(), 2);

    // The scratch buffer was sized for the plug-in's layout and one prepared block; a plug-in that
    // changed its layout since plays nothing rather than making the audio thread allocate.
    if (scratch.getNumChannels() < channels || bufferChannels == 0 || preparedBlockSize < 1)
    {
        // An effect skips this and so passes its input through unchanged.
        if (isInstrument)
            buffer.clear();
        return Outcome::played;
    }

    try
    {
        // With a prepared size of 512, a block of 1200 samples runs as 512, 512 and 176.
        for (int start = 0; start < numSamples; start += preparedBlockSize)
        {
            const auto length = std::min (preparedBlockSize, numSamples - start);
            // The final argument keeps the existing allocation, so this only narrows the buffer to
            // the chunk.
            scratch.setSize (channels, length, false, false, true);

            if (isInstrument)
            {
                scratch.clear();
            }
            else if (inputs == 1 && bufferChannels == 2)
            {
                // A mono effect hears the average of both sides: 0.8 on the left and 0.4 on the
                // right give 0.6. The ramp has equal ends and so acts as a plain gain.
                scratch.copyFromWithRamp (0, 0, buffer.getReadPointer (0, start), length, 0.5f, 0.5f);
                scratch.addFrom (0, 0, buffer, 1, start, length, 0.5f);
            }
            else
            {
                // Inputs beyond the buffer's channels repeat its last one, so a mono buffer feeds
                // both inputs of a stereo effect.
                for (int c = 0; c < inputs; ++c)
                    scratch.copyFrom (c, 0, buffer, std::min (c, bufferChannels - 1), start, length);
            }
            // Channels that are only outputs still hold the previous chunk's audio; with 2 inputs
            // and 4 outputs, channels 2 and 3 are cleared.
            if (! isInstrument)
                for (int c = inputs; c < channels; ++c)
                    scratch.clear (c, 0, length);

            // A block in one chunk gets its MIDI as it is; each chunk of a longer one the events that
            // fall into it; an effect gets none.
            auto* events = &chunkMidi.getEvents();
            // Also removes whatever MIDI an effect wrote into the buffer during the previous
            // chunk.
            chunkMidi.clear();
            // In that 1200-sample example, an event at 700 goes to the second chunk at offset 700
            // - 512 = 188.
            if (isInstrument && length == numSamples)
                events = midi;
            else if (isInstrument)
                for (const auto metadata : *midi)
                    if (metadata.samplePosition >= start && metadata.samplePosition < start + length)
                        chunkMidi.add (metadata.data, metadata.numBytes, metadata.samplePosition - start);

            instance->processBlock (scratch, *events);

            // A single output is copied to both sides, and outputs past the second are not heard.
            // An effect without outputs leaves the buffer as it was.
            if (outputs > 0)
                for (int c = 0; c < bufferChannels; ++c)
                    buffer.copyFrom (c, start, scratch, std::min (c, outputs - 1), 0, length);
            else if (isInstrument)
                buffer.clear (start, length);
        }
    }
    catch (const std::exception& e)
    {
        // Chunks finished before the exception have already been written to the buffer.
        fail (e.what());
        return Outcome::failed;
    }
    catch (...)
    {
        fail ("");
        return Outcome::failed;
    }

    // The plug-in never filled these channels, so they are silenced for an instrument; an effect
    // leaves them as they came.
    if (isInstrument)
        for (int c = bufferChannels; c < buffer.getNumChannels(); ++c)
            buffer.clear (c, 0, numSamples);
    return Outcome::played;
}

//==============================================================================
void configureFxPluginBuses (juce::AudioPluginInstance& plugin)
{
    // First choice: stereo on the main input and output, every other bus disabled.
    auto layout = plugin.getBusesLayout();
    for (int i = 0; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    for (int i = 0; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = i == 0 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();

    if (plugin.checkBusesLayoutSupported (layout) && plugin.setBusesLayout (layout))
        return;

    // The plug-in refused stereo, so its current main buses are kept and only the additional ones
    // are disabled. If that is refused too, the layout stays as it is.
    layout = plugin.getBusesLayout();
    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();
    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (plugin.checkBusesLayoutSupported (layout))
        plugin.setBusesLayout (layout);
}
