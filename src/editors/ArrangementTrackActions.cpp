// ArrangementComponent: the header controls, the track rename, colour and volume presets, the
// track and empty-area menus, and the instrument and file drops.
#include "editors/ArrangementComponent.h"

#include "app/foundation/L10n.h"
#include "audio/AudioFileCheck.h"
#include "editors/TimelineGeometry.h"
#include "main/TextPrompt.h"
#include "model/ProjectUndoManager.h"
#include "model/TickMath.h"
#include "model/TrackLookup.h"
#include "model/TrackSolo.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_extra/juce_gui_extra.h>

using namespace TimelineGeometry;

namespace
{
    // Written with the dot and in lower case, the form extensionOf returns. The drag test and the
    // drop share these lists.
    const juce::StringArray videoExtensions { ".mp4", ".avi", ".mov", ".wmv", ".mkv", ".webm" };
    const juce::StringArray midiExtensions { ".mid", ".midi" };
    const juce::StringArray audioExtensions { ".wav", ".mp3", ".flac", ".ogg", ".aiff", ".aif" };

    juce::String extensionOf (const juce::String& path)
    {
        // Lower-casing lets a file ending in ".WAV" match the ".wav" of the lists.
        return juce::File (path).getFileExtension().toLowerCase();
    }

    /** The selector of a track's colour box: it says when the box closes with it. */
    class TrackColourSelector : public juce::ColourSelector
    {
    public:
        // The function must not be empty, since the destructor calls it without a test.
        explicit TrackColourSelector (std::function<void()> closedToUse)
            : juce::ColourSelector (showColourAtTop | showSliders | showColourspace, 4, 7), closed (std::move (closedToUse))
        {
        }

        // Tied to destruction, so it runs however the box is dismissed. The function is a member
        // of this class and therefore still alive here.
        ~TrackColourSelector() override { closed(); }

    private:
        std::function<void()> closed;
    };
}

// A negative result means that no track has the id. Callbacks that run later hold the id and look
// the index up here, since indices shift when tracks are added or removed.
int ArrangementComponent::trackIndexForId (const juce::String& id) const
{
    return TrackLookup::indexOfId (context.getProject(), id);
}

//==============================================================================
void ArrangementComponent::pressHeader (const juce::MouseEvent& e, int track)
{
    // A popup click or one with Ctrl held opens the menu wherever it falls on the header, before
    // the buttons are tested, so it cannot also toggle mute or solo.
    if (e.mods.isPopupMenu() || e.mods.isCtrlDown())
    {
        showTrackContextMenu (track);
        return;
    }

    auto& song = context.getProject();
    auto& lane = song.tracks[(size_t) track];
    switch (hitTestRowButton (track, e.getPosition()))
    {
        case RowButton::Mute:
            toggleMute (track);
            break;
        case RowButton::Solo:
            toggleSolo (track);
            break;
        case RowButton::QuickInstrument:
            // A track with a VST or VST3 plug-in opens the plug-in's editor; one without a plug-in
            // id, or of another kind, gets the dialog for choosing an instrument.
            if (lane.instrument.pluginId.isNotEmpty() && (lane.instrument.kind == "vst" || lane.instrument.kind == "vst3"))
                windows.openPluginEditorForTrack (track, true, true);
            else
                windows.showChangeInstrumentDialog (track, false);
            break;
        case RowButton::None:
            // The volume bar is tested only when no button was hit, so a button has precedence
            // where they meet.
            if (getVolumeBarBounds (track).contains (e.getPosition()))
            {
                // Set before the call below, which reads the track from this field.
                volumeDragTrack = track;
                setLiveVolumeAtX (e.x);
                repaint();
            }
            break;
    }
}

void ArrangementComponent::setLiveVolumeAtX (int x)
{
    // Maps the 76 pixels from x = 78 onto 0 to 2. At x = 116 the fraction is 38 / 76 = 0.5, which
    // gives volume 1.0; positions left of 78 give 0 and those right of 154 give 2.
    const auto volume = juce::jlimit (0.0f, 1.0f, (float) (x - 78) / 76.0f) * 2.0f;
    // An unchanged volume returns before changeInGesture, so a press or drag that alters nothing
    // records no change.
    if (volume == context.getProject().tracks[(size_t) volumeDragTrack].volume)
        return;
    changeInGesture ("track volume");
    context.applyLiveTrackVolume (volumeDragTrack, volume);
}

