// MainComponent: play, pause and stop; the start and end of a recording take (MIDI and, when asked
// for, the audio input) with the track and clip it records into; and the small recording, autosave
// and layout settings the settings dialog changes.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "main/VideoPreviewWindow.h"
#include "mixing/ToolbarComponent.h"

namespace
{
    constexpr double kRecordedNotesFanOutDelayMs = 250.0;
    constexpr int kMaxAutosaveMinutes = 240;
    constexpr const char* kAutosaveMinutesKey = "project.autosaveMinutes";
    constexpr const char* kRecordAudioInputKey = "record.audioInput";
    constexpr const char* kRecordOverdubKey = "midi.recordOverdub";

    // Each call opens the settings anew and saves at once. If the settings file isn't valid, the
    // value is dropped silently: the callers have already changed their own member, so the choice
    // holds for this run but is not written.
    void storeSetting (const char* key, const juce::var& value)
    {
        SettingsFile settings;
        if (! settings.isValidFile())
            return;
        settings.setValue (key, value);
        settings.save();
    }

    // Returns at once, as the box is asynchronous. The flag picks the title: true when part of the
    // take still reached the song, false when nothing did.
    void showRecordingWarning (juce::Component* parent, bool incomplete, const juce::String& error)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                incomplete ? L10n::text ("Recording Incomplete", "録音が欠けています")
                                                           : L10n::text ("Recording Failed", "録音に失敗しました"),
                                                error, {}, parent);
    }

    /** No device runs, or none of its inputs is open (the default set-up opens outputs only). */
    bool noAudioInput (AudioEngine& engine)
    {
        auto* device = engine.getDeviceManager().getCurrentAudioDevice();
        return device == nullptr || ! device->isPlaying() || device->getActiveInputChannels().isZero();
    }

    // The size is cast to int so that an index of -1 (no selection) is compared as signed. An
    // empty list rejects every index.
    bool isValidRecordIndex (int index, size_t size)
    {
        return index >= 0 && index < (int) size;
    }
}

//==============================================================================
void MainComponent::togglePlayPause()
{
    if (transport.isRecording())
    {
        // Ending the take also pauses a playing transport, so returning here matters: a toggle
        // after it would start playback again.
        setRecordingEnabled (false);
        return;
    }

    // Read before the toggle, because the steps after it depend on which way the transport went.
    const bool wasPlaying = transport.isPlaying();
    transport.togglePlayPause();
    if (wasPlaying)
    {
        audioEngine.panicAllNotesOff();
        if (videoPreviewWindow != nullptr)
            videoPreviewWindow->stopVideo();
    }
    else
        syncVideoPreviewToTransport();

    // Without a device nothing sounds and nothing moves the playhead: say why.
    if (! wasPlaying && ! audioEngine.hasValidOutputDevice())
        setStatusMessage (L10n::text ("No audio output device: nothing plays. Choose an output in Settings (Audio/MIDI).",
                                      "オーディオ出力デバイスがありません。再生できません。設定の「オーディオ/MIDI」で出力を選んでください。"));

    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
}

void MainComponent::stopPlayback()
{
    // Must come before the transport stops: flushRecordingTake does nothing once the transport no
    // longer records, and it ends the MIDI take at the playhead. Without a running take this call
    // returns at once.
    setRecordingEnabled (false);
    transport.stop();
    audioEngine.stopAllSound();
    restoreMainProjectAudioAfterPreview();
    if (videoPreviewWindow != nullptr)
        videoPreviewWindow->stopVideo();

    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
    if (timeline != nullptr)
        timeline->refresh();
    if (midiEditorWindowRoll != nullptr)
        midiEditorWindowRoll->refresh();
}

