// MainComponent: the change fan-out that follows every edit, the routing signature that decides
// between a processor rebuild and a state sync, the selection, and the short status texts.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "assistant/AIPanelComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "editors/TimelineGeometry.h"
#include "main/AudioFileWarnings.h"
#include "main/PianoRollWindow.h"
#include "main/StatusBarComponent.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TrackLookup.h"

#include <utility>

namespace
{
    constexpr double kMidiActivityMs = 500.0;

    bool isValidIndex (int index, size_t size)
    {
        return index >= 0 && index < (int) size;
    }

    /** A name the assistant's reply mangled: it holds one of the characters a wrong decoding leaves. */
    bool isUsableName (const juce::String& name)
    {
        for (const auto* broken : { "鬯", "驛", "髫", "隴" })
            if (name.contains (juce::String::fromUTF8 (broken)))
                return false;
        return true;
    }

    struct MidiMonitorRow
    {
        const char* english;
        const char* japanese;
        const juce::Colour* colour;
    };

    const MidiMonitorRow& midiMonitorRow (MainComponent::MidiMonitorState state)
    {
        static const MidiMonitorRow rows[] = {
            { "MIDI: Off", "MIDI: オフ", &Theme::rose500 },
            { "MIDI: Input", "MIDI: 入力", &Theme::accentBright },
            { "MIDI: Select track", "MIDI: トラック選択", &Theme::amber500 },
            { "MIDI: Track muted", "MIDI: トラックMute", &Theme::amber500 },
            { "MIDI: Solo other track", "MIDI: 他トラックSolo", &Theme::amber500 },
            { "MIDI: Ready", "MIDI: 準備完了", &Theme::textDim },
        };
        return rows[(size_t) state];
    }

    void appendEffectSlots (juce::String& signature, const std::vector<TrackFxSlot>& slots)
    {
        signature << "FX:";
        for (const auto& slot : slots)
            signature << slot.pluginId << ',';
        signature << '|';
    }
}

//==============================================================================
void MainComponent::projectChanged()
{
    startupSongUntouched = false;
    // A song that took this one's place (open, New, restore) came with a history of its own.
    if (auto* history = project.getUndoManager())
        history->setReaper (&songReaper);

    restoreMainProjectAudioAfterPreview();
    syncBackupContext();
    settleSongShape (project);
    normalizeSelection();
    selectionChosenSinceChange = false;

    // Between a load and the end of its rebuild the processors still play the previous song,
    // whose states the engine keeps out of this one.
    captureChangedPluginStates();

    transport.setTempoBpm (project.tempoBpm);
    transport.setPpq (project.ppq);
    transport.setLoopPoints (project.loopStartTick, project.loopEndTick);
    transport.setLoopEnabled (project.loopEnabled);
    audioEngine.setPluginHostingEnabled (pluginHostingEnabled);

    refreshAudioAfterChange();
    publishSongText();

    project.ensureTabsExist();
    audioEngine.setActiveTabTrackIndices (project.getActiveTabTrackIndices());
    refreshViewsAfterChange();
}

void MainComponent::refreshAudioAfterChange()
{
    audioEngine.refreshAudioClipCache (project);
    audioEngine.backfillAudioClipSourceInfo (project);
    project.syncAudioClipLengthsToTempo();

    // One publication reaches the audio callback and the sequencer alike. Its copies of the tracks
    // serve the next undo step too, which then copies only the tracks the next edit changes.
    audioEngine.updateProjectSnapshot (project);
    if (auto* history = project.getUndoManager())
        history->offerRecordsOfCurrentSong (audioEngine.getPublishedTracks());

    if (buildAudioRoutingSignature() != lastRoutingSignature)
    {
        rebuildProcessorsAsync ({});
        return;
    }

    try
    {
        audioEngine.syncTrackStates (project);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("projectChanged/syncTrackStates failed: ") + e.what());
    }
    catch (...)
    {
    }
}

