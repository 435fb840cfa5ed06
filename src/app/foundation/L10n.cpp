/*
 * Decides between English and Japanese once, from the settings file or the system language, and
 * builds the bilingual texts from that cached choice. The first isJapanese call finds -1 in the
 * cache and runs refreshLanguageCache, which also sets the framework's own texts; later calls just
 * read the atomic.
 */
#include "app/foundation/L10n.h"

#include "app/foundation/FrameworkTexts.h"
#include "app/foundation/SettingsFile.h"

namespace L10n
{
    std::atomic<int>& detail::cachedLanguage()
    {
        // A local static is initialised on first use, so the cache is valid even when a text is
        // asked for during static initialisation.
        static std::atomic<int> language { -1 };
        return language;
    }

    // The system language counts only when the key is missing: "ja-JP" then gives Japanese, while
    // a key that is present but blank gives English.
    bool isJapaneseSetting (const juce::String& storedValue, bool keyPresent, const juce::String& systemLanguage)
    {
        const auto value = keyPresent ? storedValue.trim()
                                      : juce::String (systemLanguage.startsWithIgnoreCase ("ja") ? "Japanese" : "English");
        return value.equalsIgnoreCase ("Japanese") || value.equalsIgnoreCase ("ja");
    }

    void refreshLanguageCache()
    {
        SettingsFile settings;
        const bool japanese = isJapaneseSetting (settings.getValue ("ui.language"),
                                                 settings.containsKey ("ui.language"),
                                                 juce::SystemStats::getUserLanguage());
        detail::cachedLanguage().exchange (japanese ? 1 : 0);
        FrameworkTexts::apply (japanese);
    }

    juce::String text (const char* english, const char* japanese)
    {
        return isJapanese() ? juce::String::fromUTF8 (japanese) : juce::String::fromUTF8 (english);
    }

    juce::String AiChat::applyFailed (const juce::String& detail)
    {
        return withSuffix ("AI apply failed: ", "AI適用失敗: ", detail);
    }

    juce::String withSuffix (const char* english, const char* japanese, const juce::String& suffix)
    {
        return text (english, japanese) + suffix;
    }

    juce::String tabName (int n)
    {
        return text ("Tab ", "タブ ") + juce::String (n);
    }

    juce::String trackPluginFallbackStatus (int trackIndex, const juce::String& message)
    {
        // Track indexes count from 0 but are shown from 1, so index 0 reads "Track 1: ".
        return text ("Track ", "トラック ") + juce::String (trackIndex + 1) + ": " + message;
    }

    juce::String backupRestoreConfirmPrompt (const juce::String& label)
    {
        return text ("Restore the selected backup?\n\n", "選択したバックアップを復元しますか？\n\n") + label
             + text ("\n\nCurrent project state will be replaced.", "\n\n現在のプロジェクトは置き換えられます。");
    }
}
