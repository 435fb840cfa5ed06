#pragma once

#include "audio/MeteredCompressor.h"
#include "audio/RealtimeSynthesiser.h"
#include "audio/ReservedMidiBuffer.h"
#include "audio/ThreeBandEqualiser.h"
#include "model/EffectRecords.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct MusicTrack;

/** The channel strip of one track: its instrument (a hosted plug-in, or the built-in synthesiser)
    and its effects: balance and gain, three-band EQ, compressor, delay, reverb, a chain of effect
    plug-ins, and level meters. The engine also uses one strip alone for the master effect chain.

    Threads: the audio thread calls renderInstrument and processEffectsOnly (or processBlock); the
    message thread builds, prepares and configures. Nothing the audio thread does waits on a lock
    or allocates: the instrument and the effect chain are only try-locked (a busy instrument lock
    means the built-in synthesiser plays the block, a busy chain lock skips the chain for it),
    settings reach the audio thread through a try-locked mailbox, and plug-in failures are only
    flagged there and reported on the message thread by deliverFailureReports. A plug-in that
    throws is disabled for good (an instrument falls back to the built-in synthesiser). */
class TrackProcessor : public juce::AudioProcessor
{
public:
    TrackProcessor();
    ~TrackProcessor() override;

    //==========================================================================
    /** Message thread, no block running on this strip. A throwing instrument plug-in falls back to
        the built-in synthesiser; a throwing effect plug-in disables its slot. */
    void prepareToPlay (double sampleRate, int blockSize) override;
    void releaseResources() override;

