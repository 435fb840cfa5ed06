#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The interface language, read once from "ui.language" and cached, and the helpers that pick
// the English or Japanese form of a text at the moment it is built. Callable from any thread.
namespace L10n
{
    namespace detail
    {
        /** -1 not read yet, 0 English, 1 Japanese. */
        std::atomic<int>& cachedLanguage();
    }

    /** True when a stored "ui.language" value (or, when the key is missing, the system language)
        means Japanese: "Japanese" or "ja" in any letter case, blanks around ignored. */
    bool isJapaneseSetting (const juce::String& storedValue, bool keyPresent, const juce::String& systemLanguage);

    /** Reads "ui.language" from the settings file into the cache: once at start, since the whole
        interface changes language together, at the next start. */
    void refreshLanguageCache();

    inline bool isJapanese()
    {
        if (detail::cachedLanguage().load() < 0)
            refreshLanguageCache();
        return detail::cachedLanguage().load() == 1;
    }

    juce::String text (const char* english, const char* japanese);
    juce::String withSuffix (const char* english, const char* japanese, const juce::String& suffix);

    /** The default name of project tab n: "Tab n" / "タブ n". */
    juce::String tabName (int n);

    /** "Track <index + 1>: <message>" shown when a track's plug-in falls back. */
    juce::String trackPluginFallbackStatus (int trackIndex, const juce::String& message);

    /** The question asked before a backup (shown by its label) replaces the open song. */
    juce::String backupRestoreConfirmPrompt (const juce::String& label);

    namespace AiChat
    {
        /** "AI apply failed: <detail>", shown when staging an assistant result threw. */
        juce::String applyFailed (const juce::String& detail);
    }
}
