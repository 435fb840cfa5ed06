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

    // Reads a float key with the record's own value as the default, then clamps it.
    void readClamped (juce::DynamicObject* object, const juce::Identifier& key, float& field, float lo, float hi)
    {
        field = VarHelper::clampFloat (VarHelper::getFloat (object, key, field), lo, hi);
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
    readClamped (object, kLowFreq, eq.lowFreq, 20.0f, 20000.0f);
    readClamped (object, kLowGainDb, eq.lowGainDb, -18.0f, 18.0f);
    readClamped (object, kLowQ, eq.lowQ, 0.1f, 10.0f);
    readBool (object, kMidEnabled, eq.midEnabled);
    readClamped (object, kMidFreq, eq.midFreq, 20.0f, 20000.0f);
    readClamped (object, kMidGainDb, eq.midGainDb, -18.0f, 18.0f);
    readClamped (object, kMidQ, eq.midQ, 0.1f, 10.0f);
    readBool (object, kHighEnabled, eq.highEnabled);
    readClamped (object, kHighFreq, eq.highFreq, 20.0f, 20000.0f);
    readClamped (object, kHighGainDb, eq.highGainDb, -18.0f, 18.0f);
    readClamped (object, kHighQ, eq.highQ, 0.1f, 10.0f);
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
    readClamped (object, kThresholdDb, comp.thresholdDb, -80.0f, 0.0f);
    readClamped (object, kRatio, comp.ratio, 1.0f, 20.0f);
    readClamped (object, kAttackMs, comp.attackMs, 0.1f, 200.0f);
    readClamped (object, kReleaseMs, comp.releaseMs, 5.0f, 5000.0f);
    readClamped (object, kMakeupGainDb, comp.makeupGainDb, -24.0f, 24.0f);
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
    readClamped (object, kTimeMs, delay.timeMs, 1.0f, 2000.0f);
    readClamped (object, kFeedback, delay.feedback, 0.0f, 0.95f);
    readClamped (object, kMix, delay.mix, 0.0f, 1.0f);
    delay.preset = VarHelper::getString (object, kPreset, {});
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
    readClamped (object, kRoomSize, reverb.roomSize, 0.0f, 1.0f);
    readClamped (object, kDamping, reverb.damping, 0.0f, 1.0f);
    readClamped (object, kWidth, reverb.width, 0.0f, 1.0f);
    readClamped (object, kMix, reverb.mix, 0.0f, 1.0f);
    reverb.preset = VarHelper::getString (object, kPreset, {});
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
    readClamped (object, kCeilingDbtp, limiter.ceilingDbtp, -24.0f, 0.0f);
    readClamped (object, kTargetLufs, limiter.targetLufs, -30.0f, -6.0f);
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
    readClamped (object, kWidthPercent, stereo.widthPercent, 0.0f, 200.0f);
    readClamped (object, kMonoBelowHz, stereo.monoBelowHz, 0.0f, 1000.0f);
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
    if (saturation.type.isEmpty())
        saturation.type = "tape";
    readClamped (object, kDrive, saturation.drive, 0.0f, 100.0f);
    readClamped (object, kMixPercent, saturation.mixPercent, 0.0f, 100.0f);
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
