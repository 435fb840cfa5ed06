#pragma once

#include "model/TickTime.h"

#include <atomic>
#include <cstdint>

/** The one playback clock: play state, recording flag, playhead, tempo, resolution and loop.

    Shared by the message thread, the MIDI input thread and the audio thread without a lock: every
    field is atomic except the sub-tick fraction, which only the audio thread touches. Only the
    audio thread moves the playhead forward (advanceSamples, once per block); everyone else seeks,
    starts, stops or changes settings. */
class TransportState
{
public:
    TransportState() = default;

    void play();
    /** Stops and returns the playhead to 0; the next block starts from a whole tick. */
    void stop();
    /** Stops where the playhead is, keeping the carried fraction. */
    void pause();
    void togglePlayPause();

    void setRecording (bool shouldRecord)       { recording.store (shouldRecord); }
    /** Set while the pointer holds the playhead: the sequencer then treats the transport as stopped. */
    void setPlayheadHeld (bool held)            { playheadHeld.store (held); }
    void setLoopEnabled (bool enabled)          { loopEnabled.store (enabled); }

    /** Moves the playhead (negative ticks give 0); the next block starts from a whole tick. */
    void seek (int tick);
    /** Held to the song's tempo range; a value that is not finite gives the new song's tempo. */
    void setTempoBpm (float bpm);
    /** Held to the song's resolution range. */
    void setPpq (int ticksPerQuarter);
    /** Stores both points raised to 0; the order is not enforced (an inverted loop never wraps). */
    void setLoopPoints (int startTick, int endTick);

    bool isPlaying() const                      { return playState.load() == 1; }
    bool isRecording() const                    { return recording.load(); }
    bool isPlayheadHeld() const                 { return playheadHeld.load(); }
    int getPlayheadTick() const;
    float getTempoBpm() const                   { return tempoBpm.load(); }
    int getPpq() const                          { return ppq.load(); }
    bool isLoopEnabled() const                  { return loopEnabled.load(); }
    int getLoopStartTick() const                { return loopStartTick.load(); }
    int getLoopEndTick() const                  { return loopEndTick.load(); }

    /** Audio thread: moves the playhead by one block while playing, carrying the sub-tick
        remainder and wrapping at the loop end. A seek or stop made meanwhile wins. */
    void advanceSamples (int numSamples, double sampleRate);

    /** Audio thread: the sub-tick part the next block starts from (0 while a reset is pending). */
    double getStartFraction() const;

    /** Audio thread: whole ticks that advanceSamples would move for a block of this length. */
    int wholeTicksInBlock (int numSamples, double sampleRate) const;

    /** Ticks per sample at the current tempo and resolution; 0 for a rate of 1000 Hz or less. */
    double ticksPerSample (double sampleRate) const;
    /** The current tempo and resolution as a time conversion. */
    TickTime getTickTime() const                { return { ppq.load(), tempoBpm.load() }; }

    double ticksToSeconds (int ticks) const;
    /** 0 unless seconds is positive and finite; saturates at INT_MAX. */
    int secondsToTicks (double seconds) const;

private:
    // The playhead tick shares one atomic word with a count of seeks, so that the audio thread's
    // compare-and-exchange fails after any seek or stop, even one to the same tick.
    static std::uint64_t pack (std::uint32_t generation, int tick);
    void storePlayhead (int tick);

    std::atomic<int> playState { 0 };
    std::atomic<bool> recording { false };
    std::atomic<bool> playheadHeld { false };
    std::atomic<std::uint64_t> playhead { 0 };
    std::atomic<float> tempoBpm { MusicProjectFields::kNewTempoBpm };
    std::atomic<int> ppq { MusicProjectFields::kNewPpq };
    std::atomic<bool> loopEnabled { false };
    std::atomic<int> loopStartTick { 0 };
    std::atomic<int> loopEndTick { 0 };
    double tickFraction = 0.0;
    std::atomic<bool> resetTickFraction { false };
};
