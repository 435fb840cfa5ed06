/*
 * Follows MIDI messages through the engine from arrival to their two destinations: a bounded queue
 * that the audio thread empties into its block, and handler calls posted to the message thread. A
 * fake clock supplies both the arrival times and the time of the block, so a test sets it, feeds
 * messages, then consumes the queue or pumps the posted calls. Other tests run real threads
 * against the queue and the handlers. The device tests replace the system's inputs with fake ports
 * whose state is shared with the test, so it can alter the device list and see what was opened and
 * closed.
 */
#include "audio/MidiEngine.h"
#include "support/AllocationGuard.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Atomic because the engine may read the clock on input and audio threads as well as on the
    // test's own. The value carries over from one test to the next, so a test that depends on the
    // time sets it first.
    std::atomic<double> fakeNowMs { 100000.0 };
    double fakeClock() { return fakeNowMs.load(); }

    /** MIDI inputs whose device list the test sets; records what the engine opens and closes. */
    struct FakePorts : MidiInputPorts
    {
        // Held through a shared pointer because the engine owns the ports and may destroy them,
        // while the test still has to look at the result afterwards.
        struct State
        {
            juce::StringArray present;
            juce::StringArray open;
            std::vector<std::string> log;   // "+id" opened, "-id" closed
        };

        explicit FakePorts (std::shared_ptr<State> s) : state (std::move (s)) {}

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            juce::Array<juce::MidiDeviceInfo> devices;
            for (const auto& id : state->present)
                devices.add ({ "Keyboard " + id, id });
            return devices;
        }

        void enable (const juce::String& id, juce::MidiInputCallback&) override
        {
            // The open list holds an id once however often it is enabled, whereas the log gets an
            // entry for each call, so a needless reopening shows up in the log alone.
            state->open.addIfNotAlreadyThere (id);
            state->log.push_back ("+" + id.toStdString());
        }

        void disable (const juce::String& id, juce::MidiInputCallback&) override
        {
            state->open.removeString (id);
            state->log.push_back ("-" + id.toStdString());
        }

        std::shared_ptr<State> state;
    };

    // An engine with two devices present and nothing opened yet. The state is declared ahead of
    // the engine, so it exists before the constructor body hands it to the ports.
    struct PortsRig
    {
        PortsRig()
        {
            state->present = { "a", "b" };
            engine.setInputPorts (std::make_unique<FakePorts> (state));
            engine.onDevicesChanged = [this] { ++devicesChangedCalls; };
        }

        std::shared_ptr<FakePorts::State> state = std::make_shared<FakePorts::State>();
        MidiEngine engine { fakeClock };
        int devicesChangedCalls = 0;
    };

    struct Placed
    {
        int offset;
        int noteNumber;
    };

    // Reduces each event to its sample offset and note number in buffer order. It suits note
    // messages only, since other kinds have no note number to read.
    std::vector<Placed> placed (const ReservedMidiBuffer& buffer)
    {
        std::vector<Placed> events;
        for (const auto metadata : buffer.getEvents())
            events.push_back ({ metadata.samplePosition, metadata.getMessage().getNoteNumber() });
        return events;
    }

    /** Consumes the queue as the audio thread does, into a buffer with room reserved beforehand. */
    ReservedMidiBuffer consume (MidiEngine& engine, double sampleRate, int numSamples)
    {
        ReservedMidiBuffer buffer;
        buffer.reserve (2048);
        // The marker is set after the reserve, so that the one allowed allocation happens outside
        // the stretch that counts as audio thread work.
        AllocationGuard::ScopedAudioThread audioThread;
        engine.consumeLiveMidiBuffer (buffer, sampleRate, numSamples);
        return buffer;
    }

    void receiveAt (MidiEngine& engine, const juce::MidiMessage& message, double arrivalMs)
    {
        // The clock is moved before the message is handed over, because the engine takes the
        // arrival time from it. It stays there afterwards, so a test that cares about offsets sets
        // the present time again before consuming.
        fakeNowMs = arrivalMs;
        engine.handleIncomingMidiMessage (nullptr, message);
    }
}

