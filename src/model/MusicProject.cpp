/*
 * Holds the song document's loading, saving, copying, range checks and undo entry points.
 * fromJson() parses the text and hands it to loadFromVarInternal(), which makes the checks that
 * can refuse a file before it changes a field, then fills the song, reading tracks before the tabs
 * that refer to them. The sanitize methods apply the same song-level limits to a song already in
 * memory. A copy keeps the song's identity but starts its own undo history, while a move takes the
 * history along and leaves the source without an undo manager, so the undo methods test for null.
 */
#include "model/MusicProject.h"

#include "app/foundation/SafeJson.h"
#include "model/JsonKeys.h"
#include "model/ProjectUndoManager.h"
#include "model/SongJsonWriter.h"
#include "model/TickMath.h"
#include "model/VarHelper.h"

#include <atomic>

namespace
{
    using JsonKeys::kDrumPattern;
    using JsonKeys::kId;
    using JsonKeys::kName;
    using JsonKeys::kRows;
    using JsonKeys::kTick;
    using JsonKeys::kTracks;
    using JsonKeys::kVersion;
    const juce::Identifier kTrackIndices ("trackIndices"), kTrackIds ("trackIds");
    const juce::Identifier kEngine ("engine"), kModel ("model"), kPrompt ("prompt"), kComposedAt ("composedAt");
    const juce::Identifier kPpq ("ppq"), kTempoBpm ("tempoBpm"), kMasterVolume ("masterVolume"),
        kTimeSignature ("timeSignature"), kNumerator ("numerator"), kDenominator ("denominator"),
        kTimeSigNumerator ("timeSigNumerator"), kTimeSigDenominator ("timeSigDenominator"),
        kKeyRootNote ("keyRootNote"), kScale ("scale"), kMasterEq ("masterEq"), kMasterComp ("masterComp"),
        kMasterLimiter ("masterLimiter"), kMasterStereo ("masterStereo"), kMasterSaturation ("masterSaturation"),
        kMasterFxChain ("masterFxChain"), kLoopStartTick ("loopStartTick"), kLoopEnabled ("loopEnabled"),
        kLoopEndTick ("loopEndTick"), kSnapGridTicks ("snapGridTicks"), kMarkers ("markers"),
        kTabs ("tabs"), kActiveTabIndex ("activeTabIndex"), kAgentMetadata ("agentMetadata");

    // Bounds what a tab may store as a track index. It is a fixed limit, not the song's track
    // count, which ProjectTab::fromVar() doesn't know.
    constexpr int kMaxTabTrackIndex = 99999;

    // Counts a missing or non-array value as 0, so a track without a drum pattern passes the row
    // check in sizeRefusal().
    int arraySize (const juce::var& value)
    {
        return value.isArray() ? value.size() : 0;
    }

    /** Why a file's tracks are more than a song holds; a refusal of kind none when they are not. */
    MusicProject::LoadRefusal sizeRefusal (const juce::var& tracks)
    {
        using Kind = MusicProject::LoadRefusal::Kind;
        // The caller must already know that `tracks` is an array: getArray() is dereferenced below
        // without a test.
        if (tracks.size() > MusicProject::kMaxTracks)
            return { Kind::tooManyTracks, tracks.size() };
        // The refusal reports the largest pattern in the file, not the first one over the limit,
        // so the search runs through the whole list before deciding.
        int mostRows = 0;
        for (const auto& track : *tracks.getArray())
            mostRows = std::max (mostRows, arraySize (track[kDrumPattern][kRows]));
        return mostRows > MusicProject::kMaxDrumRows ? MusicProject::LoadRefusal { Kind::tooManyDrumRows, mostRows }
                                                     : MusicProject::LoadRefusal {};
    }

    // The limits of sizeRefusal() for tracks already built. Rows count only while the track's
    // hasDrumPattern is set.
    bool hasSaneSize (const std::vector<MusicTrack>& tracks)
    {
        return tracks.size() <= (size_t) MusicProject::kMaxTracks
               && std::none_of (tracks.begin(), tracks.end(), [] (const MusicTrack& track)
                                {
                                    return track.hasDrumPattern && track.drumPattern.rows.size() > (size_t) MusicProject::kMaxDrumRows;
                                });
    }

