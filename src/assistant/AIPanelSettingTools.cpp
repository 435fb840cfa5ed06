// AIPanelComponent: the tools that set a track's mix values, instrument, EQ and compressor, the
// song's tempo and metre, and open the exports. Every edit writes a backup and one undo step first;
// every refusal is posted before anything is written.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10nAiChat.h"
#include "assistant/AssistantToolArgs.h"
#include "main/InstrumentSelection.h"
#include "main/MainComponent.h"
#include "model/InstrumentAssignment.h"

#include <cmath>
#include <optional>

namespace
{
    using AssistantToolArgs::Arg;

    juce::String invalidArguments (const juce::String& tool)
    {
        return tool + L10n::text (": invalid arguments.", ": 引数が無効です。");
    }

    // Strings, numbers, arrays and a void value all fail here, so the tools can go on to look up
    // arguments by key.
    bool isObject (const juce::var& args)
    {
        return args.getDynamicObject() != nullptr && ! args.isArray();
    }

    /** A present argument read as a number; `ok` drops to false for one that is no number. */
    std::optional<double> optionalNumber (const Arg& arg, bool& ok)
    {
        // An absent argument gives nullopt and leaves `ok` alone, while an unreadable one gives
        // nullopt and clears it. Callers need `ok` to tell the two apart.
        if (! arg.present)
            return std::nullopt;
        const auto value = AssistantToolArgs::number (arg.value);
        // The flag is and-ed, so one bad argument keeps it false through later good ones. Callers
        // start it at true and test it once after the last read.
        ok = ok && value.has_value();
        return value;
    }

    /** Steps shared by the track tools: the arguments are an object, name a track, and that track
        lies in the active tab. The track's index, or -1 after the refusal was posted. */
    int resolveToolTrack (AIPanelComponent& panel, MusicProject& song, const juce::String& tool, const juce::var& args)
    {
        // The checks run from the cheapest to the most specific, and the first to fail posts its
        // message and returns, so a refused call yields a single error.
        if (! isObject (args))
        {
            panel.addChatMessage ("error", invalidArguments (tool));
            return -1;
        }
        const auto reference = AssistantToolArgs::text (AssistantToolArgs::find (args, "trackId"));
        if (reference.isEmpty())
        {
            panel.addChatMessage ("error", tool + L10n::text (": trackId is required.", ": trackIdが必要です。"));
            return -1;
        }
        const auto index = panel.findTrackIndexByRef (reference);
        if (index < 0)
        {
            panel.addChatMessage ("error", tool + L10n::withSuffix (": track not found: ", ": トラックが見つかりません: ", reference));
            return -1;
        }
        const auto tab = song.getActiveTabTrackIndices();
        // A track can exist in the song and still be refused here, because the reference is looked
        // up before the tab is considered.
        if (std::find (tab.begin(), tab.end(), index) == tab.end())
        {
            panel.addChatMessage ("error", tool + L10n::text (": refusing to edit a track outside the active tab in alpha.",
                                                              ": アルファ版ではアクティブタブ外のトラックは編集できません。"));
            return -1;
        }
        return index;
    }

    // Shows the zero-based index as a one-based number: index 0 with the name Bass reads "1
    // (Bass)". The index must be valid for the song's tracks.
    juce::String trackLabel (const MusicProject& song, int index)
    {
        return juce::String (index + 1) + " (" + song.tracks[(size_t) index].name + ")";
    }

    juce::String onOff (bool value) { return value ? "on" : "off"; }

    // Up to two names share one row of gains in dB, and an unused name slot is nullptr. Names are
    // stored in lower case because callers lower the argument before the lookup. A preset holds no
    // frequencies, so the track keeps its own.
    struct EqPreset { const char* names[2]; float low, mid, high; };
    constexpr EqPreset kEqPresets[] = {
        { { "vocal", nullptr }, -3.0f, 2.0f, 4.0f },
        { { "bass", nullptr }, 6.0f, -2.0f, -3.0f },
        { { "bright", nullptr }, 0.0f, 1.0f, 6.0f },
        { { "drums", "punch" }, 3.0f, 4.0f, 2.0f },
        { { "flat", "reset" }, 0.0f, 0.0f, 0.0f },
    };

