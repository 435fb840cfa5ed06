// AIPanelComponent: the change_vst tool. It writes the plug-in instrument into the song at once and
// queues one entry per changed track; after the tool batch one processor rebuild loads them all,
// and its completion reports what loaded and opens an editor where the user must pick the sound.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/L10n.h"
#include "audio/AudioEngine.h"
#include "audio/PluginHost.h"
#include "main/MainComponent.h"
#include "model/TrackKind.h"

#include <algorithm>
#include <optional>

namespace
{
    /** The trimmed text under `key`, or under `alternative` when the object lacks `key`. */
    juce::String argText (const juce::var& args, const char* key, const char* alternative)
    {
        // Arguments that are not an object give an empty string, which the callers treat like a
        // missing value.
        const auto* object = args.getDynamicObject();
        if (object == nullptr)
            return {};
        // Presence decides, not content: a blank `key` hides the alternative. With trackId "" and
        // track_id "Bass" the result is empty.
        if (object->hasProperty (key))
            return object->getProperty (key).toString().trim();
        return object->getProperty (alternative).toString().trim();
    }

    // Tries three pairs of spellings and moves to the next pair when one gives an empty text. With
    // program "", program_name "Pad" and patch "Warm" the result is "Warm", because the blank
    // program hides program_name.
    juce::String programArgument (const juce::var& args)
    {
        auto program = argText (args, "program", "program_name");
        if (program.isEmpty())
            program = argText (args, "patch", "patch_name");
        if (program.isEmpty())
            program = argText (args, "presetName", "preset_name");
        return program;
    }

    // Marks a description that matchInstrument built from a plug-in file's listing alone.
    // executeChangeVstTool tests for it to choose the id and to keep the entry out of the known
    // list.
    constexpr const char* kQuickScanManufacturer = "(quick scan)";

    /** The installed instrument a name (or part of one, or its maker's name) picks: the first exact
        name in the known list, else its last partial match, else the first plug-in file whose name
        holds it. Effects are never picked, neither known ones nor their files. */
    std::optional<juce::PluginDescription> matchInstrument (const PluginHost& host, const juce::String& pluginName)
    {
        // The name must not be empty, since every text contains the empty string and the first
        // search would match each instrument. executeChangeVstTool refuses an empty name
        // beforehand.
        const auto query = pluginName.toLowerCase();
        std::optional<juce::PluginDescription> chosen;
        for (const auto& description : host.knownPluginList.getTypes())
        {
            if (! description.isInstrument)
                continue;
            const auto name = description.name.toLowerCase();
            if (name.contains (query) || description.manufacturerName.toLowerCase().contains (query))
            {
                // Each partial match replaces the one before, and only an exact name ends the
                // loop. For "piano" the list "Piano A", "Piano B" gives "Piano B"; with a later
                // "Piano" in the list, that one is chosen.
                chosen = description;
                if (name == query)
                    break;
            }
        }
        if (chosen.has_value())
            return chosen;

        // Reached only when no known instrument matched. The lookup below trims and lowercases the
        // path, so it finds effect paths that are held in that same form.
        const auto effectFiles = host.getKnownEffectFilePaths();
        for (const auto& entry : host.listAllPluginFilesFast())
        {
            if (! entry.name.toLowerCase().contains (query) || effectFiles.count (entry.path.trim().toLowerCase()) > 0)
                continue;
            // Only name, format and path come from the listing; the rest is filled with
            // placeholders. The path therefore has to serve as the plug-in id later on.
            juce::PluginDescription description;
            description.name = entry.name;
            description.pluginFormatName = entry.format;
            description.fileOrIdentifier = entry.path;
            description.manufacturerName = kQuickScanManufacturer;
            description.category = "Instrument (metadata unresolved)";
            description.isInstrument = true;
            return description;
        }
        return std::nullopt;
    }

