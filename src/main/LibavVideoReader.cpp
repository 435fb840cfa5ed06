/*
 * Reads single pictures out of a video file at given times through the libav functions loaded at
 * run time. Opening builds a complete Decoder before the reader takes it over, so a reader holds
 * either a working decoder or none. A read turns the time into stream units, seeks back to a key
 * frame, decodes forward to the picture on screen at that time and converts it to an image. The
 * file position, codec state and frames are shared by successive reads, so calls on one reader
 * must not overlap.
 */
#include "main/LibavVideoReader.h"

#include "app/foundation/L10n.h"
#include "app/foundation/RegularFile.h"
#include "main/LibavLibraries.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    juce::String libraryMessage (const LibavLibraries& av, int code)
    {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        // A negative result means the library has no description for the code, so the bare number
        // is shown.
        if (av.strerror (code, text, sizeof (text)) < 0)
            return "error " + juce::String (code);
        return juce::String::fromUTF8 (text);
    }

    bool isAcceptedSize (int width, int height)
    {
        // The limits are inclusive. Both the size in the stream's header and that of each
        // converted picture are tested here.
        return width > 0 && height > 0 && width <= LibavVideoReader::kMaxFrameSide && height <= LibavVideoReader::kMaxFrameSide;
    }

    juce::String tooLargeMessage (int width, int height)
    {
        // The limit is written out in the text, so it has to change together with kMaxFrameSide.
        return L10n::text ("The video's pictures are ", "動画のフレーム（") + juce::String (width) + " x " + juce::String (height)
             + L10n::text (", larger than 8192 x 8192 or empty.", "）が8192 x 8192を超えているか、空です。");
    }

    /** The stream position of a time in milliseconds, counted from the stream's first timestamp;
        a file's absurd start or time base saturates instead of overflowing. */
    std::int64_t streamTimestamp (const LibavLibraries& av, double timeMs, const AVStream& stream)
    {
        // NaN and infinity count as 0. The upper clamp keeps the microseconds at 1e15 or less,
        // well inside 64 bits.
        const double clampedMs = std::isfinite (timeMs) ? juce::jlimit (0.0, 1.0e12, timeMs) : 0.0;
        // 1500 ms becomes 1500000 microseconds, which in a time base of 1/90000 is 135000. A
        // negative result counts as 0.
        const auto offset = std::max<std::int64_t> (0, av.rescaleQ ((std::int64_t) std::llround (clampedMs * 1000.0),
                                                                     AVRational { 1, 1000000 }, stream.time_base));
        const auto start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
        // With a start of 9000, the 135000 above becomes 144000. The offset is never negative, so
        // only a positive start can overflow, and the test subtracts so that it cannot overflow
        // itself.
        return start > 0 && offset > std::numeric_limits<std::int64_t>::max() - start ? std::numeric_limits<std::int64_t>::max()
                                                                                       : start + offset;
    }

    /** Turns a decoded picture of any pixel format into an ARGB image (premultiplied, as the
        framework draws it). */
    bool convertToImage (const LibavLibraries& av, const AVFrame& picture, SwsContext*& scaler, juce::Image& image, juce::String& error)
    {
        const auto format = (AVPixelFormat) picture.format;
        const auto* description = av.pixFmtDescGet (format);
        // A stream can change its picture size after its header was accepted, so the size is
        // tested again before an image is allocated for it.
        if (! isAcceptedSize (picture.width, picture.height))
        {
            error = tooLargeMessage (picture.width, picture.height);
            return false;
        }
        // The scaler is reused while size and format stay the same; otherwise the library frees it
        // and returns a new one, so the old pointer must be replaced by the result. BGRA is the
        // byte order of the framework's ARGB pixels on little-endian machines.
        scaler = description == nullptr ? nullptr
                                        : av.swsGetCachedContext (scaler, picture.width, picture.height, format,
                                                                   picture.width, picture.height, AV_PIX_FMT_BGRA,
                                                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
        {
            error = L10n::text ("The video's picture format cannot be converted.", "動画の画素形式を変換できません。");
            return false;
        }

        // Created without clearing, since the conversion writes every row.
        juce::Image converted (juce::Image::ARGB, picture.width, picture.height, false, juce::SoftwareImageType());
        {
            juce::Image::BitmapData bitmap (converted, juce::Image::BitmapData::writeOnly);
            // BGRA is a packed format: all four channels lie in the first plane and the other
            // three stay unused.
            std::uint8_t* planes[4] = { bitmap.data, nullptr, nullptr, nullptr };
            int strides[4] = { bitmap.lineStride, 0, 0, 0 };
            // The result is the number of rows written; any other than the full height means an
            // incomplete picture.
            if (av.swsScale (scaler, picture.data, picture.linesize, 0, picture.height, planes, strides) != picture.height)
            {
                error = L10n::text ("The video's picture could not be converted.", "動画のフレームを変換できませんでした。");
                return false;
            }

            // Pictures with their own transparency arrive straight; the framework draws premultiplied.
            if ((description->flags & AV_PIX_FMT_FLAG_ALPHA) != 0)
                for (int y = 0; y < picture.height; ++y)
                    for (int x = 0; x < picture.width; ++x)
                        reinterpret_cast<juce::PixelARGB*> (bitmap.getPixelPointer (x, y))->premultiply();
        }
        // The caller's image is replaced only here, so after a failure it still holds what it held
        // before.
        image = std::move (converted);
        return true;
    }
}

