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

    /** What the engine plays and records: the parts the owner keeps. Each must outlive its
        connection; the optional ones may be null. */
    struct Connections
    {
        TransportState& transport;
        MidiSequencer& sequencer;
        LiveMidiSource* liveMidi = nullptr;
        AudioInputRecorder* recorder = nullptr;
        PluginHost* pluginHost = nullptr;   // without one, no plug-ins are loaded
    };

    /** Message thread: connects the parts in one step, replacing an earlier connection: the
        sequencer follows the transport, the song published last and those published from now on
        reach the sequencer, and the audio callback plays them from its next block. */
    void connect (const Connections& parts);
    /** Message thread: once this returns the audio callback no longer touches the parts, and
        every block is silent until the next connect. */
    void disconnect();

    /** The audio device; the settings page and the MIDI input engine reach devices through it. */
    juce::AudioDeviceManager& getDeviceManager() noexcept { return deviceManager; }

    /** The owner's plug-in hosting switch, read by the rebuilds. */
    void setPluginHostingEnabled (bool enabled) noexcept  { pluginHostingEnabled.store (enabled); }
    /** True while a MIDI recording take runs: sequenced notes and audio clips are silent. */
    void setMidiTakeActive (bool active) noexcept         { midiTakeActive.store (active); }
    /** Told on the message thread when a track's instrument gave way to the built-in synthesiser. */
    std::function<void (int trackIndex, const juce::String& message)> onTrackPluginFallback;

    double getSampleRate() const noexcept                 { return sampleRate.load(); }
    /** The block size the strips are prepared for (message thread). */
    int getBlockSize() const noexcept                     { return deviceBlockSize; }
    /** The running device's input latency, never negative. */
    int getInputLatencySamples() const noexcept           { return inputLatencySamples.load(); }
    /** RMS level of the last output block (the master meter). */
    float getMasterLevel() const noexcept                 { return masterLevel.load(); }
    /** True once a sample of the output went past full scale, until clearMasterClip(). */
    bool hasMasterClipped() const noexcept                { return masterClipped.load(); }
    void clearMasterClip() noexcept                       { masterClipped.store (false); }

    //==========================================================================
    // After every edit the owner calls either updateProjectSnapshot and syncTrackStates, or, when
    // the tracks or their instruments changed, rebuildTrackProcessors: one publication per edit.

    /** Publishes the song to the audio thread: one copy held to the song's ranges, with its
        decoded audio clips, feeds the callback and the connected sequencer alike. */
    void updateProjectSnapshot (const MusicProject& project);
    /** True while the song published last is not yet what the strips were built for or what the
        sequencer plays (another song was published, its rebuild or its plan is still to come):
        the audio callback then holds the transport where it stands and is silent, so that no
        song plays through another's strips or plan. */
    bool isWaitingForSong() const noexcept;
    /** The song's tracks as the last publication copied them (message thread). */
    const std::vector<SharedSongState::TrackRecord>& getPublishedTracks() const noexcept { return publishedTracks; }
    /** Copies of tracks about to join the song, made elsewhere (an import's worker): the next
        publication shares each that holds its track unchanged instead of copying the track. */
    void offerTrackRecords (std::vector<SharedSongState::TrackRecord> records) { offeredTracks = std::move (records); }
    /** Strips built and prepared at `rate` and `blockSize` elsewhere (an import's worker, where
        that costs the window nothing) for tracks about to join the song, each named by its track's
        id: the next rebuild uses each for its track instead of building one (unless the device
        has changed meanwhile). */
    void offerStrips (std::vector<std::shared_ptr<TrackProcessor>> built, double rate, int blockSize);
    /** Copies each track's mute, solo, volume, pan, effect settings and effect-slot bypass flags
        into its existing strip, and the master effect slots' bypass flags into the master effect
        chain (publishes nothing). */
    void syncTrackStates (const MusicProject& project);
    /** Publishes the song, then gives every track its strip: the strip a track had keeps playing
        (its instrument, its effects' tails, its effect plug-ins whose slots did not change) and is
        brought up to date; new tracks get new strips, and strips of tracks that left go once the
        audio thread has let go of them. Then the master effect chain. An instrument plug-in that
        cannot be found or loaded leaves the track's instrument as it is in the song: its strip
        plays the built-in program in its place (see getStandInTrackIndices). Effect and
        instrument plug-ins found by file or name are stored by their identifier strings, and an
        instrument loaded without a state or program records its current program. */
    void rebuildTrackProcessors (MusicProject& project);
    /** Every strip, the master's included, lets its instrument and effect plug-ins go (the
        built-in synthesiser stands in): after the song was replaced, a running instance holds the
        old song's state, which the next rebuild must not keep even where the new song stores the
        same plug-in and saved state. */
    void releasePluginInstances();
    /** Loads the song's master effect slots into the master effect strip (empties it with
        plug-in hosting off), keeping the instances of unchanged slots; may rewrite slot ids. */
    void rebuildMasterFxChain (MusicProject& project);

    // The captures read the running plug-ins' states into the song, each into the slot or
    // instrument that names it, and only into the song the strips or the master chain were last
    // built for (see MusicProject::getIdentity): a song they were not built for keeps what it
    // holds. True when a state was read.

    /** Each track's instrument and effect plug-ins (only those that said their state changed,
        with `onlyChanged`), and the instrument's program. */
    bool captureTrackPluginStates (MusicProject& project, bool onlyChanged);
    /** Every running master effect plug-in. */
    bool captureMasterFxState (MusicProject& project);

    // What runs for a song, as its editors and slots reach it: only while the strips or the
    // master chain run that song, never the song before between a load and its rebuild.

    /** The strip of `project`'s track at `trackIndex`, when the strips run that song and this
        strip serves that track; null while a rebuild is still to come. */
    TrackProcessor* stripOf (const MusicProject& project, int trackIndex) const;
    /** The master chain's strip, when it runs `project`'s master chain; null before its rebuild. */
    TrackProcessor* masterStripOf (const MusicProject& project);
    /** The running instrument plug-in of `project`'s track (stripOf's). */
    std::shared_ptr<HostedPlugin> runningInstrumentOf (const MusicProject& project, int trackIndex) const;
    /** The running plug-in of an insert slot (`trackIndex` -1: the master chain's). */
    std::shared_ptr<HostedPlugin> runningInsertOf (const MusicProject& project, int trackIndex, int slot);

    /** The tracks whose strips play the built-in program in place of the plug-in their instrument
        names (missing, failed to load or to play, or plug-in hosting off). */
    std::vector<int> getStandInTrackIndices() const;

    /** Only these tracks sound from now on; tracks that stop sounding get all their notes and
        sound stopped. Before the first call every track sounds. */
    void setActiveTabTrackIndices (const std::vector<int>& trackIndices);
    /** Live MIDI goes to this track (unchecked); a plug-in instrument gets it on the channel
        (clamped to 1..16). */
    void setLiveMonitoringTarget (int trackIndex, int midiChannel);

    /** The strip of a track, valid while the track keeps it (until a rebuild without that
        track); null when there is none. */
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
    /** The master volume (a fader being dragged), heard from the next block. */
    void setMasterVolume (float volume);
    float getMasterGainReductionDb() const noexcept { return masterBus.getGainReductionDb(); }

    /** A sine beep of the note through the master chain (see FallbackSynth::triggerTestTone). */
    void triggerTestTone (int midiNote, float seconds, float gain) { fallbackSynth.triggerTestTone (midiNote, seconds, gain); }

    //==========================================================================
    // Audio clips.
    /** Hands the song's audio files to the clip cache; new ones are decoded on its worker, and
        `onAudioClipFilesDecoded` hears when they arrive (see AudioClipCache). */
    void refreshAudioClipCache (const MusicProject& project) { clipCache.refresh (project); }
    void setAudioClipFilesDecodedCallback (std::function<void()> callback) { clipCache.onFilesDecoded = std::move (callback); }
    bool isDecodingAudioClips() const noexcept { return clipCache.isDecoding(); }
    void backfillAudioClipSourceInfo (MusicProject& project) const { clipCache.backfillSourceInfo (project); }
    std::shared_ptr<const CachedAudioFile> getCachedAudioFile (const juce::String& path) const { return clipCache.get (path); }
    /** Files the clip cache found no memory for, or that would pass its budget, since the last call. */
    juce::StringArray takeAudioFilesWithoutMemory() { return clipCache.takeFilesWithoutMemory(); }
    juce::StringArray takeAudioFilesOverBudget() { return clipCache.takeFilesOverBudget(); }
    void setAudioClipBudgetBytes (juce::int64 bytes) { clipCache.setBudgetBytes (bytes); }
    juce::int64 getAudioClipBudgetBytes() const noexcept { return clipCache.getBudgetBytes(); }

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
    /** What the audio thread plays of the song beside the sequencer's notes: the decoded files of
        its audio clips. */
    struct Snapshot
    {
        std::vector<std::vector<ClipSource>> clips;   // by track index
    };

    using StripList = std::vector<std::shared_ptr<TrackProcessor>>;

    /** What the audio callback reaches of the connected parts. */
    struct Wiring
    {
        TransportState* transport = nullptr;
        MidiSequencer* sequencer = nullptr;
        LiveMidiSource* liveMidi = nullptr;
        AudioInputRecorder* recorder = nullptr;
    };

    void openDevice();
    void logDeviceState();
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    StripList currentStrips() const;
    /** Gives the strip the track's instrument plug-in: the one it plays when it is still the same
        plug-in loaded from the same saved state, else one resolved, loaded and set to the saved
        state or program; none (the built-in stand-in) when that fails. */
    void updateInstrument (TrackProcessor& strip, MusicTrack& track);
    void prepareBuffers (int numSamples);
    /** Whether the song published last, its strips and the sequencer's plan are one song. */
    bool songIsReady (const MidiSequencer& sequencer) const noexcept;
    void renderChunk (const Wiring& parts, const float* const* inputs, int numInputChannels, float* const* outputs,
                      int numOutputChannels, int offset, int numSamples);
    /** Adds the block's live MIDI to the monitored track's MIDI; the track index, or -1 when the
        track cannot take it now. */
    int routeLiveMidi (const StripList& strips, const AudibleTracks* audible, bool anySolo,
                       MidiSequencer::BlockMidi& trackMidi);
    void forEachStrip (const std::function<void (TrackProcessor&, int)>& visit) const;

    juce::AudioDeviceManager deviceManager;
    RealtimeSnapshot<Wiring> wiring;
    MidiSequencer* connectedSequencer = nullptr;   // message thread
    std::vector<SharedSongState::TrackRecord> publishedTracks;   // message thread: the tracks published last
    std::vector<SharedSongState::TrackRecord> offeredTracks;     // message thread: until the next publication
    StripList offeredStrips;                                      // message thread: until the next rebuild
    double offeredStripsRate = 0.0;                               // what they were prepared for
    int offeredStripsBlockSize = 0;
    PluginHost* pluginHost = nullptr;              // message thread
    // The identity of the song the strips and the master chain were last built for; 0 while a
    // rebuild is under way (message thread).
    std::uint64_t stripsBuiltFor = 0, masterChainBuiltFor = 0;
    // For the audio thread: the song published last, and the song of the strips published last
    // (0 before the first rebuild, while the fallback synthesiser plays the song).
    std::atomic<std::uint64_t> publishedSong { 0 }, songOfStrips { 0 };

    std::atomic<bool> pluginHostingEnabled { false };
    std::atomic<bool> midiTakeActive { false };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> inputLatencySamples { 0 };
    std::atomic<float> masterLevel { 0.0f };
    std::atomic<bool> masterClipped { false };

    RealtimeSnapshot<Snapshot> snapshots;
    // The song's master settings, or the live values of a master fader or editor being moved.
    RealtimeSnapshot<MasterBusProcessor::Settings> masterSettings;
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
    juce::AudioBuffer<float> mixBuffer, trackBuffer, silentTrackBuffer;
    ReservedMidiBuffer liveMidi, liveTrackMidi, fallbackMidi, emptyMidi;

    JUCE_DECLARE_NON_COPYABLE (AudioEngine)
};
