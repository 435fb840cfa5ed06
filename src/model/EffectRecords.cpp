#include "model/EffectRecords.h"

#include "model/VarHelper.h"

namespace
{
    const juce::Identifier kEqEnabled ("eqEnabled"), kLowEnabled ("lowEnabled"), kLowFreq ("lowFreq"),
        kLowGainDb ("lowGainDb"), kLowQ ("lowQ"), kMidEnabled ("midEnabled"), kMidFreq ("midFreq"),
        kMidGainDb ("midGainDb"), kMidQ ("midQ"), kHighEnabled ("highEnabled"), kHighFreq ("highFreq"),
        kHighGainDb ("highGainDb"), kHighQ ("highQ");
    const juce::Identifier kEnabled ("enabled"), kThresholdDb ("thresholdDb"), kRatio ("ratio"),
        kAttackMs ("attackMs"), kReleaseMs ("releaseMs"), kMakeupGainDb ("makeupGainDb");
    const juce::Identifier kTimeMs ("timeMs"), kFeedback ("feedback"), kMix ("mix"), kPreset ("preset"),
        kRoomSize ("roomSize"), kDamping ("damping"), kWidth ("width");
    const juce::Identifier kCeilingDbtp ("ceilingDbtp"), kTargetLufs ("targetLufs"), kWidthPercent ("widthPercent"),
        kMonoBelowHz ("monoBelowHz"), kType ("type"), kDrive ("drive"), kMixPercent ("mixPercent");
    const juce::Identifier kPluginId ("pluginId"), kPluginName ("pluginName"), kBypass ("bypass"), kState ("state");

    // Reads a float key with the record's own value as the default.
    void readFloat (juce::DynamicObject* object, const juce::Identifier& key, float& field)
    {
        field = VarHelper::getFloat (object, key, field);
    }

    void readBool (juce::DynamicObject* object, const juce::Identifier& key, bool& field)
    {
        field = VarHelper::getBool (object, key, field);
    }

    // Floats are written widened to double, as the file format stores them.
    void put (juce::DynamicObject& object, const juce::Identifier& key, float value)
    {
        object.setProperty (key, (double) value);
    }
}

//==============================================================================
void TrackEQParams::sanitize() noexcept
{
    for (auto* freq : { &lowFreq, &midFreq, &highFreq })
        *freq = kFreqRange.clamp (*freq);
    for (auto* gain : { &lowGainDb, &midGainDb, &highGainDb })
        *gain = kGainDbRange.clamp (*gain);
    for (auto* q : { &lowQ, &midQ, &highQ })
        *q = kQRange.clamp (*q);
}

void TrackCompParams::sanitize() noexcept
{
    thresholdDb = kThresholdDbRange.clamp (thresholdDb);
    ratio = kRatioRange.clamp (ratio);
    attackMs = kAttackMsRange.clamp (attackMs);
    releaseMs = kReleaseMsRange.clamp (releaseMs);
    makeupGainDb = kMakeupGainDbRange.clamp (makeupGainDb);
}

void TrackDelayParams::sanitize() noexcept
{
    timeMs = kTimeMsRange.clamp (timeMs);
    feedback = kFeedbackRange.clamp (feedback);
    mix = kMixRange.clamp (mix);
}

void TrackReverbParams::sanitize() noexcept
{
    for (auto* amount : { &roomSize, &damping, &width, &mix })
        *amount = kAmountRange.clamp (*amount);
}

void MasterLimiterParams::sanitize() noexcept
{
    ceilingDbtp = kCeilingDbtpRange.clamp (ceilingDbtp);
    targetLufs = kTargetLufsRange.clamp (targetLufs);
}

void MasterStereoParams::sanitize() noexcept
{
    widthPercent = kWidthPercentRange.clamp (widthPercent);
    monoBelowHz = kMonoBelowHzRange.clamp (monoBelowHz);
}

void MasterSaturationParams::sanitize()
{
    if (type.isEmpty())
        type = "tape";
    drive = kDriveRange.clamp (drive);
    mixPercent = kMixPercentRange.clamp (mixPercent);
}

//==============================================================================
juce::var TrackEQParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEqEnabled, eqEnabled);
    object->setProperty (kLowEnabled, lowEnabled);
    put (*object, kLowFreq, lowFreq);
    put (*object, kLowGainDb, lowGainDb);
    put (*object, kLowQ, lowQ);
    object->setProperty (kMidEnabled, midEnabled);
    put (*object, kMidFreq, midFreq);
    put (*object, kMidGainDb, midGainDb);
    put (*object, kMidQ, midQ);
    object->setProperty (kHighEnabled, highEnabled);
    put (*object, kHighFreq, highFreq);
    put (*object, kHighGainDb, highGainDb);
    put (*object, kHighQ, highQ);
    return object;
}

TrackEQParams TrackEQParams::fromVar (const juce::var& value)
{
    TrackEQParams eq;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return eq;

    readBool (object, kEqEnabled, eq.eqEnabled);
    readBool (object, kLowEnabled, eq.lowEnabled);
    readFloat (object, kLowFreq, eq.lowFreq);
    readFloat (object, kLowGainDb, eq.lowGainDb);
    readFloat (object, kLowQ, eq.lowQ);
    readBool (object, kMidEnabled, eq.midEnabled);
    readFloat (object, kMidFreq, eq.midFreq);
    readFloat (object, kMidGainDb, eq.midGainDb);
    readFloat (object, kMidQ, eq.midQ);
    readBool (object, kHighEnabled, eq.highEnabled);
    readFloat (object, kHighFreq, eq.highFreq);
    readFloat (object, kHighGainDb, eq.highGainDb);
    readFloat (object, kHighQ, eq.highQ);
    eq.sanitize();
    return eq;
}

