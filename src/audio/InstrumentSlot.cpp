/*
 * Turns a track's MIDI into sound, through the hosted plug-in when one is published and able to
 * play, otherwise through the built-in synthesiser. The message thread prepares a plug-in before
 * publishing it through the snapshot, and the audio thread picks it up at the start of a render.
 * Program changes and note-stop requests cross as atomics that the audio thread applies itself. A
 * note stop is a short extra render into a scratch buffer, so it reaches whichever instrument is
 * sounding.
 */
#include "audio/InstrumentSlot.h"

#include "audio/BuiltInTrackSynth.h"

#include <algorithm>
#include <utility>

namespace
{
    // Length of the discarded block that carries the note-stop events to the instrument.
    constexpr int kNoteStopSamples = 64;

    /** For every channel: sustain off, (all sound off,) all notes off, a note-off for every note. */
    juce::MidiBuffer makeNoteStopEvents (bool allSoundOff)
    {
        juce::MidiBuffer events;
        for (int channel = 1; channel <= 16; ++channel)
        {
            // Sustain goes off first, as a held pedal would keep notes sounding through their
            // note-offs. All events share time 0, where the buffer keeps the order in which they
            // were added.
            events.addEvent (juce::MidiMessage::controllerEvent (channel, 64, 0), 0);
            if (allSoundOff)
                events.addEvent (juce::MidiMessage::controllerEvent (channel, 120, 0), 0);
            events.addEvent (juce::MidiMessage::controllerEvent (channel, 123, 0), 0);
            // Single note-offs also reach an instrument that ignores controller 123.
            for (int note = 0; note < 128; ++note)
                events.addEvent (juce::MidiMessage::noteOff (channel, note, (juce::uint8) 0), 0);
        }
        return events;
    }

    const juce::MidiBuffer& noteStopEvents (bool allSoundOff)
    {
        // Both lists are built by the first call, whichever is asked for. The constructor makes
        // that call, so the audio thread later only reads them.
        static const juce::MidiBuffer withSoundOff = makeNoteStopEvents (true);
        static const juce::MidiBuffer withoutSoundOff = makeNoteStopEvents (false);
        return allSoundOff ? withSoundOff : withoutSoundOff;
    }
}

InstrumentSlot::InstrumentSlot()
{
    BuiltInTrackSynth::configure (builtInSynth);
    builtInSynth.setCurrentPlaybackSampleRate (sampleRate);
    // The longer list sets the room: 3 controllers and 128 note-offs on 16 channels make 2096
    // events, against 2080 without all sound off.
    noteStopMidi.reserve ((size_t) noteStopEvents (true).getNumEvents());
    noteStopEvents (false);
    noteStopScratch.setSize (2, kNoteStopSamples);
}

InstrumentSlot::~InstrumentSlot() = default;

void InstrumentSlot::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    builtInSynth.setCurrentPlaybackSampleRate (sampleRate);

    if (auto current = getPlugin())
    {
        juce::String error;
        if (! current->prepare (sampleRate, blockSize, error))
        {
            // The device start goes on with the built-in synthesiser for this track.
            juce::Logger::writeToLog (juce::String::fromUTF8 ("TrackProcessor: plugin prepareToPlay threw exception — using built-in synth.")
                                      + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
            // The plug-in stays published although it failed. HostedPlugin::takeFailure doesn't
            // tell of failures to prepare, so the slot keeps its own flag for takeFailure.
            failedWhilePreparing = true;
        }
    }
}

void InstrumentSlot::release()
{
    if (auto current = getPlugin())
        current->release();
}

bool InstrumentSlot::setPlugin (std::shared_ptr<HostedPlugin> next)
{
    // An instance already prepared for this rate and block size is taken as it is, so one that is
    // carried over while playing isn't prepared again.
    if (next != nullptr && (next->getPreparedRate() != sampleRate || next->getPreparedBlockSize() != blockSize))
    {
        juce::String error;
        if (! next->prepare (sampleRate, blockSize, error))
        {
            juce::Logger::writeToLog (juce::String::fromUTF8 ("TrackProcessor: plugin prepareToPlay threw exception — discarding plugin.")
                                      + (error.isNotEmpty() ? " (" + error + ")" : juce::String()));
            // Nothing has been changed yet, so the previous plug-in stays in place.
            return false;
        }
    }

    // Must be read before publish, whose callback moves `next` away and leaves it null.
    pluginPresent = next != nullptr;
    failedWhilePreparing = false;
    plugin.publish ([&] (std::shared_ptr<HostedPlugin>& slot, const std::shared_ptr<HostedPlugin>*) { slot = std::move (next); });
    // A stale slot can still hold a reference to the replaced plug-in; resetting it here lets that
    // go on the message thread.
    plugin.clearStaleSlots ([] (std::shared_ptr<HostedPlugin>& slot) { slot.reset(); });
    return true;
}