    // Legacy tabs named their tracks by id: the first track with each id, once.
    void addTracksById (ProjectTab& tab, const juce::var& trackIds, const std::vector<MusicTrack>& tracks)
    {
        for (const auto& entry : *trackIds.getArray())
        {
            // With tracks "a" and "b", the stored ids "b", "x", "b" give the single index 1: "x"
            // matches no track and the second "b" is already in the tab.
            const auto id = BoundedText::id (entry.toString());
            const auto found = std::find_if (tracks.begin(), tracks.end(), [&] (const auto& t) { return t.id == id; });
            if (found == tracks.end())
                continue;
            const auto index = (int) std::distance (tracks.begin(), found);
            if (std::find (tab.trackIndices.begin(), tab.trackIndices.end(), index) == tab.trackIndices.end())
                tab.trackIndices.push_back (index);
        }
    }
}

//==============================================================================
juce::var Marker::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kTick, tick);
    object->setProperty (kName, name);
    return object;
}

Marker Marker::fromVar (const juce::var& value)
{
    // A value that is no object gives a default marker rather than an error, so one bad entry does
    // not stop a song from loading.
    Marker marker;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return marker;

    marker.tick = TickMath::clampTick (VarHelper::getInt (object, kTick, 0));
    marker.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
    return marker;
}

juce::var ProjectTab::toVar() const
{
    juce::Array<juce::var> indices;
    for (auto index : trackIndices)
        indices.add (index);

    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kTrackIndices, std::move (indices));
    return object;
}

ProjectTab ProjectTab::fromVar (const juce::var& value)
{
    ProjectTab tab;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return tab;

    // A tab stored without an id gets a fresh one on each read, so loading the same file twice
    // gives that tab two different ids.
    tab.id = VarHelper::getString (object, kId, juce::Uuid().toString(), BoundedText::kMaxIdLength);
    tab.name = VarHelper::getString (object, kName, "Tab", BoundedText::kMaxNameLength);
    // Entries outside 0..kMaxTabTrackIndex are dropped one by one and the rest keep their order
    // and any repeats: 5, -1, 5 becomes 5, 5. Whether a track exists at an index is not checked
    // here.
    if (const auto* indices = object->getProperties().getVarPointer (kTrackIndices); indices != nullptr && indices->isArray())
        for (const auto& element : *indices->getArray())
            if (const auto index = VarHelper::toInt (element); index >= 0 && index <= kMaxTabTrackIndex)
                tab.trackIndices.push_back (index);
    return tab;
}

// Decides whether MusicProject::toVar() writes the metadata object at all; a single filled text is
// enough.
bool AgentProjectMetadata::isEmpty() const
{
    return engine.isEmpty() && model.isEmpty() && prompt.isEmpty() && composedAt.isEmpty();
}

//==============================================================================
std::uint64_t MusicProject::newIdentity()
{
    // One counter serves the whole process and is atomic, so songs created on different threads
    // still get different numbers. The first number given out is 1.
    static std::atomic<std::uint64_t> last { 0 };
    return ++last;
}

MusicProject::MusicProject()
    : undoManager (std::make_unique<ProjectUndoManager> (*this)),
      identity (newIdentity())
{
    createDefaultProject();
}

// Skips createDefaultProject(), for callers such as sanitizedCopy() that overwrite the fields
// straight away.
MusicProject::MusicProject (WithoutDefaultSong)
    : undoManager (std::make_unique<ProjectUndoManager> (*this)),
      identity (newIdentity())
{
}

// Defined here because the unique_ptr needs the complete ProjectUndoManager type to delete it.
MusicProject::~MusicProject() = default;

