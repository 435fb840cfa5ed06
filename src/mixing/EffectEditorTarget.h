#pragma once

#include "model/EffectRecords.h"

#include <juce_core/juce_core.h>

class MainComponent;
struct MusicTrack;

/** What an effect editor edits: the master bus, or one track found again by its id at every read
    and write, so that removing or reordering tracks never turns an open editor onto another track.
    A track that is gone (or an index that named none) leaves the editor inert. Message thread. */
class EffectEditorTarget
{
public:
    /** Track index -1 is the master bus. */
    EffectEditorTarget (MainComponent& owner, int trackIndex);

    bool isMaster() const noexcept { return master; }
    /** The track's index now; -1 for the master bus or a track that is gone. */
    int trackIndex() const;

    // The record edited, or null when there is none (a gone track; reverb and delay of the master).
    TrackEQParams* eq() const;
    TrackCompParams* comp() const;
    TrackReverbParams* reverb() const;
    TrackDelayParams* delay() const;

    /** Call before changing a record: opens the undo step of the gesture the change belongs to. */
    void beginEdit() const;

    // Hand a record to what plays it: the track's running strip (when built) or the master bus.
    // They also tell the main component the song changed in place.
    void push (const TrackEQParams& params) const;
    void push (const TrackCompParams& params) const;
    void push (const TrackReverbParams& params) const;
    void push (const TrackDelayParams& params) const;

    /** The compressor's gain reduction now, dB; 0 when the track has no running strip. */
    float gainReductionDb() const;

private:
    MusicTrack* track() const;

    MainComponent& owner;
    const bool master;
    const juce::String trackId;
};
