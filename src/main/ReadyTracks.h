#pragma once

#include "audio/TrackProcessor.h"
#include "model/SharedSongState.h"

#include <memory>
#include <vector>

/** Tracks read from a file made ready, off the window's thread, to join the open song: given the
    colours of the places they take, held to the ranges of the song file, copied once into the
    records the audio engine plays, and given the channel strips that play them. The window's
    thread then only moves them in: at millions of notes each copy would hold it for a large part
    of a second, and each strip costs a millisecond or two to build. */
struct ReadyTracks
{
    /** Where the tracks go: their first place in the open song, and how the engine plays. */
    struct Destination
    {
        int firstIndex = 0;
        double sampleRate = 44100.0;
        int blockSize = 512;
    };

    Destination destination;
    std::vector<SharedSongState::TrackRecord> records;    // a copy of each track made ready, in order
    std::vector<std::shared_ptr<TrackProcessor>> strips;  // a channel strip for each, prepared for the destination

    /** Makes `track`, the next one, ready. Any thread; nothing else may touch the track meanwhile. */
    void add (MusicTrack& track);
};