void MainComponent::audioClipFilesDecoded()
{
    AudioFileWarnings::showFilesWithoutMemory (this, audioEngine.takeAudioFilesWithoutMemory());
    AudioFileWarnings::showFilesOverBudget (this, audioEngine.takeAudioFilesOverBudget(), audioEngine.getAudioClipBudgetBytes());

    // A candidate being previewed plays its own copy; the open song's files wait in the cache.
    if (generatedPreviewActive)
    {
        audioEngine.updateProjectSnapshot (previewProject);
        return;
    }

    // A decoded file may hold less than its header claimed: the clip takes the length it plays.
    audioEngine.backfillAudioClipSourceInfo (project);
    project.syncAudioClipLengthsToTempo();
    audioEngine.updateProjectSnapshot (project);
    publishSongText();
    refreshViewsAfterChange();
}

void MainComponent::publishSongText()
{
    // Serialising a large song is the dearest step of an edit: a worker does it from a copy, which
    // shares the tracks the audio engine's copy holds unchanged.
    songTextPublisher.publish (project, audioEngine.getPublishedTracks());
}

void MainComponent::offerReadyTracks (ReadyTracks& ready)
{
    audioEngine.offerTrackRecords (std::move (ready.records));
    audioEngine.offerStrips (std::move (ready.strips), ready.destination.sampleRate, ready.destination.blockSize);
}

void MainComponent::takePublishedSongAsSaved()
{
    backupManager.awaitBaseline();
    songTextPublisher.markLastAsSaved();
}

juce::String MainComponent::buildAudioRoutingSignature() const
{
    juce::String signature;
    // Another song (opened, new, restored) is rebuilt whatever it holds: the strips serve one song.
    signature << "S:" << juce::String ((juce::uint64) project.getIdentity()) << '|'
              << "VST:" << (pluginHostingEnabled ? 1 : 0) << '|'
              << "N:" << (int) project.tracks.size() << '|';
    for (const auto& track : project.tracks)
        signature << track.id << '#' << track.instrument.kind << '#' << track.instrument.pluginId << '#'
                  << track.instrument.preset << '|';

    // The effect slots too: an undone effect change must rebuild the chain it changed.
    for (const auto& track : project.tracks)
        appendEffectSlots (signature, track.fxChain);
    signature << "M";
    appendEffectSlots (signature, project.masterFxChain);
    return signature;
}

void MainComponent::settleSongShape (MusicProject& song)
{
    song.ensureTabsExist();
    // Written only where the colour changes: a track reached for writing is one the next edit's end compares.
    for (size_t i = 0; i < song.tracks.size(); ++i)
        if (const auto colour = Theme::settledTrackColour (std::as_const (song.tracks)[i].colour, (int) i);
            colour != std::as_const (song.tracks)[i].colour)
            song.tracks[i].colour = colour;
}

void MainComponent::stopSoundingNotes()
{
    audioEngine.panicAllNotesOff();
}

void MainComponent::playheadMoved()
{
    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
    if (timeline != nullptr)
        timeline->repaint();
    for (auto* roll : { midiEditorWindowRoll, midiEditorPage.get(),
                        lowerPanel != nullptr ? &lowerPanel->getPianoRoll() : nullptr })
        if (roll != nullptr && roll->isShowing())
            roll->refreshPlayhead();
    if (responsivePianoRoll != nullptr && responsivePianoRoll->isShowing())
        responsivePianoRoll->repaint();
    syncVideoPreviewToTransport();
}

//==============================================================================
void MainComponent::refreshSelectionViews (bool includeTimeline)
{
    if (includeTimeline && timeline != nullptr)
        timeline->refresh();
    if (includeTimeline && aiPanel != nullptr)
        aiPanel->refreshShownTabList();
    // The MIDI editor's window and page catch up when they are shown again (showMidiEditorWindow,
    // switchWorkspace): a refresh of a large song's grids costs, and none is seen while hidden.
    if (midiEditorWindowRoll != nullptr && midiEditorWindow != nullptr && midiEditorWindow->isVisible())
        midiEditorWindowRoll->refresh();
    if (midiEditorPage != nullptr && workspaceView == WorkspaceView::midiEditor)
        midiEditorPage->refresh();
    if (lowerPanel != nullptr)
    {
        lowerPanel->getPianoRoll().refresh();
        lowerPanel->getMixerPage().repaint();
        lowerPanel->getEffectsPage().repaint();
        lowerPanel->repaint();
    }
}