//==============================================================================
void MainComponent::setRecordingEnabled (bool enabled)
{
    // A repeated request changes nothing, so a second "on" can't begin another take over the
    // running one.
    if (enabled == transport.isRecording())
        return;

    if (! enabled)
    {
        // The order matters. The flush needs the transport still recording and the recorders still
        // holding their takes; the undo step closes only after the flush has written the last
        // material into the song, and the recorders are reset last.
        flushRecordingTake();
        takeEdit.reset();
        transport.setRecording (false);
        midiRecorder.reset();
        audioRecorder.reset();
        audioEngine.setMidiTakeActive (false);
        if (transport.isPlaying())
        {
            transport.pause();
            audioEngine.panicAllNotesOff();
            if (videoPreviewWindow != nullptr)
                videoPreviewWindow->stopVideo();
        }
        if (toolbar != nullptr)
            toolbar->updateTransportDisplay();
        return;
    }

    if (generatedPreviewActive)
    {
        transport.stop();
        audioEngine.stopAllSound();
        restoreMainProjectAudioAfterPreview();
    }

    // A MIDI take whose clip does not exist yet makes it when the first note arrives (see
    // handleRecordedMidi): a take that records nothing leaves no empty clip behind.
    const bool audioTake = recordAudioInput && ! noAudioInput (audioEngine);
    // The track index is tested first, since the clip test indexes the track list with it.
    const bool targetExists = isValidRecordIndex (selectedTrackIndex, project.tracks.size())
                           && isValidRecordIndex (selectedClipIndex, project.tracks[(size_t) selectedTrackIndex].clips.size());
    // Only a message: the transport still goes on to record. With audio input switched on but none
    // active, the message further down is shown instead.
    if (! audioTake && midiEngine.getEnabledInputIds().isEmpty() && ! recordAudioInput)
        setStatusMessage (L10n::text ("No MIDI or audio input device: nothing is recorded. Connect a MIDI keyboard, or choose an audio input in Settings.",
                                      "MIDIやオーディオの入力デバイスがありません。録音されません。MIDIキーボードを接続するか、設定でオーディオ入力を選んでください。"));

    // An audio take needs its track and clip now, so they are made if absent. A failure returns
    // before either recorder or the transport has started.
    if ((audioTake || targetExists) && ! ensureRecordingTarget())
    {
        if (toolbar != nullptr)
            toolbar->updateTransportDisplay();
        return;
    }

    // Read once, after the target is settled, so the audio and the MIDI take start at the same
    // tick.
    const auto startTick = transport.getPlayheadTick();
    if (recordAudioInput)
    {
        if (noAudioInput (audioEngine))
        {
            // An audio take would capture nothing and end without a word: say so, and let the MIDI
            // take go on.
            setStatusMessage (L10n::text ("No audio input is active: this take records MIDI only. Choose an input in Settings.",
                                          "有効なオーディオ入力がありません。このテイクはMIDIのみ録音します。設定で入力を選んでください。"));
        }
        else
        {
            juce::String error;
            if (! audioRecorder.beginTake (selectedTrackIndex, startTick, buildAudioRecordingOutputFile(),
                                           audioEngine.getSampleRate(), audioEngine.getInputLatencySamples(), &error))
            {
                juce::Logger::writeToLog ("Audio recording could not start: " + error);
                showRecordingWarning (this, false, error);
                // Neither the MIDI recorder nor the transport has started yet, so giving up only
                // has to end the undo step and refresh the toolbar.
                takeEdit.reset();
                if (toolbar != nullptr)
                    toolbar->updateTransportDisplay();
                return;
            }
        }
    }

    // With neither an audio take nor an existing clip, the MIDI recorder stays unarmed here while
    // the transport records.
    if (audioTake || targetExists)
    {
        changeInTake();
        // The MIDI take is armed before the transport records, so no played note falls between the two.
        midiRecorder.beginTake (selectedTrackIndex, selectedClipIndex, startTick);
        audioEngine.setMidiTakeActive (true);
        if (transport.isPlaying())
            audioEngine.panicAllNotesOff();
    }

    transport.setRecording (true);
    // Recording may begin during playback; the transport then simply runs on.
    if (! transport.isPlaying())
    {
        transport.play();
        syncVideoPreviewToTransport();
    }

    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
}

// Makes whatever is missing of the selected track and clip, and returns false if the track limit
// forbids a new track or the selection is still not valid at the end.
bool MainComponent::ensureRecordingTarget()
{
    const bool needsTrack = ! isValidRecordIndex (selectedTrackIndex, project.tracks.size());
    if (needsTrack || ! isValidRecordIndex (selectedClipIndex, project.tracks[(size_t) selectedTrackIndex].clips.size()))
    {
        // Asked before changeInTake, so a refusal opens no undo step.
        if (needsTrack && refuseTracksPastLimit (1))
            return false;

        changeInTake();
        // The clip below goes to selectedTrackIndex, so this relies on placeTrack leaving the new
        // track selected. The number counts the active tab only: three tracks there give "Track
        // 4".
        if (needsTrack)
            placeTrack (newTrack ("Track " + juce::String (project.getActiveTabTrackIndices().size() + 1), "melody", {}));
        // The clip starts at the last multiple of four quarter notes. At 480 ticks per quarter,
        // barTicks is 1920 and a playhead at 5000 gives 5000 - 1160 = 3840. The lower bound of 1
        // keeps the modulo from dividing by zero.
        const auto barTicks = juce::jmax (1, 4 * project.ppq);
        const auto playhead = juce::jmax (0, transport.getPlayheadTick());
        placeClip (selectedTrackIndex, playhead - playhead % barTicks, barTicks, "Take");
        projectChanged();   // the engine plays the new track at once
    }

    normalizeSelection();
    updateMidiMonitoringTarget();
    return isValidRecordIndex (selectedTrackIndex, project.tracks.size())
        && isValidRecordIndex (selectedClipIndex, project.tracks[(size_t) selectedTrackIndex].clips.size());
}