TEST (MidiEngine, QueuesAndReportsOnlyNotesControllersAndUnfilteredPitchWheel)
{
    const juce::uint8 sysexData[] = { 0x7e, 0x7f, 0x09, 0x01 };

    struct Case
    {
        const char* name;
        juce::MidiMessage message;
        bool filterAll;
        bool queued;
        const char* reported;   // "note", "cc" or ""
    };

    // Queueing and reporting are separate outcomes: notes and controllers get both, an unfiltered
    // pitch wheel is queued but reported to no handler, and the rest get neither. Passing a filter
    // is not enough to be queued, as the program change row shows.
    const Case cases[] = {
        { "note-on", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), false, true, "note" },
        { "note-off", juce::MidiMessage::noteOff (2, 60), false, true, "note" },
        { "note-on of velocity 0 counts as a note-off", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), false, true, "note" },
        { "controller", juce::MidiMessage::controllerEvent (3, 7, 99), false, true, "cc" },
        { "controllers are never filtered", juce::MidiMessage::controllerEvent (3, 7, 99), true, true, "cc" },
        { "pitch wheel passes the new engine's filter", juce::MidiMessage::pitchWheel (1, 9000), false, true, "" },
        { "pitch wheel filtered", juce::MidiMessage::pitchWheel (1, 9000), true, false, "" },
        { "system exclusive, filtered from the start", juce::MidiMessage::createSysExMessage (sysexData, 4), false, false, "" },
        { "program change passes the filter but is not live input", juce::MidiMessage::programChange (1, 5), false, false, "" },
        { "polyphonic aftertouch is not live input", juce::MidiMessage::aftertouchChange (1, 60, 50), false, false, "" },
        { "channel pressure is not live input", juce::MidiMessage::channelPressureChange (1, 50), false, false, "" },
        { "clock is not live input", juce::MidiMessage::midiClock(), false, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new engine per case starts with its default filters, which let pitch wheel through but
        // stop system exclusive.
        MidiEngine engine (fakeClock);
        if (c.filterAll)
            engine.filterAftertouch = engine.filterSysEx = engine.filterProgramChange = engine.filterPitchBend = true;

        std::vector<juce::MidiMessage> notes;
        std::vector<std::array<int, 3>> controllers;
        engine.setNoteHandler ([&] (const juce::MidiMessage& m) { notes.push_back (m); });
        engine.setControllerHandler ([&] (int ch, int cc, int value) { controllers.push_back ({ ch, cc, value }); });

        receiveAt (engine, c.message, 5000.0);
        // Handlers run from calls posted to the message thread, so these must be delivered before
        // the recorded notes and controllers mean anything.
        ASSERT_TRUE (TestSupport::deliverPostedCalls());

        const auto queued = consume (engine, 48000.0, 480);
        ASSERT_EQ (queued.getEvents().getNumEvents(), c.queued ? 1 : 0);
        if (c.queued)
        {
            // juce::MidiMessage has no equality operator, so the text descriptions stand in for
            // comparing the messages.
            EXPECT_EQ ((*queued.getEvents().begin()).getMessage().getDescription(), c.message.getDescription());
        }

        const std::string reported = c.reported;
        ASSERT_EQ (notes.size(), reported == "note" ? 1u : 0u);
        ASSERT_EQ (controllers.size(), reported == "cc" ? 1u : 0u);
        if (reported == "note")
        {
            EXPECT_EQ (notes[0].getNoteNumber(), 60);
            EXPECT_EQ (notes[0].getChannel(), c.message.getChannel());
            EXPECT_EQ (notes[0].isNoteOff(), c.message.isNoteOff());
            // The activity time is the fake arrival time of 5000 ms. The other kind of activity
            // stays at 0, its value before any such message.
            EXPECT_EQ (engine.getLastNoteActivityMs(), 5000.0);
            EXPECT_EQ (engine.getLastControlActivityMs(), 0.0);
        }
        if (reported == "cc")
        {
            EXPECT_EQ (controllers[0], (std::array<int, 3> { 3, 7, 99 }));
            EXPECT_EQ (engine.getLastControlActivityMs(), 5000.0);
        }
    }
}

