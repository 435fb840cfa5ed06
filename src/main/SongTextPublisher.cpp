#include "main/SongTextPublisher.h"

#include "model/BackupManager.h"

#include <juce_events/juce_events.h>

SongTextPublisher::SongTextPublisher (CrashSaveCopy& copyToFill, HashReceiver receiver)
    : crashCopy (copyToFill),
      onHash (std::move (receiver)),
      alive (std::make_shared<bool> (true))
{
}

SongTextPublisher::~SongTextPublisher()
{
    *alive = false;
}

void SongTextPublisher::publish (const MusicProject& song)
{
    // The first song is serialised at once: a crash early in start-up still leaves it behind.
    if (requested == 0)
    {
        const auto text = song.toJson();
        deliver (++requested, BackupManager::hashOfSongText (text), CrashSaveCopy::prepare (text));
        return;
    }

    lastSong = std::make_shared<const MusicProject> (song);
    serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::publishShownTab (const MusicProject& song)
{
    if (lastSong == nullptr)
        publish (song);
    else
        serialise (lastSong, song.activeTabIndex);
}

void SongTextPublisher::serialise (std::shared_ptr<const MusicProject> song, int shownTab)
{
    worker.post ([this, song, shownTab, generation = ++requested, flag = alive]
    {
        // A song too large to serialise leaves the previous copy in place; the next edit tries again.
        juce::int64 hash = 0;
        std::unique_ptr<CrashSaveCopy::Copy> prepared;
        try
        {
            auto shown = song;
            if (song->activeTabIndex != shownTab)
            {
                auto copy = std::make_shared<MusicProject> (*song);
                copy->activeTabIndex = shownTab;
                shown = std::move (copy);
            }
            const auto text = shown->toJson();
            hash = BackupManager::hashOfSongText (text);
            prepared = CrashSaveCopy::prepare (text);
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog (juce::String ("The song could not be serialised: ") + e.what());
        }

        // The posted call owns the prepared copy until it runs; std::function needs a copyable capture.
        auto shared = std::make_shared<std::unique_ptr<CrashSaveCopy::Copy>> (std::move (prepared));
        juce::MessageManager::callAsync ([this, flag, generation, hash, shared]
        {
            if (*flag)
                deliver (generation, hash, std::move (*shared));
        });
    });
}

void SongTextPublisher::deliver (std::uint64_t generation, juce::int64 hash, std::unique_ptr<CrashSaveCopy::Copy> copy)
{
    delivered = generation;
    if (copy == nullptr)
        return;
    crashCopy.publish (std::move (copy));
    onHash (hash);
}
