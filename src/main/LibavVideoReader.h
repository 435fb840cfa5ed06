#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** Reads the pictures of a video file through the system's libavformat and libavcodec (sound is
    ignored: previews are silent). Safe on any file: every library result is checked, frames larger
    than 8192 x 8192 are refused, and anything it cannot read gives a message instead of a picture.

    Decoding is slow work: open and read on a worker thread, never on the message thread. One reader
    belongs to one thread at a time; it touches nothing shared, so several readers may work at once. */
class LibavVideoReader
{
public:
    static constexpr int kMaxFrameSide = 8192;

    LibavVideoReader();
    ~LibavVideoReader();

    /** Opens the file's video. False, with the reason in the interface language, when the file is
        missing, is not a video the libraries can decode, or has frames that are too large. Any file
        open before is closed first. */
    bool open (const juce::File& file, juce::String& error);
    void close();
    bool isOpen() const;

    /** The video's length in milliseconds; 0 when the file does not say. */
    double getDurationMs() const;
    /** The frame size the file declares; 0 while nothing is open. */
    int getWidth() const;
    int getHeight() const;

    /** Decodes the picture on screen at `timeMs` from the start of the video (the first picture
        before it, the last one past the end) into `frame`, a software ARGB image of the frame's own
        size. False, with the reason, when no picture could be decoded. */
    bool readFrameAt (double timeMs, juce::Image& frame, juce::String& error);

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE (LibavVideoReader)
};
