#include "audio/Mp3BitReservoir.h"

#include "app/foundation/RegularFile.h"

#include <cstring>
#include <vector>

namespace
{
    // The decoder looks this far ahead for the next frame header, and no further.
    constexpr int kScanBytes = 32769;
    constexpr int kTagBytes = 194;

    /** The file's bytes from a position on, read ahead in a window that only moves forward. */
    class Window
    {
    public:
        explicit Window (juce::InputStream& in) : input (in) {}

        /** Up to `wanted` bytes from `position`, fewer at the end of the file; `got` says how many.
            A later call never asks for a position before an earlier one's. */
        const juce::uint8* bytes (juce::int64 position, int wanted, int& got)
        {
            if (position < start || position + wanted > start + (juce::int64) held.size())
            {
                start = position;
                held.resize ((size_t) juce::jmax (wanted, 1 << 16));
                const auto read = input.setPosition (position) ? input.read (held.data(), (int) held.size()) : 0;
                held.resize ((size_t) juce::jmax (0, read));
            }
            got = (int) juce::jlimit<juce::int64> (0, wanted, start + (juce::int64) held.size() - position);
            return held.data() + (position - start);
        }

    private:
        juce::InputStream& input;
        juce::int64 start = 0;
        std::vector<juce::uint8> held;
    };

    juce::uint32 bigEndian (const juce::uint8* b)
    {
        return ((juce::uint32) b[0] << 24) | ((juce::uint32) b[1] << 16) | ((juce::uint32) b[2] << 8) | b[3];
    }

    /** A frame header as the decoder accepts it while it looks for one: of `layer`, once a frame
        has set it. */
    bool isHeader (juce::uint32 header, int layer)
    {
        const auto itsLayer = (int) (4 - ((header >> 17) & 3));
        return (header & 0xffe00000) == 0xffe00000 && itsLayer != 4 && (layer <= 0 || itsLayer == layer)
               && ((header >> 12) & 15) != 15 && ((header >> 10) & 3) != 3 && (header & 3) != 2;
    }

    struct Frame
    {
        int layer = 0;
        int bytesAfterHeader = 0;   // 0: a free-format header, which the decoder refuses
        int mainDataBeginAt = 0;    // layer III: where main_data_begin starts after the header
        int mainDataBeginBits = 0;
    };

    Frame frameOf (juce::uint32 header)
    {
        static constexpr int kBitRates[2][3][16] = {
            { { 0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448 },
              { 0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384 },
              { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 } },
            { { 0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256 },
              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 },
              { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 } }
        };
        static constexpr int kRates[9] = { 44100, 48000, 32000, 22050, 24000, 16000, 11025, 12000, 8000 };

        const bool mpeg25 = (header & (1u << 20)) == 0;
        const int lsf = mpeg25 ? 1 : ((header & (1u << 19)) != 0 ? 0 : 1);
        const auto rate = kRates[(int) ((header >> 10) & 3) + (mpeg25 ? 6 : lsf * 3)];
        const auto bitRate = (int) ((header >> 12) & 15);
        const auto padding = (int) ((header >> 9) & 1);
        const bool crc = ((header >> 16) & 1) == 0;