// The undo manager is bound to one song, so the copy gets its own, with no steps in it. Sharing
// the identity marks both objects as the same song.
MusicProject::MusicProject (const MusicProject& other)
    : MusicProjectFields (other),
      undoManager (std::make_unique<ProjectUndoManager> (*this)),
      identity (other.identity)
{
}

MusicProject& MusicProject::operator= (const MusicProject& other)
{
    // Without this test, assigning a song to itself would throw away its undo history.
    if (this == &other)
        return *this;

    MusicProjectFields::operator= (other);
    identity = other.identity;
    // The existing manager already belongs to this object and is kept, but its steps describe the
    // replaced content and must go. A song that was moved from has no manager and gets a new one,
    // which makes it fully usable again.
    if (undoManager != nullptr)
        undoManager->getHistory().clearUndoHistory();
    else
        undoManager = std::make_unique<ProjectUndoManager> (*this);
    return *this;
}

// Moving the base takes only the fields declared there, so undoManager and identity can still be
// read from `other` afterwards.
MusicProject::MusicProject (MusicProject&& other) noexcept
    : MusicProjectFields (std::move (other)),
      undoManager (std::move (other.undoManager)),
      identity (other.identity)
{
    // The manager came from `other` and still refers to it; without a new owner, an undo would act
    // on the moved-from song.
    if (undoManager != nullptr)
        undoManager->setOwner (*this);
}

MusicProject& MusicProject::operator= (MusicProject&& other) noexcept
{
    if (this == &other)
        return *this;

    MusicProjectFields::operator= (std::move (other));
    // Destroys this song's own history and takes over the other one. If `other` was itself moved
    // from, this song ends up without an undo manager too.
    undoManager = std::move (other.undoManager);
    identity = other.identity;
    if (undoManager != nullptr)
        undoManager->setOwner (*this);
    return *this;
}

//==============================================================================
juce::var MusicProject::toVar() const
{
    // Only this nested form is written; the flat timeSigNumerator and timeSigDenominator keys are
    // merely read, in loadFromVarInternal(). The raw object pointers need no delete, because the
    // var that wraps each one holds a counted reference.
    auto* timeSignature = new juce::DynamicObject();
    timeSignature->setProperty (kNumerator, timeSigNumerator);
    timeSignature->setProperty (kDenominator, timeSigDenominator);

    auto* object = new juce::DynamicObject();
    object->setProperty (kVersion, version);
    object->setProperty (kPpq, ppq);
    object->setProperty (kTempoBpm, (double) tempoBpm);
    object->setProperty (kMasterVolume, (double) masterVolume);
    object->setProperty (kTimeSignature, timeSignature);
    object->setProperty (kKeyRootNote, keyRootNote);
    object->setProperty (kScale, scale);
    object->setProperty (kMasterEq, masterEq.toVar());
    object->setProperty (kMasterComp, masterComp.toVar());
    object->setProperty (kMasterLimiter, masterLimiter.toVar());
    object->setProperty (kMasterStereo, masterStereo.toVar());
    object->setProperty (kMasterSaturation, masterSaturation.toVar());
    if (! masterFxChain.empty())
        object->setProperty (kMasterFxChain, VarHelper::toVarArray (masterFxChain));
    object->setProperty (kLoopStartTick, loopStartTick);
    object->setProperty (kLoopEnabled, loopEnabled);
    object->setProperty (kLoopEndTick, loopEndTick);
    object->setProperty (kSnapGridTicks, snapGridTicks);
    if (! markers.empty())
        object->setProperty (kMarkers, VarHelper::toVarArray (markers));
    object->setProperty (kTracks, VarHelper::toVarArray (tracks.asVector()));
    // The active index means nothing without tabs, and the loader reads it only when the tabs key
    // holds an array, so the two keys are written together.
    if (! tabs.empty())
    {
        object->setProperty (kTabs, VarHelper::toVarArray (tabs));
        object->setProperty (kActiveTabIndex, activeTabIndex);
    }
    if (! agentMetadata.isEmpty())
    {
        auto* metadata = new juce::DynamicObject();
        // Empty texts are left out; the loader reads a missing key back as empty text.
        for (const auto& [key, text] : { std::pair (kEngine, agentMetadata.engine), std::pair (kModel, agentMetadata.model),
                                         std::pair (kPrompt, agentMetadata.prompt), std::pair (kComposedAt, agentMetadata.composedAt) })
            if (text.isNotEmpty())
                metadata->setProperty (key, text);
        object->setProperty (kAgentMetadata, metadata);
    }
    return object;
}

