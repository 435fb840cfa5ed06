#pragma once

#include "audio/EngineInputs.h"
#include "audio/MidiInputPorts.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

/** Receives MIDI from the computer's inputs (one device or all of them) and hands it on two roads:
    notes, controllers and pitch wheel wait in a time-stamped queue that the audio callback empties
    once per block, placing each message where it arrived inside the block; notes and controllers
    are also posted to the message thread through the owner's callbacks.

    Threads: MIDI input threads call handleIncomingMidiMessage; the audio thread calls
    consumeLiveMidiBuffer, which never waits or allocates (the queue is a lock-free FIFO with one
    reader; writers queue one after another); everything else runs on the message thread. The note
    and controller handlers may be set or cleared while inputs are open: the MIDI threads read them
    through one atomically swapped pointer. Device-list changes are followed by polling the list once
    a second on the message thread. */
class MidiEngine : public juce::MidiInputCallback,
                   public LiveMidiSource,
                   private juce::Timer
{
public:
    /** A queued message and when it arrived (milliseconds of the clock). */
    struct TimedMidiEvent
    {
        std::array<juce::uint8, 3> bytes {};
        int numBytes = 0;
        double arrivalMs = 0.0;
    };

    /** Shared with every posted callback: once the engine has gone they do nothing. */
    struct CallbackState
    {
        std::atomic<bool> alive { true };
    };

    /** Milliseconds of a monotonic clock; tests pass their own. */
    using Clock = double (*)();

    static constexpr const char* allInputsId = "__ALL__";
    /** Messages that can wait for the next audio block; later ones are dropped until it runs. */
    static constexpr int queueCapacity = 1024;

    explicit MidiEngine (Clock clockToUse = &juce::Time::getMillisecondCounterHiRes);
    ~MidiEngine() override;

    using NoteHandler = std::function<void (const juce::MidiMessage&)>;
    using ControllerHandler = std::function<void (int channel, int controller, int value)>;

    /** The handlers the MIDI threads post to; never changed once published, only replaced. */
    struct Handlers
    {
        NoteHandler note;
        ControllerHandler controller;
    };

    /** Called on the message thread for each note-on and note-off (a note-on of velocity 0
        included); null stops the calls. Safe while inputs are open. */
    void setNoteHandler (NoteHandler handler);
    /** Called on the message thread for each controller message: channel 1..16, controller,
        value; null stops the calls. Safe while inputs are open. */
    void setControllerHandler (ControllerHandler handler);

    /** Message thread, after the device list changed. */
    std::function<void()> onDevicesChanged;

    /** Dropped message types, read on the MIDI threads. */
    std::atomic<bool> filterAftertouch { false };
    std::atomic<bool> filterSysEx { true };
    std::atomic<bool> filterProgramChange { false };
    std::atomic<bool> filterPitchBend { false };

    /** The devices inputs are opened on; without a device manager no input can be enabled. */
    void setDeviceManager (juce::AudioDeviceManager* manager);
    /** The same with another source of inputs (tests); null disconnects. Disables any input first. */
    void setInputPorts (std::unique_ptr<MidiInputPorts> ports);

    /** Listens to one device only (after disabling the current input). */
    void enableInput (const juce::String& identifier);
    /** Listens to every device present now and, from then on, to every device that appears. */
    void enableAllInputs();
    void disableInput();

    /** The enabled device, allInputsId in all-inputs mode, empty when none. */
    const juce::String& getCurrentInputId() const noexcept { return currentInputId; }
    bool isAllInputsMode() const noexcept { return allInputsMode; }
    /** The MIDI input devices present now, in the system's order (none without a device manager). */
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const;
    /** The devices open in all-inputs mode. */
    const juce::StringArray& getEnabledInputIds() const noexcept { return enabledInputIds; }

    /** Compares the device list with the one seen last and follows a change (the timer calls it). */
    void pollDeviceList();
    /** Follows a changed device list: new devices join all-inputs mode, a single device that came
        back is opened again, and onDevicesChanged is called. */
    void handleMidiDeviceListChanged();

    /** MIDI input thread: filters, queues and reports one message. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Audio thread: moves every queued message into out at the offset where it arrived, taking
        the block to span the last numSamples up to now; out is untouched when nothing waits. */
    void consumeLiveMidiBuffer (ReservedMidiBuffer& out, double sampleRate, int numSamples) override;

    /** Clock times of the last note and of the last controller or pitch-wheel message (0: none). */
    double getLastNoteActivityMs() const noexcept { return lastNoteActivityMs.load(); }
    double getLastControlActivityMs() const noexcept { return lastControlActivityMs.load(); }

private:
    void timerCallback() override;
    juce::StringArray availableDeviceIds();
    void queue (const juce::MidiMessage& message, double now);
    void followDeviceListInAllInputsMode (const juce::StringArray& present);

    const Clock clock;
    std::unique_ptr<MidiInputPorts> ports;
    juce::String currentInputId;
    bool allInputsMode = false;
    juce::StringArray enabledInputIds;
    bool currentInputMissing = false;   // the single device vanished; open it again when it returns
    juce::StringArray lastSeenDeviceIds;

    std::array<TimedMidiEvent, queueCapacity> queuedEvents;
    juce::AbstractFifo queueFifo { queueCapacity };
    std::mutex writersLock;   // taken by MIDI input threads only, never by the audio thread

    std::atomic<double> lastNoteActivityMs { 0.0 };
    std::atomic<double> lastControlActivityMs { 0.0 };
    std::shared_ptr<CallbackState> callbackState = std::make_shared<CallbackState>();
    // Read and replaced only with std::atomic_load / std::atomic_store.
    std::shared_ptr<const Handlers> handlers = std::make_shared<const Handlers>();

    JUCE_DECLARE_NON_COPYABLE (MidiEngine)
};