void MainComponent::refreshViewsAfterChange()
{
    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
    if (inspector != nullptr)
        inspector->updateContent();
    updateMidiMonitoringTarget();
    refreshSelectionViews (true);
    for (juce::Component* page : { (juce::Component*) mixerPage.get(), (juce::Component*) aiWorkspacePage.get() })
        if (page != nullptr)
            page->repaint();
    refreshEffectsWorkspace();
    if (drumSequencer != nullptr)
        drumSequencer->refresh();
    if (responsivePianoRoll != nullptr)
        responsivePianoRoll->refresh();
    if (statusBar != nullptr)
        statusBar->update();
}

void MainComponent::updateMidiMonitoringTarget()
{
    if (! isValidIndex (selectedTrackIndex, project.tracks.size()))
    {
        audioEngine.setLiveMonitoringTarget (-1, 1);
        return;
    }

    const auto& instrument = project.tracks[(size_t) selectedTrackIndex].instrument;
    audioEngine.setLiveMonitoringTarget (selectedTrackIndex,
                                         instrument.isPlugin() ? 1 : juce::jlimit (1, 16, instrument.midiChannel));
}

void MainComponent::setSelectedTrackIndex (int index)
{
    if (project.tracks.empty() || index < 0)
    {
        selectedTrackIndex = selectedClipIndex = -1;
    }
    else
    {
        selectedTrackIndex = juce::jmin (index, (int) project.tracks.size() - 1);
        selectedClipIndex = project.tracks[(size_t) selectedTrackIndex].clips.empty() ? -1 : 0;
    }
    anchorSelection();
    selectionChosenSinceChange = true;

    if (inspector != nullptr)
        inspector->updateContent();
    updateMidiMonitoringTarget();
    refreshSelectionViews (true);
    if (mixerPage != nullptr)
        mixerPage->repaint();
    refreshEffectsWorkspace();
}

void MainComponent::setSelectedClipIndex (int index)
{
    if (index < 0 || ! isValidIndex (selectedTrackIndex, project.tracks.size())
        || project.tracks[(size_t) selectedTrackIndex].clips.empty())
        selectedClipIndex = -1;
    else
        selectedClipIndex = juce::jmin (index, (int) project.tracks[(size_t) selectedTrackIndex].clips.size() - 1);
    anchorSelection();
    selectionChosenSinceChange = true;

    refreshSelectionViews (false);
}

EditorZoom MainComponent::getZoom() const
{
    return { g_timelinePixelsPerTick, g_timelineTrackHeight, g_pianoNoteHeight };
}

void MainComponent::setZoom (const EditorZoom& zoom)
{
    g_timelinePixelsPerTick = zoom.timelinePixelsPerTick;
    g_timelineTrackHeight = zoom.timelineTrackHeight;
    g_pianoNoteHeight = zoom.pianoNoteHeight;
}

void MainComponent::anchorSelection()
{
    selectionAnchor = SelectionAnchor::at (project, selectedTrackIndex, selectedClipIndex);
    // The next undo step takes the selection with the song.
    if (auto* history = project.getUndoManager())
        history->selection = selectionAnchor;
}

void MainComponent::takeSelectionOfRestoredState()
{
    const auto* history = project.getUndoManager();
    if (history == nullptr)
        return;
    // A choice the user made after the step is kept while its track is still there; the program's
    // choice (a neighbour of a deleted track) gives way to the one the step was taken with.
    if (selectionChosenSinceChange && TrackLookup::indexOfId (project, selectionAnchor.trackId) >= 0)
        return;
    selectionAnchor = history->selection;
    selectedTrackIndex = selectionAnchor.track;
    selectedClipIndex = selectionAnchor.clip;
}

void MainComponent::normalizeSelection()
{
    // A change that moved the selected track or clip to another index is followed first.
    selectionAnchor.follow (project, selectedTrackIndex, selectedClipIndex);
    limitSelectionToSong();
    anchorSelection();
}

