// MainComponent: new clips on tracks, audio and video files as clips, Standard MIDI Files as the
// song or as a new tab, and the tracks of any generated song as a new tab.
#include "main/MainComponent.h"

#include "ai/prompts/PromptMeasures.h"
#include "app/foundation/L10n.h"
#include "app/foundation/Theme.h"
#include "audio/AudioFileCheck.h"
#include "main/FileBox.h"
#include "main/LibavVideoReader.h"
#include "main/MidiFileImport.h"
#include "main/TickRescaling.h"
#include "main/TrackObjectIds.h"
#include "model/ClipPlacement.h"
#include "model/SongLimits.h"
#include "model/TickMath.h"
#include "model/TrackKind.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr const char* kMidiFolderKey = "midi.lastImportDir";
    constexpr const char* kAudioFolderKey = "audio.lastImportDir";
    constexpr int kVideoClipBars = 8;

    enum MidiImportChoice { cancelImport = 0, replaceAll = 1, addToNewTab = 2 };

    juce::File documentsFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    }

    void warn (juce::Component* owner, const juce::String& title, const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, {}, owner);
    }

    bool isValidTrack (const MusicProject& song, int index)
    {
        return index >= 0 && index < (int) song.tracks.size();
    }

    /** The length in ticks of `samples` at `sampleRate`, rounded up, held to the song's range. */
    int audioLengthTicks (juce::int64 samples, double sampleRate, float tempoBpm, int ppq)
    {
        const auto ticks = std::ceil ((double) tempoBpm / 60.0 * ppq * ((double) samples / std::max (1.0, sampleRate)));
        if (! std::isfinite (ticks) || ticks >= (double) TickMath::kMaxTick)
            return TickMath::kMaxTick;
        return TickMath::clampLength ((std::int64_t) ticks);
    }

    /** Positions stored at the song's old resolution, moved to the resolution it takes on. */
    void rescaleSongPositions (MusicProject& song, int fromPpq, int toPpq)
    {
        song.loopStartTick = TickRescaling::rescaleTick (song.loopStartTick, fromPpq, toPpq);
        song.loopEndTick = TickRescaling::rescaleTick (song.loopEndTick, fromPpq, toPpq);
        for (auto& marker : song.markers)
            marker.tick = TickRescaling::rescaleTick (marker.tick, fromPpq, toPpq);
        if (song.snapGridTicks > 0)
            song.snapGridTicks = std::max (1, TickRescaling::rescaleTick (song.snapGridTicks, fromPpq, toPpq));
    }

    /** True, after warning the user, when the notes of `incoming` would not fit in `song`. */
    bool refuseNotesPastLimit (juce::Component* owner, const MusicProject& song, const MusicProject& incoming)
    {
        const auto total = (juce::int64) PromptMeasures::noteCount (song) + PromptMeasures::noteCount (incoming);
        if (total <= SongLimits::kMaxNotes)
            return false;

        // A song past the limit could not be saved as a file that opens again.
        warn (owner, L10n::text ("Too Many Notes", "ノートが多すぎます"),
              L10n::isJapanese()
                  ? juce::String::fromUTF8 ("追加すると曲のノートが") + juce::String (total)
                        + juce::String::fromUTF8 ("個になります。1つの曲に入るのは最大") + juce::String (SongLimits::kMaxNotes)
                        + juce::String::fromUTF8 ("ノートまでのため、何も追加しませんでした。")
                  : "The song would then hold " + juce::String (total) + " notes; a song holds at most "
                        + juce::String (SongLimits::kMaxNotes) + " notes, so nothing was added.");
        return true;
    }

    /** How the tracks of another song are changed to join the open song as a new tab. */
    struct NewTabTracks
    {
        juce::String label;   // put before each track's name; may be empty
        int fromPpq = 0, toPpq = 0;
        float fromBpm = 0.0f, toBpm = 0.0f;
        bool sameSeconds = false;   // retimed to sound at their own times, else kept at their bars and beats

        /** The song keeps its tempo, metre and resolution: the tabs already in it play as they
            did. A file's tracks are moved to the song's resolution and tempo so that every note
            sounds at its own time, as it did in the file (`sameSeconds`); generated music keeps
            its bars and beats, so its notes stay on the song's grid whatever tempo it was written
            at. */
        static NewTabTracks of (const MusicProjectFields& incoming, const MusicProjectFields& song, const juce::String& label,
                                bool sameSeconds)
        {
            const auto incomingBpm = MusicProjectFields::kTempoBpmRange.contains (incoming.tempoBpm) ? incoming.tempoBpm : song.tempoBpm;
            return { label.trim().isNotEmpty() ? label : juce::String(), incoming.ppq, song.ppq, incomingBpm, song.tempoBpm, sameSeconds };
        }

        /** Names the track after the label, gives it ids no other track has, and moves it to the
            song's time. */
        void prepare (MusicTrack& track) const
        {
            if (label.isNotEmpty())
                track.name = label + " - " + track.name;
            regenerateTrackObjectIds (track);
            if (sameSeconds)
                TickRescaling::retimeTrack (track, fromPpq, fromBpm, toPpq, toBpm);
            else
                TickRescaling::rescaleTrack (track, fromPpq, toPpq);
        }
    };

    /** `base`, or `base` followed by " 2", " 3" ... when a tab already has that name. */
    juce::String unusedTabName (const std::vector<ProjectTab>& tabs, const juce::String& base)
    {
        const auto taken = [&tabs] (const juce::String& name)
        {
            return std::any_of (tabs.begin(), tabs.end(), [&name] (const ProjectTab& tab) { return tab.name == name; });
        };
        auto name = base;
        for (int n = 2; taken (name); ++n)
            name = base + " " + juce::String (n);
        return name;
    }
}

