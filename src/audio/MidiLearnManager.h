#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

class SettingsFile;

/** Binds MIDI controllers to on-screen parameters ("MIDI learn").

    A control starts learning for its parameter with a setter that takes a value in 0..1; the next
    controller message binds that controller, on the channel it came on, to the parameter. From then
    on every message of the controller calls the setter with its value scaled to 0..1. Bindings are
    kept in the settings file under "midilearn." keys. Message thread only. */
class MidiLearnManager
{
public:
    using Setter = std::function<void (double normalisedValue)>;

    struct Mapping
    {
        int channel = 0;       // 0: any channel, else 1..16
        int cc = 0;            // controller number 0..127
        juce::String paramId;
        Setter callback;       // empty for bindings read from the settings file
    };

    static constexpr int maxMappings = 512;

    /** The next controller message binds this parameter (replacing any learning in progress). */
    void beginLearn (const juce::String& paramId, Setter callback);
    void cancelLearn();
    bool isLearning() const noexcept { return pendingParamId.isNotEmpty(); }
    const juce::String& getPendingParamId() const noexcept { return pendingParamId; }

    void unmap (const juce::String& paramId);
    bool isMapped (const juce::String& paramId) const;
    /** The bindings, oldest first. */
    const std::vector<Mapping>& getMappings() const noexcept { return mappings; }

    /** One controller message: completes learning, or drives every binding it matches. */
    void handleCC (int channel, int controller, int value);

    /** Writes the bindings and removes the keys of a longer list saved earlier; the caller saves. */
    void saveToProperties (SettingsFile& settings) const;
    /** Replaces the bindings with the stored ones (without setters), skipping unusable entries. */
    void loadFromProperties (const SettingsFile& settings);

private:
    std::vector<Mapping> mappings;
    juce::String pendingParamId;
    Setter pendingCallback;
};