    // `setsValues` tells whether the numbers in the row count. In the "off" row they are
    // placeholders: applying it switches the compressor off and leaves the track's threshold,
    // ratio and times as they were.
    struct CompPreset { const char* name; bool setsValues; float thresholdDb, ratio, attackMs, releaseMs, makeupGainDb; bool enabled; };
    constexpr CompPreset kCompPresets[] = {
        { "drums", true, -18.0f, 6.0f, 5.0f, 80.0f, 4.0f, true },
        { "vocal", true, -20.0f, 3.0f, 15.0f, 150.0f, 3.0f, true },
        { "master", true, -12.0f, 2.0f, 20.0f, 200.0f, 1.0f, true },
        { "off", false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false },
    };

    const EqPreset* findEqPreset (const juce::String& name)
    {
        // The null test must come before the comparison, since most rows fill just the first name
        // slot.
        for (const auto& preset : kEqPresets)
            for (const auto* presetName : preset.names)
                if (presetName != nullptr && name == presetName)
                    return &preset;
        return nullptr;
    }

    // Returns nullptr when no row matches, which callers read together with the name itself: a
    // name without a row is an error, while no name means the call sets single parameters.
    const CompPreset* findCompPreset (const juce::String& name)
    {
        for (const auto& preset : kCompPresets)
            if (name == preset.name)
                return &preset;
        return nullptr;
    }

    /** An EQ or compressor parameter: its key, its range and the field it sets. */
    template <typename Params>
    struct ParamKey
    {
        const char* key;
        float min, max;
        // A pointer to member lets one pair of templates, readParams and applyParams, serve both
        // the EQ and the compressor structs.
        float Params::* field;
    };

    // Limits are in the unit of the key, dB or Hz, and are inclusive. A new parameter needs just a
    // row here, as the value arrays take their size from the table.
    constexpr ParamKey<TrackEQParams> kEqKeys[] = {
        { "lowGainDb", -18.0f, 18.0f, &TrackEQParams::lowGainDb },
        { "midGainDb", -18.0f, 18.0f, &TrackEQParams::midGainDb },
        { "highGainDb", -18.0f, 18.0f, &TrackEQParams::highGainDb },
        { "lowFreq", 20.0f, 2000.0f, &TrackEQParams::lowFreq },
        { "midFreq", 200.0f, 10000.0f, &TrackEQParams::midFreq },
        { "highFreq", 2000.0f, 20000.0f, &TrackEQParams::highFreq },
    };

    constexpr ParamKey<TrackCompParams> kCompKeys[] = {
        { "thresholdDb", -60.0f, 0.0f, &TrackCompParams::thresholdDb },
        { "ratio", 1.0f, 20.0f, &TrackCompParams::ratio },
        { "attackMs", 0.1f, 200.0f, &TrackCompParams::attackMs },
        { "releaseMs", 10.0f, 2000.0f, &TrackCompParams::releaseMs },
        { "makeupGainDb", -12.0f, 24.0f, &TrackCompParams::makeupGainDb },
    };

    /** The present parameters of `keys`, each read as a number; false when one is no number. */
    template <typename Params, size_t N>
    bool readParams (const juce::var& args, const ParamKey<Params> (&keys)[N], std::optional<double> (&values)[N], bool& anyPresent)
    {
        // The loop doesn't stop at a bad number, so `anyPresent` covers the whole table. It is
        // raised but not reset here, so the caller has to start it at false.
        bool ok = true;
        for (size_t i = 0; i < N; ++i)
        {
            const auto arg = AssistantToolArgs::find (args, keys[i].key);
            anyPresent = anyPresent || arg.present;
            // Slot i belongs to keys[i], and applyParams relies on the same order, so both must be
            // given the same table.
            values[i] = optionalNumber (arg, ok);
        }
        return ok;
    }

    // Writes the values that were given and leaves the other fields untouched. Out-of-range
    // numbers are clamped, not refused: a ratio of 50 becomes 20 and a lowGainDb of -30 becomes
    // -18.
    template <typename Params, size_t N>
    void applyParams (Params& params, const ParamKey<Params> (&keys)[N], const std::optional<double> (&values)[N])
    {
        for (size_t i = 0; i < N; ++i)
            if (values[i].has_value())
                params.*(keys[i].field) = juce::jlimit (keys[i].min, keys[i].max, (float) *values[i]);
    }
}