void MainComponent::limitSelectionToSong()
{
    if (project.tracks.empty())
    {
        selectedTrackIndex = selectedClipIndex = -1;
        return;
    }

    if (! project.tabs.empty())
    {
        const auto inTab = project.getActiveTabTrackIndices();
        if (inTab.empty())
        {
            selectedTrackIndex = selectedClipIndex = -1;
            return;
        }
        if (std::find (inTab.begin(), inTab.end(), selectedTrackIndex) == inTab.end())
        {
            selectedTrackIndex = inTab.front();
            selectedClipIndex = -1;
        }
    }
    else if (selectedTrackIndex < 0)
    {
        selectedTrackIndex = 0;
    }

    if (selectedTrackIndex >= (int) project.tracks.size())
    {
        selectedTrackIndex = selectedClipIndex = -1;
        return;
    }

    const auto clips = (int) project.tracks[(size_t) selectedTrackIndex].clips.size();
    selectedClipIndex = (clips == 0 || selectedClipIndex < 0) ? -1 : juce::jmin (selectedClipIndex, clips - 1);
}

void MainComponent::setEditTool (EditTool tool)
{
    editTool = tool;
    if (timeline != nullptr)
    {
        timeline->updateEditToolCursor();
        timeline->repaint();
    }
}

void MainComponent::setRange (int startTick, int endTick)
{
    rangeStartTick = startTick;
    rangeEndTick = endTick;
    if (timeline != nullptr)
        timeline->repaint();
}

void MainComponent::applyLiveTrackVolume (int trackIndex, float volume)
{
    if (! isValidIndex (trackIndex, project.tracks.size()))
        return;

    const auto value = juce::jlimit (0.0f, 2.0f, volume);
    project.tracks[(size_t) trackIndex].volume = value;
    if (auto* strip = audioEngine.getTrackProcessor (trackIndex))
        strip->getEffects().setVolume (value);
}

//==============================================================================
void MainComponent::setStatusMessage (const juce::String& text)
{
    statusMessage = text;
    if (statusBar != nullptr)
        statusBar->update();
}

void MainComponent::refreshAgentComposeStatus()
{
    const auto& meta = project.agentMetadata;
    if (! meta.isEmpty())
    {
        const auto by = meta.model.isNotEmpty() && isUsableName (meta.model)   ? meta.model
                      : meta.engine.isNotEmpty() && isUsableName (meta.engine) ? meta.engine
                                                                               : L10n::text ("AI agent", "AIエージェント");
        setStatusMessage (L10n::text ("Composed with ", "作曲: ") + by);
        return;
    }

    if (statusMessage.containsIgnoreCase ("Composed with") || statusMessage.contains (juce::String::fromUTF8 ("作曲:")))
        setStatusMessage ({});
}

MainComponent::MidiMonitorState MainComponent::getMidiMonitorState() const
{
    if (! midiEngine.isAllInputsMode() && midiEngine.getCurrentInputId().isEmpty())
        return MidiMonitorState::off;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - midiEngine.getLastNoteActivityMs() < kMidiActivityMs || now - midiEngine.getLastControlActivityMs() < kMidiActivityMs)
        return MidiMonitorState::input;

    if (! isValidIndex (selectedTrackIndex, project.tracks.size()))
        return MidiMonitorState::selectTrack;

    const auto& selected = project.tracks[(size_t) selectedTrackIndex];
    if (selected.muted)
        return MidiMonitorState::trackMuted;

    const bool anySolo = std::any_of (project.tracks.begin(), project.tracks.end(), [] (const auto& t) { return t.solo; });
    return anySolo && ! selected.solo ? MidiMonitorState::soloOtherTrack : MidiMonitorState::ready;
}

juce::String MainComponent::getMidiMonitorStatusText() const
{
    const auto& row = midiMonitorRow (getMidiMonitorState());
    return L10n::text (row.english, row.japanese);
}

juce::Colour MainComponent::getMidiMonitorStatusColour() const
{
    return *midiMonitorRow (getMidiMonitorState()).colour;
}
