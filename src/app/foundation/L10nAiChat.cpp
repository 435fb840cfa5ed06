/*
 * Builds the messages of the assistant's tools in the interface language at the moment of the
 * call. The tool names stay untranslated in both languages, and details passed in are appended as
 * they come, in whatever language they have.
 */
#include "app/foundation/L10nAiChat.h"

namespace L10n::AiChat
{
    juce::String tempoBpmOutOfRange (int min, int max, float got)
    {
        // The numbers sit between several pieces of wording, so each language builds its whole
        // sentence; both give min, max and got in that order.
        if (isJapanese())
            return juce::String::fromUTF8 ("set_tempo: BPMは ") + juce::String (min) + juce::String::fromUTF8 (" から ") + juce::String (max)
                 + juce::String::fromUTF8 (" の範囲である必要があります。値: ") + juce::String (got);
        return "set_tempo: BPM must be between " + juce::String (min) + " and " + juce::String (max) + ". Got: " + juce::String (got);
    }

    juce::String changeVstPluginNotFound (const juce::String& query, const juce::String& detail)
    {
        return text ("change_vst: plugin not found matching ", "change_vst: プラグインが見つかりません ") + "\"" + query + "\". " + detail;
    }

    juce::String quantizeUnsupportedScope (const juce::String& scope)
    {
        return text ("quantize_notes: unsupported scope '", "quantize_notes: 未対応のスコープ '") + scope + text ("'.", "'。");
    }

    juce::String composeStagingFailed (const juce::String& detail)
    {
        return withSuffix ("Compose tool staging failed: ", "Composeツールのステージング失敗: ", detail);
    }
}