void ArrangementComponent::toggleMute (int track)
{
    context.edit ("mute track", [track] (MusicProject& song) { song.tracks[(size_t) track].muted = ! song.tracks[(size_t) track].muted; });
}

void ArrangementComponent::toggleSolo (int track)
{
    context.edit ("solo track", [track] (MusicProject& song) { TrackSolo::toggleExclusiveSolo (song.tracks, track); });
}

void ArrangementComponent::deleteTrack (int track)
{
    if (! isValidTrack (track))
        return;
    context.edit ("delete track", [&] (MusicProject& song)
    {
        song.removeTrackAt (track);
        const auto count = (int) song.tracks.size();
        // Pulls a selected index that lies past the end back to the last track. With three tracks
        // and index 2 selected, a delete leaves two and selects 1; when no track is left, the
        // index becomes 0.
        if (context.getSelectedTrackIndex() >= count)
            context.setSelectedTrackIndex (juce::jmax (count - 1, 0));
    });
}

//==============================================================================
void ArrangementComponent::renameTrackWithDialog (int track)
{
    if (! isValidTrack (track))
        return;
    const auto& lane = context.getProject().tracks[(size_t) track];
    auto* dialog = new juce::AlertWindow (L10n::text ("Rename Track", "トラック名を変更"),
                                          L10n::text ("Enter new name:", "新しい名前を入力:"),
                                          juce::MessageBoxIconType::QuestionIcon);
    dialog->addTextEditor ("name", lane.name, {});
    TextPrompt::addConfirmButtons (*dialog);

    // The dialog deletes itself after the callback has run; the track is found again by its id.
    TextPrompt::show (*dialog, juce::ModalCallbackFunction::create (
        [safeThis = juce::Component::SafePointer<ArrangementComponent> (this),
         safeDialog = juce::Component::SafePointer<juce::AlertWindow> (dialog), trackId = lane.id] (int result)
        {
            // The answer comes later, when the arrangement or the dialog may be gone; both
            // pointers turn null in that case. Any result other than 1 leaves the name alone.
            if (safeThis == nullptr || safeDialog == nullptr || result != 1)
                return;
            const auto index = safeThis->trackIndexForId (trackId);
            if (index < 0)
                return;
            // Copied out of the dialog first, so the edit does not depend on the dialog.
            const auto name = safeDialog->getTextEditorContents ("name");
            safeThis->context.edit ("rename track", [index, name] (MusicProject& song) { song.tracks[(size_t) index].name = name; });
        }));
}

void ArrangementComponent::setTrackColour (int track)
{
    if (! isValidTrack (track))
        return;
    const auto& lane = context.getProject().tracks[(size_t) track];

    // A run of picks ends when the box closes: the next opening of a box is a step of its own.
    auto selector = std::make_unique<TrackColourSelector> ([safeThis = juce::Component::SafePointer<ArrangementComponent> (this)]
    {
        // The box can outlive the arrangement, and the song may have no undo manager, so both are
        // tested before the step is ended.
        if (safeThis != nullptr)
            if (auto* history = safeThis->context.getProject().getUndoManager())
                history->endInPlaceStep();
    });
    selector->setSize (300, 280);
    // One listener serves whichever box was opened last: it is pointed at the track anew each
    // time, by id, so that picks still find the track after others are added or removed.
    colourListener.owner = this;
    colourListener.trackId = lane.id;
    // The starting colour is set before the listener is added, so that opening the box does not
    // count as a pick.
    selector->setCurrentColour (juce::Colour (lane.colour), juce::sendNotification);
    selector->addChangeListener (&colourListener);

    auto* parent = getParentComponent();
    // The header's bounds are relative to this component, while the box is placed in the parent's
    // coordinates, so the component's position is added. A header at (0, 60) in a component at
    // (10, 40) is pointed at as (10, 100).
    const auto area = getLaneHeaderBoundsForTrack (track) + getPosition();
    juce::CallOutBox::launchAsynchronously (std::move (selector), area, parent);
}

