/*
 * Opens MIDI inputs through a replaceable ports object, keeps them in step with the devices
 * present and carries their messages to the audio block and the message thread. The timer compares
 * the device list with the last one seen, and a difference leads to handleMidiDeviceListChanged,
 * which opens and closes ports according to the mode. Changes of device, mode or ports pass
 * through disableInput first, so a device is closed on the object that opened it. Arriving
 * messages are stamped with the clock, and consumeLiveMidiBuffer reads the same clock to turn the
 * stamps into sample offsets.
 */
#include "audio/MidiEngine.h"

#include <algorithm>

namespace
{
    constexpr int kDeviceListPollMs = 1000;

    juce::StringArray identifiersOf (const juce::Array<juce::MidiDeviceInfo>& devices)
    {
        juce::StringArray ids;
        for (const auto& device : devices)
            ids.add (device.identifier);
        return ids;
    }
}

MidiEngine::MidiEngine (Clock clockToUse)
    : clock (clockToUse)
{
    lastSeenDeviceIds = availableDeviceIds();
    startTimer (kDeviceListPollMs);
}

MidiEngine::~MidiEngine()
{
    // Stopping the timer first rules out a poll that reopens inputs. Calls already posted share
    // ownership of the state, so they can still read the cleared flag after the engine is gone.
    stopTimer();
    callbackState->alive = false;
    disableInput();
}

void MidiEngine::setNoteHandler (NoteHandler handler)
{
    // Copying the current pair keeps the controller handler while the note handler changes. The
    // load and the store are two separate steps, so two setters running at once could lose a
    // change; both belong on the message thread.
    auto next = std::make_shared<Handlers> (*std::atomic_load (&handlers));
    next->note = std::move (handler);
    std::atomic_store (&handlers, std::shared_ptr<const Handlers> (std::move (next)));
}

void MidiEngine::setControllerHandler (ControllerHandler handler)
{
    auto next = std::make_shared<Handlers> (*std::atomic_load (&handlers));
    next->controller = std::move (handler);
    std::atomic_store (&handlers, std::shared_ptr<const Handlers> (std::move (next)));
}

void MidiEngine::setDeviceManager (juce::AudioDeviceManager* manager)
{
    setInputPorts (manager != nullptr ? std::make_unique<DeviceManagerMidiPorts> (*manager) : nullptr);
}

void MidiEngine::setInputPorts (std::unique_ptr<MidiInputPorts> newPorts)
{
    // This must run while the old ports are still in place, since they hold the open devices.
    disableInput();
    ports = std::move (newPorts);
    // Taking the list of the new ports here keeps the next poll from reporting the swap itself as
    // a device change.
    lastSeenDeviceIds = availableDeviceIds();
}

void MidiEngine::enableInput (const juce::String& identifier)
{
    disableInput();
    if (ports == nullptr)
        return;

    allInputsMode = false;
    enabledInputIds.clear();
    ports->enable (identifier, *this);
    currentInputId = identifier;
    currentInputMissing = false;
}

void MidiEngine::enableAllInputs()
{
    disableInput();
    if (ports == nullptr)
        return;

    for (const auto& id : identifiersOf (ports->getAvailableDevices()))
    {
        ports->enable (id, *this);
        // Recording what was opened lets disableInput close exactly these devices, even if the
        // list has changed by then.
        enabledInputIds.add (id);
    }
    allInputsMode = true;
    currentInputId = allInputsId;
}

void MidiEngine::disableInput()
{
    if (ports == nullptr)
        return;

    // The mode has to be tested first: in all-inputs mode the current identifier is a marker, not
    // a device that could be closed.
    if (allInputsMode)
    {
        for (const auto& id : enabledInputIds)
            ports->disable (id, *this);
        enabledInputIds.clear();
        allInputsMode = false;
    }
    else if (currentInputId.isNotEmpty())
    {
        ports->disable (currentInputId, *this);
    }

    currentInputId = {};
    currentInputMissing = false;
}

juce::Array<juce::MidiDeviceInfo> MidiEngine::getAvailableDevices() const
{
    return ports != nullptr ? ports->getAvailableDevices() : juce::Array<juce::MidiDeviceInfo>();
}

juce::StringArray MidiEngine::availableDeviceIds()
{
    return ports != nullptr ? identifiersOf (ports->getAvailableDevices()) : juce::StringArray();
}

void MidiEngine::timerCallback()
{
    pollDeviceList();
}

void MidiEngine::pollDeviceList()
{
    auto present = availableDeviceIds();
    // The comparison includes the order, so a list with the same devices in another order also
    // counts as changed.
    if (present == lastSeenDeviceIds)
        return;

    lastSeenDeviceIds = std::move (present);
    handleMidiDeviceListChanged();
}

