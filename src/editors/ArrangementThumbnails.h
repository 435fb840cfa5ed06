#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <map>
#include <memory>

// The waveforms of the arrangement's audio clips: one thumbnail per audio file, shared by every
// arrangement for the program's run. The thumbnails read their files on the thumbnail cache's own
// thread; the map of them is touched only under getThumbLock().
namespace ArrangementThumbnails
{
    struct ThumbnailEntry
    {
        ThumbnailEntry();

        juce::AudioThumbnail thumbnail;
        /** The file the thumbnail was pointed at, and its modification time then (milliseconds). */
        juce::String path;
        juce::int64 modificationTime = 0;
    };

    juce::CriticalSection& getThumbLock();
    /** Entries by the file's full path; entries are never removed. */
    std::map<juce::String, std::unique_ptr<ThumbnailEntry>>& getThumbMap();
    /** The basic audio formats, registered on first use. */
    juce::AudioFormatManager& getFormatManager();
    /** Holds the data of at most 24 thumbnails. */
    juce::AudioThumbnailCache& getThumbnailCache();

    /** The thumbnail of an existing file, created on first sight and pointed at the file again when
        it was replaced (its modification time changed). Message thread. */
    juce::AudioThumbnail& thumbnailFor (const juce::File& file);
}
