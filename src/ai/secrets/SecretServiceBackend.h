#pragma once

#include "ai/secrets/SecretBackend.h"

/** Keeps secrets in the desktop's keyring through the Secret Service (libsecret): one item per key
    with the attributes service = "Brindlestave" and account = the key, in the default collection.
    A store replaces the item in place. Every call runs on a helper thread and is given up after
    kCallTimeoutMs (a locked keyring may wait for the user), so no caller hangs on the keyring. */
class SecretServiceBackend : public SecretBackend
{
public:
    static constexpr int kCallTimeoutMs = 15000;

    /** True when a Secret Service answers on the session bus (opens a session with it). */
    static bool isAvailable();

    bool store (const juce::String& key, const juce::String& value) override;
    juce::String load (const juce::String& key) override;
    std::optional<juce::String> tryLoad (const juce::String& key) override;
    bool remove (const juce::String& key) override;
    juce::String describeLocation() const override;
};