//==============================================================================
void MainComponent::setImportFileChooser (ImportFileChooser chooser)
{
    importFileChooser = std::move (chooser);
}

void MainComponent::chooseImportFile (const ImportFileRequest& request, std::function<void (const juce::File&)> onChosen)
{
    if (importFileChooser)
    {
        importFileChooser (request, std::move (onChosen));
        return;
    }

    // The box belongs to this component: once it is gone, no answer arrives.
    importFileBox = std::make_unique<FileBox> (request.title, request.initialFolder, request.patterns, false);
    importFileBox->launch (std::move (onChosen));
}

//==============================================================================
int MainComponent::addClipToTrack (int trackIndex, int startTick, int lengthTicks, const juce::String& name)
{
    if (! isValidTrack (project, trackIndex))
        return -1;

    int clipIndex = -1;
    edit ("edit", [&] (MusicProject&) { clipIndex = placeClip (trackIndex, startTick, lengthTicks, name); });
    return clipIndex;
}

int MainComponent::addClipToSelectedTrackAt (int startTick, int lengthTicks, const juce::String& name)
{
    // A clip that needs a track of its own makes it in the same undo step.
    const bool needsTrack = ! isValidTrack (project, selectedTrackIndex);
    if (needsTrack && refuseTracksPastLimit (1))
        return -1;

    int clipIndex = -1;
    edit ("edit", [&] (MusicProject&)
    {
        if (needsTrack)
            placeTrack (newTrack ({}, "melody", {}));   // "New Track", built-in synthesiser
        clipIndex = placeClip (selectedTrackIndex, startTick, lengthTicks, name);
    });
    return clipIndex;
}

int MainComponent::placeClip (int trackIndex, int startTick, int lengthTicks, const juce::String& name)
{
    const auto clipIndex = ClipPlacement::addEmptyClip (project.tracks[(size_t) trackIndex], startTick,
                                                        std::max (lengthTicks, project.ppq), name);
    selectedTrackIndex = trackIndex;
    selectedClipIndex = clipIndex;
    anchorSelection();
    return clipIndex;
}

//==============================================================================
void MainComponent::showAudioImportDialog()
{
    const ImportFileRequest request { L10n::text ("Import Audio File", "オーディオファイルのインポート"),
                                      getPersistedDirectory (kAudioFolderKey, juce::File::getSpecialLocation (juce::File::userMusicDirectory)),
                                      "*.wav;*.wave;*.aif;*.aiff;*.flac;*.mp3;*.ogg;*.m4a" };
    chooseImportFile (request, [safeThis = SafeThis (this)] (const juce::File& file)
    {
        if (safeThis != nullptr && file != juce::File())
            safeThis->importAudioFile (file);
    });
}

