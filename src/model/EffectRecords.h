/*
 * Holds the effect settings as plain value structs that are copied freely and do no audio work.
 * Each parameter struct keeps its limits as constants beside its members, but assigning a member
 * does not enforce them: callers set values and then call sanitize(). toVar() and fromVar() carry
 * a struct through the song file, and fromVar() sanitizes what it has read, whereas toVar() stores
 * the members as they are.
 */
#pragma once

#include "model/ValueRange.h"

#include <juce_core/juce_core.h>

// Effect settings stored in the song: the per-track strip, the master bus and hosted effect slots.

/** Three-band equaliser of a track and of the master bus. */
struct TrackEQParams
{
    static constexpr ValueRange<float> kFreqRange { 20.0f, 20000.0f };   // Hz
    static constexpr ValueRange<float> kGainDbRange { -18.0f, 18.0f };
    // Stays above zero, since filter formulas divide by Q.
    static constexpr ValueRange<float> kQRange { 0.1f, 10.0f };

    bool lowEnabled = true;
    float lowFreq = 100.0f;      // Hz, 20..20000
    float lowGainDb = 0.0f;      // -18..18
    float lowQ = 0.707f;         // 0.1..10
    bool midEnabled = true;
    float midFreq = 1000.0f;
    float midGainDb = 0.0f;
    float midQ = 0.707f;
    bool highEnabled = true;
    float highFreq = 8000.0f;
    float highGainDb = 0.0f;
    float highQ = 0.707f;
    // Off by default while the three bands are on, so switching this one flag brings in all bands,
    // still flat at 0 dB.
    bool eqEnabled = false;      // the whole equaliser

    // Clamps frequencies, gains and Qs to the ranges above; the flags are left alone.
    void sanitize() noexcept;

    juce::var toVar() const;
    static TrackEQParams fromVar (const juce::var& value);
};

/** Compressor of a track and of the master bus. */
struct TrackCompParams
{
    static constexpr ValueRange<float> kThresholdDbRange { -80.0f, 0.0f };
    // A ratio of 1 means no compression, so there is nothing useful below it.
    static constexpr ValueRange<float> kRatioRange { 1.0f, 20.0f };
    static constexpr ValueRange<float> kAttackMsRange { 0.1f, 200.0f };
    static constexpr ValueRange<float> kReleaseMsRange { 5.0f, 5000.0f };
    static constexpr ValueRange<float> kMakeupGainDbRange { -24.0f, 24.0f };

    bool enabled = false;
    float thresholdDb = -24.0f;  // -80..0
    float ratio = 4.0f;          // 1..20
    float attackMs = 10.0f;      // 0.1..200
    float releaseMs = 100.0f;    // 5..5000
    float makeupGainDb = 0.0f;   // -24..24

    void sanitize() noexcept;

    juce::var toVar() const;
    static TrackCompParams fromVar (const juce::var& value);
};

// Delay settings, with the time in milliseconds and not tied to the song's tempo here.
struct TrackDelayParams
{
    static constexpr ValueRange<float> kTimeMsRange { 1.0f, 2000.0f };
    // Ends below 1, because an echo fed back at full level would never die away.
    static constexpr ValueRange<float> kFeedbackRange { 0.0f, 0.95f };
    static constexpr ValueRange<float> kMixRange { 0.0f, 1.0f };

    bool enabled = false;
    float timeMs = 250.0f;       // 1..2000
    float feedback = 0.35f;      // 0..0.95
    float mix = 0.3f;            // 0..1
    // May be empty, in which case no key is stored. sanitize() does not touch it, and nothing here
    // ties it to the values above.
    juce::String preset;

    void sanitize() noexcept;

    juce::var toVar() const;
    static TrackDelayParams fromVar (const juce::var& value);
};

// Reverb settings; every number is a share from 0 to 1.
struct TrackReverbParams
{
    static constexpr ValueRange<float> kAmountRange { 0.0f, 1.0f };   // room size, damping, width and mix

    bool enabled = false;
    float roomSize = 0.5f;       // each 0..1
    float damping = 0.5f;
    float width = 1.0f;
    float mix = 0.3f;
    juce::String preset;

    void sanitize() noexcept;

    juce::var toVar() const;
    static TrackReverbParams fromVar (const juce::var& value);
};

// The three master records below are carried by the song; the master bus does not process them.

struct MasterLimiterParams
{
    // The ceiling cannot go above 0, so a stored 3 is read back as 0.
    static constexpr ValueRange<float> kCeilingDbtpRange { -24.0f, 0.0f };
    static constexpr ValueRange<float> kTargetLufsRange { -30.0f, -6.0f };

    bool enabled = false;
    float ceilingDbtp = -1.0f;   // -24..0
    float targetLufs = -14.0f;   // -30..-6

    void sanitize() noexcept;

    juce::var toVar() const;
    static MasterLimiterParams fromVar (const juce::var& value);
};

struct MasterStereoParams
{
    // 100 is the default and the middle of the range.
    static constexpr ValueRange<float> kWidthPercentRange { 0.0f, 200.0f };
    static constexpr ValueRange<float> kMonoBelowHzRange { 0.0f, 1000.0f };

    bool enabled = false;
    float widthPercent = 100.0f; // 0..200
    float monoBelowHz = 0.0f;    // 0..1000

    void sanitize() noexcept;

    juce::var toVar() const;
    static MasterStereoParams fromVar (const juce::var& value);
};

struct MasterSaturationParams
{
    static constexpr ValueRange<float> kDriveRange { 0.0f, 100.0f };
    static constexpr ValueRange<float> kMixPercentRange { 0.0f, 100.0f };

    bool enabled = false;
    // Only emptiness is corrected: sanitize() puts "tape" back for an empty text, but keeps any
    // other word, known or not.
    juce::String type { "tape" };   // never empty
    float drive = 0.0f;          // 0..100
    float mixPercent = 50.0f;    // 0..100

    void sanitize();

    juce::var toVar() const;
    static MasterSaturationParams fromVar (const juce::var& value);
};

/** One hosted effect plug-in in a track's chain or in the master chain. */
struct TrackFxSlot
{
    juce::String pluginId;
    juce::String pluginName;
    bool bypass = false;
    // Opaque bytes, stored as base64; an empty block is left out of the file.
    juce::MemoryBlock state;

    juce::var toVar() const;
    static TrackFxSlot fromVar (const juce::var& value);
};
