#pragma once

#include "ai/secrets/SecretBackend.h"

#include <atomic>
#include <map>
#include <mutex>

/** Keeps secrets in this process only; for tests. It can be told to refuse stores, so that callers
    can be checked for what a refused store leaves behind. */
class InMemorySecretBackend : public SecretBackend
{
public:
    bool store (const juce::String& key, const juce::String& value) override;
    juce::String load (const juce::String& key) override;
    bool remove (const juce::String& key) override;
    juce::String describeLocation() const override;

    /** While set, every store fails and changes nothing. */
    void setRefusingStores (bool refuse) { refusingStores = refuse; }

    /** Every key with its value, for checks. */
    std::map<juce::String, juce::String> contents() const;

private:
    mutable std::mutex mutex;
    std::map<juce::String, juce::String> values;
    std::atomic<bool> refusingStores { false };
};
