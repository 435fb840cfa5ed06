#pragma once

#include <juce_core/juce_core.h>

/** Whether the framework's MP3 decoder can take an MP3 file's frames safely. A layer III frame
    takes the start of its data from the frames before it (the bit reservoir: main_data_begin bytes
    back). The decoder copies those bytes out of the bytes it read since the previous frame, and
    when it skipped bytes that are no frame more than once in between (junk, or a header it
    refuses), it counts them all and copies from outside its buffers. The file is walked frame by
    frame as the decoder walks it. Any thread. */
namespace Mp3BitReservoir
{
    /** False when a layer III frame of `file` reaches back (a main_data_begin above zero) after
        the decoder skipped bytes twice or more since the frame before it, or when a tag that makes
        the decoder jump (Xing or Info) stands anywhere but where the stream starts. */
    bool isSafeToDecode (const juce::File& file);
}
