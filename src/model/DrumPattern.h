#pragma once

#include "model/ClipRecords.h"

#include <array>
#include <functional>
#include <optional>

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

/** A track's step pattern in sixteenth-note steps, and the clip it is written in. */
struct DrumPattern
{
    static constexpr ValueRange<float> kSwingRange { 0.0f, 0.66f };

    juce::String id;
    juce::String name { "Pattern" };
    int numSteps = 16;                         // 1..32
    std::vector<DrumRow> rows;
    /** The clip the pattern is written in, by id; empty while it is written in none. */
    juce::String clipId;
    /** The pattern made that clip itself, so the clip's length may follow the step count. */
    bool madeClip = false;
    /** Odd steps are written late by a sixteenth * swing / 2. */
    float swing = 0.0f;

    void sanitize() noexcept;

    /** Replaces the clip's notes with the pattern: one note per active step (per voice and step),
        grouped by row, each a sixteenth long minus one tick, odd steps late by the swing. Sets the
        clip's length to numSteps sixteenths unless the pattern is empty. For a clip of its own. */
    void fillClip (MusicClip& clip, int ppq) const;

    /** Where a step's note starts in its clip: the step's sixteenth, odd steps late by the swing. */
    int stepStartTick (int step, int ppq) const noexcept;

    /** Whether the clip holds exactly what the pattern writes into it: among the clip's notes that
        start before the pattern's last step inside the clip ends, one for each active step, at the
        step's start with the row's pitch and the step's velocity, and no other. Lengths and ids are
        the clip's own and are not compared; notes further on are not the pattern's. */
    bool isWrittenIn (const MusicClip& clip, int ppq) const;

    /** Brings a clip that holds `before` to this pattern and gives it lengthTick, changing only what
        changed: the note of a step switched off goes, a step switched on gets a note a sixteenth
        long minus one tick (or takes the note already standing there), and a step that stays on
        keeps its note (id and length) with the new velocity and swing. Every other note stays;
        steps past the clip's end are not written. In a clip the pattern did not make (madeClip
        false), steps leaving the pattern's count keep their notes, and steps coming into it take
        what the clip holds there. */
    void writeInto (MusicClip& clip, const DrumPattern& before, int ppq, int lengthTick);

    /** The pattern the clip's notes make, when every note starts on a sixteenth inside the clip
        with at most one note per pitch and step, and a clip with notes is no longer than 32
        sixteenths: the rows of `layout` (names, pitches and velocities, every step off), then a
        row for each other pitch, named by voiceName, at most 16 rows in all (or the layout's
        count when it has more). Its steps cover the clip (an empty clip longer than 32 sixteenths
        gets 16); it takes the clip's name and id and did not make the clip. Nothing when the
        notes do not fit. */
    static std::optional<DrumPattern> readFromClip (const MusicClip& clip, int ppq, const DrumPattern& layout,
                                                    const std::function<juce::String (int pitch)>& voiceName);

    /** Whether any step the pattern plays is on. */
    bool hasActiveStep() const noexcept;

    juce::var toVar() const;
    static DrumPattern fromVar (const juce::var& value);
};
