#include "editors/ArrangementThumbnails.h"

#include "app/foundation/RegularFile.h"
#include "audio/AudioFileCheck.h"

namespace ArrangementThumbnails
{
    namespace
    {
        constexpr int kSourceSamplesPerThumbnailSample = 512;

        // One object, so that the thumbnails go before the cache and the format manager they use.
        struct Shared
        {
            juce::CriticalSection lock;
            juce::AudioFormatManager formats;
            bool formatsRegistered = false;
            juce::AudioThumbnailCache cache { 24 };
            std::map<juce::String, std::unique_ptr<ThumbnailEntry>> entries;
        };

        Shared& shared()
        {
            static Shared instance;
            return instance;
        }
    }

    ThumbnailEntry::ThumbnailEntry()
        : thumbnail (kSourceSamplesPerThumbnailSample, getFormatManager(), getThumbnailCache())
    {
    }

    juce::CriticalSection& getThumbLock()                                    { return shared().lock; }
    std::map<juce::String, std::unique_ptr<ThumbnailEntry>>& getThumbMap()    { return shared().entries; }
    juce::AudioThumbnailCache& getThumbnailCache()                          { return shared().cache; }

    juce::AudioFormatManager& getFormatManager()
    {
        auto& s = shared();
        if (! s.formatsRegistered)
        {
            s.formats.registerBasicFormats();
            s.formatsRegistered = true;
        }
        return s.formats;
    }

    juce::AudioThumbnail& thumbnailFor (const juce::File& file)
    {
        ThumbnailEntry* entry = nullptr;
        {
            const juce::ScopedLock locked (getThumbLock());
            const auto path = file.getFullPathName();
            auto& slot = getThumbMap()[path];
            if (slot == nullptr)
                slot = std::make_unique<ThumbnailEntry>();
            entry = slot.get();

            const auto modified = file.existsAsFile() ? file.getLastModificationTime().toMilliseconds() : 0;
            if (entry->path != path || entry->modificationTime != modified)
            {
                entry->thumbnail.clear();
                // The time is part of the source's hash, so the cache does not hand back the old file's data.
                // A file whose header cannot be true gets no waveform: its reader would hang or exhaust memory.
                if (file.existsAsFile() && AudioFileCheck::open (getFormatManager(), file).error.isEmpty())
                    entry->thumbnail.setSource (new RegularFile::Source (file));
                entry->path = path;
                entry->modificationTime = modified;
            }
        }
        return entry->thumbnail;
    }
}
