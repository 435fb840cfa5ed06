#pragma once

#include "ai/AISuggestionEngine.h"
#include "model/MusicProject.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string>
#include <vector>

class InstrumentTemplateManager;

// The texts an assistant request carries besides the prompt: the chat system prompt, the project
// snapshot, the instrument context, the user's instructions and the compose scope note. English
// whatever the interface language: they are read by the model.
namespace AssistantRequestTexts
{
    /** The note on what a compose request reads: the scoped song's tab, tracks and notes. */
    juce::String buildComposeScopeMessage (const MusicProject& scopedProject);

    /** What the user learns before the offline composer answers a request on a tab with tracks
        that does not ask to continue the song (the only thing it can do there), in the interface
        language; empty otherwise. */
    juce::String offlineContinuationNotice (bool tabHasTracks, const juce::String& prompt);

    /** The active tab's snapshot: tempo, meter, tabs, and one line per track (at most 40). */
    juce::String buildProjectAnalysisContext (const MusicProject& project);

    /** What the model may play the music with: the active tab's configured instruments (at most
        32), the known instrument plug-ins (at most 48, file names only), else the installed
        instruments by name, and the template library's section. */
    juce::String buildInstrumentContext (const MusicProject& project, const juce::Array<juce::PluginDescription>& instrumentPlugins,
                                         const juce::StringArray& visibleInstrumentNames, const juce::String& templateSection);

    /** The tool chat's system prompt for a mode (ids as the panel's ModeId), the request being
        sent and the song, with the safety mode and the two context texts. */
    juce::String buildChatSystemPrompt (int modeId, const juce::String& prompt, const MusicProject& project,
                                        const juce::String& applySafetyMode, const juce::String& projectSnapshot,
                                        const juce::String& instrumentContext);

    /** The reply-language line (none for "Auto" in any case) and the custom prompt, joined by line
        breaks; empty when there are neither. */
    juce::String buildEffectiveAiInstructions (const juce::String& responseLanguage, const juce::String& customPrompt);

    /** The turns of a session, without a last user turn that is exactly `prompt` (a resend of a
        prompt that got no reply). */
    std::vector<AISuggestionEngine::ChatTurn> historyForRequest (const std::vector<AISuggestionEngine::ChatTurn>& turns,
                                                                 const juce::String& prompt);
}
