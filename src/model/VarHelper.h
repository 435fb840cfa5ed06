#pragma once

#include "app/foundation/BoundedText.h"

#include <juce_core/juce_core.h>

#include <vector>

// Typed reads of JSON objects for the records' fromVar functions. Every conversion is total: no
// JSON value, however large or mistyped, leads to undefined behaviour (numbers beyond a type's
// range saturate, NaN reads as 0).
namespace VarHelper
{
    /** The key's value, or null when the object is null or has no such key. Asked through the
        object's own lookups (hasProperty, getProperty), so a test can see what a loader reads. */
    const juce::var* find (juce::DynamicObject* object, const juce::Identifier& key);

    int toInt (const juce::var& value);
    juce::int64 toInt64 (const juce::var& value);
    double toDouble (const juce::var& value);
    float toFloat (const juce::var& value);

    /** The key's value converted, held to at most `maxLength` characters (BoundedText); a null
        object or an absent key gives the fallback. */
    juce::String getString (juce::DynamicObject* object, const juce::Identifier& key, const juce::String& fallback,
                            int maxLength = BoundedText::kMaxPathLength);
    int getInt (juce::DynamicObject* object, const juce::Identifier& key, int fallback);
    juce::int64 getInt64 (juce::DynamicObject* object, const juce::Identifier& key, juce::int64 fallback);
    double getDouble (juce::DynamicObject* object, const juce::Identifier& key, double fallback);
    float getFloat (juce::DynamicObject* object, const juce::Identifier& key, float fallback);
    bool getBool (juce::DynamicObject* object, const juce::Identifier& key, bool fallback);

    /** Each element of the key's array read with Record::fromVar, in order; empty when the value is
        not an array. Elements that are not objects still yield a record (with its defaults). */
    template <typename Record>
    std::vector<Record> getArray (juce::DynamicObject* object, const juce::Identifier& key)
    {
        std::vector<Record> records;
        if (const auto* array = find (object, key); array != nullptr && array->isArray())
        {
            records.reserve ((size_t) array->size());
            for (const auto& element : *array->getArray())
                records.push_back (Record::fromVar (element));
        }
        return records;
    }

    /** A JSON array of each record's toVar, in order. */
    template <typename Record>
    juce::var toVarArray (const std::vector<Record>& records)
    {
        juce::Array<juce::var> array;
        array.ensureStorageAllocated ((int) records.size());
        for (const auto& record : records)
            array.add (record.toVar());
        return array;
    }

    /** value clamped into lo..hi; NaN is taken as 0 first, like a JSON null. */
    float clampFloat (float value, float lo, float hi);
    double clampDouble (double value, double lo, double hi);

    /** A plug-in state block read from base64 text. Text that does not decode gives an empty block
        (and a log line): a half-decoded state must never reach a plug-in. */
    juce::MemoryBlock getStateBlock (juce::DynamicObject* object, const juce::Identifier& key);

    /** Base64 text of a state block. */
    juce::String stateToBase64 (const juce::MemoryBlock& state);
}
