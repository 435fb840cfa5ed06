#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <map>
#include <optional>

/** One user's view of the settings file "Brindlestave.settings" (or of another properties file).

    Every reader or writer makes its own object when it needs a key. Reads come from the file as it
    stood when the object was made (plus the object's own changes). Writes are merged into the file
    as it stands on disk at the moment of saving, so objects that live side by side, in this process
    or another, never drop each other's keys. A save writes the whole file through an unnamed
    temporary file renamed over it, so a kill during the save leaves the old file. Pending changes
    are saved by save() and at the latest when the object is destroyed; with a save delay of 0
    every change is saved at once.
    Safe to use from any thread; one object is not shared between threads. */
class SettingsFile
{
public:
    explicit SettingsFile (int saveDelayMs = 200);

    /** The same view of another properties file of ours (such as the account file), kept in the
        settings file's format. */
    SettingsFile (const juce::File& file, int saveDelayMs);

    ~SettingsFile();

    /** The properties file this object reads and writes. */
    const juce::File& getFile() const { return file; }

    /** False when the file exists but could not be read as a properties file. */
    bool isValidFile() const { return loadedOk; }

    juce::String getValue (const juce::String& key, const juce::String& fallback = {}) const;
    int getIntValue (const juce::String& key, int fallback = 0) const;
    double getDoubleValue (const juce::String& key, double fallback = 0.0) const;
    bool getBoolValue (const juce::String& key, bool fallback = false) const;
    bool containsKey (const juce::String& key) const;
    juce::StringArray getAllKeys() const;

    void setValue (const juce::String& key, const juce::var& value);
    void removeValue (const juce::String& key);

    /** Merges the pending changes into the file on disk; false when it could not be written. */
    bool save();

    /** Re-reads the file, keeping this object's unsaved changes on top. */
    void reload();

    bool hasPendingChanges() const { return ! pending.empty(); }

    /** Removes the temporary files a save killed half way left beside `file`: the one instant
        between naming a finished file and renaming it over the target, and earlier versions'
        whole save. Every save does it, and the program's start for the settings file. */
    static void removeLeftOverTemporaryFiles (const juce::File& file);

private:
    juce::File file;
    bool loadedOk = true;
    std::map<juce::String, juce::String> values;
    std::map<juce::String, std::optional<juce::String>> pending;
    int saveDelayMs;

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
