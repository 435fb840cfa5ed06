// MainComponent: what the workspace pages ask of the hub: a genre preset for the assistant's
// prompt, the built-in effect editors by name, and the effects pages' repaint.
#include "main/MainComponent.h"

#include "assistant/AIPanelComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"

namespace
{
    struct PresetPrompt
    {
        const char* keyword;
        const char* prompt;
    };

    // The first row whose keyword the id contains wins.
    const PresetPrompt kPresetPrompts[] = {
        { "orchestra", "Compose a beautiful classical orchestral piece, 72 BPM, in D major. Use piano, strings, brass, percussion and "
                       "subtle atmosphere. Make the melody lyrical, use soft dynamics, and create a clear 16 bar arrangement." },
        { "lo-fi", "Compose a lo-fi hip hop track, 85 BPM. Use warm electric piano chords, muted bass, dusty drums and a soft texture "
                   "layer. Keep it relaxed, slightly swung, and intimate for 16 bars." },
        { "edm", "Compose an EDM drop, 128 BPM. Use synth lead, sub bass, drums, supersaw chords and FX atmosphere. Build energy "
                 "across 8 bars, then land on a tight 8 bar drop with strong velocity accents." },
        { "jazz", "Compose a jazz funk track, 112 BPM. Use clav, bass, drums, brass stabs and rhythm keys. Make the groove syncopated "
                  "with ghost notes, off-beat accents and a memorable 16 bar hook." },
    };

    constexpr const char* kGenericPrompt = "Compose a complete 16 bar arrangement using the current project context. Specify track "
                                           "roles, phrases, dynamics and velocities clearly.";
}

juce::String MainComponent::aiPromptForPreset (const juce::String& presetId)
{
    const auto id = presetId.toLowerCase();
    for (const auto& row : kPresetPrompts)
        if (id.contains (row.keyword))
            return row.prompt;
    return kGenericPrompt;
}

void MainComponent::applyAIPromptPreset (const juce::String& presetId)
{
    if (aiPanel == nullptr)
        return;

    aiPanel->setComposeMode();
    aiPanel->setPromptText (aiPromptForPreset (presetId));
    aiPanel->focusPromptEditor();
}

void MainComponent::showSelectedTrackEffectEditor (const juce::String& effectId)
{
    if (inspector == nullptr)
        return;

    const auto id = effectId.toLowerCase();
    if (id == "eq")
        inspector->showEQEditorForSelectedTrack();
    else if (id == "comp" || id == "compressor")
        inspector->showCompEditorForSelectedTrack();
    else if (id == "reverb")
        inspector->showReverbEditorForSelectedTrack();
    else if (id == "delay")
        inspector->showDelayEditorForSelectedTrack();
}

void MainComponent::showMasterEffectEditor (const juce::String& effectId)
{
    if (inspector == nullptr)
        return;

    const auto id = effectId.toLowerCase();
    if (id == "master_eq")
        inspector->showMasterEQEditor();
    else if (id == "master_compressor")
        inspector->showMasterCompEditor();
}

void MainComponent::refreshEffectsWorkspace()
{
    // An effects page reads the song as it paints and has no timer of its own: every one that
    // shows, in the main area or a window of its own, is repainted.
    if (effectsPage != nullptr)
        effectsPage->repaint();
    if (const auto window = workspaceWindows.find (WorkspaceView::effects); window != workspaceWindows.end() && window->second != nullptr)
        window->second->repaint();
}