    // Lists the known instruments with their formats, so that the refusal shows names that can be
    // asked for. Effects are left out, as in the matching, and a list without instruments gives
    // the advice to scan.
    juce::String availableInstrumentsHint (const PluginHost& host)
    {
        juce::StringArray names;
        for (const auto& description : host.knownPluginList.getTypes())
            if (description.isInstrument)
                names.add (description.name + " (" + description.pluginFormatName + ")");
        if (names.isEmpty())
            return L10n::text ("No plugins scanned yet. Please scan plugins in Settings.",
                               "プラグインが未スキャンです。設定でプラグインをスキャンしてください。");
        return L10n::text ("Available: ", "利用可能: ") + names.joinIntoString (", ");
    }

    /** The refusal when no plug-in matches `query`; `detail` follows directly. */
    juce::String pluginNotFoundMessage (const juce::String& query, const juce::String& detail)
    {
        return L10n::text ("change_vst: plugin not found matching ", "change_vst: プラグインが見つかりません ") + "\"" + query + "\". " + detail;
    }

    // Tested before the reference is looked up as a track, so a track that is itself named "all"
    // cannot be reached by that name.
    bool isAllTracksTarget (const juce::String& trackRef)
    {
        return trackRef.equalsIgnoreCase ("all") || trackRef.equalsIgnoreCase ("active_tab") || trackRef == "*";
    }

    // Used both for the active tab's tracks and for the tracks that a built-in synthesiser stands
    // in for.
    bool listsTrack (const std::vector<int>& indices, int index)
    {
        return std::find (indices.begin(), indices.end(), index) != indices.end();
    }

    // Finds where a track sits now. Queued changes keep the track's id because the rebuild
    // finishes later, when positions may have shifted; -1 means the track is gone.
    int indexOfTrackId (const MusicProject& song, const juce::String& trackId)
    {
        for (size_t i = 0; i < song.tracks.size(); ++i)
            if (song.tracks[i].id == trackId)
                return (int) i;
        return -1;
    }

    /** Whether a loaded plug-in's program is the one asked for: equal ignoring case, or either
        name containing the other once both have at least 3 characters. */
    bool programMatches (const juce::String& loaded, const juce::String& asked)
    {
        // Without a loaded program name there is nothing to confirm the request, so it counts as
        // not found.
        if (loaded.isEmpty())
            return false;
        if (loaded.equalsIgnoreCase (asked))
            return true;
        const auto a = loaded.toLowerCase(), b = asked.toLowerCase();
        // The length limit stops tiny names from matching by accident: "Warm Pad" matches "pad",
        // but "Pad 1" does not match "1".
        return a.length() >= 3 && b.length() >= 3 && (a.contains (b) || b.contains (a));
    }

    /** The completion of a batch's processor rebuild: the report, while the panel exists. */
    struct VstApplyCompletion
    {
        // The rebuild finishes asynchronously and the panel may be deleted meanwhile. The safe
        // pointer then reads null and the report is dropped.
        juce::Component::SafePointer<AIPanelComponent> panel;
        // The batch's own entries, taken out of pendingVstApplies, so changes queued later do not
        // mix into this report.
        std::vector<AIPanelComponent::PendingVstApply> applies;
        bool openEditorForSingle = false;

        void operator()() const
        {
            if (panel != nullptr)
                panel->reportVstApplies (applies, openEditorForSingle);
        }
    };
}

