/*
 * Turns a rendered buffer into an audio file and can first cut it to a tick range. writeBuffer
 * picks the path: MP3 is refused, M4A goes through a temporary WAV and ffmpeg, and the other
 * formats go straight to a JUCE writer. Both paths share writePcmFile, which writes chunk by chunk
 * and learns of disk errors through a flag set by its stream. The result is built under a
 * temporary name and reaches the output file only through ExportFiles::moveIntoPlace.
 */
#include "export/AudioFileWriter.h"

#include "export/ExportFiles.h"
#include "export/ExportMessages.h"
#include "export/FfmpegAacCodec.h"
#include "export/OfflineRender.h"
#include "model/MusicProject.h"
#include "model/TickMath.h"
#include "model/TickTime.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
    using Format = AudioExporter::Settings::Format;
    using Msg = L10n::ExportMsg;

    // Also sets how often cancellation is asked and progress reported: at 48000 Hz a chunk is
    // about 0.17 seconds of audio.
    constexpr int kChunkFrames = 8192;
    constexpr int kMaxDetailChars = 240;

    // Cancelled is kept apart from failed because it leaves the error text untouched.
    enum class PcmResult { written, failed, cancelled };

    // Holds the format by reference, so the format object must outlive the request.
    struct PcmRequest
    {
        juce::AudioFormat& format;
        double sampleRate;
        int bitsPerSample;
        int qualityIndex;
        std::function<void (double)> afterChunk;   // fraction written; may be empty
        std::function<bool()> cancelled;           // asked before each chunk; may be empty
    };

    /** Writes the buffer's first two channels (a mono buffer on both) into a new file; at least one frame. */
    PcmResult writePcmFile (const juce::AudioBuffer<float>& buffer, const juce::File& file, const PcmRequest& request,
                            juce::String& error)
    {
        // Declared before the stream and the writer so that it outlives both: the stream's
        // destructor may still set it.
        bool streamFailed = false;
        auto stream = std::make_unique<ExportFiles::CheckedFileStream> (file, streamFailed);
        if (! stream->openedOk())
        {
            error = Msg::couldNotOpenOutput();
            return PcmResult::failed;
        }

        // The writer takes the stream over only when creation succeeds. On null the unique_ptr
        // still owns it and closes the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (request.format.createWriterFor (stream.get(), request.sampleRate, 2,
                                                                                         request.bitsPerSample, {}, request.qualityIndex));
        if (writer == nullptr)
        {
            error = Msg::couldNotCreateWriter();
            return PcmResult::failed;
        }
        stream.release();   // the writer owns it now

        juce::AudioBuffer<float> silentFrame;
        const auto* chosen = &buffer;
        // An empty buffer is replaced by one silent stereo frame, so the loop below runs once and
        // the channel pointers are valid.
        if (buffer.getNumChannels() == 0 || buffer.getNumSamples() == 0)
        {
            silentFrame.setSize (2, 1);
            silentFrame.clear();
            chosen = &silentFrame;
        }
        const auto& source = *chosen;

        const auto total = source.getNumSamples();
        for (int start = 0; start < total; start += kChunkFrames)
        {
            // Returning here destroys the writer and closes a partial file; removing that file is
            // the caller's job.
            if (request.cancelled && request.cancelled())
                return PcmResult::cancelled;

            const auto length = std::min (kChunkFrames, total - start);
            // The second index is 0 for mono, giving the same data twice, and 1 for two or more
            // channels.
            const float* channels[] = { source.getReadPointer (0, start),
                                        source.getReadPointer (std::min (1, source.getNumChannels() - 1), start) };
            // The flag is checked as well as the return value, in case the writer does not pass on
            // a failed stream write.
            if (! writer->writeFromFloatArrays (channels, 2, length) || streamFailed)
            {
                error = Msg::writerFailed();
                return PcmResult::failed;
            }
            // For 20000 frames the reported fractions are about 0.41, 0.82 and 1.
            if (request.afterChunk)
                request.afterChunk ((double) (start + length) / total);
        }

        writer.reset();   // completes the headers and closes the file
        // Only now is the result final: deleting the writer deleted the stream, whose last flush
        // may have failed.
        if (streamFailed)
        {
            error = Msg::writerFailed();
            return PcmResult::failed;
        }
        return PcmResult::written;
    }

    // WAV is the fallback for whatever is not named here. writeBuffer deals with MP3 and M4A
    // before it calls this.
    std::unique_ptr<juce::AudioFormat> formatFor (Format format)
    {
        if (format == Format::flac)
            return std::make_unique<juce::FlacAudioFormat>();
        if (format == Format::aiff)
            return std::make_unique<juce::AiffAudioFormat>();
        if (format == Format::ogg)
            return std::make_unique<juce::OggVorbisAudioFormat>();
        return std::make_unique<juce::WavAudioFormat>();
    }

    // Prefers what ffmpeg printed, cut to 240 characters plus dots, and then the most specific
    // known cause. A cancelled run does not get here.
    juce::String encoderFailureDetail (const FfmpegAacCodec::RunResult& run)
    {
        if (run.output.isNotEmpty())
            return run.output.length() > kMaxDetailChars ? run.output.substring (0, kMaxDetailChars) + "..." : run.output;
        if (! run.started)
            return Msg::encoderNotStarted();
        if (run.timedOut)
            return Msg::encoderTimedOut();
        return Msg::encoderExitedWithError();
    }

    bool writeAac (const juce::AudioBuffer<float>& buffer, const juce::File& outputFile, const AudioExporter::Settings& settings,
                   const std::function<void (double)>& progress, double progressEnd, const juce::String& temporaryStem,
                   juce::String& error)
    {
        const auto source = outputFile.getSiblingFile (temporaryStem + ".wav");
        const auto encoded = outputFile.getSiblingFile (temporaryStem + ".m4a");
        // A JUCE file output stream appends to an existing file, so a leftover of the same name
        // has to go first.
        source.deleteFile();
        encoded.deleteFile();
        const auto cancelled = [&settings] { return settings.isCancelled(); };

        juce::WavAudioFormat wav;
        // The empty callback means no progress during the WAV stage; it jumps to progressEnd once
        // the M4A is in place.
        const auto written = writePcmFile (buffer, source, { wav, settings.sampleRate, 16, 0, {}, cancelled }, error);
        if (written != PcmResult::written)
        {
            source.deleteFile();
            return false;
        }

        const auto run = FfmpegAacCodec::encode (source, encoded, settings.bitrateKbps, cancelled);
        source.deleteFile();

        // An exit code of 0 is not enough: an empty or absent output file also counts as failure.
        const bool encodedOk = run.started && ! run.cancelled && ! run.timedOut && run.exitCode == 0 && encoded.getSize() > 0;
        if (! encodedOk)
        {
            encoded.deleteFile();
            // After a cancellation error stays empty, which is how the caller tells it from a
            // failure.
            if (! run.cancelled)
                error = Msg::encoderFailed (encoderFailureDetail (run));
            return false;
        }

        if (! ExportFiles::moveIntoPlace (encoded, outputFile, error))
            return false;
        if (progress)
            progress (progressEnd);
        return true;
    }
}

