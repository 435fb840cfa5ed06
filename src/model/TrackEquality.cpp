/*
 * Compares two tracks field by field, descending from the track through its clips, effects,
 * automation and drum pattern to single notes, points and steps. Each record type has its own
 * predicate, and sameLists applies one to two vectors in order. The chains of && stop at the first
 * difference, so cheap fields stand before long lists. A field added to one of these records must
 * be added to its predicate too, or two tracks that differ only there would count as the same.
 */
#include "model/TrackEquality.h"

#include <algorithm>

namespace
{
    // The sizes are compared first because std::equal is given no end for b and would read past a
    // shorter one. Order counts: the same items in another order are a different list.
    template <typename Record, typename Same>
    bool sameLists (const std::vector<Record>& a, const std::vector<Record>& b, Same same)
    {
        return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), same);
    }

    // The id is part of the comparison, so two notes that sound alike but have different ids are
    // not the same.
    bool sameNote (const MusicNote& a, const MusicNote& b)
    {
        return a.pitch == b.pitch && a.startTick == b.startTick && a.durationTick == b.durationTick
            && a.velocity == b.velocity && a.id == b.id;
    }

    // The notes come last, so a clip that was only moved or renamed is told apart without walking
    // them.
    bool sameClip (const MusicClip& a, const MusicClip& b)
    {
        return a.startTick == b.startTick && a.lengthTick == b.lengthTick && a.clipMuted == b.clipMuted && a.id == b.id
            && a.name == b.name && sameLists (a.notes, b.notes, sameNote);
    }

    bool sameAudioClip (const AudioClip& a, const AudioClip& b)
    {
        return a.id == b.id && a.name == b.name && a.filePath == b.filePath && a.startTick == b.startTick
            && a.lengthTick == b.lengthTick && a.sourceSampleRate == b.sourceSampleRate
            && a.sourceNumChannels == b.sourceNumChannels && a.sourceLengthSamples == b.sourceLengthSamples;
    }

    bool sameVideoClip (const VideoClip& a, const VideoClip& b)
    {
        return a.id == b.id && a.name == b.name && a.filePath == b.filePath && a.startTick == b.startTick
            && a.lengthTick == b.lengthTick && a.sourceDurationMs == b.sourceDurationMs;
    }

    // The state stands last since it can be far longer than the other fields together.
    bool sameInstrument (const MusicInstrument& a, const MusicInstrument& b)
    {
        return a.kind == b.kind && a.preset == b.preset && a.pluginId == b.pluginId && a.pluginProgramName == b.pluginProgramName
            && a.pluginProgramIndex == b.pluginProgramIndex && a.midiChannel == b.midiChannel && a.gmProgram == b.gmProgram
            && a.gmBankMsb == b.gmBankMsb && a.gmBankLsb == b.gmBankLsb && a.state == b.state;
    }

    // A band's settings count even while the band or the whole EQ is off, so that a copy standing
    // in for the track brings them back when it is switched on. Values are compared exactly, with
    // no tolerance: the smallest turn of a knob is a change.
    bool sameEq (const TrackEQParams& a, const TrackEQParams& b)
    {
        return a.lowEnabled == b.lowEnabled && a.lowFreq == b.lowFreq && a.lowGainDb == b.lowGainDb && a.lowQ == b.lowQ
            && a.midEnabled == b.midEnabled && a.midFreq == b.midFreq && a.midGainDb == b.midGainDb && a.midQ == b.midQ
            && a.highEnabled == b.highEnabled && a.highFreq == b.highFreq && a.highGainDb == b.highGainDb
            && a.highQ == b.highQ && a.eqEnabled == b.eqEnabled;
    }

    bool sameComp (const TrackCompParams& a, const TrackCompParams& b)
    {
        return a.enabled == b.enabled && a.thresholdDb == b.thresholdDb && a.ratio == b.ratio && a.attackMs == b.attackMs
            && a.releaseMs == b.releaseMs && a.makeupGainDb == b.makeupGainDb;
    }

    bool sameDelay (const TrackDelayParams& a, const TrackDelayParams& b)
    {
        return a.enabled == b.enabled && a.timeMs == b.timeMs && a.feedback == b.feedback && a.mix == b.mix
            && a.preset == b.preset;
    }

    bool sameReverb (const TrackReverbParams& a, const TrackReverbParams& b)
    {
        return a.enabled == b.enabled && a.roomSize == b.roomSize && a.damping == b.damping && a.width == b.width
            && a.mix == b.mix && a.preset == b.preset;
    }

    // A bypassed slot is still compared whole, its state included.
    bool sameSlot (const TrackFxSlot& a, const TrackFxSlot& b)
    {
        return a.pluginId == b.pluginId && a.pluginName == b.pluginName && a.bypass == b.bypass && a.state == b.state;
    }

    // Points are matched by position in the list, so both lanes must hold them in the same order.
    bool sameLane (const AutomationLane& a, const AutomationLane& b)
    {
        return a.param == b.param
            && sameLists (a.points, b.points, [] (const AutomationPoint& p, const AutomationPoint& q)
                          { return p.tick == q.tick && p.value == q.value; });
    }

    // The length of a.steps bounds the walk, not numSteps, so b.steps must hold at least as many.
    bool sameRow (const DrumRow& a, const DrumRow& b)
    {
        // Every step, the unused ones past numSteps too: a copy must be the track exactly.
        return a.name == b.name && a.pitch == b.pitch && a.numSteps == b.numSteps
            && std::equal (a.steps.begin(), a.steps.end(), b.steps.begin(), [] (const DrumStep& s, const DrumStep& t)
                           { return s.active == t.active && s.velocity == t.velocity; });
    }

    // clipId and madeClip count too: patterns with equal rows but tied to different clips are not
    // the same.
    bool samePattern (const DrumPattern& a, const DrumPattern& b)
    {
        return a.id == b.id && a.name == b.name && a.numSteps == b.numSteps && a.clipId == b.clipId
            && a.madeClip == b.madeClip && a.swing == b.swing && sameLists (a.rows, b.rows, sameRow);
    }
}

namespace TrackEquality
{
    // The drum pattern is compared even when hasDrumPattern is false on both sides, so a pattern
    // left in an unused field still tells two tracks apart. The clips with their notes come at the
    // very end, usually the longest part, and are reached only when all else is equal.
    bool same (const MusicTrack& a, const MusicTrack& b)
    {
        return a.id == b.id && a.name == b.name && a.role == b.role && a.muted == b.muted && a.solo == b.solo
            && a.volume == b.volume && a.pan == b.pan && a.colour == b.colour && a.midiVolume == b.midiVolume
            && a.midiExpression == b.midiExpression && a.midiPan == b.midiPan && a.automationWrite == b.automationWrite
            && a.automationRead == b.automationRead && a.hasDrumPattern == b.hasDrumPattern
            && sameInstrument (a.instrument, b.instrument) && sameEq (a.eq, b.eq) && sameComp (a.comp, b.comp)
            && sameDelay (a.delay, b.delay) && sameReverb (a.reverb, b.reverb) && sameLists (a.fxChain, b.fxChain, sameSlot)
            && sameLists (a.automationLanes, b.automationLanes, sameLane) && samePattern (a.drumPattern, b.drumPattern)
            && sameLists (a.audioClips, b.audioClips, sameAudioClip) && sameLists (a.videoClips, b.videoClips, sameVideoClip)
            && sameLists (a.clips, b.clips, sameClip);
    }
}