TEST (MidiEngine, EventsLandInsideTheBlockWhereTheyArrived)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int numSamples;
        std::vector<double> msBeforeNow;
        std::vector<int> expectedOffsets;
    };

    // The offset counts back from the end of the block: numSamples - ms * rate / 1000, cut to a
    // whole number and held to 0..numSamples - 1. At 44.1 kHz, 4 ms is 176.4 samples, so 256 -
    // 176.4 = 79.6 gives 79. An arrival at this very moment gives 480, held to 479.
    const Case cases[] = {
        { "10, 5 and 0 ms before a 10 ms block", 48000.0, 480, { 10.0, 5.0, 0.0 }, { 0, 240, 479 } },
        { "older than the block: first sample; newer than now: last", 48000.0, 480, { 50.0, -3.0 }, { 0, 479 } },
        { "44.1 kHz, 256 samples", 44100.0, 256, { 4.0, 2.0 }, { 79, 167 } },
        { "no sample rate: everything at the start", 0.0, 480, { 5.0, 0.0 }, { 0, 0 } },
        { "a one-sample block: everything at the start", 48000.0, 1, { 5.0, 0.0 }, { 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiEngine engine (fakeClock);
        const double now = 200000.0;
        // The note number records the order of arrival, so the checks below can tell which message
        // landed at which offset.
        for (size_t i = 0; i < c.msBeforeNow.size(); ++i)
            receiveAt (engine, juce::MidiMessage::noteOn (1, 60 + (int) i, (juce::uint8) 90), now - c.msBeforeNow[i]);

        // Puts the clock at the moment of the block. In the case with -3.0 this moves it back from
        // 200003, which makes that message newer than now.
        fakeNowMs = now;
        const auto events = placed (consume (engine, c.sampleRate, c.numSamples));
        ASSERT_EQ (events.size(), c.expectedOffsets.size());
        for (size_t i = 0; i < events.size(); ++i)
        {
            EXPECT_EQ (events[i].offset, c.expectedOffsets[i]) << "event " << i;
            EXPECT_EQ (events[i].noteNumber, 60 + (int) i) << "event " << i;
        }

        EXPECT_TRUE (consume (engine, c.sampleRate, c.numSamples).isEmpty()) << "taken once only";
    }
}

TEST (MidiEngine, EmptyQueueLeavesTheBlockAloneAndAFullQueueDropsTheSurplus)
{
    MidiEngine engine (fakeClock);
    ReservedMidiBuffer buffer;
    buffer.reserve (2 * MidiEngine::queueCapacity);
    buffer.noteOn (1, 40, 100, 7);
    {
        // The marker's scope ends right after the call, because the checks that follow build
        // vectors and so allocate.
        AllocationGuard::ScopedAudioThread audioThread;
        engine.consumeLiveMidiBuffer (buffer, 48000.0, 480);
    }
    ASSERT_EQ (placed (buffer).size(), 1u);
    EXPECT_EQ (placed (buffer)[0].offset, 7);

    // The audio thread stalled: more messages than the queue holds arrive before the next block.
    for (int i = 0; i < MidiEngine::queueCapacity + 50; ++i)
        receiveAt (engine, juce::MidiMessage::controllerEvent (1, 1, i % 128), 1000.0);

    fakeNowMs = 1000.0;
    const auto events = consume (engine, 48000.0, 480);
    // The count may fall up to nine short of the nominal capacity, so the test does not depend on
    // how many slots the queue can really fill.
    EXPECT_GT (events.getEvents().getNumEvents(), MidiEngine::queueCapacity - 10);
    EXPECT_LE (events.getEvents().getNumEvents(), MidiEngine::queueCapacity);

    receiveAt (engine, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 2000.0);
    EXPECT_EQ (consume (engine, 48000.0, 480).getEvents().getNumEvents(), 1) << "the queue works again";
}

TEST (MidiEngine, MessagesFromSeveralInputThreadsArriveOnceAndInOrder)
{
    MidiEngine engine (fakeClock);
    constexpr int perThread = 3000;
    std::atomic<bool> done { false };
    std::atomic<int> sent { 0 }, received { 0 };
    // Starts at -1 so that sequence 0 counts as an advance. The audio thread alone touches it
    // until the join, after which the test reads it, so plain integers will do.
    std::vector<int> lastSeen (2, -1);

    std::thread audioThread ([&]
    {
        ReservedMidiBuffer buffer;
        buffer.reserve (MidiEngine::queueCapacity);
        AllocationGuard::ScopedAudioThread mark;
        for (;;)
        {
            // Read before consuming, not after: once it is seen true, all messages are already
            // queued, and the pass that follows still collects them. Checking it after the pass
            // could leave behind messages queued in between.
            const auto finished = done.load();
            buffer.clear();
            engine.consumeLiveMidiBuffer (buffer, 0.0, 480);   // offset 0: queue order kept
            for (const auto metadata : buffer.getEvents())
            {
                const auto m = metadata.getMessage();
                // Undoes the sender's split of i into note i / 128 and velocity i % 128. The last
                // message, 2999, travels as note 23 and velocity 55, and 23 * 128 + 55 = 2999.
                const auto sequence = m.getNoteNumber() * 128 + m.getVelocity();
                // Order is checked per channel, since each input thread has its own and the two
                // may interleave in any way.
                auto& last = lastSeen[(size_t) m.getChannel() - 1];
                EXPECT_GT (sequence, last);
                last = sequence;
                ++received;
            }
            if (finished)
                break;
        }
    });

    std::vector<std::thread> inputThreads;
    for (int channel = 1; channel <= 2; ++channel)
        inputThreads.emplace_back ([&, channel]
        {
            for (int i = 0; i < perThread; ++i)
            {
                // Stay well inside the queue's room even when the reader is descheduled.
                while (sent.load() - received.load() > MidiEngine::queueCapacity / 2)
                    std::this_thread::yield();
                // Counted before the message is handed over, so the difference from received does
                // not understate what is waiting. Both threads may pass the check together, which
                // the unused half of the queue absorbs.
                ++sent;
                engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (channel, i / 128, (juce::uint8) (i % 128)));
            }
        });

    for (auto& t : inputThreads)
        t.join();
    // Set only after the input threads have ended, because the reader takes it to mean that
    // nothing more will come.
    done = true;
    audioThread.join();

    // Velocity 0 makes a note-off, which is queued too; every message arrives exactly once.
    EXPECT_EQ (received, 2 * perThread);
    EXPECT_EQ (lastSeen[0], perThread - 1);
    EXPECT_EQ (lastSeen[1], perThread - 1);
}

