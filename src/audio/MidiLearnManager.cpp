/*
 * Ties MIDI controllers to parameter setters and keeps the ties in the settings as numbered
 * entries. beginLearn arms one parameter, the next valid controller message reaching handleCC
 * becomes its mapping, and later messages are passed to the setters that match. Learning and
 * loading both call unmap before they add, so a parameter has one mapping at most, while one
 * controller may drive several parameters. Loaded mappings have no setter, and handleCC passes
 * over a mapping without one.
 */
#include "audio/MidiLearnManager.h"

#include "app/foundation/SettingsFile.h"

#include <algorithm>

namespace
{
    constexpr const char* kCountKey = "midilearn.count";
    // A stored count above this is damaged, not a real list: only this many stale entries are removed.
    constexpr int kMaxStaleEntries = 2048;

    juce::String entryKey (int index, const char* field)
    {
        return "midilearn." + juce::String (index) + "." + field;
    }
}

void MidiLearnManager::beginLearn (const juce::String& paramId, Setter callback)
{
    // A second call before a controller arrives replaces the parameter that was waiting.
    pendingParamId = paramId;
    pendingCallback = std::move (callback);
}

void MidiLearnManager::cancelLearn()
{
    pendingParamId = {};
    pendingCallback = nullptr;
}

void MidiLearnManager::unmap (const juce::String& paramId)
{
    mappings.erase (std::remove_if (mappings.begin(), mappings.end(),
                                    [&] (const Mapping& m) { return m.paramId == paramId; }),
                    mappings.end());
}

bool MidiLearnManager::isMapped (const juce::String& paramId) const
{
    return std::any_of (mappings.begin(), mappings.end(), [&] (const Mapping& m) { return m.paramId == paramId; });
}

void MidiLearnManager::handleCC (int channel, int controller, int value)
{
    if (controller < 0 || controller > 127)
        return;

    // Value 127 gives 1.0 and 64 gives about 0.504. A channel outside 1..16 becomes 0, which
    // matches every channel once stored.
    const auto normalised = juce::jlimit (0.0, 1.0, value / 127.0);
    const auto ch = channel >= 1 && channel <= 16 ? channel : 0;

    if (isLearning())
    {
        // Unmapping first frees the parameter's own place, so learning it again in a full list
        // does not push out the oldest mapping at the front.
        unmap (pendingParamId);
        if ((int) mappings.size() >= maxMappings)
            mappings.erase (mappings.begin());

        mappings.push_back ({ ch, controller, pendingParamId, pendingCallback });

        // Cleared before the setter runs, so a setter that starts learning again is not undone.
        const auto setter = std::move (pendingCallback);
        cancelLearn();
        // The parameter takes the controller's position at once. Returning afterwards keeps the
        // learning message from reaching other mappings of the same controller.
        if (setter)
            setter (normalised);
        return;
    }

    // Setters run inside this loop, so they must not add or remove mappings.
    for (const auto& mapping : mappings)
        if (mapping.cc == controller && (mapping.channel == 0 || mapping.channel == ch) && mapping.callback)
            mapping.callback (normalised);
}

void MidiLearnManager::saveToProperties (SettingsFile& settings) const
{
    // The old count has to be read before it is overwritten, as it tells how many entries may be
    // left over.
    const auto previousCount = juce::jlimit (0, kMaxStaleEntries, settings.getIntValue (kCountKey, 0));
    const auto count = std::min ((int) mappings.size(), maxMappings);
    settings.setValue (kCountKey, count);

    for (int i = 0; i < count; ++i)
    {
        const auto& mapping = mappings[(size_t) i];
        settings.setValue (entryKey (i, "paramId"), mapping.paramId);
        settings.setValue (entryKey (i, "channel"), mapping.channel);
        settings.setValue (entryKey (i, "cc"), mapping.cc);
    }

    // With five entries stored before and three now, entries 3 and 4 are removed.
    for (int i = count; i < previousCount; ++i)
        for (const auto* field : { "paramId", "channel", "cc" })
            settings.removeValue (entryKey (i, field));
}

void MidiLearnManager::loadFromProperties (const SettingsFile& settings)
{
    mappings.clear();

    // A negative count leaves the loop without a pass, and a large one is cut to the limit.
    const auto count = std::min (settings.getIntValue (kCountKey, 0), maxMappings);
    for (int i = 0; i < count; ++i)
    {
        const auto paramId = settings.getValue (entryKey (i, "paramId")).trim();
        const auto cc = settings.getIntValue (entryKey (i, "cc"), -1);
        auto channel = settings.getIntValue (entryKey (i, "channel"), 0);

        // An entry with no parameter or no valid controller could never fire: skip it.
        if (paramId.isEmpty() || cc < 0 || cc > 127)
            continue;

        // A channel no message can carry is read as "any channel".
        if (channel < 0 || channel > 16)
            channel = 0;

        // If a parameter is stored twice, the later entry wins.
        unmap (paramId);
        mappings.push_back ({ channel, cc, paramId, nullptr });
    }
}
