#pragma once

#include "model/MusicInstrument.h"

#include <vector>

/** One remembered instrument and how it was used. */
struct RecentInstrumentEntry
{
    MusicInstrument instrument;
    juce::int64 usedAt = 0;   // milliseconds since 1970, not negative
    int useCount = 1;         // 1..1000000

    /** The plug-in id, else kind + ":" + preset (for example "builtin_synth:Piano"). */
    juce::String key() const;

    juce::var toVar() const;
    static RecentInstrumentEntry fromVar (const juce::var& value);
};

/** The last 30 distinct instruments put on tracks, newest first ("recent-instruments.json").
    Recording does not save: callers call saveToAppData() after recordUsage(). Message thread only. */
class RecentInstrumentsManager
{
public:
    static constexpr int kMaxEntries = 30;

    /** Moves the instrument's entry (or a new one) to the front with the current time and one more
        use; a built-in synthesiser without a preset is not remembered. The stored instrument of an
        existing entry is kept as it was first recorded. */
    void recordUsage (const MusicInstrument& instrument);

    bool loadFromAppData();
    bool saveToAppData() const;

    const std::vector<RecentInstrumentEntry>& getEntries() const { return entries; }

private:
    std::vector<RecentInstrumentEntry> entries;   // newest first, distinct keys
};