TEST (MidiEngine, CallbacksPostedBeforeTheEngineGoesDoNothing)
{
    // The counters outlive the engine, so a call that wrongly got through would be counted here.
    int notes = 0, controllers = 0;
    {
        MidiEngine engine (fakeClock);
        engine.setNoteHandler ([&] (const juce::MidiMessage&) { ++notes; });
        engine.setControllerHandler ([&] (int, int, int) { ++controllers; });
        engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1, 64, 127));
    }
    // Both calls were posted while the engine lived but are delivered after its destruction, and
    // must then find that it is gone.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (notes, 0);
    EXPECT_EQ (controllers, 0);
}

// Under ThreadSanitizer this catches a handler read on a MIDI thread while the message thread
// replaces it, as at start-up and quit with a keyboard playing.
TEST (MidiEngine, HandlersChangeWhileInputThreadsDeliverAndEachPostedCallReachesTheHandlerItSaw)
{
    MidiEngine engine (fakeClock);
    std::atomic<bool> done { false };
    std::atomic<int> sent { 0 };
    std::vector<std::thread> inputs;
    for (int channel = 1; channel <= 2; ++channel)
        inputs.emplace_back ([&, channel]
        {
            // Each thread sends at least 200 pairs even if told to stop early. Together that makes
            // the 400 the handler loop waits for, so that loop is certain to end.
            for (int i = 0; ! done || i < 200; ++i)
            {
                engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (channel, 60, (juce::uint8) 100));
                engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (channel, 7, 10));
                ++sent;
            }
        });

    // Message thread: the handlers come and go while the inputs deliver; what was posted meanwhile
    // runs after a later handler was set, and still reaches only the handler that was set then.
    int firstNotes = 0, secondNotes = 0, controllers = 0;
    // Runs for 200 rounds at least and goes on until 400 pairs were sent, so the handler changes
    // really overlap with deliveries. The counters can be plain integers because handlers run on
    // this thread, when it pumps messages.
    for (int round = 0; round < 200 || sent < 400; ++round)
    {
        engine.setNoteHandler ([&] (const juce::MidiMessage&) { ++firstNotes; });
        engine.setControllerHandler ([&] (int, int, int) { ++controllers; });
        engine.setNoteHandler ([&] (const juce::MidiMessage&) { ++secondNotes; });
        engine.setNoteHandler (nullptr);
        engine.setControllerHandler (nullptr);
    }
    done = true;
    for (auto& input : inputs)
        input.join();

    // Whatever was posted meanwhile is delivered; then a cleared handler is not called and a new
    // one is, once per message.
    const auto deliverPosted = []
    {
        bool drained = false;
        // Posted calls run in order, so once this marker has run, everything posted before it has
        // run too.
        juce::MessageManager::callAsync ([&drained] { drained = true; });
        return TestSupport::pumpMessagesUntil ([&drained] { return drained; }, 30000);
    };
    ASSERT_TRUE (deliverPosted());
    // How many messages met a set handler depends on timing, so the total is not checked as such,
    // only that it stops growing.
    const auto handled = firstNotes + secondNotes + controllers;

    engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ASSERT_TRUE (deliverPosted());
    EXPECT_EQ (firstNotes + secondNotes + controllers, handled) << "cleared handlers are not called";

    int lateNotes = 0;
    engine.setNoteHandler ([&] (const juce::MidiMessage&) { ++lateNotes; });
    engine.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    ASSERT_TRUE (deliverPosted());
    EXPECT_EQ (lateNotes, 1);
}