void MidiEngine::followDeviceListInAllInputsMode (const juce::StringArray& present)
{
    // Devices that stay are left open, so notes played on them meanwhile are not cut.
    juce::StringArray stillOpen;
    // With A and B open and B and C present, A is closed, B is left untouched and C is opened; the
    // enabled list then becomes B, C in the order of the present devices.
    for (const auto& id : enabledInputIds)
    {
        if (present.contains (id))
            stillOpen.add (id);
        else
            ports->disable (id, *this);
    }

    enabledInputIds.clear();
    for (const auto& id : present)
    {
        if (! stillOpen.contains (id))
            ports->enable (id, *this);
        enabledInputIds.add (id);
    }
}

void MidiEngine::handleMidiDeviceListChanged()
{
    if (ports != nullptr)
    {
        const auto present = identifiersOf (ports->getAvailableDevices());

        if (allInputsMode)
        {
            followDeviceListInAllInputsMode (present);
        }
        else if (currentInputId.isNotEmpty())
        {
            // A device that went away is opened again when it returns; one that stayed is left alone.
            if (! present.contains (currentInputId))
            {
                currentInputMissing = true;
            }
            else if (currentInputMissing)
            {
                // Closing first removes the routing left from before the device went away, so
                // enabling does not add a second one beside it.
                ports->disable (currentInputId, *this);
                ports->enable (currentInputId, *this);
                currentInputMissing = false;
            }
        }
    }

    if (onDevicesChanged)
        onDevicesChanged();
}

void MidiEngine::queue (const juce::MidiMessage& message, double now)
{
    TimedMidiEvent event;
    // The notes, controllers and pitch-wheel messages queued here fit in three bytes; the limit
    // keeps the copy inside the fixed array whatever the size.
    event.numBytes = std::min (message.getRawDataSize(), (int) event.bytes.size());
    std::copy_n (message.getRawData(), event.numBytes, event.bytes.begin());
    event.arrivalMs = now;

    // The FIFO allows one writer at a time, while several devices may deliver on different
    // threads. The guard is declared before the write scope, so it is released after the scope has
    // published the slot.
    const std::lock_guard<std::mutex> guard (writersLock);
    const auto scope = queueFifo.write (1);
    // A full queue gives an empty block and the event is dropped. A single slot cannot wrap, so
    // the first block is enough.
    if (scope.blockSize1 > 0)
        queuedEvents[(size_t) scope.startIndex1] = event;
}

void MidiEngine::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    if ((message.isAftertouch() || message.isChannelPressure()) && filterAftertouch)
        return;
    if (message.isSysEx() && filterSysEx)
        return;
    if (message.isProgramChange() && filterProgramChange)
        return;
    if (message.isPitchWheel() && filterPitchBend)
        return;

    const auto now = clock();

    if (message.isNoteOnOrOff())
    {
        queue (message, now);
        lastNoteActivityMs = now;

        // The posted call keeps the handlers it saw, whatever the message thread publishes meanwhile.
        if (auto current = std::atomic_load (&handlers); current->note)
            juce::MessageManager::callAsync ([current, message, state = callbackState]
            {
                // The lambda holds the shared state and the handlers instead of the engine, so
                // this check needs no living engine.
                if (state->alive)
                    current->note (message);
            });
    }
    else if (message.isController() || message.isPitchWheel())
    {
        queue (message, now);
        lastControlActivityMs = now;

        // Pitch wheel is queued and counts as activity but is not posted; the handler takes
        // controller numbers and values.
        if (auto current = std::atomic_load (&handlers); message.isController() && current->controller)
            juce::MessageManager::callAsync ([current, state = callbackState,
                                              channel = message.getChannel(),
                                              controller = message.getControllerNumber(),
                                              value = message.getControllerValue()]
            {
                if (state->alive)
                    current->controller (channel, controller, value);
            });
    }
}

void MidiEngine::consumeLiveMidiBuffer (ReservedMidiBuffer& out, double sampleRate, int numSamples)
{
    // The scope frees the slots when it is destroyed, after forEach has copied them out. Its two
    // blocks cover a queue that wraps around the end of the array, in the order of writing.
    const auto scope = queueFifo.read (queueFifo.getNumReady());
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;

    const auto now = clock();
    const bool placeByArrival = sampleRate > 0.0 && numSamples >= 2;
    // For 480 samples at 48000 Hz the window is 10 ms. A message that arrived 4 ms ago lies 6 ms
    // into it and lands at offset 288.
    const auto windowStartMs = placeByArrival ? now - numSamples * 1000.0 / sampleRate : now;

    scope.forEach ([&] (int index)
    {
        const auto& event = queuedEvents[(size_t) index];
        int offset = 0;
        // Messages older than the window go to offset 0, and one stamped exactly now to the last
        // sample. Limiting before the cast keeps long waits within the range of int.
        if (placeByArrival)
            offset = (int) juce::jlimit (0.0, (double) (numSamples - 1),
                                         (event.arrivalMs - windowStartMs) * sampleRate / 1000.0);
        out.add (event.bytes.data(), event.numBytes, offset);
    });
}
