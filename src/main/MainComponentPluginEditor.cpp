// MainComponent: a track instrument's plug-in editor, with one rebuild of the processors and a
// second attempt when the plug-in is not loaded yet.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "audio/TrackProcessor.h"

namespace
{
    // Both parts are needed: a plug-in kind with an empty id names nothing that could be loaded.
    bool hasPluginInstrument (const MusicInstrument& instrument)
    {
        return (instrument.kind == "vst3" || instrument.kind == "vst") && instrument.pluginId.isNotEmpty();
    }

    /** The plug-in's current program goes into the track (no undo step, no change notice): the
        editor shows it, and saving keeps it. */
    void recordCurrentProgram (juce::AudioPluginInstance& instance, MusicInstrument& instrument)
    {
        // These calls run the plug-in's own code; an exception from it ends here, so the editor
        // can still be opened.
        try
        {
            // Without programs the index and name already in the track stay as they are.
            if (instance.getNumPrograms() <= 0)
                return;
            const auto program = instance.getCurrentProgram();
            // Stored before the name is asked for: should that call throw, the new index stays
            // beside the old name. A blank name leaves the old one too.
            instrument.pluginProgramIndex = program;
            if (const auto name = instance.getProgramName (program).trim(); name.isNotEmpty())
                instrument.pluginProgramName = name;
        }
        catch (...)
        {
            juce::Logger::writeToLog ("openPluginEditorForTrack: reading the plug-in's program failed.");
        }
    }
}

// Tries the running instance first, then one rebuild followed by a second attempt. True means that
// an editor was shown or that the rebuild was started, so a caller cannot take it as proof of an
// open window. An index out of range gives false without a message, even with `showAlerts`.
bool MainComponent::openPluginEditorForTrack (int trackIndex, bool showAlerts, bool allowRebuild)
{
    if (trackIndex < 0 || trackIndex >= (int) project.tracks.size())
        return false;

    auto& track = project.tracks[(size_t) trackIndex];
    if (! hasPluginInstrument (track.instrument))
    {
        if (showAlerts)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                    L10n::text ("No Plugin Instrument", "プラグイン音源なし"),
                                                    L10n::text ("The selected track is not assigned to a plugin instrument.",
                                                                "選択中のトラックにはプラグイン音源が割り当てられていません。"));
        return false;
    }

    // The stored list is read only when nothing is known yet, and before hosting is switched on
    // and the instance is looked up.
    if (pluginHost.knownPluginList.getNumTypes() == 0)
        pluginHost.loadPluginList();
    if (! pluginHostingEnabled)
        setPluginHostingEnabled (true);

    // Never the song before's instance, between a load and its rebuild: the rebuild opens this one's.
    if (auto plugin = audioEngine.runningInstrumentOf (project, trackIndex))
    {
        auto& instance = plugin->getInstance();
        // Comes before the editor is shown, so the track has the program the plug-in stands at
        // when its window opens.
        recordCurrentProgram (instance, track.instrument);
        const auto& preset = track.instrument.preset;
        if (pluginHost.showPluginEditor (&instance, track.name + " - " + preset, getScreenBounds(), preset))
            return true;

        if (showAlerts)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    L10n::text ("Plugin UI Unavailable", "プラグインUIが利用できません"),
                                                    L10n::text ("The plugin loaded, but it did not provide an editor window.\n\n",
                                                                "プラグインは読み込まれましたが、エディタウィンドウが提供されませんでした。\n\n")
                                                        + L10n::text ("Plugin: ", "プラグイン: ") + preset);
    }

    if (allowRebuild)
    {
        // The rebuild finishes later, when this component may be gone, hence the safe pointer. The
        // index is captured and not `track`, a reference into a list that may change meanwhile;
        // the second call checks the index again. Its `allowRebuild` is false, which keeps a
        // plug-in that will not load from causing rebuild after rebuild.
        rebuildProcessorsAsync ([safeThis = SafeThis (this), trackIndex, showAlerts]
        {
            if (safeThis != nullptr)
                safeThis->openPluginEditorForTrack (trackIndex, showAlerts, false);
        });
        return true;
    }

    // Reached only when no rebuild is allowed, as on the second attempt.
    if (showAlerts)
        showPluginNotLoadedMessage (track);
    return false;
}

void MainComponent::showPluginNotLoadedMessage (const MusicTrack& track)
{
    // The count chooses the advice: at 0 the text asks for a plug-in scan, above 0 it says that
    // the current assignment could not be loaded.
    const auto knownCount = pluginHost.knownPluginList.getNumTypes();
    const auto text = L10n::text ("Could not open the plugin UI for this track.\n\n", "このトラックのプラグインUIを開けませんでした。\n\n")
                    + L10n::text ("Track: ", "トラック: ") + track.name + "\n"
                    + L10n::text ("Instrument: ", "音源: ") + track.instrument.preset + "\n"
                    + "pluginId: " + track.instrument.pluginId + "\n"
                    + L10n::text ("Known plugins: ", "認識済みプラグイン: ") + juce::String (knownCount) + "\n\n"
                    + (knownCount > 0 ? L10n::text ("Plugin could not be loaded from current assignment.\n",
                                                    "現在の割り当てからプラグインを読み込めませんでした。\n")
                                      : L10n::text ("No scanned plugins found. Run plugin scan first.\n",
                                                    "スキャン済みプラグインが見つかりません。先にプラグインスキャンを実行してください。\n"))
                    + L10n::text ("\nTry re-assigning the instrument.", "\n音源を再度割り当ててみてください。");

    // The box is asynchronous and gets finished text, so it needs nothing from `track` after this
    // method returns.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            L10n::text ("Plugin Not Loaded", "プラグイン未読み込み"), text);
}
