#include "model/VarHelper.h"

#include "app/foundation/NumberText.h"

#include <cmath>
#include <limits>

namespace
{
    template <typename Integer>
    Integer saturate (double value)
    {
        if (std::isnan (value))
            return 0;
        // The bounds are exact doubles; a value at or beyond them would be undefined to convert.
        constexpr auto lowest = (double) std::numeric_limits<Integer>::min();
        // The lowest value is a negative power of two, so its negation is exactly one past the
        // highest: 2147483648.0 for int. The highest int64 itself has no exact double, so
        // comparing with it would be off by one.
        constexpr auto beyondHighest = -lowest;
        if (value <= lowest)
            return std::numeric_limits<Integer>::min();
        if (value >= beyondHighest)
            return std::numeric_limits<Integer>::max();
        // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        return (Integer) value;
    }
}

namespace VarHelper
{
    // The pointer leads into the object's own storage, so it is good only until the object's
    // properties change.
    const juce::var* find (juce::DynamicObject* object, const juce::Identifier& key)
    {
        if (object == nullptr || ! object->hasProperty (key))
            return nullptr;
        return &object->getProperty (key);
    }

    juce::int64 toInt64 (const juce::var& value)
    {
        // Whole numbers skip the double path, which would lose digits beyond 2^53.
        if (value.isInt() || value.isInt64() || value.isBool())
            return (juce::int64) value;
        if (value.isDouble())
            return saturate<juce::int64> ((double) value);
        if (value.isString())
            return NumberText::readInt64 (value.toString());
        return 0;
    }

    int toInt (const juce::var& value)
    {
        if (value.isInt() || value.isBool())
            return (int) value;
        if (value.isDouble())
            return saturate<int> ((double) value);
        // An int64 of 3000000000 is held to 2147483647 here instead of wrapping to a negative
        // number.
        return (int) juce::jlimit<juce::int64> (std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                                                toInt64 (value));
    }

    double toDouble (const juce::var& value)
    {
        if (value.isObject() || value.isArray() || value.isMethod() || value.isBinaryData())
            return 0.0;
        if (value.isString())
            return NumberText::readDouble (value.toString());
        return (double) value;
    }

    float toFloat (const juce::var& value)
    {
        const auto wide = toDouble (value);
        // NaN stays NaN, so that a later clampFloat can count it as 0.
        if (std::isnan (wide))
            return std::numeric_limits<float>::quiet_NaN();
        // Converting a double beyond float's range is undefined, so 1e300 becomes the largest
        // float first.
        return (float) juce::jlimit<double> (-std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), wide);
    }

    // Only a value that was found is bounded to maxLength; the fallback is returned as given.
    juce::String getString (juce::DynamicObject* object, const juce::Identifier& key, const juce::String& fallback,
                            int maxLength)
    {
        const auto* value = find (object, key);
        return value != nullptr ? BoundedText::bounded (value->toString(), maxLength) : fallback;
    }

    int getInt (juce::DynamicObject* object, const juce::Identifier& key, int fallback)
    {
        const auto* value = find (object, key);
        return value != nullptr ? toInt (*value) : fallback;
    }

    juce::int64 getInt64 (juce::DynamicObject* object, const juce::Identifier& key, juce::int64 fallback)
    {
        const auto* value = find (object, key);
        return value != nullptr ? toInt64 (*value) : fallback;
    }

    double getDouble (juce::DynamicObject* object, const juce::Identifier& key, double fallback)
    {
        const auto* value = find (object, key);
        return value != nullptr ? toDouble (*value) : fallback;
    }

    float getFloat (juce::DynamicObject* object, const juce::Identifier& key, float fallback)
    {
        const auto* value = find (object, key);
        return value != nullptr ? toFloat (*value) : fallback;
    }

    bool getBool (juce::DynamicObject* object, const juce::Identifier& key, bool fallback)
    {
        const auto* value = find (object, key);
        return value != nullptr ? (bool) *value : fallback;
    }

    float clampFloat (float value, float lo, float hi)
    {
        // NaN fails every comparison and would pass through jlimit unchanged. It counts as 0 and
        // is then limited, so with a range of 20 to 100 it gives 20.
        return juce::jlimit (lo, hi, std::isnan (value) ? 0.0f : value);
    }

    double clampDouble (double value, double lo, double hi)
    {
        return juce::jlimit (lo, hi, std::isnan (value) ? 0.0 : value);
    }

    juce::MemoryBlock getStateBlock (juce::DynamicObject* object, const juce::Identifier& key)
    {
        // A state is as long as its plug-in makes it: it is read whole.
        const auto* value = find (object, key);
        const auto text = value != nullptr ? value->toString() : juce::String();
        if (text.isEmpty())
            return {};

        // Decoding may write some bytes before it meets a bad character, so it goes to a local
        // stream that is dropped on failure, and half a state is never returned.
        juce::MemoryOutputStream decoded;
        if (! juce::Base64::convertFromBase64 (decoded, text))
        {
            juce::Logger::writeToLog ("[Project] Dropped a plug-in state that is not valid base64 ("
                                      + juce::String (text.length()) + " characters)");
            return {};
        }
        return decoded.getMemoryBlock();
    }

    // This must stay juce::Base64, the counterpart of the decoder in getStateBlock: MemoryBlock's
    // own toBase64Encoding writes a different format.
    juce::String stateToBase64 (const juce::MemoryBlock& state)
    {
        return juce::Base64::toBase64 (state.getData(), state.getSize());
    }
}