void cropBufferToTickRange (juce::AudioBuffer<float>& buffer, const MusicProject& project, const AudioExporter::Settings& settings)
{
    if (settings.rangeStartTick >= settings.rangeEndTick)
        return;

    const auto length = (juce::int64) buffer.getNumSamples();
    const auto time = TickTime::of (project);
    const auto start = time.frameAt (TickMath::clampTick (settings.rangeStartTick), settings.sampleRate);
    // Tail and range end are added as fractional frames and rounded once. A range end at frame
    // 96000 with a 2 second tail at 48000 Hz gives 192000.
    const auto end = std::llround (computeTailSeconds (project) * settings.sampleRate
                                   + time.framesAt (TickMath::clampTick (settings.rangeEndTick), settings.sampleRate));
    const auto first = std::clamp<juce::int64> (start, 0, length);
    const auto last = std::clamp<juce::int64> (end, first, length);
    // The range covers the whole buffer, so no copy is made. An empty buffer also leaves here,
    // since both values are 0.
    if (first == 0 && last == length)
        return;

    // Keeps one frame even when the range lies past the end: with 1000 frames and a start at 5000,
    // first and last are 1000, kept is 1 and from becomes 999.
    const auto kept = std::max<juce::int64> (1, last - first);
    const auto from = std::clamp<juce::int64> (first, 0, std::max<juce::int64> (0, length - kept));
    juce::AudioBuffer<float> cropped (buffer.getNumChannels(), (int) kept);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        cropped.copyFrom (c, 0, buffer, c, (int) from, (int) std::min (kept, length - from));
    buffer = std::move (cropped);
}

