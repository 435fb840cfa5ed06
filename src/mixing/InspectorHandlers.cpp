// InspectorComponent: what the track buttons and the volume and pan sliders do, and the volume
// slider's MIDI-learn menu.
#include "mixing/InspectorComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "audio/TrackProcessor.h"
#include "main/MainCommands.h"
#include "main/MainComponent.h"
#include "model/ProjectUndoManager.h"
#include "model/TrackSolo.h"

#include <utility>

namespace
{
    // Starts at 1 because a dismissed menu answers 0, which must not match an item.
    enum LearnMenuItem { cancelLearnItem = 1, learnItem, removeMappingItem };

    // Stores what the manager holds at the moment of the call, so it has to run after the mapping
    // has changed.
    void saveMappings (const MidiLearnManager& manager)
    {
        SettingsFile settings;
        manager.saveToProperties (settings);
        settings.save();
    }
}

//==============================================================================
// Track buttons.

void InspectorComponent::deleteClicked()
{
    if (! hasSelectedTrack())
        return;

    // The refresh has to follow the command, because it reads whatever selection the deletion
    // leaves behind.
    MainCommands::perform (owner, MainCommands::deleteTrack);
    updateContent();
}

// Returning false lets JUCE offer the key to the parent components, so other keys still work as
// shortcuts while the label has the focus. isKeyCode ignores modifiers, so Shift+Return opens the
// editor as well.
bool InspectorComponent::TrackNameLabel::keyPressed (const juce::KeyPress& key)
{
    if (! key.isKeyCode (juce::KeyPress::returnKey) || ! isEditable())
        return false;
    showEditor();
    return true;
}

void InspectorComponent::renameTrack (const juce::String& typed)
{
    if (! hasSelectedTrack())
        return;
    const auto name = typed.trim();
    const int index = owner.getSelectedTrackIndex();
    // An empty or unchanged name makes no edit and so no undo step. Typing "  Bass " on a track
    // already called "Bass" trims to the same name and changes nothing.
    if (name.isNotEmpty() && name != owner.getProject().tracks[(size_t) index].name)
        owner.edit ("rename track", [index, name] (MusicProject& song) { song.tracks[(size_t) index].name = name; });
    // Runs for a refused name too, so the label drops the typed text and shows the song's name
    // again.
    updateContent();
}

void InspectorComponent::muteClicked()
{
    if (! hasSelectedTrack())
        return;

    const int index = owner.getSelectedTrackIndex();
    // Flips the flag in the song that edit hands over, so the result depends on the model and not
    // on how the button looks.
    owner.edit ("mute track", [index] (MusicProject& song) { song.tracks[(size_t) index].muted = ! song.tracks[(size_t) index].muted; });
    updateContent();
}

void InspectorComponent::soloClicked()
{
    if (! hasSelectedTrack())
        return;

    // Exclusive: at most one track is soloed, and soloing it again un-solos every track.
    const int index = owner.getSelectedTrackIndex();
    owner.edit ("solo track", [index] (MusicProject& song) { TrackSolo::toggleExclusiveSolo (song.tracks, index); });
    updateContent();
}

void InspectorComponent::instrumentClicked()
{
    if (! hasSelectedTrack())
        return;

    const int index = owner.getSelectedTrackIndex();
    const auto& instrument = owner.getProject().tracks[(size_t) index].instrument;
    // Both tests must hold for the plug-in's own editor to open. A "vst3" instrument with an empty
    // pluginId, or an instrument of another kind, gets the chooser instead.
    if (instrument.pluginId.isNotEmpty() && (instrument.kind == "vst" || instrument.kind == "vst3"))
        owner.openPluginEditorForTrack (index, true, true);
    else
        owner.showChangeInstrumentDialog (index, false);
}

void InspectorComponent::changeInstrumentClicked()
{
    if (hasSelectedTrack())
        owner.showChangeInstrumentDialog (owner.getSelectedTrackIndex(), false);
}

//==============================================================================
// Sliders: the song and the running strip follow at once; a drag or a run of keys is one undo step
// and one fan-out at its end, and the backups take the new value in shortly after.

void InspectorComponent::volumeChanged()
{
    if (! hasSelectedTrack())
        return;

    const auto volume = (float) volumeSlider.getValue();
    // Comes before the new value is applied, so that the undo step starts from the old volume.
    ProjectUndoManager::beginInPlaceStepOf (owner.getProject(), "volume");
    owner.applyLiveTrackVolume (owner.getSelectedTrackIndex(), volume);
    // Uses the same float that was applied, so the readout matches the track's gain. It sends no
    // notification, as the text is output here and not an entry to act on.
    volumeReadout.setText (volumeText (volume), juce::dontSendNotification);
    owner.songEditedInPlace();
}