    /** Audio thread: renderInstrument, then the effects. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** Audio thread: replaces the buffer's contents with the instrument's output for the MIDI. */
    void renderInstrument (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Audio thread: balance and gain, EQ, compressor, delay, reverb, effect plug-ins, meters. */
    void processEffectsOnly (juce::AudioBuffer<float>& buffer);

    //==========================================================================
    /** Prepares and installs an instrument plug-in (or none), clearing a failed state; a plug-in
        that throws while being prepared is discarded. The previous one is destroyed here, after
        the audio thread can no longer reach it. */
    void setInstrumentPlugin (std::unique_ptr<juce::AudioPluginInstance> plugin);
    /** Takes the instrument plug-in out of the strip (the built-in synthesiser plays from then on). */
    std::unique_ptr<juce::AudioPluginInstance> takeInstrumentPlugin();
    bool hasInstrumentPlugin() const noexcept { return instrumentPresent.load(); }
    bool hasInstrumentFailed() const noexcept { return instrumentFailed.load(); }
    /** Lets the instrument plug-in (if any) drop its voices and tails, under its lock. */
    void resetInstrumentPlugin();

    /** Installs a new effect chain, one slot per plug-in (an absent plug-in leaves an empty
        slot), each bypassed as its flag says; the old chain is destroyed after the swap. */
    void setFxChain (std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins, const std::vector<bool>& bypassFlags);
    void clearFxChain();
    void setFxBypass (int index, bool bypassed);
    /** The slot's plug-in (owned by the strip), null for an empty slot or an index out of range. */
    juce::AudioPluginInstance* getFxPlugin (int index) const;
    int getNumFxSlots() const;
    bool isFxSlotDisabled (int index) const;

    //==========================================================================
    // Settings: any thread but the audio thread; heard from the next block.
    void setEQParams (const TrackEQParams& params);
    void setCompParams (const TrackCompParams& params);
    void setReverbParams (const TrackReverbParams& params);
    void setDelayParams (const TrackDelayParams& params);
    /** Below 128 a General MIDI program for the built-in synthesiser; 128 and above its drum kit. */
    void setBuiltInSynthProgram (int program);
    /** Volume, pan, EQ, compressor, reverb and delay as the track sets them. */
    void setMixSettings (const MusicTrack& track);
    /** The program the built-in synthesiser plays for the track (also while a plug-in instrument
        is absent): the drum kit for a built-in drum track (role "drums" or channel 10), else the
        track's General MIDI program when it has one. */
    void setBuiltInSynthProgramFor (const MusicTrack& track);

    void setMuted (bool shouldMute) noexcept     { muted.store (shouldMute); }
    void setSoloed (bool shouldSolo) noexcept    { soloed.store (shouldSolo); }
    void setVolume (float linearGain) noexcept   { volume.store (linearGain); }
    void setPan (float balance) noexcept         { pan.store (balance); }
    bool isMuted() const noexcept                { return muted.load(); }
    bool isSoloed() const noexcept               { return soloed.load(); }
    float getVolume() const noexcept             { return volume.load(); }
    float getPan() const noexcept                { return pan.load(); }

    //==========================================================================
    // Meters, written once per block by the audio thread.
    float getRmsLevel() const noexcept           { return rmsLevel.load(); }
    float getPeakLevel() const noexcept          { return peakLevel.load(); }
    /** The peak since the last call, cleared by the call. */
    float takePeakLevel() noexcept               { return peakLevel.exchange (0.0f); }
    float getGainReductionDb() const noexcept    { return compressor.getGainReductionDb(); }
    /** Audio thread: a block in which the strip was not heard. */
    void clearMeters() noexcept                  { rmsLevel.store (0.0f); }
    /** Metering costs a pass over every block; a strip nobody watches (an offline render's) turns it off. */
    void setMetering (bool shouldMeter) noexcept { metering.store (shouldMeter); }

    //==========================================================================
    /** Any thread: at its next serviceNoteStop the instrument gets sustain off, all notes off and
        a note-off for every note on every channel, plus all sound off when asked. */
    void requestAllNotesOff (bool allSoundOff) noexcept;
    /** Audio thread: carries out a pending request (the sound it makes is discarded). */
    void serviceNoteStop();

    /** Message thread: logs the plug-in failures the audio thread flagged since the last call and
        tells onRuntimeFallback when the instrument fell back to the built-in synthesiser. */
    void deliverFailureReports();

    /** Called on the message thread with a user-facing message when the instrument fell back. */
    std::function<void (const juce::String&)> onRuntimeFallback;
    /** The trimmed plug-in identifier the instrument was loaded for, and the track the strip was
        built for; written and compared by the engine's rebuild. */
    juce::String loadedPluginId, builtForTrackId;

    //==========================================================================
    const juce::String getName() const override                  { return "TrackProcessor"; }
    double getTailLengthSeconds() const override                 { return 0.0; }
    bool acceptsMidi() const override                            { return true; }
    bool producesMidi() const override                           { return false; }
    juce::AudioProcessorEditor* createEditor() override          { return nullptr; }
    bool hasEditor() const override                              { return false; }
    int getNumPrograms() override                                { return 1; }
    int getCurrentProgram() override                             { return 0; }
    void setCurrentProgram (int) override                        {}
    const juce::String getProgramName (int) override             { return {}; }
    void changeProgramName (int, const juce::String&) override   {}
    void getStateInformation (juce::MemoryBlock&) override       {}
    void setStateInformation (const void*, int) override         {}

private:
    /** A failure the audio thread flagged, with room for the exception's text (no allocation). */
    struct FailureReport
    {
        std::atomic<bool> pending { false };
        std::array<char, 256> text {};

        void flag (const char* what) noexcept;
        bool take (juce::String& what);
    };

    struct FxSlotRuntime
    {
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::atomic<bool> bypassed { false };
        std::atomic<bool> disabled { false };
        juce::AudioBuffer<float> scratch;   // the plug-in's own channel count
        ReservedMidiBuffer midi;            // each effect gets an empty MIDI buffer
        FailureReport failure;
        juce::String name;
    };

    /** The effect settings in the form the audio thread uses (no texts: nothing to free there). */
    struct DspSettings
    {
        TrackEQParams eq;
        TrackCompParams comp;
        bool delayEnabled = false;
        float delayMs = 250.0f, delayFeedback = 0.35f, delayMix = 0.3f;
        bool reverbEnabled = false;
        float roomSize = 0.5f, damping = 0.5f, width = 1.0f, reverbMix = 0.3f;
    };

    void applyEffectsAndMetering (juce::AudioBuffer<float>& buffer);
    void postSettings (const std::function<void (DspSettings&)>& change);
    void takePendingSettings();
    void applySettings (const DspSettings& settings);
    void applyBalanceAndGain (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyDelay (juce::AudioBuffer<float>& buffer, int numSamples);
    void applyReverb (juce::AudioBuffer<float>& buffer, int numSamples);
    void runFxChain (juce::AudioBuffer<float>& buffer, int numSamples);
    void updateMeters (const juce::AudioBuffer<float>& buffer, int numSamples);
    /** Runs a plug-in over the strip buffer through its own scratch buffer, in chunks of at most
        the prepared block size; an instrument writes its first two outputs into the buffer. */
    void runPlugin (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& buffer,
                    int numSamples, juce::MidiBuffer& midi, bool isInstrument);
    void prepareFxSlot (FxSlotRuntime& slot, bool logWithName);

    // Instrument.
    juce::CriticalSection pluginLock;
    std::unique_ptr<juce::AudioPluginInstance> instrumentPlugin;
    juce::AudioBuffer<float> instrumentScratch;
    std::atomic<bool> instrumentPresent { false };
    std::atomic<bool> instrumentFailed { false };
    FailureReport instrumentFailure;
    RealtimeSynthesiser builtInSynth;
    std::atomic<int> builtInProgram { 0 };
    int appliedProgram = 0;
    ReservedMidiBuffer chunkMidi, noteStopMidi;
    juce::AudioBuffer<float> noteStopScratch;
    std::atomic<int> pendingNoteStop { 0 };   // 0 none, 1 release, 2 all sound off too

    // Mix settings.
    std::atomic<bool> muted { false }, soloed { false };
    std::atomic<float> volume { 0.75f }, pan { 0.0f };
    std::atomic<float> rmsLevel { 0.0f }, peakLevel { 0.0f };
    std::atomic<bool> metering { true };

    // Effects.
    double sampleRate = 44100.0;
    int blockSize = 512;
    bool prepared = false;
    ThreeBandEqualiser equaliser;
    MeteredCompressor compressor;
    juce::dsp::Reverb reverb;
    juce::AudioBuffer<float> reverbBuffer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 96001 };
    float delaySamples = 1.0f;
    DspSettings active;

    juce::SpinLock settingsLock;   // the audio thread only try-locks it
    DspSettings pendingSettings;
    std::atomic<bool> settingsPending { false };

    // Effect plug-ins.
    juce::CriticalSection fxLock;   // the audio thread only try-locks it
    std::vector<std::unique_ptr<FxSlotRuntime>> fxSlots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackProcessor)
};

/** Makes the plug-in's first input and output buses stereo and disables every other bus, or,
    when it refuses, keeps its first buses as they are and disables the others where it allows. */
void configureFxPluginBuses (juce::AudioPluginInstance& plugin);
