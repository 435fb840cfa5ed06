#pragma once

#include "model/MusicTrack.h"
#include "model/SongTracks.h"

#include <cstdint>
#include <functional>
#include <memory>

class ProjectUndoManager;

struct Marker
{
    int tick = 0;   // absolute, 0..TickMath::kMaxTick
    juce::String name;

    juce::var toVar() const;
    static Marker fromVar (const juce::var& value);
};

/** A named view on a subset of tracks. */
struct ProjectTab
{
    juce::String id;
    juce::String name;
    std::vector<int> trackIndices;   // positions in MusicProject::tracks, in the tab's order

    juce::var toVar() const;
    static ProjectTab fromVar (const juce::var& value);
};

/** The AI composition that produced the song. */
struct AgentProjectMetadata
{
    juce::String engine;
    juce::String model;
    juce::String prompt;
    juce::String composedAt;

    bool isEmpty() const;
};

/** Every saved field of the song but its tracks. */
struct MusicProjectSongFields
{
    static constexpr ValueRange<int> kPpqRange { 24, 9600 };                // ticks per quarter note
    static constexpr ValueRange<float> kTempoBpmRange { 20.0f, 300.0f };
    static constexpr int kNewPpq = 480;
    static constexpr float kNewTempoBpm = 120.0f;
    static constexpr ValueRange<float> kMasterVolumeRange { 0.0f, 2.0f };   // linear gain
    static constexpr float kNewMasterVolume = 0.8f;                          // a new song's (-1.9 dB)
    static constexpr ValueRange<int> kTimeSigValueRange { 1, 32 };          // numerator and denominator
    static constexpr ValueRange<int> kKeyRootNoteRange { 0, 11 };           // pitch class

    juce::String version { "1.0.0" };   // written back unchanged, never compared
    int ppq = kNewPpq;
    float tempoBpm = kNewTempoBpm;
    float masterVolume = kNewMasterVolume;   // 0..2
    int timeSigNumerator = 4;             // 1..32
    int timeSigDenominator = 4;           // 1..32
    int keyRootNote = 0;                  // pitch class 0..11
    juce::String scale { "major" };
    TrackEQParams masterEq;
    TrackCompParams masterComp;
    MasterLimiterParams masterLimiter;
    MasterStereoParams masterStereo;
    MasterSaturationParams masterSaturation;
    std::vector<TrackFxSlot> masterFxChain;
    int loopStartTick = 0;
    int loopEndTick = 0;                  // 0: no loop end set
    bool loopEnabled = false;
    int snapGridTicks = 480;              // below 0 off, 0 one bar, above 0 that many ticks
    std::vector<Marker> markers;
    std::vector<ProjectTab> tabs;
    int activeTabIndex = 0;
    AgentProjectMetadata agentMetadata;
};

/** Every saved field of the song, apart from the machinery of MusicProject. */
struct MusicProjectFields : MusicProjectSongFields
{
    SongTracks tracks;
};

/** The song document: the one value every part of the program reads and edits, on the message
    thread only (other threads work on copies). It is written to and read from one line of JSON.

    Edits follow one order: pushUndoSnapshot(description), change the fields, then the owner's
    change fan-out. Copies get a fresh, empty undo history; moves carry the history along, and a
    moved-from document has none (its undo operations then do nothing).

    Each document also has an identity for this run of the program (never saved): the audio
    engine tells by it which song its plug-ins were built for. A new, default or loaded song gets
    a new one; copies and moves carry it along, and edits and undo keep it. */
class MusicProject : public MusicProjectFields
{
public:
    // Sizes no song comes near. A file beyond them is refused rather than loaded: a few bytes of
    // JSON per track or drum row would otherwise grow into hundreds of bytes of memory each.
    static constexpr int kMaxTracks = 10000;
    static constexpr int kMaxDrumRows = 1024;   // per track

    /** Every field at its new value, then the default three-track song. */
    MusicProject();
    ~MusicProject();

