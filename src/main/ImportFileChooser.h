#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What an import asks the user for: one file to open. */
struct ImportFileRequest
{
    juce::String title;          // the chooser's title, such as "Import MIDI File"
    juce::File initialFolder;
    juce::String patterns;       // such as "*.mid;*.midi"
};

/** Asks for a file to import and calls back on the message thread with the file chosen, or with
    none when the user cancelled. The desktop's chooser by default; tests answer in its place. */
using ImportFileChooser = std::function<void (const ImportFileRequest&, std::function<void (const juce::File&)>)>;

/** The folder remembered in the settings file under `key` when it still exists, else `fallback`. */
juce::File getPersistedDirectory (const juce::String& key, const juce::File& fallback);

/** Remembers `folder` under `key` in the settings file; a folder that does not exist is not stored. */
void savePersistedDirectory (const juce::String& key, const juce::File& folder);