void InspectorComponent::panChanged()
{
    if (! hasSelectedTrack())
        return;

    const int index = owner.getSelectedTrackIndex();
    const auto pan = (float) panSlider.getValue();
    // As with the volume, the step has to begin before the pan below is overwritten.
    ProjectUndoManager::beginInPlaceStepOf (owner.getProject(), "pan");
    owner.getProject().tracks[(size_t) index].pan = pan;
    // There may be no running strip for the track. The song has the new pan by then, so the value
    // is kept either way.
    if (auto* strip = owner.getAudioEngine().getTrackProcessor (index))
        strip->getEffects().setPan (pan);
    owner.songEditedInPlace();
}

//==============================================================================
// The volume slider's MIDI learn.

void InspectorComponent::mouseDown (const juce::MouseEvent& e)
{
    // Only the right button: a left-button click with Ctrl held is no menu request here.
    if (! e.mods.isRightButtonDown() || ! volumeSlider.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;
    // Presses on the slider come in through its listener, already converted to the inspector's
    // coordinates, which is why the bounds test above holds for them as well as for presses on the
    // inspector itself.
    showVolumeLearnMenu();
}

void InspectorComponent::showVolumeLearnMenu()
{
    juce::Component::SafePointer<InspectorComponent> safe (this);
    buildVolumeLearnMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&volumeSlider), [safe] (int chosen)
    {
        if (safe != nullptr)
            safe->handleVolumeLearnChoice (chosen);
    });
}

juce::PopupMenu InspectorComponent::buildVolumeLearnMenu() const
{
    const auto& learn = owner.getMidiLearnManager();
    juce::PopupMenu menu;
    menu.addSectionHeader (L10n::text ("Volume", "音量"));
    // While the slider waits for a controller, cancelling is the one choice offered. A learn
    // pending for another parameter does not count and leaves the normal menu.
    if (learn.getPendingParamId() == volumeParamId)
    {
        menu.addItem (cancelLearnItem, L10n::text ("Cancel Learn", "学習をキャンセル"));
        return menu;
    }
    menu.addItem (learnItem, L10n::text ("MIDI Learn (move a knob)", "MIDI Learn（ノブを動かす）"));
    if (learn.isMapped (volumeParamId))
        menu.addItem (removeMappingItem, L10n::text ("Remove MIDI Mapping", "MIDIマッピングを削除"));
    return menu;
}

void InspectorComponent::handleVolumeLearnChoice (int chosenId)
{
    auto& learn = owner.getMidiLearnManager();
    switch (chosenId)
    {
        case cancelLearnItem:
            learn.cancelLearn();
            break;

        case learnItem:
        {
            juce::Component::SafePointer<InspectorComponent> safe (this);
            juce::Component::SafePointer<juce::Slider> slider (&volumeSlider);
            // The callback can run long after the menu has closed, so it checks both pointers
            // first. It spreads x, taken as a proportion from 0 to 1, over the slider's range:
            // with a range of 0 to 2, x = 0.25 gives 0.25 * 2 + 0 = 0.5.
            learn.beginLearn (volumeParamId, [safe, slider] (double x)
            {
                if (safe == nullptr || slider == nullptr)
                    return;
                // Asynchronous, so the volume handler runs in a turn of its own.
                slider->setValue (x * (slider->getMaximum() - slider->getMinimum()) + slider->getMinimum(),
                                  juce::sendNotificationAsync);
                saveMappings (safe->owner.getMidiLearnManager());
            });
            break;
        }

        case removeMappingItem:
            learn.unmap (volumeParamId);
            // Follows the unmap, or the removed mapping would be written back to the settings.
            saveMappings (learn);
            break;

        // A menu closed without a choice ends here with 0 and changes nothing.
        default:
            break;
    }
}

//==============================================================================
void InspectorComponent::LearnableSlider::mouseDown (const juce::MouseEvent& e)
{
    // The button is noted at the press and decides the whole gesture, so drag and release go the
    // same way. Skipping the base class does not silence mouse listeners, so the inspector still
    // hears the press and opens its menu.
    rightButtonPress = e.mods.isRightButtonDown();
    if (! rightButtonPress)
        Slider::mouseDown (e);
}

void InspectorComponent::LearnableSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Slider never saw a right-button press, so a drag passed on would work from a start position
    // it had not recorded.
    if (! rightButtonPress)
        Slider::mouseDrag (e);
}

void InspectorComponent::LearnableSlider::mouseUp (const juce::MouseEvent& e)
{
    // Reads and clears the flag in one go: after a right-button press the exchange yields true and
    // the release is swallowed, after any other press it yields false and Slider finishes its
    // drag.
    if (! std::exchange (rightButtonPress, false))
        Slider::mouseUp (e);
}
