#pragma once

#include "audio/BuiltInEffects.h"
#include "audio/InstrumentSlot.h"
#include "audio/PluginChain.h"

#include <atomic>
#include <functional>

struct MusicTrack;

/** The channel strip of one track, in three stages: the instrument (a hosted plug-in, or the
    built-in synthesiser), the built-in effects (balance and gain, EQ, compressor, delay, reverb)
    and the effect-plug-in chain; then level meters. The engine also uses one strip alone for the
    master effect chain, and the export builds strips of its own.

    Threads: the audio thread calls renderInstrument and processEffectsOnly; the message thread
    builds, prepares and configures. No stage makes the audio thread wait or allocate (see each
    stage). A plug-in that throws is disabled for good (an instrument gives way to the built-in
    synthesiser) and reported on the message thread by deliverFailureReports. */
class TrackProcessor
{
public:
    /** `trackId`: the track the strip is built for (empty for a strip of no track). */
    explicit TrackProcessor (juce::String trackId = {});
    ~TrackProcessor();

    /** Message thread, with no block running on this strip. */
    void prepareToPlay (double sampleRate, int blockSize);
    void releaseResources();

    /** Audio thread: the instrument's sound for the MIDI, replacing the buffer's contents. */
    void renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    /** Audio thread: the built-in effects, the effect plug-ins and the meters, in place. */
    void processEffectsOnly (juce::AudioBuffer<float>& buffer);

    InstrumentSlot& getInstrument() noexcept             { return instrument; }
    BuiltInEffects& getEffects() noexcept                { return effects; }
    PluginChain& getPluginChain() noexcept               { return plugins; }
    const InstrumentSlot& getInstrument() const noexcept { return instrument; }
    const PluginChain& getPluginChain() const noexcept   { return plugins; }

    //==========================================================================
    /** Volume, pan, EQ, compressor, reverb and delay as the track sets them. */
    void setMixSettings (const MusicTrack& track);
    /** The program the built-in synthesiser plays for the track (also while it stands in for a
        plug-in): the drum kit for a built-in drum track (role "drums" or channel 10), else the
        track's General MIDI program when it has one. */
    void setBuiltInSynthProgramFor (const MusicTrack& track);

    /** Message thread: bypasses an effect slot from the next block (an absent slot changes nothing). */
    void setFxBypass (int slot, bool bypassed)   { plugins.setBypass (slot, bypassed); }

    void setMuted (bool shouldMute) noexcept     { muted.store (shouldMute); }
    void setSoloed (bool shouldSolo) noexcept    { soloed.store (shouldSolo); }
    bool isMuted() const noexcept                { return muted.load(); }
    bool isSoloed() const noexcept               { return soloed.load(); }

    const juce::String& getTrackId() const noexcept { return trackId; }
    /** Message thread: whether the track's instrument names a plug-in (set by the engine). */
    void setWantsPlugin (bool wants) noexcept    { wantsPlugin.store (wants); }
    /** The built-in synthesiser plays in place of the plug-in the track's instrument names: the
        plug-in is missing, did not load or failed, or plug-in hosting is off. */
    bool playsStandIn() const;

    /** Seconds of sound the strip makes after its input falls silent: the longer of its effect
        stages' (the instrument's own release lies within the shortest tail a render keeps). */
    double getTailSeconds() const;
    /** What a strip set up for the track reports (see getTailSeconds), from the track alone. */
    static double tailSecondsFor (const MusicTrack& track);

    //==========================================================================
    // Meters, written once per block by the audio thread.
    float getRmsLevel() const noexcept           { return rmsLevel.load(); }
    float getPeakLevel() const noexcept          { return peakLevel.load(); }
    /** The peak since the last call, cleared by the call. */
    float takePeakLevel() noexcept               { return peakLevel.exchange (0.0f); }
    float getGainReductionDb() const noexcept    { return effects.getGainReductionDb(); }
    /** Audio thread: a block in which the strip was not heard. */
    void clearMeters() noexcept                  { rmsLevel.store (0.0f); }
    /** Metering costs a pass over every block; a strip nobody watches (an offline render's) turns it off. */
    void setMetering (bool shouldMeter) noexcept { metering.store (shouldMeter); }

    /** Message thread: logs the plug-in failures flagged since the last call and tells
        onRuntimeFallback when the instrument fell back to the built-in synthesiser. */
    void deliverFailureReports();

    /** Called on the message thread with a user-facing message when the instrument fell back. */
    std::function<void (const juce::String&)> onRuntimeFallback;

private:
    void updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples);

    const juce::String trackId;
    InstrumentSlot instrument;
    BuiltInEffects effects;
    PluginChain plugins;

    std::atomic<bool> muted { false }, soloed { false }, wantsPlugin { false };
    std::atomic<float> rmsLevel { 0.0f }, peakLevel { 0.0f };
    std::atomic<bool> metering { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackProcessor)
};