// Checks everything first: each refusal returns before the backup is taken and before the song is
// touched. After that it writes the instrument into the tracks and queues them. The plug-in itself
// is loaded later, through flushPendingVstRebuild, so success here does not mean that it loaded.
void AIPanelComponent::executeChangeVstTool (const juce::var& args)
{
    if (args.getDynamicObject() == nullptr)
    {
        addChatMessage ("error", L10n::text ("change_vst: invalid arguments.", "change_vst: 引数が無効です。"));
        return;
    }

    const auto trackRef = argText (args, "trackId", "track_id");
    const auto pluginName = argText (args, "pluginName", "plugin_name");
    const auto program = programArgument (args);
    if (trackRef.isEmpty())
    {
        addChatMessage ("error", L10n::text ("change_vst: trackId is required.", "change_vst: trackIdが必要です。"));
        return;
    }
    if (pluginName.isEmpty())
    {
        addChatMessage ("error", L10n::text ("change_vst: pluginName is required.", "change_vst: pluginNameが必要です。"));
        return;
    }

    auto& song = mainComponent.getProject();
    const auto activeTracks = song.getActiveTabTrackIndices();
    std::vector<int> targets;
    if (isAllTracksTarget (trackRef))
    {
        // A track of recorded sound plays no instrument: every track means every track of notes.
        for (const auto index : activeTracks)
            if (! TrackKind::isAudio (song.tracks[(size_t) index]))
                targets.push_back (index);
        // Two different causes end here: a tab without tracks, and a tab whose tracks were all
        // skipped as audio. The message tells them apart by activeTracks.
        if (targets.empty())
        {
            addChatMessage ("error", activeTracks.empty()
                                         ? L10n::text ("change_vst: no tracks in the active tab.", "change_vst: アクティブタブにトラックがありません。")
                                         : L10n::text ("change_vst: the active tab holds only audio tracks.",
                                                       "change_vst: アクティブタブにはオーディオトラックしかありません。"));
            return;
        }
    }
    else
    {
        const auto index = findTrackIndexByRef (trackRef);
        if (index < 0)
        {
            addChatMessage ("error", L10n::withSuffix ("change_vst: track not found: ", "change_vst: トラックが見つかりません: ", trackRef));
            return;
        }
        // The index counts through the whole song, so a reference can resolve to a track in
        // another tab. Such a track is refused here.
        if (! listsTrack (activeTracks, index))
        {
            addChatMessage ("error", L10n::text ("change_vst: refusing to edit a track outside the active tab in alpha.",
                                                 "change_vst: アルファ版ではアクティブタブ外のトラックは編集できません。"));
            return;
        }
        targets.push_back (index);
    }

    auto& host = mainComponent.getPluginHost();
    const auto match = matchInstrument (host, pluginName);
    if (! match.has_value())
    {
        addChatMessage ("error", pluginNotFoundMessage (pluginName, availableInstrumentsHint (host)));
        return;
    }

    const auto& chosen = *match;
    // The category text is tested as well as the maker, so a known-list entry that carries the
    // same unresolved mark is treated alike.
    const bool quickScan = chosen.manufacturerName == kQuickScanManufacturer
                        || chosen.category.containsIgnoreCase ("metadata unresolved");
    // Only two kinds are stored: a format name containing "VST3" in any case gives "vst3", and
    // every other format gives "vst".
    const juce::String kind = chosen.pluginFormatName.containsIgnoreCase ("VST3") ? "vst3" : "vst";
    // An identifier string is built from the description's metadata, which a quick scan entry does
    // not have, so that one is stored by its file. The file also steps in if the identifier comes
    // out empty.
    auto pluginId = quickScan ? chosen.fileOrIdentifier : chosen.createIdentifierString();
    if (pluginId.isEmpty())
        pluginId = chosen.fileOrIdentifier;

    std::vector<int> changed;
    for (const auto index : targets)
    {
        const auto& instrument = song.tracks[(size_t) index].instrument;
        // A track is skipped when kind, id and plug-in name agree and the program agrees too. An
        // empty program asks for no particular sound, so it matches whatever is set: "Pad" on the
        // track and no program in the call leaves the track alone.
        if (instrument.kind == kind && instrument.pluginId == pluginId && instrument.preset == chosen.name
            && (program.isEmpty() || instrument.pluginProgramName.equalsIgnoreCase (program)))
            addChatMessage ("system", "Track " + juce::String (index + 1) + " already uses " + chosen.name + ".");
        else
            changed.push_back (index);
    }
    // With nothing to change, no backup is taken, no undo step is opened and no rebuild is queued.
    if (changed.empty())
        return;

    // One backup and one undo step for all the change_vst calls of a batch.
    if (changeVstEdit == nullptr)
    {
        // Taken while the tracks are still untouched, so the backup holds the song as it was
        // before the batch. Later calls of the batch find changeVstEdit set and skip this.
        noteAiBackup (mainComponent.captureAIPreApplyBackup ("ai-tool-change-vst"));
        changeVstEdit = std::make_unique<EditGesture> (mainComponent, "chat-change-vst");
    }
    // Runs for each call that changes something, also when an earlier call opened the gesture, and
    // comes before the writes below.
    changeVstEdit->change();

    juce::StringArray numbers;
    for (const auto index : changed)
    {
        auto& track = song.tracks[(size_t) index];
        track.instrument.kind = kind;
        track.instrument.pluginId = pluginId;
        track.instrument.preset = chosen.name;
        track.instrument.pluginProgramName = program;
        // The program is known only by its name so far. reportVstApplies takes a negative index to
        // mean that no program was resolved and leaves the name out of its loaded line.
        track.instrument.pluginProgramIndex = -1;
        track.instrument.midiChannel = 1;
        // The stored state belongs to the earlier sound. Kept, it would be paired with another
        // plug-in or program. It is dropped even if only the program changes.
        track.instrument.state.reset();

        // Keeps at most one queued entry per track, with the latest call winning. If a batch sets
        // track 2 to one plug-in and then to another, the report speaks of the second alone.
        pendingVstApplies.erase (std::remove_if (pendingVstApplies.begin(), pendingVstApplies.end(),
                                                 [&track] (const PendingVstApply& pending) { return pending.trackId == track.id; }),
                                 pendingVstApplies.end());
        pendingVstApplies.push_back ({ track.id, chosen.name, program });
        // Users count tracks from 1, the song from 0.
        numbers.add (juce::String (index + 1));
    }

    // A quick scan entry holds placeholder metadata, so it is not added to the saved list of known
    // plug-ins.
    if (! quickScan)
    {
        host.knownPluginList.addType (chosen);
        host.savePluginList();
    }
    // A plug-in has just been assigned, so hosting is switched on if the user had it off, ahead of
    // the rebuild that is to load it.
    if (! mainComponent.isPluginHostingEnabled())
        mainComponent.setPluginHostingEnabled (true);

    // Worded as an assignment in progress, since the load is reported later by reportVstApplies.
    addChatMessage ("system", "Assigning " + chosen.name + " (" + chosen.pluginFormatName
                                  + (program.isNotEmpty() ? ", program: " + program : juce::String()) + ") to track "
                                  + numbers.joinIntoString (", ") + ".");
}