void AIPanelComponent::executeSetVolumeTool (const juce::var& args)
{
    auto& song = mainComponent.getProject();
    const auto index = resolveToolTrack (*this, song, "set_volume", args);
    if (index < 0)
        return;

    const auto volume = AssistantToolArgs::find (args, "volume");
    const auto pan = AssistantToolArgs::find (args, "pan");
    const auto mute = AssistantToolArgs::find (args, "mute");
    const auto solo = AssistantToolArgs::find (args, "solo");
    // Presence is tested before the values are read, so a call with nothing to set gets this
    // message, and one with an unreadable volume gets the invalid-arguments one below.
    if (! (volume.present || pan.present || mute.present || solo.present))
    {
        addChatMessage ("error", L10n::text ("set_volume: provide at least one of volume, pan, mute, or solo.",
                                             "set_volume: volume、pan、mute、soloのいずれか1つ以上を指定してください。"));
        return;
    }
    bool ok = true;
    const auto volumeValue = optionalNumber (volume, ok);
    const auto panValue = optionalNumber (pan, ok);
    if (! ok)
    {
        addChatMessage ("error", invalidArguments ("set_volume"));
        return;
    }

    // All refusals lie above this line, so a rejected call leaves neither a backup nor an undo
    // step behind.
    captureToolBackup ("ai-tool-set-volume");
    juce::StringArray items;
    // All the given settings go into one edit, so a single undo takes back volume, pan, mute and
    // solo together. The lambda also fills `items`, which the message after the edit reads.
    mainComponent.edit ("chat-set-volume", [&] (MusicProject& edited)
    {
        auto& track = edited.tracks[(size_t) index];
        if (volumeValue)
        {
            // Volume is clamped to 0..1 and pan, below, to -1..1. The text is built from the
            // stored field, so a request for 1.7 is reported as volume=1.00.
            track.volume = (float) juce::jlimit (0.0, 1.0, *volumeValue);
            items.add ("volume=" + juce::String (track.volume, 2));
        }
        if (panValue)
        {
            track.pan = (float) juce::jlimit (-1.0, 1.0, *panValue);
            items.add ("pan=" + juce::String (track.pan, 2));
        }
        if (mute.present)
        {
            // Mute and solo use juce::var's own bool conversion instead of optionalNumber, so a
            // number works too: 0 is off and 1 is on.
            track.muted = (bool) mute.value;
            items.add ("mute=" + onOff (track.muted));
        }
        if (solo.present)
        {
            track.solo = (bool) solo.value;
            items.add ("solo=" + onOff (track.solo));
        }
    });
    // Gives for example "Track 2 (Bass): volume=0.80 mute=on", listing just the settings the call
    // contained.
    addChatMessage ("system", "Track " + trackLabel (song, index) + ": " + items.joinIntoString (" "));
}

