#pragma once

#include "audio/TrackProcessor.h"
#include "model/SharedSongState.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** The tracks of a song read from a file made ready, on a worker thread, to join the open song:
    changed as the way they join asks (fresh ids, the song's time), given the colours of the places
    they take, held to the ranges of the song file, copied once into the records the audio engine
    plays, and given the channel strips that play them. The window's thread then only moves them
    in: at millions of notes each copy or change would hold it for a large part of a second, and
    each strip costs a millisecond or two to build. Message thread. */
class ImportedTracksJob
{
public:
    /** Where the tracks go: their first place in the open song, and how the engine plays. */
    struct Destination
    {
        int firstIndex = 0;
        double sampleRate = 44100.0;
        int blockSize = 512;
    };

    /** What a job gives back. */
    struct Result
    {
        std::shared_ptr<MusicProject> song;                   // its tracks prepared
        std::vector<SharedSongState::TrackRecord> records;    // a copy of each of its tracks, in order
        std::vector<std::shared_ptr<TrackProcessor>> strips;  // a channel strip for each, prepared for the destination
        Destination destination;
    };

    /** Starts preparing the tracks of `song`, which nothing else touches until `onDone`, for
        `destination`: `prepare` runs on the worker for each track. `onDone` runs once on the
        message thread after the worker has ended, and never after the job has gone; it may delete
        the job. */
    ImportedTracksJob (std::shared_ptr<MusicProject> song, Destination destination, std::function<void (MusicTrack&)> prepare,
                       std::function<void (Result)> onDone);
    /** Stops the preparation at its next track and waits for the worker. */
    ~ImportedTracksJob();

private:
    void finish (Result result);

    std::atomic<bool> stop { false };                                    // the worker ends before the job
    const std::shared_ptr<bool> alive = std::make_shared<bool> (true);   // message thread
    std::function<void (Result)> onDone;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (ImportedTracksJob)
};