// Ends a tool batch: it closes the shared edit, takes the queue and asks for one rebuild however
// many tracks changed. The reset precedes the check for an empty queue, so the next batch starts
// without an open gesture and takes its own backup.
void AIPanelComponent::flushPendingVstRebuild (bool singleChangeVstCall)
{
    changeVstEdit.reset();   // the rebuild asked for below fans the batch's change out
    if (pendingVstApplies.empty())
        return;

    // A moved-from vector has no guaranteed content, so the clear below is what makes the queue
    // reliably empty for the next batch.
    auto applies = std::move (pendingVstApplies);
    pendingVstApplies.clear();
    // Worked out before the entries are moved into the completion. Both conditions are needed: one
    // call on "all" that changes three tracks gives three entries and opens no editor this way.
    const bool openEditorForSingle = singleChangeVstCall && applies.size() == 1;
    mainComponent.rebuildProcessorsAsync (VstApplyCompletion { this, std::move (applies), openEditorForSingle });
}

// Returns false, and leaves the selection alone, unless the index is a track of the active tab. A
// negative index is refused too, so callers can pass on the result of indexOfTrackId unchecked.
// The tab may have changed while the rebuild ran.
bool AIPanelComponent::openPluginEditorInActiveTab (int index)
{
    const auto& song = mainComponent.getProject();
    if (! juce::isPositiveAndBelow (index, (int) song.tracks.size()) || ! listsTrack (song.getActiveTabTrackIndices(), index))
        return false;
    mainComponent.setSelectedTrackIndex (index);
    mainComponent.openPluginEditorForTrack (index, false, true);
    return true;
}

