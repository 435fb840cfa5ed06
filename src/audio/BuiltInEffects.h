#pragma once

#include "audio/MeteredCompressor.h"
#include "audio/ThreeBandEqualiser.h"
#include "model/EffectRecords.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <functional>

/** The built-in effects stage of a channel strip, in processing order: balance and gain, three-band
    EQ, compressor, delay and reverb.

    Threads: the audio thread processes; any other thread prepares and changes settings. Settings
    reach the audio thread through a mailbox it only try-locks (a busy mailbox is read at the next
    block); volume and pan are single atomic values a fader may write at any time. While unprepared
    only balance and gain run. */
class BuiltInEffects
{
public:
    BuiltInEffects();

    /** No block running on this stage. */
    void prepare (double sampleRate, int blockSize);
    void release();
    bool isPrepared() const noexcept                 { return prepared; }

    /** Audio thread: the effects over the whole buffer, in place (the first two channels). */
    void process (juce::AudioBuffer<float>& buffer);

    void setVolume (float linearGain) noexcept       { volume.store (linearGain); }
    void setPan (float balance) noexcept             { pan.store (balance); }
    float getVolume() const noexcept                 { return volume.load(); }
    float getPan() const noexcept                    { return pan.load(); }

    void setEQParams (const TrackEQParams& params);
    void setCompParams (const TrackCompParams& params);
    void setReverbParams (const TrackReverbParams& params);
    void setDelayParams (const TrackDelayParams& params);

    float getGainReductionDb() const noexcept        { return compressor.getGainReductionDb(); }

    /** Seconds of sound after the input falls silent with the settings given last (see tailSecondsFor). */
    double getTailSeconds() const;
    /** Seconds of sound after the input falls silent with these settings: the delay's echoes until
        they fall by 60 dB (at most 40 of them), or 1 s plus 5 s per unit of room size for the
        reverb, whichever is longer; 0 with both off or without mix. */
    static double tailSecondsFor (const TrackDelayParams& delay, const TrackReverbParams& reverb);

private:
    /** The settings in the form the audio thread uses (no texts: nothing to free there). */
    struct Settings
    {
        TrackEQParams eq;
        TrackCompParams comp;
        bool delayEnabled = false;
        float delayMs = 250.0f, delayFeedback = 0.35f, delayMix = 0.3f;
        bool reverbEnabled = false;
        float roomSize = 0.5f, damping = 0.5f, width = 1.0f, reverbMix = 0.3f;
    };

    void post (const std::function<void (Settings&)>& change);
    void takePendingSettings();
    void applySettings (const Settings& settings);
    void applyBalanceAndGain (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyDelay (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyReverb (juce::AudioBuffer<float>& buffer, int numSamples);

    std::atomic<float> volume { 0.75f }, pan { 0.0f };

    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;
    ThreeBandEqualiser equaliser;
    MeteredCompressor compressor;
    juce::dsp::Reverb reverb;
    juce::AudioBuffer<float> reverbBuffer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 96001 };
    float delaySamples = 1.0f;
    Settings active;

    mutable juce::SpinLock settingsLock;   // the audio thread only try-locks it
    Settings pending;              // also what the stage was told last
    std::atomic<bool> settingsPending { false };

    JUCE_DECLARE_NON_COPYABLE (BuiltInEffects)
};