// The first call of a take opens its undo step; later calls reuse it until takeEdit is reset.
MusicProject& MainComponent::changeInTake()
{
    // Everything a take changes is one undo step, the track and clip it makes included.
    if (! takeEdit.has_value())
        takeEdit.emplace (*this, "Record");
    return takeEdit->change();
}

juce::File MainComponent::buildAudioRecordingOutputFile() const
{
    const auto& songFile = projectManager.currentFile;
    // A saved song "Demo" records into "Demo_audio" beside its file; an unsaved one uses a shared
    // folder under the user's documents.
    const auto folder = songFile.existsAsFile()
                          ? songFile.getSiblingFile (songFile.getFileNameWithoutExtension() + "_audio")
                          : juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("Brindlestave").getChildFile ("Recordings").getChildFile ("Unsaved");
    folder.createDirectory();

    const auto trackNumber = selectedTrackIndex >= 0 ? selectedTrackIndex + 1 : 1;
    const auto base = "take_t" + juce::String (trackNumber) + "_" + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    auto file = folder.getChildFile (base + ".wav");
    // Two takes of one track within the same second would share a name, so the later ones get _2,
    // _3 and so on.
    for (int k = 2; file.exists(); ++k)
        file = folder.getChildFile (base + "_" + juce::String (k) + ".wav");
    return file;
}

// Writes what the recorders hold into the song and returns whether that changed it. Outside a
// recording it does nothing.
bool MainComponent::flushRecordingTake()
{
    if (! transport.isRecording())
        return false;

    bool changed = false;
    if (midiRecorder.isArmed())
        changed = midiRecorder.endTake (project, transport.getPlayheadTick());

    if (audioRecorder.isTakeActive())
    {
        juce::String error;
        const bool added = audioRecorder.endTake (project, project.tempoBpm, project.ppq, &error);
        changed = added || changed;
        // A take that captured nothing ends without a warning. An error alongside added audio is
        // shown as incomplete, otherwise as failed.
        if (error.isNotEmpty() && error != AudioRecorder::kNothingCaptured)
        {
            juce::Logger::writeToLog ("Audio recording: " + error);
            showRecordingWarning (this, added, error);
        }
    }

    // Notes still waiting for their delayed fan-out are announced here too, even if ending the
    // take added nothing. Clearing the due time keeps fanOutRecordedNotesWhenDue from announcing
    // them again.
    if (changed || recordedNotesFanOutDueMs > 0.0)
    {
        recordedNotesFanOutDueMs = 0.0;
        projectChanged();
    }
    return changed;
}

void MainComponent::recordedNotesChanged()
{
    // A whole fan-out per played note would cost a large song's snapshots at every key release.
    if (recordedNotesFanOutDueMs <= 0.0)
        recordedNotesFanOutDueMs = clock() + kRecordedNotesFanOutDelayMs;
    if (timeline != nullptr)
        timeline->repaint();
}

void MainComponent::fanOutRecordedNotesWhenDue()
{
    if (recordedNotesFanOutDueMs <= 0.0 || clock() < recordedNotesFanOutDueMs)
        return;
    recordedNotesFanOutDueMs = 0.0;
    projectChanged();
}

//==============================================================================
void MainComponent::setAutosaveIntervalMinutes (int minutes)
{
    // Anything below 1 becomes 0 and the top is capped: -5 gives 0, 600 gives 240. The clamped
    // value is compared next, so asking for 600 when 240 is set writes nothing.
    const auto value = minutes < 1 ? 0 : juce::jmin (minutes, kMaxAutosaveMinutes);
    if (value == autosaveIntervalMinutes)
        return;
    autosaveIntervalMinutes = value;
    storeSetting (kAutosaveMinutesKey, value);
}

void MainComponent::setRecordAudioInputEnabled (bool enabled)
{
    if (enabled == recordAudioInput)
        return;
    recordAudioInput = enabled;
    storeSetting (kRecordAudioInputKey, enabled);
}

void MainComponent::setRecordOverdubMode (bool overdub)
{
    // The recorder itself holds this setting, so it is compared and changed there; an unchanged
    // value skips the file write.
    if (overdub == midiRecorder.overdub)
        return;
    midiRecorder.overdub = overdub;
    storeSetting (kRecordOverdubKey, overdub);
}