// Compares what was asked with what the song and the audio engine hold after the rebuild. Messages
// are gathered first, so that all loaded tracks share one line and the problems follow it.
void AIPanelComponent::reportVstApplies (const std::vector<PendingVstApply>& applies, bool openEditorForSingle)
{
    const auto& song = mainComponent.getProject();
    // A plug-in that did not load leaves the song's instrument as it was; its strip plays the
    // built-in synthesiser in its place.
    const auto standIns = mainComponent.getAudioEngine().getStandInTrackIndices();

    juce::StringArray loadedLines, failureLines;
    std::vector<int> needsProgram;
    for (const auto& apply : applies)
    {
        const auto index = indexOfTrackId (song, apply.trackId);
        // The track was removed before the rebuild finished, so there is nothing left to report
        // for it.
        if (index < 0)
            continue;
        const auto label = juce::String (index + 1);
        const auto& instrument = song.tracks[(size_t) index].instrument;

        if (listsTrack (standIns, index))
        {
            failureLines.add (L10n::isJapanese()
                                  ? juce::String::fromUTF8 ("トラック") + label + ": " + apply.pluginName
                                        + juce::String::fromUTF8 (" のロードに失敗しました（内蔵シンセに戻しました）。")
                                  : "Track " + label + ": " + apply.pluginName + " failed to load (reverted to Built-in Synth).");
            continue;
        }

        auto description = apply.pluginName;
        // The name alone proves nothing, because executeChangeVstTool writes the requested name
        // itself. The index was set to -1 there, so a value of 0 or more shows that a program was
        // resolved since.
        if (instrument.pluginProgramIndex >= 0 && instrument.pluginProgramName.isNotEmpty())
            description << ": " << instrument.pluginProgramName;
        loadedLines.add (label + " (" + description + ")");

        // The plug-in loaded but not with the sound asked for. Such a track appears in the loaded
        // line and among the problems.
        if (apply.program.isNotEmpty() && ! programMatches (instrument.pluginProgramName, apply.program))
        {
            failureLines.add (L10n::isJapanese()
                                  ? juce::String::fromUTF8 ("トラック") + label + juce::String::fromUTF8 (": 音色 '") + apply.program + "' "
                                        + juce::String::fromUTF8 ("が ") + apply.pluginName
                                        + juce::String::fromUTF8 (" 内に見つかりませんでした。プラグインUIで音色を選んでください。")
                                  : "Track " + label + ": program '" + apply.program + "' was not found in " + apply.pluginName
                                        + juce::String::fromUTF8 (" \xe2\x80\x94 pick the sound inside the plugin UI."));
            needsProgram.push_back (index);
        }
    }

    if (! loadedLines.isEmpty())
        addChatMessage ("system", L10n::withSuffix ("VST loaded on track ", "VSTをロードしました: トラック ", loadedLines.joinIntoString (", ")));
    for (const auto& line : failureLines)
        addChatMessage ("system", line);

    // front() is valid here because flushPendingVstRebuild sets the flag only for exactly one
    // entry. If that track has since gone, the index is -1 and no editor opens.
    if (openEditorForSingle)
    {
        openPluginEditorInActiveTab (indexOfTrackId (song, applies.front().trackId));
        return;
    }

    // Only the first track's editor is opened, and the message is added only if it did open.
    if (! needsProgram.empty() && openPluginEditorInActiveTab (needsProgram.front()))
    {
        const auto first = juce::String (needsProgram.front() + 1);
        // The opened track is not counted: with three tracks waiting for a sound, the message
        // names the first and says 2 remain.
        const auto remaining = juce::String ((int) needsProgram.size() - 1);
        auto message = L10n::isJapanese()
                           ? juce::String::fromUTF8 ("トラック") + first + juce::String::fromUTF8 ("のプラグインUIを開きました。音色を選んでください。")
                           : "Opened the plugin UI for track " + first + ". Pick its sound.";
        if (needsProgram.size() > 1)
            message << (L10n::isJapanese()
                            ? juce::String::fromUTF8 ("残り") + remaining + juce::String::fromUTF8 ("トラックは各トラックのインストゥルメント編集から設定してください。")
                            : " Then set the remaining " + remaining + " track(s) from each track's instrument editor.");
        addChatMessage ("system", message);
    }
}