void MainComponent::importAudioFile (const juce::File& file)
{
    savePersistedDirectory (kAudioFolderKey, file.getParentDirectory());

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto opened = AudioFileCheck::open (formats, file);
    const auto& reader = opened.reader;
    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0 || ! (reader->sampleRate > 0.0))
    {
        warn (this, L10n::text ("Audio Import Failed", "オーディオのインポートに失敗しました"),
              opened.error.isNotEmpty()
                  ? opened.error + L10n::text ("\n\nNothing was added.", "\n\n何も追加されませんでした。")
                  : L10n::text ("This file could not be opened as a supported audio file.\n\nSupported formats depend on the installed JUCE codecs, and normally include WAV, AIFF, FLAC and MP3.",
                                "このファイルは対応するオーディオ形式として開けませんでした。\n\n対応形式はインストールされているJUCEコーデックに依存し、通常はWAV、AIFF、FLAC、MP3が含まれます。"));
        return;
    }

    AudioClip clip;
    clip.id = juce::Uuid().toString();
    clip.name = file.getFileNameWithoutExtension();
    clip.filePath = file.getFullPathName();
    clip.startTick = TickMath::clampTick (transport.getPlayheadTick());
    clip.lengthTick = audioLengthTicks (reader->lengthInSamples, reader->sampleRate, project.tempoBpm, project.ppq);
    clip.sourceSampleRate = reader->sampleRate;
    clip.sourceNumChannels = (int) std::min<unsigned int> (reader->numChannels, (unsigned int) std::numeric_limits<int>::max());
    clip.sourceLengthSamples = (int) std::min<juce::int64> (reader->lengthInSamples, std::numeric_limits<int>::max());

    // The file goes onto the selected track only when that plays audio: on an instrument track it
    // would lie on top of the MIDI clips and play through nothing meant for it.
    const bool onSelectedTrack = isValidTrack (project, selectedTrackIndex) && TrackKind::isAudio (project.tracks[(size_t) selectedTrackIndex]);
    if (! onSelectedTrack && refuseTracksPastLimit (1))
        return;

    edit (onSelectedTrack ? "import audio clip" : "import audio track", [this, onSelectedTrack, &clip] (MusicProject& song)
    {
        if (! onSelectedTrack)
        {
            MusicTrack track;
            track.id = juce::Uuid().toString();
            track.name = clip.name;
            track.role = TrackKind::kAudio;
            track.instrument.kind = TrackKind::kAudio;
            track.instrument.preset = "Audio";
            track.colour = Theme::trackColour ((int) song.tracks.size()).getARGB();
            placeTrack (std::move (track));
        }

        auto& clips = song.tracks[(size_t) selectedTrackIndex].audioClips;
        clips.push_back (std::move (clip));
        std::stable_sort (clips.begin(), clips.end(), [] (const AudioClip& a, const AudioClip& b)
        {
            return a.startTick != b.startTick ? a.startTick < b.startTick : a.id < b.id;
        });
        selectedClipIndex = -1;
    });
}

//==============================================================================
void MainComponent::showVideoImportDialog()
{
    const auto videoImportTitle = L10n::text ("Video Import", "動画のインポート");
    if (! isValidTrack (project, selectedTrackIndex))
    {
        warn (this, videoImportTitle, L10n::text ("Please select a track first.", "先にトラックを選択してください。"));
        return;
    }

    const ImportFileRequest request { L10n::text ("Import Video File", "動画ファイルのインポート"), documentsFolder(),
                                      "*.mp4;*.avi;*.mov;*.wmv;*.mkv;*.webm" };
    chooseImportFile (request, [safeThis = SafeThis (this)] (const juce::File& file)
    {
        if (safeThis == nullptr || file == juce::File() || ! isValidTrack (safeThis->project, safeThis->selectedTrackIndex))
            return;

        // The clip goes where the user was when the file was chosen, once the file has been read.
        const auto trackId = safeThis->project.tracks[(size_t) safeThis->selectedTrackIndex].id;
        const auto startTick = safeThis->transport.getPlayheadTick();

        // Opening a video can be slow (and a damaged one slower still): never on the message thread.
        juce::Thread::launch ([safeThis, trackId, file, startTick]
        {
            LibavVideoReader reader;
            juce::String error;
            const auto durationMs = reader.open (file, error) ? reader.getDurationMs() : 0.0;
            juce::MessageManager::callAsync ([safeThis, trackId, file, startTick, durationMs, error]
            {
                if (safeThis != nullptr)
                    safeThis->finishVideoImport (trackId, file, startTick, durationMs, error);
            });
        });
    });
}

