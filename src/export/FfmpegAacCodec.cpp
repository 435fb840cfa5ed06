/*
 * Runs ffmpeg as a child process, either to encode a WAV file as AAC or to decode an audio file to
 * WAV. Both public functions only build an argument list; run starts the process, gathers its
 * output and kills it on cancellation or at the time limit. A process that did not start leaves
 * the result at its defaults, with started false.
 */
#include "export/FfmpegAacCodec.h"

#include "app/foundation/ChildProcessGroup.h"

namespace
{
    // Enough of the tool's diagnostics for a message; the rest is dropped as it arrives.
    constexpr size_t kMaxOutputBytes = 64 * 1024;

    FfmpegAacCodec::RunResult run (const juce::StringArray& arguments, const std::function<bool()>& shouldCancel)
    {
        FfmpegAacCodec::RunResult result;
        ChildProcessGroup process;
        if (! process.start (arguments, ChildProcessGroup::Output::standardOutputAndError))
            return result;

        result.started = true;
        juce::MemoryOutputStream output;
        const auto startedAt = juce::Time::getMillisecondCounter();
        // The unsigned subtraction comes before the cast, so the result stays right when the
        // millisecond counter wraps to zero.
        const auto elapsedMs = [startedAt] { return (int) (juce::Time::getMillisecondCounter() - startedAt); };

        process.pumpOutput (4096, FfmpegAacCodec::kPollMs,
                            [&output] (const char* data, size_t size)
                            {
                                // Keeps the first 64 KiB: with 65000 bytes held and 4096 arriving,
                                // 536 are stored.
                                if (output.getDataSize() < kMaxOutputBytes)
                                    output.write (data, juce::jmin (size, kMaxOutputBytes - output.getDataSize()));
                            },
                            [&]
                            {
                                result.cancelled = shouldCancel && shouldCancel();
                                // Cancelling takes precedence, so at most one of the two flags is
                                // set.
                                result.timedOut = ! result.cancelled && elapsedMs() >= FfmpegAacCodec::kTimeLimitMs;
                                return result.cancelled || result.timedOut;
                            });

        // The pipe can close before the process ends: wait for it within what is left of the limit.
        while (! result.cancelled && ! result.timedOut && ! process.waitForExit (FfmpegAacCodec::kPollMs))
        {
            result.cancelled = shouldCancel && shouldCancel();
            result.timedOut = ! result.cancelled && elapsedMs() >= FfmpegAacCodec::kTimeLimitMs;
        }

        if (result.cancelled || result.timedOut)
        {
            process.killGroup();
            process.waitForExit (5000);
        }

        // After a kill this code only reflects how the process was stopped, so cancelled and
        // timedOut have to be looked at first.
        result.exitCode = process.exitCode();
        result.output = output.toUTF8().trim();
        return result;
    }

    juce::StringArray commonArguments (const juce::File& source)
    {
        // With standard input off nobody could answer an overwrite prompt, hence -y. The input
        // comes last, so options the callers append apply to the output.
        return { "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source.getFullPathName() };
    }
}

namespace FfmpegAacCodec
{
    RunResult encode (const juce::File& wavSource, const juce::File& m4aTarget, int bitrateKbps,
                      const std::function<bool()>& shouldCancel)
    {
        auto arguments = commonArguments (wavSource);
        // ffmpeg takes bits per second, so 192 becomes "192000". Naming the container with -f
        // makes it independent of the target's extension.
        arguments.addArray ({ "-vn", "-c:a", "aac", "-b:a", juce::String (bitrateKbps * 1000),
                              "-f", "ipod", m4aTarget.getFullPathName() });
        return run (arguments, shouldCancel);
    }

    RunResult decodeToWav (const juce::File& source, const juce::File& wavTarget)
    {
        auto arguments = commonArguments (source);
        arguments.addArray ({ "-vn", "-c:a", "pcm_f32le", "-f", "wav", wavTarget.getFullPathName() });
        // With an empty cancel test, only the time limit can cut a decode short.
        return run (arguments, {});
    }
}