// A template name takes precedence over a preset. When it is found, the preset argument is
// ignored; when it isn't, the preset serves as the fallback.
void AIPanelComponent::executeSetInstrumentTool (const juce::var& args)
{
    auto& song = mainComponent.getProject();
    const auto index = resolveToolTrack (*this, song, "set_instrument", args);
    if (index < 0)
        return;

    const auto templateName = AssistantToolArgs::text (AssistantToolArgs::find (args, "templateName"));
    const auto preset = AssistantToolArgs::text (AssistantToolArgs::find (args, "instrumentPreset"));
    if (templateName.isEmpty() && preset.isEmpty())
    {
        addChatMessage ("error", L10n::text ("set_instrument: no templateName or instrumentPreset provided.",
                                             "set_instrument: templateNameまたはinstrumentPresetが指定されていません。"));
        return;
    }

    if (templateName.isNotEmpty())
    {
        if (const auto* found = mainComponent.getTemplateManager().findByName (templateName))
        {
            // The template is copied out of the manager, so neither the edit nor the message
            // afterwards depends on the pointer staying valid.
            const auto chosen = *found;
            captureToolBackup ("ai-tool-set-instrument");
            mainComponent.edit ("chat-set-instrument", [&] (MusicProject& edited)
            {
                auto& track = edited.tracks[(size_t) index];
                InstrumentAssignment::assign (track, chosen.toMusicInstrument(), InstrumentAssignment::Role::followInstrument);
                // The name is written after the assignment, so the track ends up with the
                // template's name.
                track.name = chosen.name;
            });
            addChatMessage ("system", "Track " + juce::String (index + 1) + " instrument set to template: " + chosen.name
                                          + " (" + chosen.pluginFormat + ")");
            return;
        }
        // This is posted as a system note, not an error, because the call may still succeed
        // through the preset. Without a preset it ends here, before a backup is made.
        addChatMessage ("system", "Template '" + templateName + "' not found, falling back to preset.");
        if (preset.isEmpty())
            return;
    }

    captureToolBackup ("ai-tool-set-instrument");
    mainComponent.edit ("chat-set-instrument", [&] (MusicProject& edited)
    {
        // The preset path changes just the preset string and the track name; the other instrument
        // fields stay as they were. The text isn't checked against a list here.
        edited.tracks[(size_t) index].instrument.preset = preset;
        edited.tracks[(size_t) index].name = preset;
    });
    addChatMessage ("system", "Track " + juce::String (index + 1) + " instrument set to: " + preset);
}

void AIPanelComponent::executeSetTempoTool (const juce::var& args)
{
    if (! isObject (args))
    {
        addChatMessage ("error", invalidArguments ("set_tempo"));
        return;
    }
    const auto bpmArg = AssistantToolArgs::find (args, "bpm");
    // A missing bpm is read as 0, which the range test below refuses with the message that names
    // the limits. A bpm that is present but no number gives nullopt and the invalid-arguments
    // message instead.
    const auto bpmValue = bpmArg.present ? AssistantToolArgs::number (bpmArg.value) : std::optional<double> (0.0);
    if (! bpmValue)
    {
        addChatMessage ("error", invalidArguments ("set_tempo"));
        return;
    }
    const auto bpm = *bpmValue;
    // Both ends are allowed, so 20 and 300 pass. Unlike volume or the EQ values, a tempo outside
    // the range is refused and not clamped.
    if (bpm < 20.0 || bpm > 300.0)
    {
        addChatMessage ("error", L10n::AiChat::tempoBpmOutOfRange (20, 300, (float) bpm));
        return;
    }

    auto& song = mainComponent.getProject();
    // The comparison allows a small difference, since the requested value is a double and is
    // stored as a float. With the song at 120, a request for 120.004 counts as unchanged and makes
    // no backup or undo step.
    if (std::abs ((double) song.tempoBpm - bpm) < 0.01)
    {
        addChatMessage ("system", "Tempo is already " + juce::String (song.tempoBpm, 1) + " BPM.");
        return;
    }

    captureToolBackup ("ai-tool-set-tempo");
    mainComponent.edit ("chat-set-tempo", [bpm] (MusicProject& edited) { edited.tempoBpm = (float) bpm; });
    addChatMessage ("system", "Tempo changed to " + juce::String (bpm, 1) + " BPM.");
}