// Fills the song from parsed JSON. The undo history is left alone, so a caller that loads a
// different song has to clear it, as fromJson() does.
bool MusicProject::loadFromVarInternal (const juce::var& value, LoadRefusal* refusal)
{
    // Writes the reason only on failure: after a successful load the caller's `refusal` still
    // holds what it held before.
    const auto refuse = [refusal] (LoadRefusal why)
    {
        if (refusal != nullptr)
            *refusal = why;
        return false;
    };
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return refuse ({ LoadRefusal::Kind::notASong });
    const auto& properties = object->getProperties();
    const auto* trackArray = properties.getVarPointer (kTracks);
    // The version, ppq and tempo keys only have to be present, since their values are read
    // leniently and clamped later. The tracks must be a real array, as sizeRefusal() relies on it.
    if (! properties.contains (kVersion) || ! properties.contains (kPpq) || ! properties.contains (kTempoBpm)
        || trackArray == nullptr || ! trackArray->isArray())
        return refuse ({ LoadRefusal::Kind::notASong });
    // Measured on the raw JSON, before any track is built, so an oversized file is turned down
    // while the current song is still whole.
    if (const auto tooLarge = sizeRefusal (*trackArray); tooLarge.kind != LoadRefusal::Kind::none)
        return refuse (tooLarge);

    // From here on the load always completes: the document holds another song.
    identity = newIdentity();
    version = VarHelper::getString (object, kVersion, "1.0.0", BoundedText::kMaxNameLength);
    ppq = VarHelper::getInt (object, kPpq, 480);
    tempoBpm = VarHelper::getFloat (object, kTempoBpm, 120.0f);
    masterVolume = VarHelper::getFloat (object, kMasterVolume, 0.8f);

    // Later sources win: 4/4 first, then the flat keys, then the nested object, each falling back
    // on the value so far. A file with timeSigNumerator 3 and a nested numerator of 6 but no
    // denominators loads as 6/4.
    timeSigNumerator = 4;
    timeSigDenominator = 4;
    if (properties.contains (kTimeSigNumerator))
        timeSigNumerator = VarHelper::getInt (object, kTimeSigNumerator, 4);
    if (properties.contains (kTimeSigDenominator))
        timeSigDenominator = VarHelper::getInt (object, kTimeSigDenominator, 4);
    if (auto* signature = properties[kTimeSignature].getDynamicObject())
    {
        timeSigNumerator = VarHelper::getInt (signature, kNumerator, timeSigNumerator);
        timeSigDenominator = VarHelper::getInt (signature, kDenominator, timeSigDenominator);
    }

    keyRootNote = VarHelper::getInt (object, kKeyRootNote, 0);
    scale = VarHelper::getString (object, kScale, "major", BoundedText::kMaxNameLength);
    if (const auto* eq = properties.getVarPointer (kMasterEq))
        masterEq = TrackEQParams::fromVar (*eq);
    if (const auto* comp = properties.getVarPointer (kMasterComp))
        masterComp = TrackCompParams::fromVar (*comp);
    if (const auto* limiter = properties.getVarPointer (kMasterLimiter))
        masterLimiter = MasterLimiterParams::fromVar (*limiter);
    if (const auto* stereo = properties.getVarPointer (kMasterStereo))
        masterStereo = MasterStereoParams::fromVar (*stereo);
    if (const auto* saturation = properties.getVarPointer (kMasterSaturation))
        masterSaturation = MasterSaturationParams::fromVar (*saturation);
    masterFxChain = VarHelper::getArray<TrackFxSlot> (object, kMasterFxChain);

    loopStartTick = VarHelper::getInt (object, kLoopStartTick, 0);
    loopEnabled = VarHelper::getBool (object, kLoopEnabled, false);
    const auto loopEndRead = VarHelper::getInt (object, kLoopEndTick, 0);
    snapGridTicks = VarHelper::getInt (object, kSnapGridTicks, 0);
    loopEndTick = loopEndRead;
    // Needs the loop, tempo and signature values read above. It gets the end as the file had it,
    // so that a missing or zero end is told apart from a loop that is set but inverted.
    sanitizeSongFields (loopEndRead);

    markers = VarHelper::getArray<Marker> (object, kMarkers);
    // Has to come before the tabs: addTracksById() looks up the old track ids in this list.
    tracks = VarHelper::getArray<MusicTrack> (object, kTracks);

    tabs.clear();
    activeTabIndex = 0;
    if (const auto* tabArray = properties.getVarPointer (kTabs); tabArray != nullptr && tabArray->isArray())
    {
        for (const auto& element : *tabArray->getArray())
        {
            auto tab = ProjectTab::fromVar (element);
            // The ids are consulted only when no usable index was read, so indices win where a tab
            // has both. The element is tested again because ProjectTab::fromVar() also accepts a
            // value that is no object.
            if (tab.trackIndices.empty())
                if (const auto* ids = element.getDynamicObject() != nullptr
                                          ? element.getDynamicObject()->getProperties().getVarPointer (kTrackIds)
                                          : nullptr;
                    ids != nullptr && ids->isArray())
                    addTracksById (tab, *ids, tracks);
            tabs.push_back (std::move (tab));
        }
        // With three tabs a stored index of 7 becomes 2. An empty list is handled apart, since its
        // upper limit would be -1, below the lower one.
        activeTabIndex = tabs.empty() ? 0 : juce::jlimit (0, (int) tabs.size() - 1,
                                                          VarHelper::getInt (object, kActiveTabIndex, 0));
    }

    // Cleared first, so a file without metadata does not keep that of the song it replaces.
    agentMetadata = {};
    if (auto* metadata = properties[kAgentMetadata].getDynamicObject())
    {
        agentMetadata.engine = VarHelper::getString (metadata, kEngine, {}, BoundedText::kMaxNameLength);
        agentMetadata.model = VarHelper::getString (metadata, kModel, {}, BoundedText::kMaxNameLength);
        agentMetadata.prompt = VarHelper::getString (metadata, kPrompt, {}, BoundedText::kMaxNoteLength);
        agentMetadata.composedAt = VarHelper::getString (metadata, kComposedAt, {}, BoundedText::kMaxNameLength);
    }

    // Comes last, when both tracks and tabs are in place; a file with no tabs key or an empty list
    // arrives here without any.
    ensureTabsExist();
    return true;
}

