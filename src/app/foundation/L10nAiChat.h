#pragma once

#include "app/foundation/L10n.h"

// Bilingual messages of the assistant's tools, chosen by the cached interface language.
namespace L10n::AiChat
{
    /** set_tempo's refusal of a tempo outside min..max; `got` in the default number form. */
    juce::String tempoBpmOutOfRange (int min, int max, float got);
    /** change_vst's refusal when no plug-in matches `query`; `detail` follows directly. */
    juce::String changeVstPluginNotFound (const juce::String& query, const juce::String& detail);
    /** quantize_notes' refusal of a scope it does not know. */
    juce::String quantizeUnsupportedScope (const juce::String& scope);
    /** "Compose tool staging failed: <detail>", shown when staging a compose tool's result threw. */
    juce::String composeStagingFailed (const juce::String& detail);
}