void MainComponent::finishVideoImport (const juce::String& trackId, const juce::File& file, int startTick, double durationMs,
                                       const juce::String& error)
{
    if (error.isNotEmpty())
    {
        warn (this, L10n::text ("Video Import", "動画のインポート"),
              L10n::text ("This file could not be imported as a video.", "このファイルは動画としてインポートできませんでした。")
                  + "\n\n" + error);
        return;
    }

    const auto track = std::find_if (project.tracks.begin(), project.tracks.end(),
                                     [&trackId] (const MusicTrack& t) { return t.id == trackId; });
    if (track == project.tracks.end())
        return;   // removed while the file was read

    VideoClip clip;
    clip.id = juce::Uuid().toString();
    clip.name = file.getFileNameWithoutExtension();
    clip.filePath = file.getFullPathName();
    clip.startTick = TickMath::clampTick (startTick);
    clip.lengthTick = TickMath::clampLength ((std::int64_t) project.ppq * project.timeSigNumerator * kVideoClipBars);
    clip.sourceDurationMs = std::max (0.0, durationMs);

    edit ("import video", [&track, &clip] (MusicProject&) { track->videoClips.push_back (std::move (clip)); });
}

//==============================================================================
void MainComponent::showMidiImportDialog()
{
    const ImportFileRequest request { L10n::text ("Import MIDI File", "MIDIファイルのインポート"),
                                      getPersistedDirectory (kMidiFolderKey, documentsFolder()), "*.mid;*.midi" };
    chooseImportFile (request, [safeThis = SafeThis (this)] (const juce::File& file)
    {
        if (safeThis == nullptr || file == juce::File())
            return;
        savePersistedDirectory (kMidiFolderKey, file.getParentDirectory());
        safeThis->showMidiImportDialogFromFile (file);
    });
}

void MainComponent::showMidiImportDialogFromFile (const juce::File& file)
{
    queuedMidiImports.push_back (file);
    startNextMidiImport();
}

void MainComponent::setMidiFileReader (MidiImportJob::Reader reader)
{
    midiFileReader = std::move (reader);
}

void MainComponent::startNextMidiImport()
{
    if (midiImportUnderway || queuedMidiImports.empty())
        return;

    // One file at a time, from its reading until its tracks are in the song: the next file's
    // question counts the tracks the one before added.
    midiImportUnderway = true;
    const auto file = queuedMidiImports.front();
    queuedMidiImports.pop_front();
    // A file of millions of notes takes seconds to read: never on the message thread.
    midiImport = std::make_unique<MidiImportJob> (file, this, [this, file] (MidiImportJob::Result result)
    {
        midiImport.reset();
        takeImportedMidi (file, std::move (result));
    }, midiFileReader);
}

void MainComponent::endMidiImport()
{
    midiImportUnderway = false;
    startNextMidiImport();
}

