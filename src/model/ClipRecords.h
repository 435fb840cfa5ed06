#pragma once

#include "model/ValueRange.h"

#include <juce_core/juce_core.h>

#include <vector>

// Notes and the three kinds of clip. Note ticks are relative to their clip; clip ticks are
// absolute positions on the song timeline.

/** One MIDI note. */
struct MusicNote
{
    static constexpr ValueRange<int> kPitchRange { 0, 127 };
    static constexpr ValueRange<int> kVelocityRange { 1, 127 };

    juce::String id;
    int pitch = 60;
    int startTick = 0;         // 0..TickMath::kMaxTick
    int durationTick = 480;    // 1..TickMath::kMaxTick
    int velocity = 100;

    /** Holds every field to its range. */
    void sanitize() noexcept;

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

    /** Holds the clip's ticks and every note to their ranges. */
    void sanitize() noexcept;

    /** The absolute tick where the clip's content ends: its nominal end or the end of its
        last-ending note, whichever is later (saturating at the int limit). */
    int endTick() const;

    /** Puts the notes in the order every note edit leaves them: start, then pitch, then id (text
        order); notes equal in all three keep their order. */
    void sortNotes();

    juce::var toVar() const;
    static MusicClip fromVar (const juce::var& value);
};

/** A clip that plays an audio file. */
struct AudioClip
{
    static constexpr ValueRange<double> kSourceSampleRateRange { 8000.0, 384000.0 };
    static constexpr ValueRange<int> kSourceNumChannelsRange { 1, 64 };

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

    void sanitize() noexcept;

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
    double sourceDurationMs = 0.0;   // not negative

    void sanitize() noexcept;

    juce::var toVar() const;
    static VideoClip fromVar (const juce::var& value);
};