// Hands out a copy of the shared pointer, so the instance outlives the call even if another
// plug-in is set meanwhile. Null when none is published.
std::shared_ptr<HostedPlugin> InstrumentSlot::getPlugin() const
{
    std::shared_ptr<HostedPlugin> current;
    plugin.readCurrent ([&] (const std::shared_ptr<HostedPlugin>* value) { if (value != nullptr) current = *value; });
    return current;
}

bool InstrumentSlot::hasFailed() const
{
    const auto current = getPlugin();
    return current != nullptr && current->hasFailed();
}

bool InstrumentSlot::takeFailure (juce::String& what)
{
    what.clear();
    const auto current = getPlugin();
    const auto whilePlaying = current != nullptr && current->takeFailure (what);
    // The exchange stands on the left so that it runs every time. On the right, a failure while
    // playing would skip it, and the next call would report the old flag again.
    return std::exchange (failedWhilePreparing, false) || whilePlaying;
}

// Only stores the number; render applies it. Negative values become 0, and those above the drum
// kit's number become the drum kit.
void InstrumentSlot::setBuiltInProgram (int program) noexcept
{
    builtInProgram.store (program >= BuiltInTrackSynth::drumKitProgram ? BuiltInTrackSynth::drumKitProgram
                                                                        : std::max (0, program));
}

void InstrumentSlot::render (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto program = builtInProgram.load();
    // Applied here so that a program change never meets a block being rendered, and even while a
    // plug-in plays, so that the built-in synthesiser is ready to take over.
    if (program != appliedProgram)
    {
        BuiltInTrackSynth::setProgram (builtInSynth, program);
        appliedProgram = program;
    }

    {
        // The scope stays open while the plug-in renders, which keeps the published value in place
        // without copying the shared pointer on the audio thread. A failed outcome falls through
        // to the built-in synthesiser, which overwrites the buffer.
        const RealtimeSnapshot<std::shared_ptr<HostedPlugin>>::ReadScope current (plugin);
        if (current && *current.get() != nullptr)
        {
            const auto outcome = (*current.get())->renderInstrument (buffer, midi);
            if (outcome == HostedPlugin::Outcome::played)
                return;
            if (outcome == HostedPlugin::Outcome::busy)
            {
                // The message thread is resetting or preparing it: this block is silent, and the
                // track keeps its instrument.
                buffer.clear();
                return;
            }
        }
    }

    // The built-in voices are mono: they play into the first channel, which the others then copy.
    const auto numSamples = buffer.getNumSamples();
    if (buffer.getNumChannels() == 0)
        return;
    buffer.clear (0, 0, numSamples);
    // Refers to the buffer's own first channel, so the voices write in place.
    juce::AudioBuffer<float> firstChannel (buffer.getArrayOfWritePointers(), 1, numSamples);
    builtInSynth.renderNextBlock (firstChannel, midi, 0, numSamples);
    for (int channel = 1; channel < buffer.getNumChannels(); ++channel)
        buffer.copyFrom (channel, 0, buffer, 0, 0, numSamples);
}

void InstrumentSlot::requestAllNotesOff (bool allSoundOff) noexcept
{
    const auto wanted = allSoundOff ? 2 : 1;
    auto current = pendingNoteStop.load();
    // Only ever raises the request: with 2 pending, asking for 1 changes nothing, while 1 pending
    // becomes 2. A failed exchange reloads `current`, and the test is made again.
    while (current < wanted && ! pendingNoteStop.compare_exchange_weak (current, wanted))
    {
    }
}

void InstrumentSlot::serviceNoteStop()
{
    // Taking and clearing in one step means a request arriving from here on waits for the next
    // call instead of being lost.
    const auto request = pendingNoteStop.exchange (0);
    if (request == 0)
        return;

    noteStopMidi.clear();
    // A plug-in may change the MIDI it is given, so it gets a copy and the shared list stays
    // intact.
    noteStopMidi.addAll (noteStopEvents (request == 2));
    render (noteStopScratch, noteStopMidi.getEvents());

    // All sound off silences the built-in voices at once instead of letting them release.
    if (request == 2)
        builtInSynth.allNotesOff (0, false);
}

void InstrumentSlot::resetPlugin()
{
    if (auto current = getPlugin())
        current->withExclusiveAccess ([] (juce::AudioPluginInstance& instance)
        {
            // An exception from reset ends here and does not mark the plug-in as failed.
            try { instance.reset(); } catch (...) {}
        });
}
