#pragma once

#include "model/ClipRecords.h"

#include <array>

struct DrumStep
{
    static constexpr ValueRange<int> kVelocityRange { 1, 127 };

    bool active = false;
    int velocity = 100;   // 1..127

    juce::var toVar() const;
    static DrumStep fromVar (const juce::var& value);
};

/** One drum voice of a step pattern. */
struct DrumRow
{
    static constexpr int kMaxSteps = 32;
    static constexpr ValueRange<int> kPitchRange { 0, 127 };
    static constexpr ValueRange<int> kNumStepsRange { 1, kMaxSteps };

    juce::String name;
    int pitch = 36;                            // the MIDI note the voice plays
    int numSteps = 16;                         // 1..32; only these steps are used and saved
    std::array<DrumStep, kMaxSteps> steps {};

    /** Holds the fields to their ranges; the steps past numSteps (which are not saved) go back to new. */
    void sanitize() noexcept;

    juce::var toVar() const;
    static DrumRow fromVar (const juce::var& value);
};

/** A track's step pattern in sixteenth-note steps. */
struct DrumPattern
{
    juce::String id;
    juce::String name { "Pattern" };
    int numSteps = 16;                         // 1..32
    std::vector<DrumRow> rows;

    void sanitize() noexcept;

    /** Replaces the clip's notes with the pattern: one note per active step, grouped by row, each a
        sixteenth long minus one tick; odd steps move late by step * swing / 2 when swing > 0.
        Sets the clip's length to numSteps sixteenths unless the pattern is empty. */
    void fillClip (MusicClip& clip, int ppq, float swing) const;

    juce::var toVar() const;
    static DrumPattern fromVar (const juce::var& value);
};
