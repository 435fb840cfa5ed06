/*
 * Checks how the language is chosen and that texts made after a cache refresh follow it. The
 * second test writes the setting, refreshes the cache and reads texts, first in Japanese and then
 * in English, which is the language it leaves cached.
 */
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST (L10n, LanguageFromStoredValueOrSystemLanguage)
{
    struct Case { const char* stored; bool present; const char* system; bool japanese; };
    // A stored value decides whenever it is present, even when empty. "ja" and "japanese" count
    // after trimming and in either case, but a stored "ja-JP" gives English; the system language
    // is used when nothing is stored.
    const Case cases[] = {
        { "", false, "ja-JP", true },
        { "", false, "ja", true },
        { "", false, "en", false },
        { "", false, "", false },
        { "  JAPANESE ", true, "en", true },
        { "Ja", true, "en", true },
        { "ja-JP", true, "ja-JP", false },
        { "日本語", true, "ja", false },
        { "", true, "ja-JP", false },
        { "English", true, "ja", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (L10n::isJapaneseSetting (juce::String::fromUTF8 (c.stored), c.present, c.system), c.japanese)
            << c.stored << " / " << c.system;
}

TEST (L10n, WriterRefreshSwitchesTheLanguageOfLaterTexts)
{
    {
        SettingsFile settings (0);
        settings.setValue ("ui.language", "Japanese");
    }
    L10n::refreshLanguageCache();
    EXPECT_TRUE (L10n::isJapanese());
    EXPECT_EQ (L10n::tabName (1), juce::String::fromUTF8 ("タブ 1"));
    // The track index counts from 0, so 0 reads as track 1, while tabName takes the number it
    // shows.
    EXPECT_EQ (L10n::trackPluginFallbackStatus (0, "x"), juce::String::fromUTF8 ("トラック 1: x"));

    {
        SettingsFile settings (0);
        settings.setValue ("ui.language", "English");
    }
    L10n::refreshLanguageCache();
    EXPECT_EQ (L10n::text ("Save", "保存"), "Save");
    EXPECT_EQ (L10n::text ("Whole song — ⚙", "曲全体"), juce::String::fromUTF8 ("Whole song — ⚙")) << "English texts are UTF-8 too";
    EXPECT_EQ (L10n::tabName (12), "Tab 12");
    EXPECT_EQ (L10n::trackPluginFallbackStatus (0, "x"), "Track 1: x");
    EXPECT_EQ (L10n::withSuffix ("Autosaved: ", "自動保存: ", "a.tesk"), "Autosaved: a.tesk");
}
