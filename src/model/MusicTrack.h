#pragma once

#include "model/ClipRecords.h"
#include "model/DrumPattern.h"
#include "model/EffectRecords.h"
#include "model/MusicInstrument.h"

struct AutomationPoint
{
    static constexpr ValueRange<float> kValueRange { 0.0f, 1.0f };

    int tick = 0;        // absolute
    float value = 0.0f;  // normalised 0..1

    juce::var toVar() const;
    static AutomationPoint fromVar (const juce::var& value);
};

/** Stored, copied and saved only: nothing plays automation yet. */
struct AutomationLane
{
    juce::String param;
    std::vector<AutomationPoint> points;   // ascending tick after loading

    /** Holds the points to their ranges, in ascending tick order (stable). */
    void sanitize();

    juce::var toVar() const;
    static AutomationLane fromVar (const juce::var& value);
};

/** One track of the song. */
struct MusicTrack
{
    static constexpr ValueRange<float> kVolumeRange { 0.0f, 2.0f };   // linear gain
    /** A new track's volume (-10.5 dB): the built-in synthesiser plays loud, and four dense
        tracks at this level stay below full scale at a new song's master volume. */
    static constexpr float kNewVolume = 0.3f;
    static constexpr ValueRange<float> kPanRange { -1.0f, 1.0f };
    static constexpr ValueRange<int> kMidiValueRange { 0, 127 };      // MIDI volume, expression and pan

    juce::String id;
    juce::String name;
    juce::String role { "melody" };
    MusicInstrument instrument;
    bool muted = false;
    bool solo = false;
    float volume = kNewVolume;           // linear gain 0..2
    float pan = 0.0f;                    // -1..1
    juce::uint32 colour = 0xff4a90d9;    // ARGB
    int midiVolume = 127;
    int midiExpression = 127;
    int midiPan = 64;
    bool automationWrite = false;
    bool automationRead = true;
    TrackEQParams eq;
    TrackCompParams comp;
    TrackDelayParams delay;
    TrackReverbParams reverb;
    std::vector<TrackFxSlot> fxChain;
    std::vector<AutomationLane> automationLanes;
    std::vector<MusicClip> clips;
    std::vector<AudioClip> audioClips;
    std::vector<VideoClip> videoClips;
    DrumPattern drumPattern;             // written in the clip its clipId names
    bool hasDrumPattern = false;         // only then is drumPattern saved

    /** Holds every field of the track and of its records to their ranges, as a save and load
        would; a drum pattern that is not in use goes back to new (it is not saved). */
    void sanitize();

    /** The latest extent end of the track's MIDI and audio clips; 0 for a track with neither. */
    int getEndTick() const;

    /** Whether a MIDI clip at startTick..startTick+lengthTick would overlap one of the track's MIDI
        clips other than the one at ignoreIndex (-1 tests all). Touching ranges do not overlap. */
    bool wouldClipOverlap (int startTick, int lengthTick, int ignoreIndex) const;

    /** The earliest start at or after startTick where a MIDI clip of that length overlaps none. */
    int findNextFreePosition (int startTick, int lengthTick) const;

    juce::var toVar() const;
    static MusicTrack fromVar (const juce::var& value);
};