//==============================================================================
juce::var TrackCompParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    put (*object, kThresholdDb, thresholdDb);
    put (*object, kRatio, ratio);
    put (*object, kAttackMs, attackMs);
    put (*object, kReleaseMs, releaseMs);
    put (*object, kMakeupGainDb, makeupGainDb);
    return object;
}

TrackCompParams TrackCompParams::fromVar (const juce::var& value)
{
    TrackCompParams comp;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return comp;

    readBool (object, kEnabled, comp.enabled);
    readFloat (object, kThresholdDb, comp.thresholdDb);
    readFloat (object, kRatio, comp.ratio);
    readFloat (object, kAttackMs, comp.attackMs);
    readFloat (object, kReleaseMs, comp.releaseMs);
    readFloat (object, kMakeupGainDb, comp.makeupGainDb);
    comp.sanitize();
    return comp;
}

//==============================================================================
juce::var TrackDelayParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    put (*object, kTimeMs, timeMs);
    put (*object, kFeedback, feedback);
    put (*object, kMix, mix);
    if (preset.isNotEmpty())
        object->setProperty (kPreset, preset);
    return object;
}

TrackDelayParams TrackDelayParams::fromVar (const juce::var& value)
{
    TrackDelayParams delay;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return delay;

    readBool (object, kEnabled, delay.enabled);
    readFloat (object, kTimeMs, delay.timeMs);
    readFloat (object, kFeedback, delay.feedback);
    readFloat (object, kMix, delay.mix);
    delay.preset = VarHelper::getString (object, kPreset, {});
    delay.sanitize();
    return delay;
}

//==============================================================================
juce::var TrackReverbParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    put (*object, kRoomSize, roomSize);
    put (*object, kDamping, damping);
    put (*object, kWidth, width);
    put (*object, kMix, mix);
    if (preset.isNotEmpty())
        object->setProperty (kPreset, preset);
    return object;
}

TrackReverbParams TrackReverbParams::fromVar (const juce::var& value)
{
    TrackReverbParams reverb;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return reverb;

    readBool (object, kEnabled, reverb.enabled);
    readFloat (object, kRoomSize, reverb.roomSize);
    readFloat (object, kDamping, reverb.damping);
    readFloat (object, kWidth, reverb.width);
    readFloat (object, kMix, reverb.mix);
    reverb.preset = VarHelper::getString (object, kPreset, {});
    reverb.sanitize();
    return reverb;
}

//==============================================================================
juce::var MasterLimiterParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    put (*object, kCeilingDbtp, ceilingDbtp);
    put (*object, kTargetLufs, targetLufs);
    return object;
}

MasterLimiterParams MasterLimiterParams::fromVar (const juce::var& value)
{
    MasterLimiterParams limiter;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return limiter;

    readBool (object, kEnabled, limiter.enabled);
    readFloat (object, kCeilingDbtp, limiter.ceilingDbtp);
    readFloat (object, kTargetLufs, limiter.targetLufs);
    limiter.sanitize();
    return limiter;
}

//==============================================================================
juce::var MasterStereoParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    put (*object, kWidthPercent, widthPercent);
    put (*object, kMonoBelowHz, monoBelowHz);
    return object;
}

MasterStereoParams MasterStereoParams::fromVar (const juce::var& value)
{
    MasterStereoParams stereo;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return stereo;

    readBool (object, kEnabled, stereo.enabled);
    readFloat (object, kWidthPercent, stereo.widthPercent);
    readFloat (object, kMonoBelowHz, stereo.monoBelowHz);
    stereo.sanitize();
    return stereo;
}

//==============================================================================
juce::var MasterSaturationParams::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kEnabled, enabled);
    object->setProperty (kType, type);
    put (*object, kDrive, drive);
    put (*object, kMixPercent, mixPercent);
    return object;
}

MasterSaturationParams MasterSaturationParams::fromVar (const juce::var& value)
{
    MasterSaturationParams saturation;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return saturation;

    readBool (object, kEnabled, saturation.enabled);
    saturation.type = VarHelper::getString (object, kType, "tape");
    readFloat (object, kDrive, saturation.drive);
    readFloat (object, kMixPercent, saturation.mixPercent);
    saturation.sanitize();
    return saturation;
}

//==============================================================================
juce::var TrackFxSlot::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kPluginId, pluginId);
    object->setProperty (kPluginName, pluginName);
    object->setProperty (kBypass, bypass);
    if (! state.isEmpty())
        object->setProperty (kState, VarHelper::stateToBase64 (state));
    return object;
}

TrackFxSlot TrackFxSlot::fromVar (const juce::var& value)
{
    TrackFxSlot slot;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return slot;

    slot.pluginId = VarHelper::getString (object, kPluginId, {});
    slot.pluginName = VarHelper::getString (object, kPluginName, {});
    slot.bypass = VarHelper::getBool (object, kBypass, false);
    slot.state = VarHelper::getStateBlock (object, kState);
    return slot;
}
