/*
 * Connects an effect editor to the song's record and to the audio side that plays it. The target
 * remembers only an id, or that it stands for the master bus, and looks the track up afresh in
 * each call. An edit takes three steps in order: beginEdit, a change to the record that eq, comp,
 * reverb or delay returns, then push with that record. Push does not write the song's record
 * itself.
 */
#include "mixing/EffectEditorTarget.h"

#include "audio/AudioEngine.h"
#include "audio/TrackProcessor.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TrackLookup.h"

namespace
{
    // An index outside the track list gives an empty id instead of reading past the end.
    juce::String idOfTrack (MainComponent& owner, int trackIndex)
    {
        const auto& tracks = owner.getProject().tracks;
        return juce::isPositiveAndBelow (trackIndex, (int) tracks.size()) ? tracks[(size_t) trackIndex].id : juce::String();
    }
}

// The initialisers rely on the order of the members: master has to be set before trackId, which
// reads it.
EffectEditorTarget::EffectEditorTarget (MainComponent& mainComponent, int index)
    : owner (mainComponent),
      master (index == -1),
      trackId (master ? juce::String() : idOfTrack (mainComponent, index))
{
}

int EffectEditorTarget::trackIndex() const
{
    return master ? -1 : TrackLookup::indexOfId (owner.getProject(), trackId);
}

// The pointer leads into the song's own track list, so use it at once and ask again after anything
// that may add, remove or reorder tracks.
MusicTrack* EffectEditorTarget::track() const
{
    const auto index = trackIndex();
    return index >= 0 ? &owner.getProject().tracks[(size_t) index] : nullptr;
}

TrackEQParams* EffectEditorTarget::eq() const
{
    if (master)
        return &owner.getProject().masterEq;
    auto* found = track();
    return found != nullptr ? &found->eq : nullptr;
}

TrackCompParams* EffectEditorTarget::comp() const
{
    if (master)
        return &owner.getProject().masterComp;
    auto* found = track();
    return found != nullptr ? &found->comp : nullptr;
}

// The master bus needs no test of its own: its track index is -1, so track() is null and so is the
// result. The delay works the same way.
TrackReverbParams* EffectEditorTarget::reverb() const
{
    auto* found = track();
    return found != nullptr ? &found->reverb : nullptr;
}

TrackDelayParams* EffectEditorTarget::delay() const
{
    auto* found = track();
    return found != nullptr ? &found->delay : nullptr;
}

void EffectEditorTarget::beginEdit() const
{
    ProjectUndoManager::beginInPlaceStepOf (owner.getProject(), "effect");
}

void EffectEditorTarget::push (const TrackEQParams& params) const
{
    auto& engine = owner.getAudioEngine();
    // For a track the running strip may be absent; the engine step is then skipped, but the song
    // is still reported as edited, because the record changed either way.
    if (master)
        engine.setMasterEqParams (params);
    else if (auto* strip = engine.getTrackProcessor (trackIndex()))
        strip->getEffects().setEQParams (params);
    owner.songEditedInPlace();
}

void EffectEditorTarget::push (const TrackCompParams& params) const
{
    auto& engine = owner.getAudioEngine();
    if (master)
        engine.setMasterCompParams (params);
    else if (auto* strip = engine.getTrackProcessor (trackIndex()))
        strip->getEffects().setCompParams (params);
    owner.songEditedInPlace();
}

void EffectEditorTarget::push (const TrackReverbParams& params) const
{
    // There is no master branch, as the master bus has no reverb record to push.
    if (auto* strip = owner.getAudioEngine().getTrackProcessor (trackIndex()))
        strip->getEffects().setReverbParams (params);
    owner.songEditedInPlace();
}

void EffectEditorTarget::push (const TrackDelayParams& params) const
{
    if (auto* strip = owner.getAudioEngine().getTrackProcessor (trackIndex()))
        strip->getEffects().setDelayParams (params);
    owner.songEditedInPlace();
}

float EffectEditorTarget::gainReductionDb() const
{
    auto& engine = owner.getAudioEngine();
    if (master)
        return engine.getMasterGainReductionDb();
    // The strip is looked up at every reading and not kept, so a meter that polls this follows a
    // strip that is rebuilt or goes away.
    const auto* strip = engine.getTrackProcessor (trackIndex());
    return strip != nullptr ? strip->getGainReductionDb() : 0.0f;
}
