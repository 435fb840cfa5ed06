#pragma once

#include "main/ReadyTracks.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

/** The tracks of a song read from a file made ready (ReadyTracks) on a worker thread to join the
    open song, changed first as the way they join asks (fresh ids, the song's time). Message
    thread. */
class ImportedTracksJob
{
public:
    using Destination = ReadyTracks::Destination;

    /** What a job gives back: the tracks made ready, and the song that holds them. */
    struct Result : ReadyTracks
    {
        std::shared_ptr<MusicProject> song;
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