//==============================================================================
struct LibavVideoReader::Decoder
{
    explicit Decoder (const LibavLibraries& libraries) : av (libraries) {}

    // Borrowed from LibavLibraries::get(), which keeps the table; the destructor below still calls
    // through it.
    const LibavLibraries& av;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    // Receives each picture from the decoder; the best candidate so far is moved on to `shown`.
    AVFrame* decoded = nullptr;
    AVFrame* shown = nullptr;
    SwsContext* scaler = nullptr;
    // Negative until open() has chosen a stream.
    int streamIndex = -1;
    double durationMs = 0.0;
    int width = 0;
    int height = 0;

    ~Decoder()
    {
        // Every one of these calls accepts a null pointer, so this also cleans up after an open()
        // that stopped halfway.
        av.swsFreeContext (scaler);
        av.frameFree (&shown);
        av.frameFree (&decoded);
        av.packetFree (&packet);
        av.codecFreeContext (&codec);
        av.formatCloseInput (&format);
    }

    // Valid only once open() has chosen a stream: an index of -1 would read before the array.
    const AVStream& stream() const { return *format->streams[streamIndex]; }

    // Meant to be called once on a fresh Decoder. A failing step just returns, and what was
    // acquired until then is released by the destructor.
    bool open (const juce::File& file, juce::String& error)
    {
        // A pipe or device named like a video would block the library's open for ever.
        if (file.exists() && ! RegularFile::isRegular (file))
        {
            error = L10n::text ("This is not a video file but a folder, pipe or device.",
                                "これは動画ファイルではなく、フォルダ、パイプまたはデバイスです。");
            return false;
        }

        // Only the file itself is read: a playlist or reference file cannot make the library fetch
        // from the network.
        AVDictionary* options = nullptr;
        av.dictSet (&options, "protocol_whitelist", "file", 0);
        const int opened = av.formatOpenInput (&format, file.getFullPathName().toRawUTF8(), nullptr, &options);
        // The library leaves the entries it did not use in `options`, so the dictionary is freed
        // after success and failure alike.
        av.dictFree (&options);
        if (opened < 0)
        {
            // A failed open has already freed the context; the destructor must not close it again.
            format = nullptr;
            error = L10n::text ("This file could not be opened as a video: ", "このファイルを動画として開けませんでした: ") + libraryMessage (av, opened);
            return false;
        }
        // Reads some packets to fill in what the header leaves out, so it has to come before the
        // stream parameters are used.
        if (const int found = av.formatFindStreamInfo (format, nullptr); found < 0)
        {
            error = L10n::text ("This file could not be read as a video: ", "このファイルを動画として読み取れませんでした: ") + libraryMessage (av, found);
            return false;
        }

        // The first picture stream that is not a cover image.
        for (unsigned int i = 0; i < format->nb_streams && streamIndex < 0; ++i)
            if (const auto* s = format->streams[i]; s->codecpar != nullptr && s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                                                    && (s->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0)
                streamIndex = (int) i;
        // An audio file whose only picture is its cover ends here.
        if (streamIndex < 0)
        {
            error = L10n::text ("This file holds no video.", "このファイルには映像が含まれていません。");
            return false;
        }

        const auto& parameters = *stream().codecpar;
        if (! isAcceptedSize (parameters.width, parameters.height))
        {
            error = tooLargeMessage (parameters.width, parameters.height);
            return false;
        }
        const auto* codecDescription = av.codecFindDecoder (parameters.codec_id);
        if (codecDescription == nullptr)
        {
            error = L10n::text ("There is no decoder for this video format.", "この動画形式のデコーダーがありません。");
            return false;
        }
        codec = av.codecAllocContext (codecDescription);
        if (codec == nullptr || av.codecParametersToContext (codec, &parameters) < 0)
        {
            error = L10n::text ("The video decoder could not be set up.", "動画デコーダーを準備できませんでした。");
            return false;
        }
        // Limits the area a decoder accepts, not the sides: with a side of 8192, a 16384 x 4096
        // picture has just the allowed area and is refused only by convertToImage. The cast makes
        // the product 64 bits wide.
        codec->max_pixels = (std::int64_t) kMaxFrameSide * kMaxFrameSide;
        if (const int started = av.codecOpen (codec, codecDescription, nullptr); started < 0)
        {
            error = L10n::text ("The video decoder could not be started: ", "動画デコーダーを開始できませんでした: ") + libraryMessage (av, started);
            return false;
        }

        // Allocated once and reused by every read.
        packet = av.packetAlloc();
        decoded = av.frameAlloc();
        shown = av.frameAlloc();
        if (packet == nullptr || decoded == nullptr || shown == nullptr)
        {
            error = L10n::text ("Out of memory for the video.", "動画用のメモリが足りません。");
            return false;
        }

        width = parameters.width;
        height = parameters.height;
        const auto& s = stream();
        // A stream's duration counts in its own time base: 900000 at 1/90000 is 10000 ms. The
        // container's, used when the stream gives none, counts in microseconds: 10000000 is also
        // 10000 ms.
        if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
            durationMs = (double) s.duration * av_q2d (s.time_base) * 1000.0;
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            durationMs = (double) format->duration * 1000.0 / AV_TIME_BASE;
        // A time base with a zero denominator gives infinity; the duration then counts as unknown,
        // which is 0.
        if (! std::isfinite (durationMs) || durationMs < 0.0)
            durationMs = 0.0;
        return true;
    }

    /** Decodes from the key frame before `target` until the picture on screen at `target` is known;
        it is left in `shown`. False when no picture came out at all. */
    bool decodePictureAt (std::int64_t target)
    {
        // The flag asks for a key frame at or before the target, because the pictures after it are
        // decoded from it.
        if (av.seekFrame (format, streamIndex, target, AVSEEK_FLAG_BACKWARD) < 0)
        {
            // When that seek fails, decoding starts from the beginning of the stream and runs
            // forward to the target, which is slower but finds the same picture.
            const auto start = stream().start_time != AV_NOPTS_VALUE ? stream().start_time : 0;
            if (av.seekFrame (format, streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
                return false;
        }
        // Drops the pictures and references of the previous read. It also ends draining: after a
        // read that reached the end of the file, the decoder would otherwise take no more packets.
        av.codecFlushBuffers (codec);
        av.frameUnref (shown);
        bool haveShown = false;

        // True once the picture on screen at the target is known.
        auto accept = [&]
        {
            // With pictures at 0, 40 and 80 and a target of 50, 0 and 40 are kept in turn and 80
            // ends the search, leaving 40. A first picture already past the target is kept for
            // want of an earlier one. A picture without a timestamp is kept too, and the search
            // goes on.
            const auto time = decoded->best_effort_timestamp;
            if (haveShown && time != AV_NOPTS_VALUE && time > target)
            {
                av.frameUnref (decoded);
                return true;
            }
            // Moving a reference overwrites the destination without releasing it, so `shown` is
            // emptied first. The move leaves `decoded` empty for the next picture.
            av.frameUnref (shown);
            av.frameMoveRef (shown, decoded);
            haveShown = true;
            return time != AV_NOPTS_VALUE && time >= target;
        };

        bool finished = false;
        bool draining = false;
        while (! finished)
        {
            if (! draining)
            {
                if (av.readFrame (format, packet) < 0)
                {
                    // Sending null tells the decoder that no more packets follow; it then hands
                    // out the pictures it was holding back for reordering and reports the end.
                    draining = true;
                    av.codecSendPacket (codec, nullptr);
                }
                else
                {
                    // A damaged packet is refused by the decoder and skipped.
                    if (packet->stream_index == streamIndex)
                        av.codecSendPacket (codec, packet);
                    // Needed for packets of other streams as well, since the same packet is filled
                    // again by the next read.
                    av.packetUnref (packet);
                }
            }

            for (;;)
            {
                // One packet may yield no picture or several, so the decoder is emptied until it
                // asks for more input.
                const int received = av.codecReceiveFrame (codec, decoded);
                if (received == AVERROR (EAGAIN))
                    break;
                if (received < 0 || accept())   // the end of the stream, or a decoder that gave up
                {
                    finished = true;
                    break;
                }
            }
        }
        // With a target past the end, the loop stops at the end of the stream and `shown` holds
        // the last picture.
        return haveShown;
    }
};

//==============================================================================
LibavVideoReader::LibavVideoReader() = default;

// Defined where Decoder is complete, as deleting it requires.
LibavVideoReader::~LibavVideoReader() = default;

bool LibavVideoReader::open (const juce::File& file, juce::String& error)
{
    // The previous video is closed first, so a failed open leaves the reader closed, not on the
    // old file.
    close();
    if (! file.existsAsFile())
    {
        error = L10n::text ("The video file was not found.", "動画ファイルが見つかりません。");
        return false;
    }
    // The first open that gets this far pays for loading the libraries.
    const auto* libraries = LibavLibraries::get();
    if (libraries == nullptr)
    {
        error = L10n::text ("The video libraries (libavformat, libavcodec) could not be loaded.",
                            "動画用のライブラリ（libavformat、libavcodec）を読み込めませんでした。");
        return false;
    }
    // Built aside and taken over only after success; on failure it is destroyed here with all it
    // acquired.
    auto candidate = std::make_unique<Decoder> (*libraries);
    if (! candidate->open (file, error))
        return false;
    decoder = std::move (candidate);
    return true;
}

void LibavVideoReader::close()
{
    decoder.reset();
}

bool LibavVideoReader::isOpen() const
{
    return decoder != nullptr;
}

double LibavVideoReader::getDurationMs() const
{
    // 0 stands both for no open video and for a duration the file does not tell.
    return decoder != nullptr ? decoder->durationMs : 0.0;
}

int LibavVideoReader::getWidth() const
{
    // The size given by the stream's header; a picture read later may differ from it.
    return decoder != nullptr ? decoder->width : 0;
}

int LibavVideoReader::getHeight() const
{
    return decoder != nullptr ? decoder->height : 0;
}

bool LibavVideoReader::readFrameAt (double timeMs, juce::Image& frame, juce::String& error)
{
    if (decoder == nullptr)
    {
        error = L10n::text ("No video file is open.", "動画ファイルが開かれていません。");
        return false;
    }
    // Each read seeks afresh, so times may come in any order, at the cost of decoding from the
    // preceding key frame. Negative times read the start.
    if (! decoder->decodePictureAt (streamTimestamp (decoder->av, timeMs, decoder->stream())))
    {
        error = L10n::text ("No picture could be decoded at this time of the video.", "動画のこの時刻の映像をデコードできませんでした。");
        return false;
    }
    return convertToImage (decoder->av, *decoder->shown, decoder->scaler, frame, error);
}