    MusicProject (const MusicProject& other);
    MusicProject& operator= (const MusicProject& other);
    MusicProject (MusicProject&& other) noexcept;
    MusicProject& operator= (MusicProject&& other) noexcept;

    //==========================================================================
    // Project file
    /** One line of JSON: the sanitised copy's object tree, so the text is what the loader reads back. */
    juce::String toJson() const;
    /** The object tree of the file, unnormalised. */
    juce::var toVar() const;
    /** Why a load refused a file (see fromJson). */
    struct LoadRefusal
    {
        enum class Kind { none, notASong, tooManyTracks, tooManyDrumRows };
        Kind kind = Kind::none;
        int count = 0;   // the tracks, or the drum rows of the largest track, the file has
    };

    /** Parses and loads; on success the undo history is cleared. False leaves the document as it was
        and, when `refusal` is given, says why. `onParseProgress`, when given, hears how far the
        parse is (0 to 1), from the calling thread. */
    bool fromJson (const juce::String& text, const std::function<void (double)>& onParseProgress = {},
                   LoadRefusal* refusal = nullptr);
    /** The loader. False (with nothing changed) unless the value is an object with "version", "ppq",
        "tempoBpm" and a "tracks" array of sane size; past that every value is defaulted or clamped. */
    bool loadFromVarInternal (const juce::var& value, LoadRefusal* refusal = nullptr);
    /** A copy of this document held to the ranges of its file, without history: what a save and
        load would give back (apart from fresh ids for tabs made on the way). */
    MusicProject sanitizedCopy() const;
    /** Holds this document to the ranges of its file, in memory. False (nothing changed) when it is
        larger than a song file may be (see kMaxTracks). */
    bool sanitizeInPlace();
    /** The same for the song's own fields and its tabs only: the tracks are left as they are. */
    void sanitizeAllButTracks();

    //==========================================================================
    // Default song, tabs and layout
    /** Resets the document to the default three-track song (loopEnabled, snapGridTicks and the undo
        history stay as they are). */
    void createDefaultProject();
    /** Makes the tabs valid: at least one, ids and default names filled in, indices in range and
        without repeats, unlisted tracks appended to the first tab, activeTabIndex clamped. */
    void ensureTabsExist();
    /** The tracks in view: the active tab's valid indices without repeats, or all tracks without tabs. */
    std::vector<int> getActiveTabTrackIndices() const;
    /** Removes a track and remaps every tab's indices; false (nothing changed) for a bad index. */
    bool removeTrackAt (int index);
    /** The latest clip end over all tracks, at least four quarter notes. */
    int getSongEndTick() const;
    /** Re-times every audio clip whose source length and sample rate are known to the tempo. */
    void syncAudioClipLengthsToTempo();

    //==========================================================================
    // Snapshot undo
    /** Records the current state as one undo step named description ("edit" when empty). */
    void pushUndoSnapshot (const juce::String& description = "edit");
    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();
    void clearUndoHistory();
    /** The project file the AI-edit backups belong to; an existing file also names them. */
    void setUndoBackupProjectFile (const juce::File& file);
    /** A non-empty name replaces the backup name; an empty one is ignored. */
    void setUndoBackupProjectName (const juce::String& name);
    /** Null only for a moved-from document. */
    ProjectUndoManager* getUndoManager() const noexcept { return undoManager.get(); }

    /** Which song this document holds, for this run of the program: never 0, never saved. */
    std::uint64_t getIdentity() const noexcept { return identity; }

private:
    /** Clamps every field and record, mends an empty or inverted loop and makes the tabs valid. */
    void sanitizeAll();
    /** The song-level fields and markers (the loader's records arrive held to their ranges). */
    void sanitizeSongFields (int loopEndAsStored);

    static std::uint64_t newIdentity();

    struct WithoutDefaultSong {};
    /** New values and an undo manager, but no tracks: the target of internal reloads. */
    explicit MusicProject (WithoutDefaultSong);

    std::unique_ptr<ProjectUndoManager> undoManager;
    std::uint64_t identity;
};
