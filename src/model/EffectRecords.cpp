/*
 * Converts the song's effect settings to and from JSON-like vars and brings their values back into
 * range. For the strip and master records, one table per type lists key, member and range, and
 * three templates walk that table to sanitize, write and read. The public methods at the end just
 * forward to those templates, so a setting is added by giving the struct a member and its table a
 * row. Hosted plug-in slots have no table and are converted by hand.
 */
#include "model/EffectRecords.h"

#include "model/JsonKeys.h"
#include "model/VarHelper.h"

namespace
{
    using JsonKeys::kPluginId;
    using JsonKeys::kState;
    const juce::Identifier kPluginName ("pluginName"), kBypass ("bypass");

    /** One stored field of an effect record: its key and member. A number is clamped to its range;
        a text is either optional (stored only when set) or required (empty takes the default back). */
    template <typename Record>
    struct Field
    {
        // One of the three member pointers (flag, number, text) is set and tells the field's kind;
        // the templates below branch on which one is not null. The helper functions fill this
        // struct by position, so reordering its members means changing them too.
        juce::Identifier key;
        bool Record::* flag = nullptr;
        float Record::* number = nullptr;
        ValueRange<float> range {};
        juce::String Record::* text = nullptr;
        bool required = false;
    };

    template <typename Record>
    Field<Record> flag (const char* key, bool Record::* member)
    {
        // The remaining members keep their null defaults, which is what marks this field as a
        // flag.
        return { key, member };
    }

    template <typename Record>
    Field<Record> number (const char* key, float Record::* member, ValueRange<float> range)
    {
        // The null fills the flag slot, so the member pointer lands in the number slot and the
        // range follows it.
        return { key, nullptr, member, range };
    }

    template <typename Record>
    Field<Record> optionalText (const char* key, juce::String Record::* member)
    {
        // Two nulls and an empty range skip the flag and number slots; the final false is what
        // lets an empty text be left out of the file.
        return { key, nullptr, nullptr, {}, member, false };
    }

    template <typename Record>
    Field<Record> requiredText (const char* key, juce::String Record::* member)
    {
        return { key, nullptr, nullptr, {}, member, true };
    }

    template <typename Record>
    using Fields = std::vector<Field<Record>>;

    // Each record's fields in the order a song file stores them.
    template <typename Record>
    const Fields<Record>& fieldsOf();

    template <>
    const Fields<TrackEQParams>& fieldsOf()
    {
        using R = TrackEQParams;
        // Built on the first call and shared by later ones. The keys are the file format: with a
        // renamed key, the value in an existing song is no longer found and the default is used.
        // The row order here decides the stored order, so eqEnabled comes first although the
        // struct declares it last.
        static const Fields<R> fields {
            flag ("eqEnabled", &R::eqEnabled),
            flag ("lowEnabled", &R::lowEnabled),
            number ("lowFreq", &R::lowFreq, R::kFreqRange),
            number ("lowGainDb", &R::lowGainDb, R::kGainDbRange),
            number ("lowQ", &R::lowQ, R::kQRange),
            flag ("midEnabled", &R::midEnabled),
            number ("midFreq", &R::midFreq, R::kFreqRange),
            number ("midGainDb", &R::midGainDb, R::kGainDbRange),
            number ("midQ", &R::midQ, R::kQRange),
            flag ("highEnabled", &R::highEnabled),
            number ("highFreq", &R::highFreq, R::kFreqRange),
            number ("highGainDb", &R::highGainDb, R::kGainDbRange),
            number ("highQ", &R::highQ, R::kQRange),
        };
        return fields;
    }

