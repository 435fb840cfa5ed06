/*
 * Converts tracks and their automation to and from the object tree of the project file, and works
 * out where a track's clips lie in time. Each fromVar starts from a default record, so a value
 * that is not an object yields that default, and numbers are clamped as they are read. The
 * sanitize methods apply the ranges to records already in memory. The overlap test and the search
 * for a free place look at MIDI clips alone and share one rule: a clip covers its start tick but
 * not its end tick.
 */
#include "model/MusicTrack.h"

#include "model/JsonKeys.h"
#include "model/TickMath.h"
#include "model/VarHelper.h"

#include <algorithm>

namespace
{
    using JsonKeys::kClips;
    using JsonKeys::kDrumPattern;
    using JsonKeys::kId;
    using JsonKeys::kInstrument;
    using JsonKeys::kName;
    using JsonKeys::kTick;
    // toVar and fromVar share these keys. Changing a text here would make the loader miss that
    // value in files already saved.
    const juce::Identifier kValue ("value"), kParam ("param"), kPoints ("points");
    const juce::Identifier kRole ("role"), kMuted ("muted"),
        kSolo ("solo"), kVolume ("volume"), kPan ("pan"), kMidiVolume ("midiVolume"),
        kMidiExpression ("midiExpression"), kMidiPan ("midiPan"), kColour ("colour"),
        kAudioClips ("audioClips"), kVideoClips ("videoClips"), kAutomationWrite ("automationWrite"),
        kAutomationRead ("automationRead"), kAutomationLanes ("automationLanes"), kEq ("eq"), kComp ("comp"),
        kDelay ("delay"), kReverb ("reverb"), kFxChain ("fxChain");

    // A clip's range with the end excluded, in 64 bits so that adding a length to a position
    // cannot overflow.
    struct Extent
    {
        std::int64_t start, end;
    };

    Extent extentOf (const MusicClip& clip)
    {
        return { clip.startTick, clip.endTick() };
    }
}

//==============================================================================
juce::var AutomationPoint::toVar() const
{
    // The object is reference counted: the juce::var made from it on return keeps it alive, so it
    // is not deleted by hand.
    auto* object = new juce::DynamicObject();
    object->setProperty (kTick, tick);
    object->setProperty (kValue, (double) value);
    return object;
}

AutomationPoint AutomationPoint::fromVar (const juce::var& value)
{
    AutomationPoint point;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return point;

    point.tick = TickMath::clampTick (VarHelper::getInt (object, kTick, 0));
    point.value = kValueRange.clamp (VarHelper::getFloat (object, kValue, 0.0f));
    return point;
}

juce::var AutomationLane::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kParam, param);
    object->setProperty (kPoints, VarHelper::toVarArray (points));
    return object;
}

AutomationLane AutomationLane::fromVar (const juce::var& value)
{
    AutomationLane lane;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return lane;

    lane.param = VarHelper::getString (object, kParam, {}, BoundedText::kMaxNameLength);
    lane.points = VarHelper::getArray<AutomationPoint> (object, kPoints);
    // The points are already clamped one by one; this call is needed for their order.
    lane.sanitize();
    return lane;
}

