/*
 * Turns notes and clips into JUCE vars and back, and holds their fields to the ranges the rest of
 * the model expects. Writing copies the fields as they stand, while reading takes a fallback for
 * an absent key and then clamps, so a record built here from damaged data still has usable ticks.
 * A value that is not an object gives a default record instead of an error. Audio and video clips
 * share their placement helpers, and MIDI clips join them only for the clamping.
 */
#include "model/ClipRecords.h"

#include "model/JsonKeys.h"
#include "model/TickMath.h"
#include "model/VarHelper.h"

#include <algorithm>
#include <limits>

namespace
{
    using JsonKeys::kId;
    using JsonKeys::kName;
    using JsonKeys::kNotes;
    using JsonKeys::kPitch;
    using JsonKeys::kVelocity;
    // These names are used for writing and for reading alike. Changing the text of one makes data
    // saved earlier fall back to the default for that field.
    const juce::Identifier kFilePath ("filePath"),
        kStartTick ("startTick"), kDurationTick ("durationTick"),
        kLengthTick ("lengthTick"), kClipMuted ("clipMuted"),
        kSourceSampleRate ("sourceSampleRate"), kSourceNumChannels ("sourceNumChannels"),
        kSourceLengthSamples ("sourceLengthSamples"), kSourceDurationMs ("sourceDurationMs");

    // The keys audio and video clips share, in their write order.
    template <typename MediaClip>
    juce::DynamicObject* writePlacement (const MediaClip& clip)
    {
        // The object leaves here as a raw pointer without an owner. It is first held when toVar
        // returns it as a juce::var, so a caller must not return early in between.
        auto* object = new juce::DynamicObject();
        object->setProperty (kId, clip.id);
        object->setProperty (kName, clip.name);
        object->setProperty (kFilePath, clip.filePath);
        object->setProperty (kStartTick, clip.startTick);
        object->setProperty (kLengthTick, clip.lengthTick);
        return object;
    }

    template <typename MediaClip>
    void readPlacement (juce::DynamicObject* object, MediaClip& clip)
    {
        // Absent ticks read as 0 here, not as the struct's defaults. The caller has to sanitize
        // afterwards, which raises a length of 0 to 1.
        clip.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
        clip.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
        clip.filePath = VarHelper::getString (object, kFilePath, {});
        clip.startTick = VarHelper::getInt (object, kStartTick, 0);
        clip.lengthTick = VarHelper::getInt (object, kLengthTick, 0);
    }

    template <typename Clip>
    void sanitizePlacement (Clip& clip) noexcept
    {
        clip.startTick = TickMath::clampTick (clip.startTick);
        clip.lengthTick = TickMath::clampLength (clip.lengthTick);
    }
}

//==============================================================================
void MusicNote::sanitize() noexcept
{
    // Each field is clamped on its own, so startTick + durationTick may still pass the largest
    // tick. Code that adds the two does so in 64 bits.
    pitch = kPitchRange.clamp (pitch);
    startTick = TickMath::clampTick (startTick);
    durationTick = TickMath::clampLength (durationTick);
    velocity = kVelocityRange.clamp (velocity);
}

void MusicClip::sanitize() noexcept
{
    sanitizePlacement (*this);
    for (auto& note : notes)
        note.sanitize();
}

void AudioClip::sanitize() noexcept
{
    sanitizePlacement (*this);
    sourceSampleRate = kSourceSampleRateRange.clamp (sourceSampleRate);
    sourceNumChannels = kSourceNumChannelsRange.clamp (sourceNumChannels);
    // A negative count becomes 0, the value that stands for a file not read yet.
    sourceLengthSamples = std::max (0, sourceLengthSamples);
}

void VideoClip::sanitize() noexcept
{
    sanitizePlacement (*this);
    // The upper bound is the largest finite double, so an infinite duration comes down to a finite
    // number.
    sourceDurationMs = ValueRange<double> { 0.0, std::numeric_limits<double>::max() }.clamp (sourceDurationMs);
}

//==============================================================================
juce::var MusicNote::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kPitch, pitch);
    object->setProperty (kStartTick, startTick);
    object->setProperty (kDurationTick, durationTick);
    object->setProperty (kVelocity, velocity);
    return object;
}

MusicNote MusicNote::fromVar (const juce::var& value)
{
    MusicNote note;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return note;

    note.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    note.pitch = VarHelper::getInt (object, kPitch, 0);
    note.startTick = VarHelper::getInt (object, kStartTick, 0);
    note.durationTick = VarHelper::getInt (object, kDurationTick, 0);
    // A missing velocity reads as 0, which sanitize lifts to 1. The struct's default of 100
    // applies only when the value is no object at all.
    note.velocity = VarHelper::getInt (object, kVelocity, 0);
    note.sanitize();
    return note;
}

