#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// Where the program keeps its files, and the brand-dependent helpers many parts share.
// Every function reads the environment on each call and may be called from any thread.
namespace AppBrand
{
    inline constexpr const char* kAppName = "Brindlestave";
    inline constexpr const char* kAppVersion = "1.0.0-alpha";
    inline constexpr const char* kDataFolderVariable = "BRINDLESTAVE_APPDATA";
    inline constexpr const char* kServiceUrlVariable = "BRINDLESTAVE_SERVICE_URL";
    inline constexpr const char* kDefaultServiceUrl = "https://brindlestave.app";

    /** The per-user data folder: BRINDLESTAVE_APPDATA when set and not empty, else
        $XDG_DATA_HOME/Brindlestave. Computes the path only; does not create it. */
    juce::File appDataRoot();

    /** The program's log, "brindlestave.log" in the data folder. */
    juce::File logFile();

    /** $XDG_DATA_HOME (default ~/.local/share): where earlier product names kept their folders. */
    juce::File xdgDataHome();

    /** $XDG_CONFIG_HOME (default ~/.config). */
    juce::File xdgConfigHome();

    /** The folder of the settings file and the account file: $XDG_CONFIG_HOME/Brindlestave. */
    juce::File settingsFolder();

    /** The settings file "Brindlestave.settings" inside settingsFolder(). */
    juce::File settingsFile();

    /** The origin of the vendor's web service (account, model catalogue, chat proxy, updates):
        BRINDLESTAVE_SERVICE_URL when set and not blank (trimmed), else kDefaultServiceUrl. */
    juce::String serviceBaseUrl();

    /** The options of the settings file (XML, per user, case-sensitive keys, no process lock). */
    juce::PropertiesFile::Options makeSettingsOptions();

    /** A folder only this user can enter (mode 0700), for files holding songs, prompts or
        scripts: $XDG_RUNTIME_DIR/brindlestave, else the data folder's "tmp". Created on demand;
        returns an empty File when it cannot be made private. */
    juce::File privateTempFolder();

    /** Creates `file` exclusively in a private folder with mode 0600 and writes `text`;
        false when the file exists already or cannot be written. */
    bool writePrivateFile (const juce::File& file, const juce::String& text);

    /** The same for bytes (image attachments and other media). */
    bool writePrivateFile (const juce::File& file, const juce::MemoryBlock& data);

    /** Makes `folder` (and its missing parents) with mode 0700; false when it is not then a
        directory of this user's that is not a symbolic link. */
    bool createPrivateFolder (const juce::File& folder);

    /** Creates the data folder, then copies what earlier product names left on disk into the
        current locations, never overwriting anything. Silent; runs at every start. */
    void migrateLegacySettingsIfNeeded();

    /** Copies every top-level entry of `source` that `target` lacks (folders as whole trees). */
    void migrateLegacyDirectoryContentsIfNeeded (const juce::File& source, const juce::File& target);

    /** The thumbnail picture of an instrument: data folder/instrument-thumbnails/<legal id>.png */
    juce::File instrumentThumbnailFile (const juce::String& instrumentId);

    /** Only the last element of a path, so that folder names never reach a language model. */
    juce::String redactPathForPrompt (const juce::String& path);
}
