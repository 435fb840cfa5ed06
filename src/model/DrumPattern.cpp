#include "model/DrumPattern.h"

#include "model/JsonKeys.h"
#include "model/TickMath.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kId;
    using JsonKeys::kName;
    using JsonKeys::kPitch;
    using JsonKeys::kRows;
    using JsonKeys::kVelocity;
    const juce::Identifier kActive ("active"),
        kNumSteps ("numSteps"), kSteps ("steps");
}

//==============================================================================
juce::var DrumStep::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kActive, active);
    object->setProperty (kVelocity, velocity);
    return object;
}

DrumStep DrumStep::fromVar (const juce::var& value)
{
    DrumStep step;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return step;

    step.active = VarHelper::getBool (object, kActive, false);
    step.velocity = kVelocityRange.clamp (VarHelper::getInt (object, kVelocity, 100));
    return step;
}

//==============================================================================
void DrumRow::sanitize() noexcept
{
    const auto used = std::clamp (numSteps, 0, kMaxSteps);
    for (int i = 0; i < kMaxSteps; ++i)
    {
        auto& step = steps[(size_t) i];
        if (i >= used)
            step = {};
        step.velocity = DrumStep::kVelocityRange.clamp (step.velocity);
    }
    pitch = kPitchRange.clamp (pitch);
    numSteps = kNumStepsRange.clamp (numSteps);
}

juce::var DrumRow::toVar() const
{
    juce::Array<juce::var> stepArray;
    const auto used = juce::jlimit (0, kMaxSteps, numSteps);
    for (int i = 0; i < used; ++i)
        stepArray.add (steps[(size_t) i].toVar());

    auto* object = new juce::DynamicObject();
    object->setProperty (kName, name);
    object->setProperty (kPitch, pitch);
    object->setProperty (kNumSteps, numSteps);
    object->setProperty (kSteps, std::move (stepArray));
    return object;
}

DrumRow DrumRow::fromVar (const juce::var& value)
{
    DrumRow row;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return row;

    row.name = VarHelper::getString (object, kName, {});
    row.pitch = kPitchRange.clamp (VarHelper::getInt (object, kPitch, 36));
    row.numSteps = kNumStepsRange.clamp (VarHelper::getInt (object, kNumSteps, 16));
    if (const auto* stepArray = object->getProperties().getVarPointer (kSteps); stepArray != nullptr && stepArray->isArray())
    {
        const auto count = std::min (stepArray->size(), kMaxSteps);
        for (int i = 0; i < count; ++i)
            row.steps[(size_t) i] = DrumStep::fromVar ((*stepArray)[i]);
    }
    return row;
}

//==============================================================================
void DrumPattern::sanitize() noexcept
{
    numSteps = DrumRow::kNumStepsRange.clamp (numSteps);
    for (auto& row : rows)
        row.sanitize();
}

void DrumPattern::fillClip (MusicClip& clip, int ppq, float swing) const
{
    clip.notes.clear();
    if (rows.empty() || numSteps <= 0)
        return;

    const int step = ppq / 4;
    clip.lengthTick = TickMath::clampLength ((std::int64_t) numSteps * step);
    const int swingOffset = (int) ((float) step * swing * 0.5f);

    for (const auto& row : rows)
    {
        const auto count = std::min ({ numSteps, row.numSteps, DrumRow::kMaxSteps });
        for (int i = 0; i < count; ++i)
        {
            const auto& drumStep = row.steps[(size_t) i];
            if (! drumStep.active)
                continue;

            MusicNote note;
            note.id = juce::Uuid().toString();
            note.pitch = row.pitch;
            note.startTick = step * i + ((swing > 0.0f && (i % 2) == 1) ? swingOffset : 0);
            note.durationTick = std::max (1, step - 1);   // below 8 ppq a sixteenth has no tick to spare
            note.velocity = drumStep.velocity;
            clip.notes.push_back (std::move (note));
        }
    }
}

juce::var DrumPattern::toVar() const
{
    juce::Array<juce::var> rowArray;
    for (const auto& row : rows)
        rowArray.add (row.toVar());

    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kNumSteps, numSteps);
    object->setProperty (kRows, std::move (rowArray));
    return object;
}

DrumPattern DrumPattern::fromVar (const juce::var& value)
{
    DrumPattern pattern;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return pattern;

    pattern.id = VarHelper::getString (object, kId, {});
    pattern.name = VarHelper::getString (object, kName, "Pattern");
    pattern.numSteps = DrumRow::kNumStepsRange.clamp (VarHelper::getInt (object, kNumSteps, 16));
    pattern.rows = VarHelper::getArray<DrumRow> (object, kRows);
    return pattern;
}