    template <>
    const Fields<TrackCompParams>& fieldsOf()
    {
        using R = TrackCompParams;
        // The key "enabled" recurs in other tables without a clash, because each record is written
        // into an object of its own.
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            number ("thresholdDb", &R::thresholdDb, R::kThresholdDbRange),
            number ("ratio", &R::ratio, R::kRatioRange),
            number ("attackMs", &R::attackMs, R::kAttackMsRange),
            number ("releaseMs", &R::releaseMs, R::kReleaseMsRange),
            number ("makeupGainDb", &R::makeupGainDb, R::kMakeupGainDbRange),
        };
        return fields;
    }

    template <>
    const Fields<TrackDelayParams>& fieldsOf()
    {
        using R = TrackDelayParams;
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            number ("timeMs", &R::timeMs, R::kTimeMsRange),
            number ("feedback", &R::feedback, R::kFeedbackRange),
            number ("mix", &R::mix, R::kMixRange),
            optionalText ("preset", &R::preset),
        };
        return fields;
    }

    template <>
    const Fields<TrackReverbParams>& fieldsOf()
    {
        using R = TrackReverbParams;
        // The four amounts share one range of 0..1, so a change to kAmountRange moves the limits
        // of all of them.
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            number ("roomSize", &R::roomSize, R::kAmountRange),
            number ("damping", &R::damping, R::kAmountRange),
            number ("width", &R::width, R::kAmountRange),
            number ("mix", &R::mix, R::kAmountRange),
            optionalText ("preset", &R::preset),
        };
        return fields;
    }

    template <>
    const Fields<MasterLimiterParams>& fieldsOf()
    {
        using R = MasterLimiterParams;
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            number ("ceilingDbtp", &R::ceilingDbtp, R::kCeilingDbtpRange),
            number ("targetLufs", &R::targetLufs, R::kTargetLufsRange),
        };
        return fields;
    }

    template <>
    const Fields<MasterStereoParams>& fieldsOf()
    {
        using R = MasterStereoParams;
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            number ("widthPercent", &R::widthPercent, R::kWidthPercentRange),
            number ("monoBelowHz", &R::monoBelowHz, R::kMonoBelowHzRange),
        };
        return fields;
    }

    template <>
    const Fields<MasterSaturationParams>& fieldsOf()
    {
        using R = MasterSaturationParams;
        // The type is the one required text in these tables: it is written even when empty, and
        // sanitizing replaces an empty one with the struct's initial value.
        static const Fields<R> fields {
            flag ("enabled", &R::enabled),
            requiredText ("type", &R::type),
            number ("drive", &R::drive, R::kDriveRange),
            number ("mixPercent", &R::mixPercent, R::kMixPercentRange),
        };
        return fields;
    }

    template <typename Record>
    void sanitizeFields (Record& record)
    {
        // A default-constructed record, made once per type, so the fallback text comes from the
        // struct's own initialiser and is not repeated here.
        static const Record defaults;
        for (const auto& field : fieldsOf<Record>())
        {
            // Flags need no check and optional texts may stay empty, so both pass through
            // untouched. A ratio of 50 becomes 20, and an empty saturation type becomes "tape".
            if (field.number != nullptr)
                record.*field.number = field.range.clamp (record.*field.number);
            else if (field.text != nullptr && field.required && (record.*field.text).isEmpty())
                record.*field.text = defaults.*field.text;
        }
    }

    template <typename Record>
    juce::var fieldsToVar (const Record& record)
    {
        // The object is reference counted; the var made from it on return takes ownership, so
        // nothing deletes it here.
        auto* object = new juce::DynamicObject();
        for (const auto& field : fieldsOf<Record>())
        {
            // Values are written as they stand, without clamping. The last branch uses the text
            // pointer without a null check, which relies on a row that is neither flag nor number
            // being a text. An empty optional text leaves no key behind, and reading then gives
            // the record's default.
            if (field.flag != nullptr)
                object->setProperty (field.key, record.*field.flag);
            else if (field.number != nullptr)
                object->setProperty (field.key, (double) (record.*field.number));   // the file format stores doubles
            else if (field.required || (record.*field.text).isNotEmpty())
                object->setProperty (field.key, record.*field.text);
        }
        return object;
    }

    // A missing key keeps the record's default.
    template <typename Record>
    Record fieldsFromVar (const juce::var& value)
    {
        // Starts from the defaults, so a value that is not an object yields a complete default
        // record and not an error.
        Record record;
        auto* object = value.getDynamicObject();
        if (object == nullptr)
            return record;

        for (const auto& field : fieldsOf<Record>())
        {
            // The member's current value is passed as the fallback; since the record is fresh,
            // that is its default.
            if (field.flag != nullptr)
                record.*field.flag = VarHelper::getBool (object, field.key, record.*field.flag);
            else if (field.number != nullptr)
                record.*field.number = VarHelper::getFloat (object, field.key, record.*field.number);
            else
                record.*field.text = VarHelper::getString (object, field.key, record.*field.text);
        }
        // Runs after the whole record is read, so hand-edited or damaged numbers cannot leave
        // their range: a stored lowFreq of 5 loads as 20.
        sanitizeFields (record);
        return record;
    }
}