void MainComponent::takeImportedMidi (const juce::File& file, MidiImportJob::Result result)
{
    if (result.cancelled)
        return endMidiImport();   // the open song stays as it was
    if (result.song == nullptr)
    {
        warn (this, L10n::text ("MIDI Import Failed", "MIDIインポート失敗"),
              result.error.isNotEmpty() ? result.error : L10n::text ("Could not import MIDI file.", "MIDIファイルをインポートできませんでした。"));
        return endMidiImport();
    }

    if (project.tracks.empty())
        return replaceSongWithImportedMidi (result.song, result.summary);

    const auto message = L10n::text ("How would you like to import the MIDI file?\n\n", "MIDIファイルをどのようにインポートしますか?\n\n")
                       + L10n::text ("Current: ", "現在: ") + juce::String ((int) project.tracks.size())
                       + L10n::text (" tracks, ", "トラック, ") + juce::String (PromptMeasures::noteCount (project))
                       + L10n::text (" notes\n", "ノート\n") + L10n::text ("Incoming: ", "インポート内容: ") + result.summary;

    // Buttons without key shortcuts: a stray key must not replace the song.
    auto* question = new juce::AlertWindow (L10n::text ("Import MIDI", "MIDIのインポート"), message,
                                            juce::MessageBoxIconType::QuestionIcon, this);
    question->addButton (L10n::text ("Cancel", "キャンセル"), cancelImport);
    question->addButton (L10n::text ("Replace All", "すべて置き換え"), replaceAll);
    question->addButton (L10n::text ("Add to New Tab", "新しいタブに追加"), addToNewTab);
    question->enterModalState (true, juce::ModalCallbackFunction::create (
        [safeThis = SafeThis (this), imported = result.song, summary = result.summary, label = file.getFileNameWithoutExtension()] (int choice)
        {
            if (safeThis == nullptr)
                return;
            if (choice == replaceAll)
                safeThis->replaceSongWithImportedMidi (imported, summary);
            else if (choice == addToNewTab)
                safeThis->addImportedMidiAsNewTab (imported, summary, label);
            else
                safeThis->endMidiImport();
        }), true);
}

void MainComponent::prepareImportedMidi (std::shared_ptr<MusicProject> imported, int firstIndex, std::function<void (MusicTrack&)> prepare,
                                         std::function<void (ImportedTracksJob::Result)> handOver)
{
    const ImportedTracksJob::Destination destination { firstIndex, audioEngine.getSampleRate(), audioEngine.getBlockSize() };
    importedTracks = std::make_unique<ImportedTracksJob> (std::move (imported), destination, std::move (prepare),
                                                          [this, handOver = std::move (handOver)] (ImportedTracksJob::Result result)
    {
        importedTracks.reset();
        SafeThis safeThis (this);
        handOver (std::move (result));
        if (safeThis != nullptr)
            endMidiImport();
    });
}

void MainComponent::replaceSongWithImportedMidi (std::shared_ptr<MusicProject> imported, const juce::String& summary)
{
    prepareImportedMidi (std::move (imported), 0, [] (MusicTrack&) {}, [this, summary] (ImportedTracksJob::Result prepared)
    {
        auto& incoming = *prepared.song;
        offerReadyTracks (prepared);
        edit ("midi-import", [this, &incoming] (MusicProject& song)
        {
            const auto previousPpq = song.ppq;
            song.version = incoming.version;
            song.ppq = incoming.ppq;
            song.tempoBpm = incoming.tempoBpm;
            song.masterVolume = incoming.masterVolume;
            song.timeSigNumerator = incoming.timeSigNumerator;
            song.timeSigDenominator = incoming.timeSigDenominator;
            // Moved, not copied: a file of a million notes is the song's alone. The tracks it
            // replaces are freed off the window's thread (the undo step keeps its own copies).
            songReaper.dispose (std::exchange (song.tracks, std::move (incoming.tracks)));

            // The old tabs named tracks that are gone, and the old positions counted another resolution.
            ProjectTab tab;
            tab.id = juce::Uuid().toString();
            tab.name = L10n::tabName (1);
            for (int i = 0; i < (int) song.tracks.size(); ++i)
                tab.trackIndices.push_back (i);
            song.tabs = { tab };
            song.activeTabIndex = 0;
            rescaleSongPositions (song, previousPpq, song.ppq);

            selectedTrackIndex = song.tracks.empty() ? -1 : 0;
            selectedClipIndex = selectedTrackIndex >= 0 && ! song.tracks[0].clips.empty() ? 0 : -1;
            anchorSelection();
            transport.seek (0);
        });
        showMidiImportedMessage (incoming, summary, false);
    });
}

void MainComponent::addImportedMidiAsNewTab (std::shared_ptr<MusicProject> imported, const juce::String& summary, const juce::String& label)
{
    if (imported->tracks.empty() || refuseTracksOf (*imported))
        return endMidiImport();

    const auto joining = NewTabTracks::of (*imported, project, label, true);
    prepareImportedMidi (std::move (imported), (int) project.tracks.size(), [joining] (MusicTrack& track) { joining.prepare (track); },
                         [this, joining, summary] (ImportedTracksJob::Result prepared)
    {
        auto& incoming = *prepared.song;
        // The song may have changed while the tracks were prepared.
        if (refuseTracksOf (incoming))
            return;
        if (project.ppq != joining.toPpq || project.tempoBpm != joining.toBpm)
        {
            for (auto& track : incoming.tracks)
                TickRescaling::retimeTrack (track, joining.toPpq, joining.toBpm, project.ppq, project.tempoBpm);
            prepared.records.clear();
        }
        offerReadyTracks (prepared);
        placeTracksAsNewTab (std::move (incoming.tracks), joining.label);
        showMidiImportedMessage (incoming, summary, true);
    });
}

