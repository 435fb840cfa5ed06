#pragma once

#include "audio/AudibleTracks.h"
#include "audio/AudioClipCache.h"
#include "audio/EngineInputs.h"
#include "audio/FallbackSynth.h"
#include "audio/MidiSequencer.h"
#include "audio/MasterBusProcessor.h"
#include "audio/RealtimeSnapshot.h"
#include "audio/ReservedMidiBuffer.h"
#include "audio/TrackProcessor.h"
#include "model/MusicProject.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class PluginHost;
class TransportState;

/** Owns the audio device and renders the open song in real time.

    The message thread publishes the song, the channel strips and the audible tracks; the audio
    callback takes each of them without a lock or a wait (see RealtimeSnapshot) and never
    allocates: working buffers are sized when the device starts and longer blocks are processed in
    chunks of the prepared size. Everything the audio thread does for other threads (stopping
    notes, reporting plug-in failures) is requested through flags and carried out, or reported,
    on the thread that should do it.

    Without any audio device the engine still runs: it logs a warning once and the program goes
    on; tests drive the callback directly. */
class AudioEngine : public juce::AudioIODeviceCallback,
                    private juce::ChangeListener,
                    private juce::Timer
{
public:
    /** Opens the device from the saved state or the system default. With a device type given, only
        that type is used (tests pass a type without devices, or a fake one). */
    explicit AudioEngine (std::unique_ptr<juce::AudioIODeviceType> onlyDeviceType = nullptr);
    ~AudioEngine() override;

    juce::AudioDeviceManager deviceManager;

    // Connections, set by the owner (the callback may already be running).
    std::atomic<TransportState*> transport { nullptr };
    std::atomic<MidiSequencer*> sequencer { nullptr };
    std::atomic<LiveMidiSource*> midiEngine { nullptr };
    std::atomic<AudioInputRecorder*> recorder { nullptr };
    PluginHost* pluginHost = nullptr;

    std::atomic<bool> pluginHostingEnabled { false };
    /** True while a MIDI recording take runs: sequenced notes and audio clips are silent. */
    std::atomic<bool> midiTakeActive { false };
    /** Told on the message thread when a track's instrument gave way to the built-in synthesiser. */
    std::function<void (int trackIndex, const juce::String& message)> onTrackPluginFallback;

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> inputLatencySamples { 0 };
    /** RMS level of the last output block (the master meter). */
    std::atomic<float> masterLevel { 0.0f };

    //==========================================================================
    /** Publishes a sanitised copy of the song (with its decoded audio clips) to the audio thread. */
    void updateProjectSnapshot (const MusicProject& project);
    /** Publishes the song and copies each track's mute, solo, volume, pan and effect settings into
        its existing strip. */
    void syncTrackStates (const MusicProject& project);
    /** Builds a strip per track (mix settings, built-in program, instrument and effect plug-ins),
        swaps them in, releases the old ones and rebuilds the master effect chain. A live
        instrument instance of the same track and plug-in moves to the new strip instead of being
        loaded again. An instrument that cannot be found or loaded makes the track a built-in
        synthesiser track; effect slot ids may be rewritten to identifier strings. */
    void rebuildTrackProcessors (MusicProject& project);
    /** Loads the song's master effect slots into the master effect strip (empties it with
        plug-in hosting off); may rewrite slot ids. */
    void rebuildMasterFxChain (MusicProject& project);
    /** Stores the state of every running master effect plug-in in its slot of the song. */
    void captureMasterFxState (MusicProject& project);
    /** Makes the track's instrument the built-in synthesiser, with no plug-in, program or state. */
    static void resetTrackToBuiltinSynth (MusicTrack& track);

    /** Only these tracks sound from now on; tracks that stop sounding get all their notes and
        sound stopped. Before the first call every track sounds. */
    void setActiveTabTrackIndices (const std::vector<int>& trackIndices);
    /** Live MIDI goes to this track (unchecked); a plug-in instrument gets it on the channel
        (clamped to 1..16). */
    void setLiveMonitoringTarget (int trackIndex, int midiChannel);

    /** The strip of a track, valid until the next rebuild; null when there is none. */
    TrackProcessor* getTrackProcessor (int trackIndex) const;
    int getTrackProcessorCount() const;
    /** The strip that runs the master effect-plug-in chain. */
    TrackProcessor& getMasterFxProcessor() noexcept { return masterFxProcessor; }

    /** Stops every sounding note at once and resets instrument plug-ins (from the next block). */
    void panicAllNotesOff();
    /** Releases every sounding note with its tail (from the next block). */
    void releaseAllNotes();
    void stopAllSound() { panicAllNotesOff(); }

    /** Change the master settings the audio thread uses until the next publication. */
    void setMasterEqParams (const TrackEQParams& params);
    void setMasterCompParams (const TrackCompParams& params);
    float getMasterGainReductionDb() const noexcept { return masterBus.getGainReductionDb(); }

    /** A sine beep of the note through the master chain (see FallbackSynth::triggerTestTone). */
    void triggerTestTone (int midiNote, float seconds, float gain) { fallbackSynth.triggerTestTone (midiNote, seconds, gain); }

    //==========================================================================
    // Audio clips.
    void refreshAudioClipCache (const MusicProject& project) { clipCache.refresh (project); }
    void backfillAudioClipSourceInfo (MusicProject& project) const { clipCache.backfillSourceInfo (project); }
    std::shared_ptr<const CachedAudioFile> getCachedAudioFile (const juce::String& path) const { return clipCache.get (path); }

    //==========================================================================
    // Device set-up.
    /** Stores the manager's device state under "audioDeviceState" when its device is valid and it
        has a state to give (a device chosen explicitly). */
    static void saveDeviceManagerState (juce::AudioDeviceManager& manager);
    void clearSavedDeviceManagerState();
    /** Opens the system default output (0 inputs, then 2); true when a valid device results. */
    bool openSystemDefaultOutput();
    bool hasValidOutputDevice() const;
    /** Switches to the system default output while no device choice is saved. */
    void followSystemDefaultOutputIfUnlocked();
    /** The one-time preference for a dedicated ASIO driver: this platform has no such device
        type, so only its bookkeeping runs ("audio.asioDefaultAttempted"). */
    void maybeDefaultToAsio();
    /** Exists, 8..192 kHz, 16..8192 samples per block, at least one active output channel. */
    static bool isValidDevice (juce::AudioIODevice* device);

    //==========================================================================
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputChannels,
                                           float* const* outputs, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceStopped() override;

private:
    /** The song as the audio thread sees it, with the decoded files of its audio clips. */
    struct Snapshot
    {
        MusicProject project;
        std::vector<std::vector<ClipSource>> clips;   // by track index
    };

    using StripList = std::vector<std::unique_ptr<TrackProcessor>>;

    void openDevice();
    void logDeviceState();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    void publishSnapshot (const MusicProject& project);
    /** Gives the strip the track's instrument plug-in: a live one carried over from the old
        strips, else one resolved, loaded and set to the saved state or program. */
    void loadTrackInstrument (TrackProcessor& strip, MusicTrack& track);
    void prepareBuffers (int numSamples);
    void renderChunk (const float* const* inputs, int numInputChannels, float* const* outputs,
                      int numOutputChannels, int offset, int numSamples);
    /** Adds the block's live MIDI to the monitored track's MIDI; the track index, or -1 when the
        track cannot take it now. */
    int routeLiveMidi (const StripList& strips, const AudibleTracks* audible, bool anySolo,
                       MidiSequencer::BlockMidi& trackMidi);
    void forEachStrip (const std::function<void (TrackProcessor&, int)>& visit) const;

    RealtimeSnapshot<Snapshot> snapshots;
    RealtimeSnapshot<StripList> strips;
    RealtimeSnapshot<AudibleTracks> audibleTracks;
    AudibleTracks messageThreadAudible;   // the last set given, for telling which tracks went quiet

    AudioClipCache clipCache;
    FallbackSynth fallbackSynth;
    MasterBusProcessor masterBus;
    TrackProcessor masterFxProcessor;
    std::atomic<bool> masterBusPrepared { false }, masterFxPrepared { false };
    std::atomic<int> pendingFallbackStop { 0 };   // 0 none, 1 release, 2 at once

    int deviceBlockSize = 512;
    bool hadValidDevice = false;

    std::atomic<int> liveMonitorTrack { -1 };
    std::atomic<int> liveMonitorChannel { 1 };

    // Audio thread working memory, sized on the message thread.
    int chunkCapacity = 0;
    juce::AudioBuffer<float> mixBuffer, trackBuffer, instrumentBuffer;
    ReservedMidiBuffer liveMidi, liveTrackMidi, fallbackMidi, emptyMidi;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