void ArrangementComponent::TrackColourListener::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Also guards against a source that is not a colour selector, for which the cast gives null.
    auto* selector = dynamic_cast<juce::ColourSelector*> (source);
    if (owner == nullptr || selector == nullptr)
        return;
    // Looked up on each pick, as the track may have moved or been deleted while the box is open.
    const auto index = owner->trackIndexForId (trackId);
    if (index < 0)
        return;
    auto& song = owner->context.getProject();
    const auto colour = selector->getCurrentColour().getARGB();
    // Moving the selector without changing the colour opens no undo step and triggers no redraw.
    if (song.tracks[(size_t) index].colour == colour)
        return;
    // The colour is part of the song: a run of picks is one undo step, so that an undo of another
    // edit leaves it alone. Every pick is shown at once, and keeps the run's step open.
    ProjectUndoManager::beginInPlaceStepOf (song, "track colour");
    // Written straight into the song rather than through context.edit, as rename and mute do, so
    // the context is told by the two calls that follow.
    song.tracks[(size_t) index].colour = colour;
    owner->context.songEditedInPlace();
    owner->context.projectChanged();
}

void ArrangementComponent::setTrackVolumePreset (int track, float volume)
{
    if (! isValidTrack (track))
        return;
    // Presets end at 1.0, the middle of the header's volume bar, which reaches 2.0.
    context.edit ("track volume", [track, volume] (MusicProject& song) { song.tracks[(size_t) track].volume = juce::jlimit (0.0f, 1.0f, volume); });
}

//==============================================================================
juce::PopupMenu ArrangementComponent::buildTrackMenu (int track) const
{
    // The index must be valid; showTrackContextMenu checks it before building the menu.
    const auto& lane = context.getProject().tracks[(size_t) track];

    juce::PopupMenu menu;
    menu.addItem (addTrackItem, L10n::text ("Add Track", "トラック追加"));
    menu.addSeparator();
    menu.addItem (changeInstrumentItem, L10n::text ("Change Instrument...", "インストゥルメントを変更..."));
    menu.addItem (collectionItem, L10n::text ("Add to Collection...", "コレクションに追加..."));
    menu.addItem (renameItem, L10n::text ("Rename Track", "トラック名を変更"));
    menu.addItem (colourItem, L10n::text ("Change Track Colour...", "トラック色を変更..."));
    menu.addItem (deleteTrackItem, L10n::text ("Delete Track", "トラック削除"));
    menu.addSeparator();
    // The third argument enables the item, the fourth ticks it, so mute and solo show the track's
    // present state.
    menu.addItem (muteItem, L10n::text ("Mute Track", "トラックをミュート"), true, lane.muted);
    menu.addItem (soloItem, L10n::text ("Solo Track", "トラックをソロ"), true, lane.solo);
    menu.addSeparator();
    menu.addItem (drumSequencerItem, L10n::text ("Open Drum Sequencer...", "ドラムシーケンサーを開く..."), lane.role == "drums");
    menu.addSeparator();
    // Copy and delete work on the clips selected in the lanes, not on the track the menu was
    // opened for, so they are greyed out when no clip is selected.
    menu.addItem (copyClipItem, L10n::text ("Copy Clip", "クリップをコピー"), ! clipSelection.empty());
    menu.addItem (pasteClipItem, L10n::text ("Paste Clip", "クリップを貼り付け"), hasClipboardClip);
    menu.addItem (deleteClipItem, L10n::text ("Delete Clip", "クリップを削除"), ! clipSelection.empty());

    juce::PopupMenu volume;
    const char* const labels[] = { "0%", "25%", "50%", "75%", "100%" };
    // The five ids must be consecutive from volume0Item, because handleTrackMenuResult turns the
    // distance from it back into a volume.
    for (int i = 0; i < 5; ++i)
        volume.addItem (volume0Item + i, labels[i]);
    menu.addSubMenu (L10n::text ("Track Volume", "トラック音量"), volume);
    return menu;
}

