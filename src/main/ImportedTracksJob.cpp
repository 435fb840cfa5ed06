#include "main/ImportedTracksJob.h"

#include <juce_events/juce_events.h>

ImportedTracksJob::ImportedTracksJob (std::shared_ptr<MusicProject> song, Destination destination,
                                      std::function<void (MusicTrack&)> prepare, std::function<void (Result)> onDoneToCall)
    : onDone (std::move (onDoneToCall))
{
    worker = std::thread ([song = std::move (song), destination, prepare = std::move (prepare), alive = alive, this]
    {
        Result result;
        result.destination = destination;
        result.records.reserve (song->tracks.size());
        result.strips.reserve (song->tracks.size());
        for (auto& track : song->tracks)
        {
            if (stop.load())
                return;   // the job is going: nobody waits for the result
            prepare (track);
            result.add (track);
        }
        result.song = song;

        // The last the worker does: the job waits for this thread before it hands the result on.
        juce::MessageManager::callAsync ([alive, this, result = std::move (result)]() mutable
        {
            if (*alive)
                finish (std::move (result));
        });
    });
}

ImportedTracksJob::~ImportedTracksJob()
{
    *alive = false;
    stop = true;
    if (worker.joinable())
        worker.join();
}

void ImportedTracksJob::finish (Result result)
{
    worker.join();
    // Nothing of the job is touched after the call: it may delete the job.
    const auto call = std::move (onDone);
    call (std::move (result));
}