void MainComponent::showMidiImportedMessage (const MusicProject& imported, const juce::String& summary, bool addedAsNewTab)
{
    const auto tempoAndMetre = [] (const MusicProjectFields& song)
    {
        return juce::String (song.tempoBpm, 1) + " BPM, " + juce::String (song.timeSigNumerator) + "/"
             + juce::String (song.timeSigDenominator);
    };

    juce::String details;
    if (! addedAsNewTab)
    {
        details = L10n::text ("\nTempo: ", "\nテンポ: ") + juce::String (imported.tempoBpm, 1)
                + L10n::text (" BPM, Time Signature: ", " BPM、拍子: ") + juce::String (imported.timeSigNumerator) + "/"
                + juce::String (imported.timeSigDenominator);
    }
    else if (tempoAndMetre (imported) == tempoAndMetre (project))
    {
        details = L10n::text ("\nAdded as a new tab, in the song's tempo and time signature (",
                              "\n新しいタブに追加しました。曲と同じテンポと拍子です（")
                + tempoAndMetre (project) + L10n::text (").", "）。");
    }
    else
    {
        // The tabs already in the song play on as they did: the file's notes were moved to the song's time.
        details = L10n::text ("\nAdded as a new tab. The song keeps its tempo and time signature (",
                              "\n新しいタブに追加しました。曲のテンポと拍子（")
                + tempoAndMetre (project)
                + L10n::text ("); the file's notes (", "）はそのままで、ファイルのノート（") + tempoAndMetre (imported)
                + L10n::text (") were retimed to it, each sounding at its own time.", "）はそれに合わせて置き直し、元の時間に鳴ります。");
    }
    // The box comes in a message of its own, after the hand-over's: building it (the first box of
    // a run loads the glyphs it shows) can take longer than the hand-over itself.
    juce::MessageManager::callAsync ([safeThis = SafeThis (this), message = summary + details]
    {
        if (safeThis != nullptr)
            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, L10n::text ("MIDI Imported", "MIDIをインポートしました"),
                                                    message, {}, safeThis.getComponent());
    });
}

//==============================================================================
bool MainComponent::importGeneratedProjectAsNewTab (const MusicProject& generated, const juce::String& label)
{
    if (generated.tracks.empty() || refuseTracksOf (generated))
        return false;

    const auto joining = NewTabTracks::of (generated, project, label, false);
    auto tracks = generated.tracks;
    for (auto& track : tracks)
        joining.prepare (track);
    placeTracksAsNewTab (std::move (tracks), joining.label);
    return true;
}

bool MainComponent::refuseTracksOf (const MusicProject& incoming)
{
    return refuseTracksPastLimit (incoming.tracks.size()) || refuseNotesPastLimit (this, project, incoming);
}

void MainComponent::placeTracksAsNewTab (std::vector<MusicTrack> tracks, const juce::String& label)
{
    std::vector<int> indices;
    edit ("midi-reference-import", [&tracks, &label, &indices] (MusicProject& song)
    {
        song.ensureTabsExist();
        for (auto& track : tracks)
        {
            song.tracks.push_back (std::move (track));
            indices.push_back ((int) song.tracks.size() - 1);
        }

        ProjectTab tab;
        tab.id = juce::Uuid().toString();
        tab.name = unusedTabName (song.tabs, label.isNotEmpty() ? label : juce::String ("Candidate"));
        tab.trackIndices = indices;
        song.tabs.push_back (std::move (tab));
        song.activeTabIndex = (int) song.tabs.size() - 1;
    });
    refreshAgentComposeStatus();
    setSelectedTrackIndex (indices.front());
    setSelectedClipIndex (0);
    transport.seek (0);
}