int qualityOptionNearestTo (const juce::StringArray& options, int bitrateKbps)
{
    int best = 0;
    auto bestDistance = std::numeric_limits<juce::int64>::max();
    for (int i = 0; i < options.size(); ++i)
    {
        // Joins all digits of the option, so "128 kbps" reads as 128.
        const auto digits = options[i].retainCharacters ("0123456789");
        const auto value = digits.getLargeIntValue();
        if (digits.isEmpty() || value <= 0)
            continue;
        const auto distance = std::abs (value - bitrateKbps);
        // The strict comparison keeps the earlier option on a tie: for 160 among 64, 128 and 192,
        // the last two are both 32 away and 128 wins.
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

bool writeBuffer (const juce::AudioBuffer<float>& buffer, const juce::File& outputFile, const AudioExporter::Settings& settings,
                  std::function<void (double)> progress, double progressStart, double progressEnd, juce::String* error)
{
    jassert (error != nullptr);
    juce::String reason;
    // Keeps a text that is already in error, and returns false so callers can end with `return
    // fail (...)`. An empty message, as after a cancellation, leaves error empty.
    const auto fail = [&] (const juce::String& message)
    {
        if (error->isEmpty())
            *error = message;
        return false;
    };

    if (settings.format == Format::mp3)
        return fail (Msg::mp3Unsupported());

    const auto report = [&progress] (double value)
    {
        if (progress)
            progress (std::clamp (value, 0.0, 1.0));
    };

    const auto temporaryStem = ExportFiles::temporaryName (outputFile);
    if (settings.format == Format::m4a)
    {
        report (progressStart);
        return writeAac (buffer, outputFile, settings, report, progressEnd, temporaryStem, reason) || fail (reason);
    }

    // The temporary name has no audio extension; the format comes from the settings, not from the
    // file name.
    const auto temporary = outputFile.getSiblingFile (temporaryStem);
    temporary.deleteFile();

    const auto format = formatFor (settings.format);
    const bool compressed = settings.format == Format::ogg;
    const auto quality = compressed ? qualityOptionNearestTo (format->getQualityOptions(), settings.bitrateKbps) : 0;

    report (progressStart);
    // Maps the file's own fraction into the caller's span: with 0.5 to 1.0, a fraction of 0.4
    // reports 0.7.
    const auto afterChunk = [&] (double fraction) { report (progressStart + (progressEnd - progressStart) * fraction); };
    // The last, empty member means this path does not ask for cancellation once writing has begun.
    // Ogg gets a fixed 16 bits and is steered by its quality index.
    const PcmRequest request { *format, settings.sampleRate, compressed ? 16 : settings.bitDepth, quality, afterChunk, {} };
    if (writePcmFile (buffer, temporary, request, reason) != PcmResult::written)
    {
        temporary.deleteFile();
        return fail (reason);
    }

    // No clean-up is needed here, as moveIntoPlace deletes the temporary file itself when it
    // fails.
    return ExportFiles::moveIntoPlace (temporary, outputFile, reason) || fail (reason);
}
