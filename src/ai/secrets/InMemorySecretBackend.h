#pragma once

#include "ai/secrets/SecretBackend.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

/** Keeps secrets in this process only; for tests. It can be told to refuse stores, so that callers
    can be checked for what a refused store leaves behind, to stay silent as a locked keyring does,
    and to hold every call as a slow keyring does. */
class InMemorySecretBackend : public SecretBackend
{
public:
    bool store (const juce::String& key, const juce::String& value) override;
    juce::String load (const juce::String& key) override;
    std::optional<juce::String> tryLoad (const juce::String& key) override;
    bool remove (const juce::String& key) override;
    juce::String describeLocation() const override;

    /** While set, every store fails and changes nothing. */
    void setRefusingStores (bool refuse) { refusingStores = refuse; }

    /** While set, no call answers: loads give nothing and stores and removals fail. */
    void setSilent (bool shouldBeSilent) { silent = shouldBeSilent; }

    /** While set, every call waits until it is cleared (at most 20 s). */
    void setHoldingCalls (bool hold);

    /** True once a call was made on the message thread while calls were held. */
    bool heldTheMessageThread() const { return messageThreadHeld; }

    /** Every key with its value, for checks. */
    std::map<juce::String, juce::String> contents() const;

private:
    void waitWhileHeld();

    mutable std::mutex mutex;
    std::condition_variable released;
    std::map<juce::String, juce::String> values;
    bool holding = false;   // guarded by mutex
    std::atomic<bool> refusingStores { false }, silent { false }, messageThreadHeld { false };
};