//==============================================================================
void TrackEQParams::sanitize() noexcept                  { sanitizeFields (*this); }
void TrackCompParams::sanitize() noexcept                { sanitizeFields (*this); }
void TrackDelayParams::sanitize() noexcept               { sanitizeFields (*this); }
void TrackReverbParams::sanitize() noexcept              { sanitizeFields (*this); }
void MasterLimiterParams::sanitize() noexcept            { sanitizeFields (*this); }
void MasterStereoParams::sanitize() noexcept             { sanitizeFields (*this); }
// The one sanitize that may assign a string, and the one not declared noexcept.
void MasterSaturationParams::sanitize()                  { sanitizeFields (*this); }

// Does not sanitize first: a value set out of range in memory is stored that way and is clamped
// when it is read back.
juce::var TrackEQParams::toVar() const                   { return fieldsToVar (*this); }
juce::var TrackCompParams::toVar() const                 { return fieldsToVar (*this); }
juce::var TrackDelayParams::toVar() const                { return fieldsToVar (*this); }
juce::var TrackReverbParams::toVar() const               { return fieldsToVar (*this); }
juce::var MasterLimiterParams::toVar() const             { return fieldsToVar (*this); }
juce::var MasterStereoParams::toVar() const              { return fieldsToVar (*this); }
juce::var MasterSaturationParams::toVar() const          { return fieldsToVar (*this); }

// The record type must be named here, because it appears only in the template's return type and
// cannot be deduced from the argument.
TrackEQParams TrackEQParams::fromVar (const juce::var& value)                   { return fieldsFromVar<TrackEQParams> (value); }
TrackCompParams TrackCompParams::fromVar (const juce::var& value)               { return fieldsFromVar<TrackCompParams> (value); }
TrackDelayParams TrackDelayParams::fromVar (const juce::var& value)             { return fieldsFromVar<TrackDelayParams> (value); }
TrackReverbParams TrackReverbParams::fromVar (const juce::var& value)           { return fieldsFromVar<TrackReverbParams> (value); }
MasterLimiterParams MasterLimiterParams::fromVar (const juce::var& value)       { return fieldsFromVar<MasterLimiterParams> (value); }
MasterStereoParams MasterStereoParams::fromVar (const juce::var& value)         { return fieldsFromVar<MasterStereoParams> (value); }
MasterSaturationParams MasterSaturationParams::fromVar (const juce::var& value) { return fieldsFromVar<MasterSaturationParams> (value); }

//==============================================================================
juce::var TrackFxSlot::toVar() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty (kPluginId, pluginId);
    object->setProperty (kPluginName, pluginName);
    object->setProperty (kBypass, bypass);
    // The plug-in's state is binary, so it is stored as base64 text. A slot without state gets no
    // key at all.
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
    // The name is limited to kMaxNameLength; the plugin id is read without such a limit, as a
    // shortened id would no longer match its plug-in.
    slot.pluginName = VarHelper::getString (object, kPluginName, {}, BoundedText::kMaxNameLength);
    slot.bypass = VarHelper::getBool (object, kBypass, false);
    slot.state = VarHelper::getStateBlock (object, kState);
    return slot;
}