void AutomationLane::sanitize()
{
    for (auto& point : points)
    {
        point.tick = TickMath::clampTick (point.tick);
        point.value = AutomationPoint::kValueRange.clamp (point.value);
    }
    // Stable, so points sharing a tick keep their stored order, as a sudden jump in value needs.
    // Clamping comes first: points beyond the last tick then count as equal and also stay in
    // stored order.
    std::stable_sort (points.begin(), points.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
}

//==============================================================================
void MusicTrack::sanitize()
{
    instrument.sanitize();
    volume = kVolumeRange.clamp (volume);
    pan = kPanRange.clamp (pan);
    midiVolume = kMidiValueRange.clamp (midiVolume);
    midiExpression = kMidiValueRange.clamp (midiExpression);
    midiPan = kMidiValueRange.clamp (midiPan);
    eq.sanitize();
    comp.sanitize();
    delay.sanitize();
    reverb.sanitize();
    for (auto& clip : clips)
        clip.sanitize();
    for (auto& clip : audioClips)
        clip.sanitize();
    for (auto& clip : videoClips)
        clip.sanitize();
    for (auto& lane : automationLanes)
        lane.sanitize();
    if (hasDrumPattern)
        drumPattern.sanitize();
    else
        drumPattern = {};
}

int MusicTrack::getEndTick() const
{
    // Video clips are left out, so they do not lengthen the song end that
    // MusicProject::getSongEndTick builds from this.
    int end = 0;
    for (const auto& clip : clips)
        end = std::max (end, clip.endTick());
    for (const auto& clip : audioClips)
        end = std::max (end, clip.endTick());
    return end;
}

bool MusicTrack::wouldClipOverlap (int startTick, int lengthTick, int ignoreIndex) const
{
    // The arguments are held to their ranges first, so the answer is for the clip as it would be
    // stored, not for the raw numbers.
    const std::int64_t start = TickMath::clampTick (startTick);
    const std::int64_t end = start + TickMath::clampLength (lengthTick);

    for (size_t i = 0; i < clips.size(); ++i)
    {
        if ((int) i == ignoreIndex)
            continue;
        const auto extent = extentOf (clips[i]);
        // Both comparisons are strict. Against a clip at 0..1920, a new one starting at 1920 is
        // free and one starting at 1919 overlaps.
        if (start < extent.end && extent.start < end)
            return true;
    }
    return false;
}

int MusicTrack::findNextFreePosition (int startTick, int lengthTick) const
{
    const std::int64_t length = TickMath::clampLength (lengthTick);
    std::int64_t position = TickMath::clampTick (startTick);

    // One sweep over the clips in order of their start: a clip that overlaps the candidate range
    // moves it to the clip's end, which no earlier clip can overlap again. The positions skipped all
    // overlap the clip that caused the move, so the result is the earliest free place.
    std::vector<Extent> extents;
    extents.reserve (clips.size());
    for (const auto& clip : clips)
        extents.push_back (extentOf (clip));
    // Sorts the copied extents, since the track's own clips need not be in order of start and must
    // keep their places in the list.
    std::sort (extents.begin(), extents.end(), [] (const Extent& a, const Extent& b) { return a.start < b.start; });

    for (const auto& extent : extents)
    {
        // The gap before this clip is large enough, and later clips start no earlier, so the
        // search is over. With clips at 0..1920 and 2400..4320, a search from 0 for 480 ticks ends
        // here at 1920, while one for 960 ticks moves on to 4320.
        if (extent.start >= position + length)
            break;
        // A clip that ends at or before the candidate must not pull it back, hence the test.
        if (position < extent.end)
            position = extent.end;
    }
    return TickMath::clampTick (position);
}

//==============================================================================
juce::var MusicTrack::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kRole, role);
    object->setProperty (kInstrument, instrument.toVar());
    object->setProperty (kMuted, muted);
    object->setProperty (kSolo, solo);
    object->setProperty (kVolume, (double) volume);
    object->setProperty (kPan, (double) pan);
    object->setProperty (kMidiVolume, midiVolume);
    object->setProperty (kMidiExpression, midiExpression);
    object->setProperty (kMidiPan, midiPan);
    // Widened to 64 bits because an opaque colour such as 0xff4a90d9 has its top bit set and would
    // turn negative as a 32-bit int.
    object->setProperty (kColour, (juce::int64) colour);
    object->setProperty (kClips, VarHelper::toVarArray (clips));
    object->setProperty (kAudioClips, VarHelper::toVarArray (audioClips));
    // Video clips, automation lanes and the effect chain are written only when there are some;
    // clips and audioClips are written even when empty.
    if (! videoClips.empty())
        object->setProperty (kVideoClips, VarHelper::toVarArray (videoClips));
    object->setProperty (kAutomationWrite, automationWrite);
    object->setProperty (kAutomationRead, automationRead);
    if (! automationLanes.empty())
        object->setProperty (kAutomationLanes, VarHelper::toVarArray (automationLanes));
    object->setProperty (kEq, eq.toVar());
    object->setProperty (kComp, comp.toVar());
    object->setProperty (kDelay, delay.toVar());
    object->setProperty (kReverb, reverb.toVar());
    if (! fxChain.empty())
        object->setProperty (kFxChain, VarHelper::toVarArray (fxChain));
    // The key's presence stands for hasDrumPattern, which has no key of its own: fromVar sets the
    // flag when it finds the pattern.
    if (hasDrumPattern)
        object->setProperty (kDrumPattern, drumPattern.toVar());
    return object;
}

