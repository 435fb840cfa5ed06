/*
 * Counts the frames a FLAC or Ogg Vorbis file yields by decoding it from start to end and throwing
 * the samples away. countFrames opens the stream and puts it, the limit and the stop function into
 * one FrameCount, which countFlac or countOgg then works on. For FLAC that struct travels through
 * the library as the context pointer of the callbacks; for Ogg Vorbis a loop pulls the samples and
 * adds them up itself. Both ask mustStop after each decoded block, so a long file can be left
 * early.
 */
#include "audio/CompressedLength.h"

#include "app/foundation/RegularFile.h"

#include <FLAC/stream_decoder.h>
// The library's ready-made callbacks read FILE pointers; this file brings its own.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <memory>

namespace
{
    constexpr const char* kFlacFormatName = "FLAC file";
    constexpr const char* kOggFormatName = "Ogg-Vorbis file";

    // Holds references only, so it must not outlive the stream and the stop function that
    // countFrames holds.
    struct FrameCount
    {
        juce::InputStream& input;
        juce::int64 limit;
        const std::function<bool()>& shouldStop;
        juce::int64 frames = 0;
        bool stopped = false;
    };

    // A stop request sticks: once seen, shouldStop is not asked again, and an empty function
    // counts as never asking. Reaching the limit also ends decoding but leaves `stopped` false,
    // which lets countFrames tell a full count from an abandoned one.
    bool mustStop (FrameCount& count)
    {
        count.stopped = count.stopped || (count.shouldStop && count.shouldStop());
        return count.stopped || count.frames >= count.limit;
    }

    FLAC__StreamDecoderReadStatus readFlacBytes (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* context)
    {
        auto& count = *static_cast<FrameCount*> (context);
        // The cap of 1 << 20 bytes keeps the size within the int that read takes. A result of zero
        // or less is reported as the end of the stream, so a read error keeps the frames counted
        // so far.
        const auto got = count.input.read (buffer, (int) juce::jmin (*bytes, (size_t) 1 << 20));
        *bytes = got > 0 ? (size_t) got : 0;
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    FLAC__StreamDecoderWriteStatus countFlacFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                   const FLAC__int32* const[], void* context)
    {
        auto& count = *static_cast<FrameCount*> (context);
        // The block size is per channel: a stereo block of 4096 adds 4096 frames, not 8192.
        count.frames += frame->header.blocksize;
        return mustStop (count) ? FLAC__STREAM_DECODER_WRITE_STATUS_ABORT : FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // The library refuses to initialise a decoder without an error callback, so this one has to
    // exist even though it does nothing.
    void ignoreFlacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::int64 countFlac (FrameCount& count)
    {
        const std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)>
            decoder (FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
        if (decoder == nullptr
            || FLAC__stream_decoder_init_stream (decoder.get(), readFlacBytes, nullptr, nullptr, nullptr, nullptr, countFlacFrame,
                                                 nullptr, ignoreFlacError, &count) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return -1;
        // The result is not needed: an abort from countFlacFrame makes this call fail too, and the
        // frames counted until then stand either way.
        FLAC__stream_decoder_process_until_end_of_stream (decoder.get());
        FLAC__stream_decoder_finish (decoder.get());
        return count.frames;
    }

    size_t readOggBytes (void* buffer, size_t size, size_t items, void* context)
    {
        auto& input = *static_cast<juce::InputStream*> (context);
        const auto got = input.read (buffer, (int) juce::jmin (size * items, (size_t) 1 << 20));
        // Follows fread: the result is in whole items, not bytes, and the size check prevents a
        // division by zero.
        return size > 0 && got > 0 ? (size_t) got / size : 0;
    }

    juce::int64 countOgg (FrameCount& count)
    {
        // Not seekable: the reader takes the stream from its start to its end, as it decodes.
        const ov_callbacks callbacks { readOggBytes, nullptr, nullptr, nullptr };
        OggVorbis_File file {};
        if (ov_open_callbacks (&count.input, &file, nullptr, 0, callbacks) != 0)
            return -1;
        float** pcm = nullptr;
        int section = 0;
        for (;;)
        {
            const auto got = ov_read_float (&file, &pcm, 4096, &section);
            if (got == OV_HOLE)
                continue;   // a gap in the stream: decoding goes on after it
            // Zero is the end of the stream; a negative value other than OV_HOLE is an error that
            // ends the count with what was decoded before it.
            if (got <= 0)
                break;
            count.frames += got;
            if (mustStop (count))
                break;
        }
        ov_clear (&file);
        return count.frames;
    }
}

namespace CompressedLength
{
    bool isClaimed (const juce::String& formatName)
    {
        return formatName == kFlacFormatName || formatName == kOggFormatName;
    }

    juce::int64 countFrames (const juce::File& file, const juce::String& formatName, juce::int64 limit,
                             const std::function<bool()>& shouldStop)
    {
        const auto input = RegularFile::openStream (file);
        if (input == nullptr || ! isClaimed (formatName))
            return -1;

        FrameCount count { *input, juce::jmax ((juce::int64) 0, limit), shouldStop };
        const auto frames = formatName == kFlacFormatName ? countFlac (count) : countOgg (count);
        // The last block can overshoot the limit: with a limit of 10000 and blocks of 4096,
        // decoding ends at 12288 and 10000 is returned. A stopped count is dropped, since a
        // partial length would look like a real one.
        return count.stopped || frames < 0 ? -1 : juce::jmin (frames, count.limit);
    }
}
