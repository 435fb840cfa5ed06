#pragma once

#include "audio/ReservedMidiBuffer.h"

/** Where the engine takes live MIDI input from, once per block (the MIDI input engine). It adds
    the events that arrived for the block at their sample offsets, within the buffer's room. */
class LiveMidiSource
{
public:
    virtual ~LiveMidiSource() = default;
    virtual void consumeLiveMidiBuffer (ReservedMidiBuffer& out, double sampleRate, int numSamples) = 0;
};

/** Where the engine hands the audio input of every block (the audio recorder). */
class AudioInputRecorder
{
public:
    virtual ~AudioInputRecorder() = default;
    virtual void processInputBlock (const float* const* inputs, int numInputChannels, int numSamples,
                                    bool isRecording, int tick) = 0;
};
