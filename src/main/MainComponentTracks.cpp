// MainComponent: the one road for adding tracks and giving tracks their instruments, the plug-in
// hosting switch, the assistant's choice of plug-ins by role and name, and filing a track's
// instrument into a collection.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "main/InstrumentSelection.h"
#include "mixing/InspectorComponent.h"
#include "model/InstrumentAssignment.h"

namespace
{
    constexpr const char* kHostingKey = "plugins.hostingEnabled";
    constexpr const char* kNewTrackName = "New Track";
    constexpr const char* kBuiltInSynthPreset = "Built-in Synth";

    /** A known instrument plug-in that `describe` names gives the instrument its plug-in: kind,
        identifier and (over an empty or default preset) its name; the program and any saved state
        belonged to the sound before. False, changing nothing, when there is no such plug-in. */
    bool takePlugin (MusicInstrument& instrument, const juce::PluginDescription& description)
    {
        if (description.name.isEmpty() || ! description.isInstrument)
            return false;

        instrument.kind = InstrumentSelection::pluginKindForFormat (description.pluginFormatName);
        instrument.changePlugin (description.createIdentifierString());
        if (instrument.preset.isEmpty() || instrument.preset == kBuiltInSynthPreset)
            instrument.preset = description.name;
        return true;
    }

    /** The name an instrument is filed under in a collection. */
    juce::String collectionLabel (const MusicTrack& track)
    {
        if (track.instrument.preset.isNotEmpty())
            return track.instrument.preset;
        return track.instrument.kind == MusicInstrument::kBuiltInKind ? juce::String (kBuiltInSynthPreset) : track.name;
    }
}

//==============================================================================
bool MainComponent::refuseTracksPastLimit (size_t incoming)
{
    if (project.tracks.size() + incoming <= (size_t) MusicProject::kMaxTracks)
        return false;

    // A song past the limit could be saved but never opened again.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                            L10n::text ("Too Many Tracks", "トラックが多すぎます"),
                                            L10n::text ("A song holds at most 10000 tracks, so nothing was added.",
                                                        "1つの曲には最大10000トラックまでしか入らないため、何も追加しませんでした。"),
                                            {}, this);
    return true;
}

bool MainComponent::appendTrack (MusicTrack track, const juce::String& undoDescription)
{
    if (refuseTracksPastLimit (1))
        return false;

    edit (undoDescription, [this, &track] (MusicProject&) { placeTrack (std::move (track)); });
    return true;
}

void MainComponent::placeTrack (MusicTrack track)
{
    project.tracks.push_back (std::move (track));
    const auto index = (int) project.tracks.size() - 1;
    if (! project.tabs.empty())
    {
        project.activeTabIndex = juce::jlimit (0, (int) project.tabs.size() - 1, project.activeTabIndex);
        project.tabs[(size_t) project.activeTabIndex].trackIndices.push_back (index);
    }

    selectedTrackIndex = index;
    selectedClipIndex = -1;
    anchorSelection();
}

void MainComponent::addTrack (const juce::String& name, const juce::String& role, const juce::String& instrumentName)
{
    appendTrack (newTrack (name, role, instrumentName));
}

MusicTrack MainComponent::newTrack (const juce::String& name, const juce::String& role, const juce::String& instrumentName) const
{
    MusicTrack track;
    track.id = juce::Uuid().toString();
    track.name = name.isNotEmpty() ? name : juce::String (kNewTrackName);
    track.role = role.isNotEmpty() ? role : juce::String ("melody");

    auto& instrument = track.instrument;
    instrument.kind = MusicInstrument::kBuiltInKind;
    instrument.preset = instrumentName.isNotEmpty() ? instrumentName : juce::String (kBuiltInSynthPreset);
    instrument.pluginProgramName.clear();
    instrument.pluginProgramIndex = -1;
    if (track.role == "drums")
    {
        instrument.midiChannel = InstrumentSelection::kDrumChannel;
        if (instrumentName.isEmpty() || instrument.preset == kBuiltInSynthPreset)
            instrument.preset = InstrumentSelection::kDrumPreset;
    }
    else
    {
        instrument.midiChannel = 1;
    }

    // No name, or the built-in synthesiser's own, asks for the built-in synthesiser: its words would
    // match any plug-in filed under "Synth".
    const bool builtInAskedFor = instrumentName.isEmpty() || instrumentName == kBuiltInSynthPreset;
    if (! builtInAskedFor && pluginHostingEnabled && pluginHost.hasScannedPlugins())
        takePlugin (instrument, pluginHost.findBestInstrument (track.role, instrument.preset));

    return track;
}

void MainComponent::addTrackWithInstrument (const MusicInstrument& instrument)
{
    MusicTrack track;
    track.id = juce::Uuid().toString();
    track.name = instrument.preset.isNotEmpty() ? instrument.preset : juce::String (kNewTrackName);
    track.role = instrument.midiChannel == InstrumentSelection::kDrumChannel ? "drums" : "melody";
    track.instrument = instrument;
    // Hosting is on before the fan-out builds the new track's processors.
    if (! pluginHostingEnabled && instrument.isPlugin())
        storePluginHostingEnabled (true);
    if (! appendTrack (std::move (track)))
        return;

    recentInstruments.recordUsage (instrument);
    recentInstruments.saveToAppData();
}

