// AIPanelComponent: the tool calls of a tool chat reply, run one after another on the open song,
// each after its line in the transcript; their outcomes are collected for the next agent step.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "assistant/AssistantToolArgs.h"
#include "main/MainComponent.h"

#include <algorithm>

namespace
{
    using ToolExecutor = void (AIPanelComponent::*) (const juce::var&);

    /** The tools that run on the song alone, by name (the compose tools also take the request). */
    struct ToolEntry
    {
        const char* name;
        // A member function, called on the panel that runs the tool calls.
        ToolExecutor execute;
    };

    /** Tools that only read or export: they run in Analyze and Chat too. */
    bool runsInReadOnlyModes (const juce::String& name)
    {
        // A name not listed here is held back in those modes, unknown tools included, so a new
        // tool that leaves the song alone has to be added.
        return name == "recommend_vst" || name == "export_midi" || name == "export_audio";
    }

    juce::String modeGateMessage (const juce::String& name)
    {
        if (L10n::isJapanese())
            return juce::String::fromUTF8 ("Analyze/Chatモードでは '") + name
                 + juce::String::fromUTF8 ("' は実行しません。変更するにはAutoまたはArrangeに切り替えてください。");
        return "'" + name + "' is disabled in Analyze/Chat mode. Switch to Auto or Arrange to change the project.";
    }
}

// Runs the calls in the order of the reply. While collectingToolResults is set, addChatMessage
// also stores system, error and warning messages in agentToolResults, which is how the tools
// report without returning anything.
void AIPanelComponent::executeToolCalls (const std::vector<ToolCall>& calls, const juce::String& promptText, bool showCallLines)
{
    static const ToolEntry kTools[] = {
        { "set_volume", &AIPanelComponent::executeSetVolumeTool },
        { "set_instrument", &AIPanelComponent::executeSetInstrumentTool },
        { "set_tempo", &AIPanelComponent::executeSetTempoTool },
        { "set_time_signature", &AIPanelComponent::executeSetTimeSignatureTool },
        { "quantize_notes", &AIPanelComponent::executeQuantizeNotesTool },
        { "move_notes", &AIPanelComponent::executeMoveNotesTool },
        { "export_midi", &AIPanelComponent::executeExportMidiTool },
        { "export_audio", &AIPanelComponent::executeExportAudioTool },
        { "set_track_eq", &AIPanelComponent::executeSetTrackEqTool },
        { "set_track_compressor", &AIPanelComponent::executeSetTrackCompressorTool },
        { "change_vst", &AIPanelComponent::executeChangeVstTool },
        { "delete_track", &AIPanelComponent::executeDeleteTrackTool },
    };

    // Read once, so the calls of one reply are all judged by the same mode.
    const auto modeId = getModeId();
    // The previous reply's results go before collecting starts, or they would be mixed with the
    // new ones.
    agentToolResults.clear();
    collectingToolResults = true;
    agentComposeStarted = false;

    // Counted over the whole reply before anything runs; the flush at the end is told whether
    // there was exactly one.
    const auto changeVstCalls = std::count_if (calls.begin(), calls.end(), [] (const ToolCall& call) { return call.name == "change_vst"; });
    // Nothing left pending by an earlier reply may be flushed with this one.
    pendingVstApplies.clear();
    changeVstEdit.reset();

    for (const auto& call : calls)
    {
        if ((modeId == analyzeMode || modeId == chatMode) && ! runsInReadOnlyModes (call.name))
        {
            // As a system message this is collected too, so the refusal is among the results for
            // the next step.
            addChatMessage ("system", modeGateMessage (call.name));
            continue;
        }

        // The line comes before the tool runs, so the tool's own messages stand below it. Its role
        // "tool" is not one that addChatMessage collects.
        if (showCallLines)
            addChatMessage ("tool", AssistantToolArgs::toolLine (call.name, call.arguments));

        // The compose tools are tested by name because they also need promptText, which the
        // signature shared by the table's tools does not carry.
        if (call.name == "compose")
            executeComposeTool (call.arguments, promptText);
        else if (call.name == "compose_with_templates")
            executeComposeWithTemplatesTool (call.arguments, promptText);
        else if (call.name == "recommend_vst")
            addChatMessage ("system", "VST recommendation provided in the response above.");
        else if (const auto* tool = std::find_if (std::begin (kTools), std::end (kTools),
                                                  [&call] (const ToolEntry& entry) { return call.name == entry.name; });
                 tool != std::end (kTools))
            (this->*(tool->execute)) (call.arguments);
        else
            addChatMessage ("system", "Unknown tool: " + call.name);
    }

    // The flush comes while collecting is still on, so messages it adds count as results. The
    // agent continues last, when the list is complete.
    flushPendingVstRebuild (changeVstCalls == 1);
    collectingToolResults = false;
    maybeContinueAgentSteps();
}

// For tools to call before they edit the song, as deleteTrackNow does with the same two calls;
// afterwards the backup would hold the changed song.
void AIPanelComponent::captureToolBackup (const juce::String& label)
{
    noteAiBackup (mainComponent.captureAIPreApplyBackup (label));
}
