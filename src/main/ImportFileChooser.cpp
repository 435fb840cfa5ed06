/*
 * Reads and writes a remembered folder through a SettingsFile opened afresh on each call, checking
 * that the folder exists both ways.
 */
#include "main/ImportFileChooser.h"

#include "app/foundation/SettingsFile.h"

juce::File getPersistedDirectory (const juce::String& key, const juce::File& fallback)
{
    const SettingsFile settings;
    if (! settings.isValidFile())
        return fallback;

    const auto path = settings.getValue (key).trim();
    // The absolute path test comes first because juce::File expects a full path.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return fallback;
    return juce::File (path);
}

void savePersistedDirectory (const juce::String& key, const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    SettingsFile settings;
    settings.setValue (key, folder.getFullPathName());
    settings.save();
}