MusicTrack MusicTrack::fromVar (const juce::var& value)
{
    MusicTrack track;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return track;

    track.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    track.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
    track.role = VarHelper::getString (object, kRole, {}, BoundedText::kMaxNameLength);
    // The nested records are replaced only when their key is found; otherwise the default made
    // with the track stays.
    if (const auto* instrument = VarHelper::find (object, kInstrument))
        track.instrument = MusicInstrument::fromVar (*instrument);
    track.muted = VarHelper::getBool (object, kMuted, false);
    track.solo = VarHelper::getBool (object, kSolo, false);
    // The fallbacks here are for files that lack the key and are separate from the member
    // defaults: volume falls back to 0.75 where a new track has 0.3, and midiVolume to 100 where a
    // new track has 127. Changing one set does not change the other.
    track.volume = kVolumeRange.clamp (VarHelper::getFloat (object, kVolume, 0.75f));
    track.pan = kPanRange.clamp (VarHelper::getFloat (object, kPan, 0.0f));
    track.midiVolume = kMidiValueRange.clamp (VarHelper::getInt (object, kMidiVolume, 100));
    track.midiExpression = kMidiValueRange.clamp (VarHelper::getInt (object, kMidiExpression, 127));
    track.midiPan = kMidiValueRange.clamp (VarHelper::getInt (object, kMidiPan, 64));
    // The mask keeps the low 32 bits, so a colour stored as a negative number still loads: -1
    // becomes 0xffffffff.
    track.colour = (juce::uint32) (VarHelper::getInt64 (object, kColour, 0xff4a90d9) & 0xffffffff);
    track.clips = VarHelper::getArray<MusicClip> (object, kClips);
    track.audioClips = VarHelper::getArray<AudioClip> (object, kAudioClips);
    track.videoClips = VarHelper::getArray<VideoClip> (object, kVideoClips);
    track.automationLanes = VarHelper::getArray<AutomationLane> (object, kAutomationLanes);
    track.fxChain = VarHelper::getArray<TrackFxSlot> (object, kFxChain);
    track.automationWrite = VarHelper::getBool (object, kAutomationWrite, false);
    track.automationRead = VarHelper::getBool (object, kAutomationRead, true);
    if (const auto* eq = VarHelper::find (object, kEq))
        track.eq = TrackEQParams::fromVar (*eq);
    if (const auto* comp = VarHelper::find (object, kComp))
        track.comp = TrackCompParams::fromVar (*comp);
    if (const auto* delay = VarHelper::find (object, kDelay))
        track.delay = TrackDelayParams::fromVar (*delay);
    if (const auto* reverb = VarHelper::find (object, kReverb))
        track.reverb = TrackReverbParams::fromVar (*reverb);
    if (const auto* pattern = VarHelper::find (object, kDrumPattern))
    {
        track.drumPattern = DrumPattern::fromVar (*pattern);
        track.hasDrumPattern = true;
    }
    return track;
}
