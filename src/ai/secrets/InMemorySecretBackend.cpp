/*
 * Holds secrets in a map behind one mutex, with switches that imitate a slow, silent or refusing
 * keyring. Storing, loading and removing first pass waitWhileHeld, which gives the mutex back
 * before it returns, then test the switches and lock again for the map.
 */
#include "ai/secrets/InMemorySecretBackend.h"

#include "app/foundation/L10n.h"

#include <juce_events/juce_events.h>

void InMemorySecretBackend::setHoldingCalls (bool hold)
{
    {
        std::lock_guard<std::mutex> lock (mutex);
        holding = hold;
    }
    released.notify_all();
}

void InMemorySecretBackend::waitWhileHeld()
{
    std::unique_lock<std::mutex> lock (mutex);
    if (! holding)
        return;
    // Set before the wait, so a check can already see it while the call is held.
    if (juce::MessageManager::existsAndIsCurrentThread())
        messageThreadHeld = true;
    // Waiting releases the mutex, so setHoldingCalls can clear the flag. The result is ignored:
    // after the time limit the call simply goes on.
    released.wait_for (lock, std::chrono::seconds (20), [this] { return ! holding; });
}

bool InMemorySecretBackend::store (const juce::String& key, const juce::String& value)
{
    waitWhileHeld();
    if (refusingStores || silent)
        return false;
    std::lock_guard<std::mutex> lock (mutex);
    values[key] = value;
    return true;
}

juce::String InMemorySecretBackend::load (const juce::String& key)
{
    return tryLoad (key).value_or (juce::String());
}

std::optional<juce::String> InMemorySecretBackend::tryLoad (const juce::String& key)
{
    waitWhileHeld();
    if (silent)
        return std::nullopt;
    std::lock_guard<std::mutex> lock (mutex);
    auto found = values.find (key);
    // A missing key is still an answer, an empty text, unlike the nullopt of a silent backend.
    return found != values.end() ? found->second : juce::String();
}

bool InMemorySecretBackend::remove (const juce::String& key)
{
    waitWhileHeld();
    if (silent)
        return false;
    std::lock_guard<std::mutex> lock (mutex);
    values.erase (key);
    return true;
}

juce::String InMemorySecretBackend::describeLocation() const
{
    return L10n::text ("Memory of this session only", "このセッションのメモリのみ");
}

std::map<juce::String, juce::String> InMemorySecretBackend::contents() const
{
    std::lock_guard<std::mutex> lock (mutex);
    return values;
}