void ArrangementComponent::showTrackContextMenu (int track, std::optional<juce::Point<int>> screenPosition)
{
    if (! isValidTrack (track))
        return;
    auto options = juce::PopupMenu::Options();
    // The menu opens at a 1 by 1 area on the given point. Without a position the default options
    // apply, which place it at the mouse.
    if (screenPosition.has_value())
        options = options.withTargetScreenArea (juce::Rectangle<int> (1, 1).withPosition (*screenPosition));
    // The menu keeps the track's id: a track removed while it is open is not replaced by its neighbour.
    buildTrackMenu (track).showMenuAsync (options,
        [safeThis = juce::Component::SafePointer<ArrangementComponent> (this),
         trackId = context.getProject().tracks[(size_t) track].id] (int result)
        {
            if (safeThis != nullptr)
                safeThis->handleTrackMenuResult (result, trackId);
        });
}

void ArrangementComponent::handleTrackMenuResult (int result, const juce::String& trackId)
{
    // The menu ran asynchronously, so the index is looked up afresh. If the track has gone
    // meanwhile, no item does anything, not even those that do not use the track.
    const auto track = trackIndexForId (trackId);
    if (track < 0)
        return;

    switch (result)
    {
        case addTrackItem:         windows.showTrackAddMenu(); break;
        case changeInstrumentItem: windows.showChangeInstrumentDialog (track, false); break;
        case renameItem:           renameTrackWithDialog (track); break;
        case deleteTrackItem:      deleteTrack (track); break;
        case muteItem:             toggleMute (track); break;
        case soloItem:             toggleSolo (track); break;
        case colourItem:           setTrackColour (track); break;
        case collectionItem:       windows.addTrackInstrumentToCollection (track, {}); break;
        // The three clip items do not use the menu's track: copy and delete follow the clip
        // selection, and paste goes to the context's selected track.
        case copyClipItem:         copySelectedClip(); break;
        case pasteClipItem:        pasteClip(); break;
        case deleteClipItem:       deleteSelectedClips(); break;
        case drumSequencerItem:    windows.showDrumSequencerWindow (track); break;
        default:
            // Each id step is a quarter: the item three after volume0Item gives 3 * 0.25 = 0.75. A
            // dismissed menu returns 0, which matches no item and ends here without effect.
            if (result >= volume0Item && result <= volume100Item)
                setTrackVolumePreset (track, (float) (result - volume0Item) * 0.25f);
            break;
    }
}

void ArrangementComponent::showEmptyAreaMenu()
{
    juce::PopupMenu menu;
    menu.addItem (addTrackItem, L10n::text ("Add Track", "トラック追加"));
    menu.showMenuAsync (juce::PopupMenu::Options(),
        [safeThis = juce::Component::SafePointer<ArrangementComponent> (this)] (int result)
        {
            // A dismissed menu returns 0 and is ignored, as is an answer that comes after the
            // arrangement has gone.
            if (safeThis != nullptr && result == addTrackItem)
                safeThis->windows.showTrackAddMenu();
        });
}

//==============================================================================
bool ArrangementComponent::isInterestedInDragSource (const SourceDetails& details)
{
    // The description only marks the kind of drag. The instrument itself waits in the context,
    // where itemDropped fetches it.
    return details.description.toString() == "instrument-drag";
}

void ArrangementComponent::itemDragMove (const SourceDetails& details)
{
    const auto track = getTrackIndexAtY (details.localPosition.y);
    const auto valid = isValidTrack (track);
    // Called for each mouse movement, so the indicator is set only when the target changes. Away
    // from any track, the target is -1 and the drop is shown as a new track.
    if ((valid ? track : -1) != dropTargetTrack || ! valid != dropAsNewTrack)
        setDropIndicator (valid ? track : -1, ! valid);
}

void ArrangementComponent::itemDragExit (const SourceDetails&)
{
    setDropIndicator (-1, false);
}

void ArrangementComponent::itemDropped (const SourceDetails& details)
{
    const auto track = getTrackIndexAtY (details.localPosition.y);
    // Cleared before the instrument is applied, as no drag exit is relied on to do it after a
    // drop.
    setDropIndicator (-1, false);
    const auto instrument = context.getPendingDragInstrument();
    if (isValidTrack (track))
        context.applyInstrumentToTrack (track, instrument);
    else
        context.addTrackWithInstrument (instrument);
}

bool ArrangementComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One usable file is enough to accept the drag; filesDropped passes over the others.
    for (const auto& file : files)
    {
        const auto extension = extensionOf (file);
        if (videoExtensions.contains (extension) || midiExtensions.contains (extension) || audioExtensions.contains (extension))
            return true;
    }
    return false;
}