//==============================================================================
int MusicClip::endTick() const
{
    // The sums run in 64 bits because a late start plus a long note could overflow an int; only
    // the result is brought back to int. A clip at 960 of length 1920 ends at 2880, but with a
    // note at 1800 lasting 480 it ends at 960 + 2280 = 3240.
    const std::int64_t start = startTick;
    auto end = start + std::max (lengthTick, 1);
    for (const auto& note : notes)
    {
        const auto relativeEnd = std::max<std::int64_t> ((std::int64_t) note.startTick + std::max (note.durationTick, 1), 1);
        end = std::max (end, start + relativeEnd);
    }
    return TickMath::saturateToInt (end);
}

void MusicClip::sortNotes()
{
    // With distinct ids the result does not depend on the order the notes were added in. Notes
    // given as (start 480, pitch 64), (0, 67), (480, 60) come out as (0, 67), (480, 60), (480,
    // 64).
    std::stable_sort (notes.begin(), notes.end(), [] (const MusicNote& a, const MusicNote& b)
    {
        if (a.startTick != b.startTick)
            return a.startTick < b.startTick;
        if (a.pitch != b.pitch)
            return a.pitch < b.pitch;
        return a.id < b.id;
    });
}

juce::var MusicClip::toVar() const
{
    juce::Array<juce::var> noteArray;
    noteArray.ensureStorageAllocated ((int) notes.size());
    for (const auto& note : notes)
        noteArray.add (note.toVar());

    auto* object = new juce::DynamicObject();
    object->setProperty (kId, id);
    object->setProperty (kName, name);
    object->setProperty (kStartTick, startTick);
    object->setProperty (kLengthTick, lengthTick);
    // The mute is written only when set. The reader takes an absent key as false, so nothing is
    // lost.
    if (clipMuted)
        object->setProperty (kClipMuted, true);
    object->setProperty (kNotes, std::move (noteArray));
    return object;
}

MusicClip MusicClip::fromVar (const juce::var& value)
{
    MusicClip clip;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return clip;

    clip.id = VarHelper::getString (object, kId, {}, BoundedText::kMaxIdLength);
    clip.name = VarHelper::getString (object, kName, {}, BoundedText::kMaxNameLength);
    clip.startTick = VarHelper::getInt (object, kStartTick, 0);
    clip.lengthTick = VarHelper::getInt (object, kLengthTick, 0);
    clip.clipMuted = VarHelper::getBool (object, kClipMuted, false);
    clip.notes = VarHelper::getArray<MusicNote> (object, kNotes);
    // MusicNote::fromVar clamps what it reads, so only the clip's own ticks are left to do here.
    sanitizePlacement (clip);
    return clip;
}

//==============================================================================
int AudioClip::endTick() const
{
    // An audio clip has no notes that could outlast it, so its length alone decides the end. A
    // length of 0 still counts as one tick.
    return TickMath::saturatingAdd (startTick, std::max (lengthTick, 1));
}

juce::var AudioClip::toVar() const
{
    auto* object = writePlacement (*this);
    object->setProperty (kSourceSampleRate, sourceSampleRate);
    object->setProperty (kSourceNumChannels, sourceNumChannels);
    object->setProperty (kSourceLengthSamples, sourceLengthSamples);
    return object;
}

AudioClip AudioClip::fromVar (const juce::var& value)
{
    AudioClip clip;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return clip;

    readPlacement (object, clip);
    // The fallbacks equal the struct's defaults. A rate that is present but out of range goes to
    // the nearest bound in sanitize: 4000 becomes 8000.
    clip.sourceSampleRate = VarHelper::getDouble (object, kSourceSampleRate, 44100.0);
    clip.sourceNumChannels = VarHelper::getInt (object, kSourceNumChannels, 1);
    clip.sourceLengthSamples = VarHelper::getInt (object, kSourceLengthSamples, 0);
    clip.sanitize();
    return clip;
}

//==============================================================================
juce::var VideoClip::toVar() const
{
    auto* object = writePlacement (*this);
    object->setProperty (kSourceDurationMs, sourceDurationMs);
    return object;
}

VideoClip VideoClip::fromVar (const juce::var& value)
{
    VideoClip clip;
    auto* object = value.getDynamicObject();
    if (object == nullptr)
        return clip;

    readPlacement (object, clip);
    clip.sourceDurationMs = VarHelper::getDouble (object, kSourceDurationMs, 0.0);
    clip.sanitize();
    return clip;
}