TEST (MidiEngine, WithoutDevicesNoInputOpens)
{
    MidiEngine engine (fakeClock);
    // No ports were given to this engine, so the request has to leave it with no current input and
    // not in all-inputs mode.
    engine.enableInput ("a");
    EXPECT_TRUE (engine.getCurrentInputId().isEmpty());
    engine.enableAllInputs();
    EXPECT_TRUE (engine.getCurrentInputId().isEmpty());
    EXPECT_FALSE (engine.isAllInputsMode());
}

TEST (MidiEngine, OneInputOrAllPassesThroughNone)
{
    PortsRig rig;
    auto& engine = rig.engine;

    engine.enableInput ("b");
    EXPECT_EQ (engine.getCurrentInputId(), "b");
    EXPECT_EQ (rig.state->open, juce::StringArray ("b"));

    engine.enableAllInputs();
    EXPECT_EQ (engine.getCurrentInputId(), "__ALL__");
    EXPECT_TRUE (engine.isAllInputsMode());
    EXPECT_EQ (engine.getEnabledInputIds(), juce::StringArray ({ "a", "b" }));
    // The single input is closed before all are opened, although "b" is among them, so "b" appears
    // as closed and opened again and no device is enabled twice.
    EXPECT_EQ (rig.state->log, (std::vector<std::string> { "+b", "-b", "+a", "+b" }));

    engine.enableInput ("a");
    EXPECT_FALSE (engine.isAllInputsMode());
    EXPECT_EQ (rig.state->open, juce::StringArray ("a"));

    engine.setInputPorts (nullptr);   // the device manager went away: the input is closed
    EXPECT_TRUE (rig.state->open.isEmpty());
    EXPECT_TRUE (engine.getCurrentInputId().isEmpty());
}