void ArrangementComponent::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto& song = context.getProject();
    if (song.tracks.empty())
        return;

    const auto under = getTrackIndexAtY (y);
    // A drop below the tracks goes to the selected one. A selected index of -1 is raised to 0,
    // which exists because an empty song has already returned.
    const auto target = juce::jmax (0, isValidTrack (under) ? under : context.getSelectedTrackIndex());
    // Kept in 64 bits: the lengths of the dropped files add up here and may pass the tick limit,
    // and the start of each clip is clamped from it.
    auto position = (std::int64_t) TickMath::clampTick (snapTick (xToTick (x, scrollX)));

    // Files that add no clip (a MIDI file goes to its import dialog, an unreadable one is
    // skipped) leave no undo step.
    EditGesture drop (context, "drop files");
    // The track that receives the clips becomes the selected one, even if no file turns out to be
    // usable.
    context.setSelectedTrackIndex (target);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& path : files)
    {
        const juce::File file (path);
        const auto extension = extensionOf (path);
        auto& lane = song.tracks[(size_t) target];
        if (videoExtensions.contains (extension))
        {
            VideoClip clip;
            clip.id = juce::Uuid().toString();
            clip.name = file.getFileNameWithoutExtension();
            clip.filePath = file.getFullPathName();
            clip.startTick = TickMath::clampTick (position);
            // The video is not opened, so its clip gets a fixed length of ppq * numerator * 8. At
            // 480 and a numerator of 4 that is 15360 ticks, or eight bars of 4/4.
            clip.lengthTick = TickMath::clampLength ((std::int64_t) song.ppq * song.timeSigNumerator * 8);
            // The next file starts where this one ends, so files dropped together lie end to end
            // in the order of the list.
            position += clip.lengthTick;
            // Called only when a clip is about to be added, which is what lets a drop without
            // clips pass with no undo step.
            drop.change();
            lane.videoClips.push_back (std::move (clip));
        }
        else if (midiExtensions.contains (extension))
        {
            // The dialog takes the file over from here; position stays as it is, so the next file
            // leaves no gap for it.
            windows.showMidiImportDialogFromFile (file);
        }
        else if (audioExtensions.contains (extension))
        {
            // The import's own check: a pipe would block the reader, a lying header exhaust memory.
            const auto opened = AudioFileCheck::open (formats, file);
            // A reference into opened, which keeps the reader alive for the rest of this pass. The
            // negated comparison below also turns away a rate that is not a number, which a plain
            // test for zero or less would let through.
            const auto& reader = opened.reader;
            // A reader without a sample rate would give the clip no length.
            if (reader == nullptr || ! (reader->sampleRate > 0.0))
                continue;
            AudioClip clip;
            clip.id = juce::Uuid().toString();
            clip.name = file.getFileNameWithoutExtension();
            clip.filePath = file.getFullPathName();
            clip.startTick = TickMath::clampTick (position);
            clip.sourceSampleRate = reader->sampleRate;
            clip.sourceNumChannels = (int) reader->numChannels;
            // The clip stores the length as an int, so a longer file is capped at the int maximum.
            // The length in ticks below is worked out from the uncapped count.
            clip.sourceLengthSamples = (int) std::min<juce::int64> (reader->lengthInSamples, std::numeric_limits<int>::max());
            // Ticks per second times seconds. At ppq 480 and 120 bpm a second is 480 * 120 / 60 =
            // 960 ticks, so 441000 samples at 44100 Hz, ten seconds, make 9600 ticks.
            const auto ticks = (double) song.ppq * song.tempoBpm / 60.0 * (double) reader->lengthInSamples / reader->sampleRate;
            // Limited while still a double, because converting a value too large for the integer
            // type is undefined; clampLength then applies the limits for clip lengths.
            clip.lengthTick = TickMath::clampLength ((std::int64_t) juce::jmin (ticks, (double) TickMath::kMaxTick));
            position += clip.lengthTick;
            drop.change();
            lane.audioClips.push_back (std::move (clip));
        }
    }
    // Ends the gesture after the last file, so the clips of one drop are undone together.
    drop.end();
}