        Frame frame;
        frame.layer = (int) (4 - ((header >> 17) & 3));
        if (bitRate == 0)
            return frame;
        const auto kbps = kBitRates[lsf][frame.layer - 1][bitRate];
        // The sizes as the decoder reckons them, which is what it reads.
        if (frame.layer == 1)
            frame.bytesAfterHeader = ((kbps * 12000) / rate + padding) * 4 - 4;
        else if (frame.layer == 2)
            frame.bytesAfterHeader = (kbps * 144000) / rate + padding - 4;
        else
            frame.bytesAfterHeader = (kbps * 144000) / (rate << lsf) + padding - 4;
        frame.mainDataBeginAt = crc ? 2 : 0;
        frame.mainDataBeginBits = lsf != 0 ? 8 : 9;
        return frame;
    }

    /** The offset from `position` of the first header the decoder finds looking ahead, or -1. */
    int nextHeader (Window& window, juce::int64 position, int layer)
    {
        int got = 0;
        const auto* bytes = window.bytes (position, kScanBytes, got);
        for (int offset = 0; offset + 4 <= got; ++offset)
            if (isHeader (bigEndian (bytes + offset), layer))
                return offset;
        return -1;
    }

    /** Whether the decoder takes the bytes at `position` for a Xing or Info tag, and how far it
        then jumps. */
    bool isTagAt (Window& window, juce::int64 position, int& jump)
    {
        static constexpr int kBitRates[3][16] = { { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1 },
                                                  { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1 } };
        static constexpr int kRates[3][4] = { { 22050, 24000, 16000, -1 }, { 44100, 48000, 32000, -1 }, { 11025, 12000, 8000, -1 } };

        int got = 0;
        const auto* b = window.bytes (position, kTagBytes, got);
        if (got < 4 || ((b[1] >> 1) & 3) != 1)
            return false;
        const int type = (b[1] >> 3) & 1;
        const int mode = (b[3] >> 6) & 3;
        const int at = type != 0 ? (mode != 3 ? 36 : 21) : (mode != 3 ? 21 : 13);
        if (got < at + 4 || (std::memcmp (b + at, "Xing", 4) != 0 && std::memcmp (b + at, "Info", 4) != 0))
            return false;
        const auto rate = kRates[(b[1] >> 4) == 0xe ? 2 : type][(b[2] >> 2) & 3];
        jump = juce::jmax (1, ((type + 1) * 72000 * kBitRates[type][(b[2] >> 4) & 15]) / rate);
        return true;
    }

    /** Where the decoder starts: past an ID3v2 tag at the start, as it finds one. */
    juce::int64 streamStart (Window& window)
    {
        int got = 0;
        const auto* b = window.bytes (0, 10, got);
        if (got == 10 && b[0] == 'I' && b[1] == 'D' && b[2] == '3' && b[4] != 0xff && ((b[6] | b[7] | b[8] | b[9]) & 0x80) == 0)
            return 10 + (((juce::int64) b[6] << 21) | ((juce::int64) b[7] << 14) | ((juce::int64) b[8] << 7) | b[9]);
        return 0;
    }
}

namespace Mp3BitReservoir
{
    bool isSafeToDecode (const juce::File& file)
    {
        const auto input = RegularFile::openStream (file);
        if (input == nullptr)
            return true;   // nothing is decoded
        Window window (*input);
        const auto size = input->getTotalLength();

        auto position = streamStart (window);
        int layer = 0;
        bool readAny = false;   // the decoder has bytes to reach back into
        bool lookForTag = true;  // the decoder looks for a tag where it next looks for a header
        int skips = 0;          // how often the decoder skipped bytes since the last frame
        while (position < size)
        {
            const auto offset = nextHeader (window, position, layer);
            const auto header = offset >= 0 ? position + offset : -1;

            // A tag anywhere but at a frame's header sends the decoder, and a seek's walk, along
            // another path than this one.
            int jump = 0;
            for (const auto at : { position, header })
                if (at >= 0 && isTagAt (window, at, jump))
                {
                    int got = 0;
                    const auto* bytes = window.bytes (at, 4, got);
                    if (got < 4 || ! isHeader (bigEndian (bytes), layer) || frameOf (bigEndian (bytes)).bytesAfterHeader == 0)
                        return false;
                }
            if (! readAny || lookForTag)
            {
                lookForTag = false;
                if (isTagAt (window, position, jump))
                {
                    position += jump;
                    continue;
                }
            }
            if (offset < 0)
                return true;
            if (offset > 0)
            {
                readAny = true;
                lookForTag = true;
                ++skips;
            }

            int got = 0;
            const auto frame = frameOf (bigEndian (window.bytes (header, 4, got)));
            layer = frame.layer;
            position = header + 4;
            if (frame.bytesAfterHeader == 0)
                continue;   // refused: the decoder looks on from after it

            if (frame.layer == 3 && skips >= 2)
            {
                const auto* side = window.bytes (position + frame.mainDataBeginAt, 2, got);
                const auto reachesBack = got == 2 && ((side[0] << 8 | side[1]) >> (16 - frame.mainDataBeginBits)) != 0;
                if (reachesBack)
                    return false;
            }
            position += frame.bytesAfterHeader;
            readAny = true;
            skips = 0;
        }
        return true;
    }
}
