#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Notes and the three kinds of clip. Note ticks are relative to their clip; clip ticks are
// absolute positions on the song timeline.

/** One MIDI note. */
struct MusicNote
{
    juce::String id;
    int pitch = 60;
    int startTick = 0;
    int durationTick = 480;
    int velocity = 100;

    juce::var toVar() const;
    static MusicNote fromVar (const juce::var& value);
};

/** A MIDI clip on a track. */
struct MusicClip
{
    juce::String id;
    juce::String name;
    int startTick = 0;
    int lengthTick = 1920;
    bool clipMuted = false;
    std::vector<MusicNote> notes;   // in no particular order; notes may run past lengthTick

    /** The absolute tick where the clip's content ends: its nominal end or the end of its
        last-ending note, whichever is later (saturating at the int limit). */
    int endTick() const;

    juce::var toVar() const;
    static MusicClip fromVar (const juce::var& value);
};

/** A clip that plays an audio file. */
struct AudioClip
{
    juce::String id;
    juce::String name;
    juce::String filePath;
    int startTick = 0;
    int lengthTick = 1920;
    double sourceSampleRate = 44100.0;
    int sourceNumChannels = 1;
    int sourceLengthSamples = 0;   // 0 while the file has not been read

    /** startTick + max(lengthTick, 1), saturating. */
    int endTick() const;

    juce::var toVar() const;
    static AudioClip fromVar (const juce::var& value);
};

/** A clip that shows a video file. */
struct VideoClip
{
    juce::String id;
    juce::String name;
    juce::String filePath;
    int startTick = 0;
    int lengthTick = 1920;
    double sourceDurationMs = 0.0;

    juce::var toVar() const;
    static VideoClip fromVar (const juce::var& value);
};