bool MusicProject::fromJson (const juce::String& text, const std::function<void (double)>& onParseProgress,
                             LoadRefusal* refusal)
{
    const auto parsed = SafeJson::parse (text, onParseProgress);
    if (parsed.isVoid())
    {
        if (refusal != nullptr)
            *refusal = { LoadRefusal::Kind::notASong };
        return false;
    }
    // A refused file leaves both the song and its undo history as they were.
    if (! loadFromVarInternal (parsed, refusal))
        return false;
    // The recorded steps belong to the song that was just replaced; undoing one would bring its
    // content back into the new song.
    clearUndoHistory();
    return true;
}

// Clamps the song-level numbers and repairs the loop. `loopEndAsStored` is the loop end before
// clamping; at 0 or below the loop counts as not set and is not repaired.
void MusicProject::sanitizeSongFields (int loopEndAsStored)
{
    // Clamped before the loop is repaired, because ppq is the length given to a repaired loop.
    ppq = kPpqRange.clamp (ppq);
    tempoBpm = kTempoBpmRange.clamp (tempoBpm);
    masterVolume = kMasterVolumeRange.clamp (masterVolume);
    timeSigNumerator = kTimeSigValueRange.clamp (timeSigNumerator);
    timeSigDenominator = kTimeSigValueRange.clamp (timeSigDenominator);
    keyRootNote = kKeyRootNoteRange.clamp (keyRootNote);
    loopStartTick = TickMath::clampTick (loopStartTick);
    loopEndTick = TickMath::clampTick (loopEndTick);
    // With ppq 480, a loop from 960 to 480 becomes 960 to 1440. Near the top of the tick range the
    // start moves back instead, so that a whole beat still fits.
    if (loopEndAsStored > 0 && loopStartTick >= loopEndTick)
    {
        // An empty or inverted loop becomes one beat long, kept inside the tick range.
        loopStartTick = std::min (loopStartTick, TickMath::kMaxTick - ppq);
        loopEndTick = loopStartTick + ppq;
    }
}