TEST (MidiEngine, AllInputsModeFollowsDevicesAsTheyComeAndGo)
{
    PortsRig rig;
    rig.engine.enableAllInputs();
    // Drops the entries from the first opening, so the log shows just what polling does.
    rig.state->log.clear();

    rig.state->present = { "a", "b", "c" };
    rig.engine.pollDeviceList();
    EXPECT_EQ (rig.engine.getEnabledInputIds(), juce::StringArray ({ "a", "b", "c" }));
    EXPECT_EQ (rig.engine.getCurrentInputId(), "__ALL__");
    EXPECT_EQ (rig.state->log, (std::vector<std::string> { "+c" })) << "devices that stay are not reopened";
    EXPECT_EQ (rig.devicesChangedCalls, 1);

    rig.engine.pollDeviceList();
    EXPECT_EQ (rig.devicesChangedCalls, 1) << "an unchanged list is no change";

    rig.state->present = { "c" };
    rig.engine.pollDeviceList();
    // The engine's own list and the ports' open list are both checked, since a vanished device has
    // to leave the two of them.
    EXPECT_EQ (rig.engine.getEnabledInputIds(), juce::StringArray ("c"));
    EXPECT_EQ (rig.state->open, juce::StringArray ("c"));
    EXPECT_EQ (rig.devicesChangedCalls, 2);
}

TEST (MidiEngine, SingleInputThatDisappearsIsReopenedWhenItReturns)
{
    PortsRig rig;
    rig.engine.enableInput ("b");
    rig.state->log.clear();

    rig.state->present = { "a", "b", "c" };
    rig.engine.pollDeviceList();
    EXPECT_TRUE (rig.state->log.empty()) << "another device appearing leaves the open one alone";

    // While the chosen device is away it remains the current input and nothing is closed, which is
    // how the engine knows what to reopen.
    rig.state->present = { "a" };
    rig.engine.pollDeviceList();
    EXPECT_EQ (rig.engine.getCurrentInputId(), "b");
    EXPECT_TRUE (rig.state->log.empty());

    rig.state->present = { "a", "b" };
    rig.engine.pollDeviceList();
    EXPECT_EQ (rig.engine.getCurrentInputId(), "b");
    // On its return the device is closed first and then opened, because the connection from before
    // it vanished is still registered.
    EXPECT_EQ (rig.state->log, (std::vector<std::string> { "-b", "+b" }));
    // Three polls, each with a list that differs from the one before, give three notifications.
    EXPECT_EQ (rig.devicesChangedCalls, 3);
}

TEST (MidiEngine, DestructionClosesTheInputs)
{
    // Kept outside the engine's scope so it can be read afterwards. The open list shrinks only
    // through disable, so the engine has to close each input, not merely drop its ports.
    auto state = std::make_shared<FakePorts::State>();
    state->present = { "a", "b" };
    {
        MidiEngine engine (fakeClock);
        engine.setInputPorts (std::make_unique<FakePorts> (state));
        engine.enableAllInputs();
        EXPECT_EQ (state->open.size(), 2);
    }
    EXPECT_TRUE (state->open.isEmpty());
}