void AIPanelComponent::executeSetTimeSignatureTool (const juce::var& args)
{
    if (! isObject (args))
    {
        addChatMessage ("error", invalidArguments ("set_time_signature"));
        return;
    }
    // A missing key becomes 0, below the smallest allowed value, so it ends in the 1-32 message. A
    // present value that can't be read as an integer gives nullopt and is refused as invalid.
    const auto readInt = [&args] (const char* key) -> std::optional<int>
    {
        const auto arg = AssistantToolArgs::find (args, key);
        return arg.present ? AssistantToolArgs::integer (arg.value) : std::optional<int> (0);
    };
    const auto numerator = readInt ("numerator");
    const auto denominator = readInt ("denominator");
    if (! numerator || ! denominator)
    {
        addChatMessage ("error", invalidArguments ("set_time_signature"));
        return;
    }
    // The optionals may be dereferenced from here on, because the test above has returned if
    // either was empty.
    if (*numerator < 1 || *numerator > 32 || *denominator < 1 || *denominator > 32)
    {
        addChatMessage ("error", L10n::text ("set_time_signature: invalid values. numerator/denominator must be 1-32.",
                                             "set_time_signature: 値が無効です。分子/分母は1-32である必要があります。"));
        return;
    }

    auto& song = mainComponent.getProject();
    const auto metre = juce::String (*numerator) + "/" + juce::String (*denominator);
    // Both parts must match to count as unchanged: going from 3/4 to 6/8 is an edit, while 4/4 on
    // a 4/4 song returns without a backup or undo step.
    if (song.timeSigNumerator == *numerator && song.timeSigDenominator == *denominator)
    {
        addChatMessage ("system", "Time signature is already " + metre + ".");
        return;
    }

    captureToolBackup ("ai-tool-set-time-signature");
    // Numerator and denominator are set in the same edit, so one undo restores the old metre
    // whole.
    mainComponent.edit ("chat-set-time-signature", [&] (MusicProject& edited)
    {
        edited.timeSigNumerator = *numerator;
        edited.timeSigDenominator = *denominator;
    });
    addChatMessage ("system", "Time signature changed to " + metre + ".");
}

void AIPanelComponent::executeExportMidiTool (const juce::var& args)
{
    const auto scope = AssistantToolArgs::text (AssistantToolArgs::find (args, "scope")).toLowerCase();
    // A missing scope means the active tab, and case doesn't matter, so "Active_Tab" passes. Other
    // scopes are refused before a dialog opens.
    if (scope.isNotEmpty() && scope != "active_tab")
    {
        addChatMessage ("error", L10n::text ("export_midi: only scope=active_tab is currently supported.",
                                             "export_midi: 現在はscope=active_tabのみ対応しています。"));
        return;
    }
    // Exports don't edit the project here, so there is no backup and no undo step. The message
    // announces the opening and says nothing of the outcome.
    addChatMessage ("system", "Opening MIDI export for the active tab...");
    mainComponent.showMidiExportDialog();
}

void AIPanelComponent::executeExportAudioTool (const juce::var& args)
{
    const auto scope = AssistantToolArgs::text (AssistantToolArgs::find (args, "scope")).toLowerCase();
    if (scope.isNotEmpty() && scope != "active_tab")
    {
        addChatMessage ("error", L10n::text ("export_audio: only scope=active_tab is currently supported.",
                                             "export_audio: 現在はscope=active_tabのみ対応しています。"));
        return;
    }
    const auto quick = AssistantToolArgs::find (args, "quick");
    // `quick` must be both present and true to take the direct route; otherwise the call goes on
    // to the dialog. The return keeps the two from running together.
    if (quick.present && (bool) quick.value)
    {
        addChatMessage ("system", "Starting quick audio export for the active tab...");
        mainComponent.quickAudioExport();
        return;
    }
    addChatMessage ("system", "Opening audio export for the active tab...");
    mainComponent.showAudioExportDialog();
}