void MusicProject::sanitizeAll()
{
    for (auto& track : tracks)
        track.sanitize();
    sanitizeAllButTracks();
}

void MusicProject::sanitizeAllButTracks()
{
    // In memory the current end stands in for the stored one, so a song whose loop end is 0 keeps
    // it.
    sanitizeSongFields (loopEndTick);
    masterEq.sanitize();
    masterComp.sanitize();
    masterLimiter.sanitize();
    masterStereo.sanitize();
    masterSaturation.sanitize();
    // Only the position is checked here; marker names are shortened when they are read, in
    // Marker::fromVar().
    for (auto& marker : markers)
        marker.tick = TickMath::clampTick (marker.tick);
    ensureTabsExist();
}

MusicProject MusicProject::sanitizedCopy() const
{
    // Unlike the copy constructor, this gives the result a new identity, because only the field
    // part is assigned below. The original stays untouched, and its size is not checked as
    // sanitizeInPlace() does.
    MusicProject copy { WithoutDefaultSong {} };
    static_cast<MusicProjectFields&> (copy) = *this;
    copy.sanitizeAll();
    return copy;
}

bool MusicProject::sanitizeInPlace()
{
    // Tested before anything is changed, so false means the song is exactly as it was.
    if (! hasSaneSize (tracks))
        return false;
    sanitizeAll();
    return true;
}

juce::String MusicProject::toJson() const
{
    // The writer puts its text straight into the stream, without building the tree of objects that
    // toVar() makes.
    juce::MemoryOutputStream out;
    SongJsonWriter::write (*this, out);
    return out.toUTF8();
}

//==============================================================================
void MusicProject::pushUndoSnapshot (const juce::String& description)
{
    if (undoManager != nullptr)
        undoManager->captureSnapshot (description);
}

// Without an undo manager, as after a move, these four report false and change nothing.
bool MusicProject::canUndo() const  { return undoManager != nullptr && undoManager->getHistory().canUndo(); }
bool MusicProject::canRedo() const  { return undoManager != nullptr && undoManager->getHistory().canRedo(); }
bool MusicProject::undo()           { return undoManager != nullptr && undoManager->getHistory().undo(); }
bool MusicProject::redo()           { return undoManager != nullptr && undoManager->getHistory().redo(); }

void MusicProject::clearUndoHistory()
{
    if (undoManager != nullptr)
        undoManager->getHistory().clearUndoHistory();
}

void MusicProject::setUndoBackupProjectFile (const juce::File& file)
{
    if (undoManager == nullptr)
        return;
    // The file is remembered even when it does not exist yet, but the name is taken only from an
    // existing one: "Ballad.json" gives "Ballad". Until then the name set before stays.
    undoManager->backupProjectFile = file;
    if (file.existsAsFile())
        undoManager->backupProjectName = file.getFileNameWithoutExtension();
}

void MusicProject::setUndoBackupProjectName (const juce::String& name)
{
    // An empty name is ignored, so the last known name is kept for the backups.
    if (undoManager != nullptr && name.isNotEmpty())
        undoManager->backupProjectName = name;
}
