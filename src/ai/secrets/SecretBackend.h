#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** A place that keeps secret texts by key, outside the plain-text settings and account files.
    Implementations are safe to call from any thread. */
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;

    /** Stores `value` under `key`, replacing any earlier value in one step: when this fails the
        earlier value is still there. */
    virtual bool store (const juce::String& key, const juce::String& value) = 0;

    /** The value under `key`, or an empty text when there is none or it cannot be read. */
    virtual juce::String load (const juce::String& key) = 0;

    /** The value under `key` (empty when there is none), or nothing when the place gave no answer,
        as a locked or silent keyring does. */
    virtual std::optional<juce::String> tryLoad (const juce::String& key) { return load (key); }

    /** Removes the value under `key`; true when it is gone (also when there was none). */
    virtual bool remove (const juce::String& key) = 0;

    /** Where the values are kept, in the interface language, for the settings page. */
    virtual juce::String describeLocation() const = 0;
};