void AIPanelComponent::executeSetTrackEqTool (const juce::var& args)
{
    auto& song = mainComponent.getProject();
    const auto index = resolveToolTrack (*this, song, "set_track_eq", args);
    if (index < 0)
        return;

    const auto presetName = AssistantToolArgs::text (AssistantToolArgs::find (args, "preset")).toLowerCase();
    const auto* preset = findEqPreset (presetName);
    // A null preset has two meanings, and the name separates them: with a name it is an unknown
    // preset and is refused, without one the call may still carry single parameters.
    if (presetName.isNotEmpty() && preset == nullptr)
    {
        addChatMessage ("error", L10n::withSuffix ("set_track_eq: unknown preset: ", "set_track_eq: 不明なプリセット: ", presetName));
        return;
    }

    std::optional<double> values[std::size (kEqKeys)];
    bool anyPresent = false;
    // The result is kept and tested later, so that the check for an empty call comes first. An
    // unreadable parameter still counts as present, so it leads to the invalid-arguments message.
    const bool numbersOk = readParams (args, kEqKeys, values, anyPresent);
    const auto enabled = AssistantToolArgs::find (args, "enabled");
    if (presetName.isEmpty() && ! anyPresent && ! enabled.present)
    {
        addChatMessage ("error", L10n::text ("set_track_eq: provide a preset or at least one EQ parameter.",
                                             "set_track_eq: プリセットまたはEQパラメータを1つ以上指定してください。"));
        return;
    }
    if (! numbersOk)
    {
        addChatMessage ("error", invalidArguments ("set_track_eq"));
        return;
    }

    captureToolBackup ("ai-tool-set-eq");
    mainComponent.edit ("chat-set-eq", [&] (MusicProject& edited)
    {
        auto& eq = edited.tracks[(size_t) index].eq;
        // The preset goes first and the single parameters on top, so they can adjust it: "vocal"
        // with highGainDb 1 ends at -3, 2 and 1 dB. Swapping the two steps would let the preset
        // overwrite them.
        if (preset != nullptr)
        {
            eq.lowGainDb = preset->low;
            eq.midGainDb = preset->mid;
            eq.highGainDb = preset->high;
        }
        applyParams (eq, kEqKeys, values);
        // An EQ call switches the EQ on unless `enabled` says otherwise. That holds for "flat"
        // too, which zeroes the gains but doesn't bypass the EQ.
        eq.eqEnabled = enabled.present ? (bool) enabled.value : true;
    });
    addChatMessage ("system", "EQ updated on track " + trackLabel (song, index) + ".");
}

void AIPanelComponent::executeSetTrackCompressorTool (const juce::var& args)
{
    auto& song = mainComponent.getProject();
    const auto index = resolveToolTrack (*this, song, "set_track_compressor", args);
    if (index < 0)
        return;

    const auto presetName = AssistantToolArgs::text (AssistantToolArgs::find (args, "preset")).toLowerCase();
    const auto* preset = findCompPreset (presetName);
    if (presetName.isNotEmpty() && preset == nullptr)
    {
        addChatMessage ("error", L10n::withSuffix ("set_track_compressor: unknown preset: ", "set_track_compressor: 不明なプリセット: ",
                                                   presetName));
        return;
    }

    std::optional<double> values[std::size (kCompKeys)];
    bool anyPresent = false;
    // Follows the same order as the EQ tool: unknown preset, then nothing given, then unreadable
    // numbers, all before the backup.
    const bool numbersOk = readParams (args, kCompKeys, values, anyPresent);
    const auto enabled = AssistantToolArgs::find (args, "enabled");
    if (presetName.isEmpty() && ! anyPresent && ! enabled.present)
    {
        addChatMessage ("error", L10n::text ("set_track_compressor: provide a preset or at least one compressor parameter.",
                                             "set_track_compressor: プリセットまたはコンプレッサーパラメータを1つ以上指定してください。"));
        return;
    }
    if (! numbersOk)
    {
        addChatMessage ("error", invalidArguments ("set_track_compressor"));
        return;
    }

    captureToolBackup ("ai-tool-set-compressor");
    mainComponent.edit ("chat-set-comp", [&] (MusicProject& edited)
    {
        auto& comp = edited.tracks[(size_t) index].comp;
        if (preset != nullptr)
        {
            // For "off" the numbers are skipped, so switching the compressor on again later brings
            // back the track's earlier settings.
            if (preset->setsValues)
            {
                comp.thresholdDb = preset->thresholdDb;
                comp.ratio = preset->ratio;
                comp.attackMs = preset->attackMs;
                comp.releaseMs = preset->releaseMs;
                comp.makeupGainDb = preset->makeupGainDb;
            }
            // This is a first value for the switch; an explicit `enabled` argument further down
            // overrides it.
            comp.enabled = preset->enabled;
        }
        applyParams (comp, kCompKeys, values);
        // The explicit argument wins, then the preset's state, and with neither the compressor is
        // switched on. So "off" with ratio 4 stores the ratio and stays off, while ratio 4 alone
        // turns it on.
        if (enabled.present)
            comp.enabled = (bool) enabled.value;
        else if (preset == nullptr)
            comp.enabled = true;
    });
    addChatMessage ("system", "Compressor updated on track " + trackLabel (song, index) + ".");
}
