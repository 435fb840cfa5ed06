#pragma once

#include "model/MusicProject.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <map>
#include <set>
#include <vector>

/** Writes played notes into one MIDI clip while a take runs.

    Message thread only. The recorder edits the project it is given in place and says whether it
    changed anything; the caller records undo and announces the change. A note is written when its
    key is released (or the sustain pedal lets it go, or the take ends). In replace mode, ending a
    take removes the clip's earlier notes that overlap the recorded span; in overdub mode they stay. */
class MidiRecorder
{
public:
    /** A note whose key is down (or held by the pedal). Ticks are absolute. */
    struct ActiveNote
    {
        int pitch = 60;
        int velocity = 100;   // 1..127
        int startTick = 0;
    };

    // Set by the owner from the settings.
    bool quantizeEnabled = false;
    int quantizeTicks = 120;   // grid; below 2 acts as 1
    int minNoteTicks = 60;     // shortest duration written while quantising; below 2 acts as 1
    bool overdub = false;      // false: replace mode

    /** Starts a take into the clip (indices into the project's tracks and that track's clips). */
    void beginTake (int trackIndex, int clipIndex, int startTick);
    /** Abandons the take without writing anything. */
    void reset();

    /** The tick snapped to the grid (halves away from zero) when quantising, else unchanged. */
    int quantizeTickValue (int tick) const;

    /** A note-on or note-off at the playhead tick; true when a note was written. */
    bool handleMidiMessage (MusicProject& project, const juce::MidiMessage& message, int tick);
    /** The sustain pedal pressed or released; true when released notes were written. */
    bool handleSustainPedal (MusicProject& project, bool down, int tick);
    /** Writes every note still held, ending at endTick, then (replace mode) clears the replaced
        span; true when the clip changed. */
    bool endTake (MusicProject& project, int endTick);

    /** Writes one note with absolute ticks into the clip, growing the clip to hold it. */
    bool appendNote (MusicProject& project, int trackIndex, int clipIndex, int startTick, int endTick,
                     int pitch, int velocity);
    /** Removes the clip's notes from before this take that overlap [take start, endTick). */
    bool eraseReplacedRegion (MusicProject& project, int endTick);

    bool isArmed() const noexcept { return armed; }
    int getTargetTrack() const noexcept { return targetTrack; }
    int getTargetClip() const noexcept { return targetClip; }

private:
    bool writeNote (MusicProject& project, const ActiveNote& note, int endTick);

    bool armed = false;
    int targetTrack = -1;
    int targetClip = -1;
    int takeStartTick = 0;
    bool sustainDown = false;
    std::set<juce::String> takeNoteIds;
    std::map<int, ActiveNote> heldNotes;   // key: (channel - 1) * 256 + note number
    std::vector<ActiveNote> pedalNotes;    // released while the pedal was down, in release order
};
