#include "ai/secrets/InMemorySecretBackend.h"

#include "app/foundation/L10n.h"

bool InMemorySecretBackend::store (const juce::String& key, const juce::String& value)
{
    if (refusingStores)
        return false;
    std::lock_guard<std::mutex> lock (mutex);
    values[key] = value;
    return true;
}

juce::String InMemorySecretBackend::load (const juce::String& key)
{
    std::lock_guard<std::mutex> lock (mutex);
    auto found = values.find (key);
    return found != values.end() ? found->second : juce::String();
}

bool InMemorySecretBackend::remove (const juce::String& key)
{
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
