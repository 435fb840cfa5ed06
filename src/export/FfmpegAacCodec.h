#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// AAC in M4A files on this platform: Debian's ffmpeg with its native "aac" encoder, run as a child
// process in a process group of its own (searched on PATH), polled so that it can be cancelled.
namespace FfmpegAacCodec
{
    /** How one run of the encoder ended. */
    struct RunResult
    {
        bool started = false;
        bool cancelled = false;
        bool timedOut = false;
        int exitCode = -1;
        juce::String output;   // standard output and error, trimmed
    };

    /** The longest an encoder run may take before it is killed. */
    constexpr int kTimeLimitMs = 601 * 200;
    /** How often a run looks at its cancel test. */
    constexpr int kPollMs = 200;

    /** Encodes a WAV file into AAC at the bitrate in an M4A file (replaced when it exists).
        `shouldCancel` (may be empty) is asked every 200 ms; true kills the encoder. */
    RunResult encode (const juce::File& wavSource, const juce::File& m4aTarget, int bitrateKbps,
                      const std::function<bool()>& shouldCancel);

    /** Decodes an audio file ffmpeg reads (such as an M4A) into a 32-bit float WAV file at its own
        rate and channels. The same polling and time limit. */
    RunResult decodeToWav (const juce::File& source, const juce::File& wavTarget);
}