void MainComponent::applyInstrumentToTrack (int trackIndex, const MusicInstrument& instrument)
{
    if (trackIndex < 0 || trackIndex >= (int) project.tracks.size())
        return;

    if (InstrumentAssignment::sameSound (project.tracks[(size_t) trackIndex].instrument, instrument))
        return;

    if (! pluginHostingEnabled && instrument.isPlugin())
        storePluginHostingEnabled (true);

    const auto assign = [trackIndex, &instrument] (MusicProject& song)
    {
        InstrumentAssignment::assign (song.tracks[(size_t) trackIndex], instrument, InstrumentAssignment::Role::keep);
    };
    // Selection, the recent list and the inspector follow the rebuild.
    editThenRebuild ("change instrument", assign, [safeThis = SafeThis (this), trackIndex, instrument]
    {
        if (safeThis == nullptr)
            return;
        safeThis->setSelectedTrackIndex (trackIndex);
        safeThis->recentInstruments.recordUsage (instrument);
        safeThis->recentInstruments.saveToAppData();
        if (safeThis->inspector != nullptr)
            safeThis->inspector->updateContent();
    });
}

//==============================================================================
void MainComponent::setPluginHostingEnabled (bool enabled)
{
    if (enabled == pluginHostingEnabled)
        return;

    storePluginHostingEnabled (enabled);
    projectChanged();
}

void MainComponent::storePluginHostingEnabled (bool enabled)
{
    pluginHostingEnabled = enabled;
    if (SettingsFile settings; settings.isValidFile())
    {
        settings.setValue (kHostingKey, enabled);
        settings.save();
    }

    audioEngine.setPluginHostingEnabled (enabled);
    if (! enabled)
    {
        pluginHost.closeAllPluginEditors();
        audioEngine.stopAllSound();
    }
}

int MainComponent::autoAssignVstInstrumentsForAiTracks (MusicProject& target, const juce::StringArray& trackIds)
{
    if (! pluginHostingEnabled)
        return 0;
    if (! pluginHost.hasScannedPlugins() && pluginHost.getAiVisibleInstrumentNames().isEmpty())
        return 0;

    // Only the tracks the result added or gave an instrument: the user's own choices stay theirs.
    std::vector<MusicTrack*> named;
    for (auto& track : target.tracks)
        if (trackIds.contains (track.id))
            named.push_back (&track);

    int assigned = 0;

    // Repair: a plug-in the assistant named by words rather than by identifier. One that cannot be
    // found stays referenced, so that it plays where it is installed (the built-in synth stands in).
    for (auto* track : named)
    {
        auto& instrument = track->instrument;
        juce::PluginDescription known;
        if (! instrument.isPlugin() || instrument.pluginId.isEmpty() || pluginHost.findKnownPluginDescription (instrument.pluginId, known))
            continue;

        const auto resolved = pluginHost.resolveInstrumentIdentifierByName (instrument.pluginId);
        if (resolved.isEmpty())
            continue;
        if (instrument.preset.isEmpty())
            instrument.preset = instrument.pluginId;
        // The same plug-in, now named by its identifier: its program and state stay.
        instrument.pluginId = resolved;
        ++assigned;
    }

    // By role, then by the preset's words as a plug-in name.
    for (auto* track : named)
        if (track->instrument.kind == MusicInstrument::kBuiltInKind
            && takePlugin (track->instrument, pluginHost.findBestInstrument (track->role, track->instrument.preset)))
            ++assigned;

    for (auto* track : named)
    {
        auto& instrument = track->instrument;
        if (instrument.kind != MusicInstrument::kBuiltInKind || instrument.preset.isEmpty())
            continue;

        const auto identifier = pluginHost.resolveInstrumentIdentifierByName (instrument.preset);
        if (identifier.isEmpty())
            continue;
        instrument.kind = InstrumentSelection::pluginKindForFormat (identifier);
        instrument.changePlugin (identifier);
        ++assigned;
    }

    if (assigned > 0)
        juce::Logger::writeToLog ("AI compose: assigned " + juce::String (assigned) + " VST instrument(s) by track role.");
    return assigned;
}

void MainComponent::capturePluginStateForExport()
{
    capturePluginProgramStateFromProcessors();
    audioEngine.captureMasterFxState (project);
}

//==============================================================================
void MainComponent::addTrackInstrumentToCollection (int trackIndex, std::optional<juce::Point<int>> screenPosition)
{
    if (trackIndex < 0 || trackIndex >= (int) project.tracks.size())
        return;

    if (vstCollections.collections.empty())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon,
                                                L10n::text ("No Collections", "コレクションがありません"),
                                                L10n::text ("No collections found. Create one in the Inspector panel first.",
                                                            "コレクションが見つかりません。先にインスペクターパネルで作成してください。"),
                                                {}, this);
        return;
    }

    // What is filed is the instrument as it is now, whatever happens to the track meanwhile.
    const auto& track = project.tracks[(size_t) trackIndex];
    auto instrument = track.instrument;
    auto label = collectionLabel (track);

    juce::PopupMenu menu;
    for (size_t i = 0; i < vstCollections.collections.size(); ++i)
        menu.addItem ((int) i + 1, vstCollections.collections[i].name);

    // Inside the window, so that window snapshots show it too.
    auto options = juce::PopupMenu::Options().withParentComponent (this);
    if (screenPosition.has_value())
        options = options.withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (*screenPosition));
    menu.showMenuAsync (options,
                        [safeThis = SafeThis (this), instrument = std::move (instrument), label = std::move (label)] (int chosen)
    {
        if (safeThis == nullptr || chosen <= 0)
            return;
        auto& collections = safeThis->vstCollections;
        if (chosen > (int) collections.collections.size())
            return;

        VstEntry entry;
        entry.id = juce::Uuid().toString();
        entry.label = label;
        entry.instrument = instrument;
        collections.collections[(size_t) chosen - 1].addEntry (entry);
        collections.saveToAppData();
    });
}
