#pragma once

#include "app/foundation/LatestJobWorker.h"
#include "audio/AudibleTracks.h"
#include "audio/ReservedMidiBuffer.h"
#include "audio/RealtimeSnapshot.h"
#include "model/SharedSongState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <vector>

class MusicProject;
struct MusicTrack;
class TickTime;
class TransportState;

/** Turns the notes of the song's MIDI clips into MIDI for one audio block at a time: one buffer
    per track, with sample offsets inside the block. Each note edge falls on the frame the export
    gives it (see TrackNotes): the block starts on the frame of the playhead's exact position.

    The message thread publishes the song (and the audible tracks) without ever making the audio
    thread wait; publication also reserves every buffer the audio thread will need, so generating
    a block never allocates. The sequencer remembers the notes still sounding (with their pitch and
    channel) so that it chases notes after a seek, ends every note that stops being part of the song
    while it sounds, and ends all notes when playback stops or jumps. */
class MidiSequencer
{
public:
    /** Room kept in each track's buffer for events the engine adds (live input). */
    static constexpr int liveEventReserve = 512;

    /** The MIDI of one block: a buffer per track index of the published song, owned by the
        sequencer and valid until the next generateBlock. */
    class BlockMidi
    {
    public:
        int getNumTracks() const noexcept { return numTracks; }
        /** The track's buffer, or null for an index outside the song. */
        ReservedMidiBuffer* forTrack (int trackIndex) noexcept;
        /** Empties every track's buffer. */
        void clear() noexcept;

    private:
        friend class MidiSequencer;
        std::vector<ReservedMidiBuffer>* buffers = nullptr;
        int numTracks = 0;
    };

    MidiSequencer();
    ~MidiSequencer();

    /** Set by the engine when it connects the sequencer; null counts as a stopped transport. */
    void setTransport (TransportState* transportToUse) noexcept { transport.store (transportToUse); }

    /** Message thread: the song for the following blocks, as it is. */
    void updateProjectSnapshot (const MusicProject& project);
    /** Message thread: the tracks of the song `song` (its MusicProject::getIdentity) for the
        following blocks (the engine hands on the records it publishes, held to the song's ranges).
        A track whose record the song before had too is not planned again. The plan is built on a
        thread of its own, so a large song never holds the caller; until it is done the blocks
        play the plan before (see getPlannedSong). */
    void updateTracks (const std::vector<SharedSongState::TrackRecord>& tracks, std::uint64_t song);
    /** Blocks until the plan of the tracks handed over last is what the blocks play. */
    void waitUntilPlanned();
    /** Any thread: the identity of the song whose plan the blocks play (0 before the first). */
    std::uint64_t getPlannedSong() const noexcept { return plannedSong.load(); }

    /** Message thread: only these tracks produce events from now on (an empty list: none). */
    void setActiveTrackIndices (const std::vector<int>& trackIndices);

    /** Audio thread: the events of the block that starts at startTick (the playhead read at the
        start of the callback) and lasts numSamples samples. Never allocates or waits. */
    BlockMidi& generateBlock (int startTick, int numSamples, double sampleRate);

    /** Appends the track's bank, program, volume, pan and expression set-up at offset 0 (nothing for
        plug-in instruments, no program change on channel 10). */
    static void addTrackSetupEvents (const MusicTrack& track, juce::MidiBuffer& buffer);

private:
    struct SoundingNote
    {
        int track;
        std::uint64_t key;
        int pitch;
        int channel;
    };

    /** Everything the audio thread writes while generating, sized by the message thread. */
    struct Storage
    {
        std::vector<SoundingNote> sounding, next;
        std::vector<ReservedMidiBuffer> outputs;
        std::vector<char> setupSent;
        std::vector<char> continuing;   // per planned note, cleared again within each block
    };

    struct PlannedNote
    {
        int start, end;   // absolute ticks
        std::uint64_t key;
        int pitch, velocity;
    };

    struct PlannedTrack
    {
        SharedSongState::TrackRecord source;   // what this was planned from (planner thread only)
        int channel = 1;
        int firstNote = 0, numNotes = 0;   // range in Plan::notes, in clip and note order
        juce::MidiBuffer setup;
    };

    /** A published song, reduced to what playback needs, plus storage the audio thread adopts
        when its own is too small. */
    struct Plan
    {
        std::vector<PlannedTrack> tracks;
        std::vector<PlannedNote> notes;
        std::vector<std::pair<std::uint64_t, int>> keys;   // per track range (as notes), sorted by key
        // What the audio thread's storage must hold; never smaller than in the plan before, so
        // notes still sounding from an older plan always fit.
        size_t soundingCapacity = 0;
        std::vector<int> noteBound;       // by track index
        std::vector<size_t> outputEvents; // by track index
        Storage spare;
    };

    /** Where the events of one block may fall, in frames from the block's first frame. */
    struct Window
    {
        std::int64_t startFrame = 0;
        int numSamples = 0;
        int limit = 0;                         // events from here on belong to later blocks
        bool wraps = false;                    // the loop wraps in this block: limit is the loop end
        std::int64_t firstTick = 0, lastTick = 0;   // notes wholly outside these ticks cannot meet the block
    };

    static void buildPlan (Plan& plan, const std::vector<SharedSongState::TrackRecord>& tracks, const Plan* previous);
    /** Appends the planned notes of one track to the plan. */
    static void planTrack (Plan& plan, PlannedTrack& planned, const MusicTrack& track);
    int findNote (const Plan& plan, int track, std::uint64_t key) const;

    void adoptStorage (Plan& plan);
    void endAllSounding();
    void resetPlaybackState();
    void generateTrack (const Plan& plan, int track, const Window& window, const TickTime& time, double sampleRate,
                        size_t& cursor);

    RealtimeSnapshot<Plan> plans;
    std::vector<SharedSongState::TrackRecord> plannedTracks;   // message thread: the tracks handed over last
    // Builds the newest plan; destroyed before the plans it writes.
    LatestJobWorker planner { LatestJobWorker::AtEnd::dropWaitingJob };
    std::atomic<std::uint64_t> plannedSong { 0 };
    RealtimeSnapshot<AudibleTracks> audibleTracks;
    std::atomic<TransportState*> transport { nullptr };

    // Audio thread only.
    Storage live;
    BlockMidi block;
    int lastBlockStartTick = -1;
    int lastBlockEndTick = -1;

    JUCE_DECLARE_NON_COPYABLE (MidiSequencer)
};
