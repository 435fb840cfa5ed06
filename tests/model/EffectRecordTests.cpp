/*
 * Checks how seven effect records are stored, against tables that repeat their keys, defaults and
 * ranges by hand. A table row reaches its field through a member pointer, so three generic checks
 * can walk a table without naming a field. They drive the record's toVar, fromVar and sanitize:
 * one goes out to JSON text and back, one reads sources that hold no fields, one feeds in numbers
 * past the limits. The test at the end sends each table through all three. Each check builds its
 * own records, so their order does not matter.
 */
#include "model/EffectRecords.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
    // What each effect record stores, written out here independently of the code: the key (in the
    // order songs on disk have them), the default a missing key takes and the range a number keeps.
    template <typename Record>
    struct StoredField
    {
        const char* key;
        // The builders below set one of these three pointers per row, and that choice is the row's
        // type. The round trip and defaults checks ask for flag, then number, and take the rest as
        // text, so a row with no pointer set would be read through a null member pointer.
        bool Record::* flag = nullptr;
        float Record::* number = nullptr;
        juce::String Record::* text = nullptr;
        bool defaultFlag = false;
        // These mean something only beside a number pointer; flag and text rows keep the zeros.
        float defaultNumber = 0.0f, min = 0.0f, max = 0.0f;
        const char* defaultText = "";   // a text with an empty default is stored only when set
    };

    // The braces fill in the key and leave the other members at their own initial values. Record
    // is deduced from the member pointer, so table rows need not spell it out.
    template <typename Record>
    StoredField<Record> flag (const char* key, bool Record::* member, bool byDefault)
    {
        StoredField<Record> field { key };
        field.flag = member;
        field.defaultFlag = byDefault;
        return field;
    }

    // Default, lower limit and upper limit are three floats in a row, so the compiler cannot
    // notice a swap. lowFreq passes 100, 20, 20000: default 100 within 20 to 20000.
    template <typename Record>
    StoredField<Record> number (const char* key, float Record::* member, float byDefault, float min, float max)
    {
        StoredField<Record> field { key };
        field.number = member;
        field.defaultNumber = byDefault;
        field.min = min;
        field.max = max;
        return field;
    }

    // byDefault also decides whether a new record must write the key: "tape" expects it to be
    // there, an empty text expects it to be absent.
    template <typename Record>
    StoredField<Record> text (const char* key, juce::String Record::* member, const char* byDefault)
    {
        StoredField<Record> field { key };
        field.text = member;
        field.defaultText = byDefault;
        return field;
    }

    template <typename Record>
    using Table = std::vector<StoredField<Record>>;

    // Rows must stand in the order toVar writes the keys; moving one fails the round trip. The
    // frequencies and Qs have lower limits above 0, so a NaN there ends at 20 or 0.1, not at 0.
    const Table<TrackEQParams> kEq {
        flag ("eqEnabled", &TrackEQParams::eqEnabled, false),
        flag ("lowEnabled", &TrackEQParams::lowEnabled, true),
        number ("lowFreq", &TrackEQParams::lowFreq, 100.0f, 20.0f, 20000.0f),
        number ("lowGainDb", &TrackEQParams::lowGainDb, 0.0f, -18.0f, 18.0f),
        number ("lowQ", &TrackEQParams::lowQ, 0.707f, 0.1f, 10.0f),
        flag ("midEnabled", &TrackEQParams::midEnabled, true),
        number ("midFreq", &TrackEQParams::midFreq, 1000.0f, 20.0f, 20000.0f),
        number ("midGainDb", &TrackEQParams::midGainDb, 0.0f, -18.0f, 18.0f),
        number ("midQ", &TrackEQParams::midQ, 0.707f, 0.1f, 10.0f),
        flag ("highEnabled", &TrackEQParams::highEnabled, true),
        number ("highFreq", &TrackEQParams::highFreq, 8000.0f, 20.0f, 20000.0f),
        number ("highGainDb", &TrackEQParams::highGainDb, 0.0f, -18.0f, 18.0f),
        number ("highQ", &TrackEQParams::highQ, 0.707f, 0.1f, 10.0f),
    };

    // 0 is the upper limit of thresholdDb, so a value far too high and a NaN both end there, while
    // a NaN in ratio ends at the lower limit 1.
    const Table<TrackCompParams> kComp {
        flag ("enabled", &TrackCompParams::enabled, false),
        number ("thresholdDb", &TrackCompParams::thresholdDb, -24.0f, -80.0f, 0.0f),
        number ("ratio", &TrackCompParams::ratio, 4.0f, 1.0f, 20.0f),
        number ("attackMs", &TrackCompParams::attackMs, 10.0f, 0.1f, 200.0f),
        number ("releaseMs", &TrackCompParams::releaseMs, 100.0f, 5.0f, 5000.0f),
        number ("makeupGainDb", &TrackCompParams::makeupGainDb, 0.0f, -24.0f, 24.0f),
    };

    // The round trip sets preset to "set-preset", so it expects five keys here with preset last,
    // although a new record leaves that key out.
    const Table<TrackDelayParams> kDelay {
        flag ("enabled", &TrackDelayParams::enabled, false),
        number ("timeMs", &TrackDelayParams::timeMs, 250.0f, 1.0f, 2000.0f),
        number ("feedback", &TrackDelayParams::feedback, 0.35f, 0.0f, 0.95f),
        number ("mix", &TrackDelayParams::mix, 0.3f, 0.0f, 1.0f),
        text ("preset", &TrackDelayParams::preset, ""),
    };

    const Table<TrackReverbParams> kReverb {
        flag ("enabled", &TrackReverbParams::enabled, false),
        number ("roomSize", &TrackReverbParams::roomSize, 0.5f, 0.0f, 1.0f),
        number ("damping", &TrackReverbParams::damping, 0.5f, 0.0f, 1.0f),
        number ("width", &TrackReverbParams::width, 1.0f, 0.0f, 1.0f),
        number ("mix", &TrackReverbParams::mix, 0.3f, 0.0f, 1.0f),
        text ("preset", &TrackReverbParams::preset, ""),
    };

    // The range of targetLufs lies wholly below 0, so a NaN, taken as 0, comes out at the upper
    // limit -6 and not at the default -14.
    const Table<MasterLimiterParams> kLimiter {
        flag ("enabled", &MasterLimiterParams::enabled, false),
        number ("ceilingDbtp", &MasterLimiterParams::ceilingDbtp, -1.0f, -24.0f, 0.0f),
        number ("targetLufs", &MasterLimiterParams::targetLufs, -14.0f, -30.0f, -6.0f),
    };

    const Table<MasterStereoParams> kStereo {
        flag ("enabled", &MasterStereoParams::enabled, false),
        number ("widthPercent", &MasterStereoParams::widthPercent, 100.0f, 0.0f, 200.0f),
        number ("monoBelowHz", &MasterStereoParams::monoBelowHz, 0.0f, 0.0f, 1000.0f),
    };

    // type has the one text default in these tables that is not empty: a new record writes it, and
    // a cleared one gets "tape" back.
    const Table<MasterSaturationParams> kSaturation {
        flag ("enabled", &MasterSaturationParams::enabled, false),
        text ("type", &MasterSaturationParams::type, "tape"),
        number ("drive", &MasterSaturationParams::drive, 0.0f, 0.0f, 100.0f),
        number ("mixPercent", &MasterSaturationParams::mixPercent, 50.0f, 0.0f, 100.0f),
    };

    // Uses EXPECT because a gtest ASSERT leaves with a plain return, which a function returning a
    // value cannot contain.
    juce::var parsedObject (const juce::String& json)
    {
        const auto value = juce::JSON::parse (json);
        EXPECT_TRUE (value.isObject()) << json;
        return value;
    }

    /** Every field set away from its default and inside its range, through a song file's text and
        back: the stored keys are the table's, in its order, and each value comes back. */
    template <typename Record>
    void expectRoundTrip (const Table<Record>& table)
    {
        Record record;
        juce::StringArray expectedKeys;
        for (size_t i = 0; i < table.size(); ++i)
        {
            const auto& field = table[i];
            expectedKeys.add (field.key);
            // A number takes the fraction (i + 1) / (size + 2) of its range, which stays strictly
            // between 0 and 1. lowFreq is row 2 of 13, so 3/15 of 20 to 20000 gives 4016. The
            // fraction differs from row to row, so two fields with the same range, such as lowFreq
            // and midFreq, cannot be swapped unnoticed.
            if (field.flag != nullptr)
                record.*field.flag = ! field.defaultFlag;
            else if (field.number != nullptr)
                record.*field.number = field.min + (field.max - field.min) * (float) (i + 1) / (float) (table.size() + 2);
            else
                record.*field.text = juce::String ("set-") + field.key;
        }

        const auto text = juce::JSON::toString (record.toVar(), true);
        const auto stored = parsedObject (text);
        juce::StringArray keys;
        // JUCE keeps an object's properties in the order they were added, so this list shows the
        // order in the text.
        for (const auto& property : stored.getDynamicObject()->getProperties())
            keys.add (property.name.toString());
        // Comparing whole lists also catches a key the table lacks: a field added to a record
        // needs a row at the same place.
        EXPECT_EQ (keys, expectedKeys) << text;

        const auto loaded = Record::fromVar (stored);
        for (const auto& field : table)
        {
            SCOPED_TRACE (field.key);
            // Numbers are compared with FLOAT_EQ, which forgives the last bits that may change on
            // the way through decimal text.
            if (field.flag != nullptr)
                EXPECT_EQ (loaded.*field.flag, record.*field.flag);
            else if (field.number != nullptr)
                EXPECT_FLOAT_EQ (loaded.*field.number, record.*field.number);
            else
                EXPECT_EQ (loaded.*field.text, record.*field.text);
        }
    }

    /** A record read from an object without keys, and from a value that is no object, has every
        default; a new record has them too, and writes an optional text only when it is set. */
    template <typename Record>
    void expectDefaults (const Table<Record>& table)
    {
        // The var takes a counted reference to the new object, so nothing here has to delete it.
        for (const auto& source : { juce::var (new juce::DynamicObject()), juce::var(), juce::var ("no object") })
        {
            const auto loaded = Record::fromVar (source);
            const auto written = Record().toVar();
            for (const auto& field : table)
            {
                SCOPED_TRACE (field.key);
                if (field.flag != nullptr)
                    EXPECT_EQ (loaded.*field.flag, field.defaultFlag);
                else if (field.number != nullptr)
                    EXPECT_FLOAT_EQ (loaded.*field.number, field.defaultNumber);
                else
                {
                    EXPECT_EQ (loaded.*field.text, field.defaultText);
                    // Holds the key to be present exactly when its default is not empty: type is
                    // written by a new record, preset is not.
                    EXPECT_EQ (written.hasProperty (field.key), juce::String (field.defaultText).isNotEmpty());
                }
            }
        }
    }

    /** Numbers beyond either end (and NaN, as 0) are held to the range, when loading and when a
        record in memory is sanitised; a text that must not be empty gets its default back. */
    template <typename Record>
    void expectClamped (const Table<Record>& table)
    {
        const auto inf = std::numeric_limits<float>::infinity();
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        // A million either way is outside all the tabled ranges, the widest of which ends at
        // 20000. The flag high picks the limit to expect.
        const struct { const char* label; float stored; bool high; } cases[] = {
            { "far below", -1.0e6f, false }, { "far above", 1.0e6f, true }, { "minus infinity", -inf, false }, { "infinity", inf, true },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.label);
            // The values go straight into an object because JSON text has no way to write
            // infinity. The pointer has no owner until the var at fromVar takes it, so nothing in
            // between may return early.
            auto* object = new juce::DynamicObject();
            Record inMemory;
            for (const auto& field : table)
            {
                if (field.number != nullptr)
                {
                    object->setProperty (field.key, (double) c.stored);
                    inMemory.*field.number = c.stored;
                }
                else if (field.text != nullptr)
                {
                    object->setProperty (field.key, "");
                    inMemory.*field.text = {};
                }
            }
            const auto loaded = Record::fromVar (juce::var (object));
            inMemory.sanitize();
            for (const auto& field : table)
            {
                SCOPED_TRACE (field.key);
                if (field.number != nullptr)
                {
                    // With thresholdDb, 1.0e6 and infinity must give 0, and -1.0e6 and minus
                    // infinity must give -80.
                    EXPECT_FLOAT_EQ (loaded.*field.number, c.high ? field.max : field.min);
                    EXPECT_FLOAT_EQ (inMemory.*field.number, c.high ? field.max : field.min);
                }
                else if (field.text != nullptr)
                {
                    EXPECT_EQ (loaded.*field.text, field.defaultText);
                    EXPECT_EQ (inMemory.*field.text, field.defaultText);
                }
            }
        }

        // NaN needs its own check: comparisons with it are false, so a plain clamp would let it
        // through.
        Record notANumber;
        for (const auto& field : table)
            if (field.number != nullptr)
                notANumber.*field.number = nan;
        notANumber.sanitize();
        for (const auto& field : table)
            if (field.number != nullptr)
            {
                // Puts 0 through the row's limits to get the expected value: lowGainDb gives 0,
                // lowFreq 20, targetLufs -6.
                EXPECT_FLOAT_EQ (notANumber.*field.number, juce::jlimit (field.min, field.max, 0.0f)) << field.key;
            }
    }

    template <typename Record>
    void expectStoredAsTabled (const char* name, const Table<Record>& table)
    {
        // The checks share their lines between all records, so this name and the key traced inside
        // them tell which row failed.
        SCOPED_TRACE (name);
        expectRoundTrip (table);
        expectDefaults (table);
        expectClamped (table);
    }
}

// A new effect record is covered here once it has a table above and a call below.
TEST (EffectRecords, EveryFieldRoundTripsUnderItsKeyMissingKeysTakeDefaultsAndNumbersClamp)
{
    expectStoredAsTabled ("equaliser", kEq);
    expectStoredAsTabled ("compressor", kComp);
    expectStoredAsTabled ("delay", kDelay);
    expectStoredAsTabled ("reverb", kReverb);
    expectStoredAsTabled ("limiter", kLimiter);
    expectStoredAsTabled ("stereo", kStereo);
    expectStoredAsTabled ("saturation", kSaturation);
}
