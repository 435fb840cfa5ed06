/*
 * Works the inspector's buttons, sliders and volume learn menu and checks what they do to the
 * song, the selection, the audio strip, the undo history and the saved settings. The controls act
 * on the selected track, so a test opens a song and selects a track before it touches one. Button
 * clicks are posted and need the message loop to run, while slider changes are sent synchronously
 * and can be checked on the next line. Tests that open windows or menus skip without a display.
 */
#include "app/foundation/SettingsFile.h"
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "mixing/InspectorComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** A click as the button delivers it: on a later turn of the message loop. */
    void press (juce::Button& button)
    {
        button.triggerClick();
        // Runs the posted click before returning; without this the caller would check the state
        // from before the press.
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
    }

    juce::StringArray trackNames (MainComponent& main)
    {
        juce::StringArray names;
        for (const auto& track : main.getProject().tracks)
            names.add (track.name);
        return names;
    }

    juce::String menuTexts (const juce::PopupMenu& menu)
    {
        juce::StringArray texts;
        // Gives one string per menu, with headers in brackets and items as id and text, such as
        // "[Volume]|1 Cancel Learn". Comparing it checks ids, texts and order together.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().isSectionHeader ? "[" + it.getItem().text + "]" : juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return texts.joinIntoString ("|");
    }

    /** The open dialog window with this title, or null. */
    juce::DialogWindow* findShowingDialog (const juce::String& title)
    {
        // The index is lowered inside the condition, so the search starts at the last window,
        // includes index 0 and ends at once when there are no windows.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == title && dialog->isShowing())
                    return dialog;
        return nullptr;
    }
}

TEST (InspectorHandlers, DeleteTrackSelectsTheNeighbourAndIsOneUndoStep)
{
    const struct
    {
        // Deleting the first of three keeps index 0, which is now T1. Deleting the last, index 2,
        // moves the selection back to 1, and deleting the sole track leaves -1.
        int tracks, selected, selectedAfter;
        const char* left;
    } cases[] = {
        { 3, 0, 0, "T1,T2" },
        { 3, 2, 1, "T0,T1" },
        { 1, 0, -1, "" },   // nothing is left to select
    };

    for (const auto& c : cases)
    {
        HeadlessMain hub;
        UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (c.tracks));
        hub->setSelectedTrackIndex (c.selected);
        auto& song = hub->getProject();
        // The history must start empty, or the later check that nothing is left after one undo
        // would not prove that the deletion was a single step.
        ASSERT_FALSE (song.canUndo());

        press (hub->getInspector()->deleteButton);
        EXPECT_EQ (trackNames (hub.main()).joinIntoString (","), c.left) << c.tracks << "/" << c.selected;
        EXPECT_EQ (hub->getSelectedTrackIndex(), c.selectedAfter) << c.tracks << "/" << c.selected;
        ASSERT_TRUE (song.undo());
        EXPECT_FALSE (song.canUndo()) << "one step";
        EXPECT_EQ ((int) song.tracks.size(), c.tracks);
    }
}

TEST (InspectorHandlers, SoloIsExclusiveAndMuteIsUndoable)
{
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (3));
    auto& inspector = *hub->getInspector();
    auto& song = hub->getProject();
    const auto soloed = [&song]
    {
        juce::String flags;
        for (const auto& track : song.tracks)
            flags << (track.solo ? "S" : "-");
        return flags;
    };

    // Soloing track 1 clears the solo on track 0, and a second click on track 1 clears its own, so
    // the three clicks read S--, -S- and ---.
    const std::pair<int, const char*> soloClicks[] = { { 0, "S--" }, { 1, "-S-" }, { 1, "---" } };
    for (const auto& [track, expected] : soloClicks)
    {
        hub->setSelectedTrackIndex (track);
        press (inspector.soloButton);
        EXPECT_EQ (soloed(), expected) << "solo on " << track;
        // The button carries its lit state as a property, which has to match the song after the
        // click.
        EXPECT_EQ ((bool) inspector.soloButton.getProperties()["trackStateActive"], song.tracks[(size_t) track].solo);
    }

    hub->setSelectedTrackIndex (2);
    press (inspector.muteButton);
    EXPECT_TRUE (song.tracks[2].muted);
    EXPECT_TRUE (hub->getAudioEngine().getTrackProcessor (2)->isMuted()) << "the strip follows at once";
    EXPECT_TRUE ((bool) inspector.muteButton.getProperties()["trackStateActive"]);
    ASSERT_TRUE (song.undo());
    EXPECT_FALSE (song.tracks[2].muted);
    EXPECT_EQ (soloed(), "---");
    // The first undo took back the mute, so this one reaches the third solo click and brings back
    // the solo on track 1.
    ASSERT_TRUE (song.undo());
    EXPECT_EQ (soloed(), "-S-") << "every solo click was its own step";

    // With -1 there is no track to act on, so the three handlers must return without using it as
    // an index.
    hub->setSelectedTrackIndex (-1);
    press (inspector.muteButton);
    press (inspector.soloButton);
    press (inspector.deleteButton);
    EXPECT_EQ (song.tracks.size(), 3u) << "no track selected: nothing happens";
}

TEST (InspectorHandlers, TheInstrumentButtonOpensThePluginEditorOnlyForAPluginInstrument)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    HeadlessMain hub (HeadlessMain::inWindow());
    auto song = SongBuilders::keysTracks (3);
    const auto synth = PluginTestSupport::synthBundle().getFullPathName();
    song.tracks[1].instrument.kind = "vst3";
    song.tracks[1].instrument.pluginId = synth;
    // Has the same plug-in id as track 1 but a built-in kind, which shows that the kind decides
    // what the button opens and a leftover id does not.
    song.tracks[2].instrument.kind = "builtin_synth";
    song.tracks[2].instrument.pluginId = synth;
    UiTestSupport::openSong (hub.main(), std::move (song));
    auto& host = hub->getPluginHost();

    const struct { int track; bool pluginEditor; } cases[] = { { 0, false }, { 1, true }, { 2, false } };
    for (const auto& c : cases)
    {
        hub->setSelectedTrackIndex (c.track);
        hub->getInspector()->instrumentButton.triggerClick();
        // Waits for either window, so opening the wrong one ends the wait at once and is reported
        // by the checks below.
        TestSupport::pumpMessagesUntil ([&] { return host.hasOpenPluginEditors() || findShowingDialog ("Change Instrument") != nullptr; }, 10000);
        EXPECT_EQ (host.hasOpenPluginEditors(), c.pluginEditor) << "track " << c.track;
        EXPECT_EQ (findShowingDialog ("Change Instrument") != nullptr, ! c.pluginEditor) << "track " << c.track;

        // Both kinds of window are closed before the next track; one left open would satisfy the
        // next wait before its click had done anything.
        host.closeAllPluginEditors();
        if (auto* dialog = findShowingDialog ("Change Instrument"))
            dialog->exitModalState (0);
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
    }
}

TEST (InspectorHandlers, SlidersMoveTheSongAndTheStripAtOnceWithOneUndoStepARunAndNoFanOutDuringIt)
{
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
    hub->setSelectedTrackIndex (1);
    auto& inspector = *hub->getInspector();
    auto& song = hub->getProject();
    auto& strip = *hub->getAudioEngine().getTrackProcessor (1);
    // A fan-out would reload the inspector from the song and show this name.
    song.tracks[1].name = "Renamed behind the inspector's back";

    // The readout is 20 * log10 of the value, so 0.5 gives -6.0 dB and 2.0 gives 6.0 dB. It stops
    // at -60.0 dB, which also covers 0, where the logarithm has no finite value.
    const std::pair<double, const char*> volumes[] = { { 0.0, "-60.0 dB" }, { 0.001, "-60.0 dB" }, { 0.5, "-6.0 dB" },
                                                       { 1.0, "0.0 dB" },   { 2.0, "6.0 dB" } };
    for (const auto& [value, readout] : volumes)
    {
        inspector.volumeSlider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (inspector.volumeReadout.getText(), readout) << value;
        // Compared with the slider's own value and not with the one passed in, since the slider
        // rounds to its step: 0.001 does not survive steps of 0.01.
        EXPECT_FLOAT_EQ (song.tracks[1].volume, (float) inspector.volumeSlider.getValue()) << value;
        EXPECT_FLOAT_EQ (strip.getEffects().getVolume(), (float) inspector.volumeSlider.getValue()) << value;
    }
    inspector.panSlider.setValue (-0.35, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (song.tracks[1].pan, -0.35f);
    EXPECT_FLOAT_EQ (strip.getEffects().getPan(), -0.35f);

    // Five volume changes in a row merge into one undo step, and the pan change starts a second.
    EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescriptions().size(), 2) << "the volume run and the pan run";
    EXPECT_EQ (inspector.trackNameLabel.getText(), "T1") << "no fan-out ran";
    EXPECT_FLOAT_EQ (song.tracks[0].volume, SongBuilders::keysTracks (1).tracks[0].volume) << "only the selected track";
}

TEST (InspectorHandlers, TheVolumeLearnMenuOffersWhatTheLearnStateAllows)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (1));
    hub->setSelectedTrackIndex (0);
    auto& inspector = *hub->getInspector();
    auto& learn = hub->getMidiLearnManager();

    EXPECT_EQ (menuTexts (inspector.buildVolumeLearnMenu()), "[Volume]|2 MIDI Learn (move a knob)");
    // Choice 2 starts learning and choice 1 cancels it. While the volume itself is learning,
    // cancelling is the sole item on offer.
    inspector.handleVolumeLearnChoice (2);
    EXPECT_EQ (menuTexts (inspector.buildVolumeLearnMenu()), "[Volume]|1 Cancel Learn");
    inspector.handleVolumeLearnChoice (1);
    EXPECT_FALSE (learn.isLearning());

    // Starts learning for the pan behind the menu's back. The volume menu still offers to learn,
    // and choosing that takes the pending request away from the pan.
    learn.beginLearn ("track.pan", [] (double) {});
    EXPECT_EQ (menuTexts (inspector.buildVolumeLearnMenu()), "[Volume]|2 MIDI Learn (move a knob)") << "another parameter is learning";
    inspector.handleVolumeLearnChoice (2);
    EXPECT_EQ (learn.getPendingParamId(), "track.volume") << "the request moves to the volume";

    // Controller 7 at 64: 64/127 of 0..2, on the slider's 0.01 steps.
    learn.handleCC (1, 7, 64);
    // The controller value does not reach the song within the call above, so messages are pumped
    // until the volume changes or the wait runs out.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&] { return hub->getProject().tracks[0].volume == 1.01f; }, 10000)) << "the learned controller did not arrive";
    EXPECT_DOUBLE_EQ (inspector.volumeSlider.getValue(), 1.01);
    EXPECT_FLOAT_EQ (hub->getProject().tracks[0].volume, 1.01f) << "the volume handler ran";
    // 64/127 of 2 is about 1.008, which the slider rounds to 1.01. That is 0.086 dB, shown as 0.1.
    EXPECT_EQ (inspector.volumeReadout.getText(), "0.1 dB");
    {
        // A newly made settings object reads back what was stored, so this checks the saved
        // mapping and not the manager's memory.
        const SettingsFile settings;
        EXPECT_EQ (settings.getIntValue ("midilearn.count"), 1);
        EXPECT_EQ (settings.getValue ("midilearn.0.paramId"), "track.volume");
        EXPECT_EQ (settings.getIntValue ("midilearn.0.cc"), 7);
    }

    EXPECT_EQ (menuTexts (inspector.buildVolumeLearnMenu()), "[Volume]|2 MIDI Learn (move a knob)|3 Remove MIDI Mapping");
    inspector.handleVolumeLearnChoice (3);
    EXPECT_FALSE (learn.isMapped ("track.volume"));
    // The fallback of -1 tells a saved count of 0 from a key that is not there at all.
    EXPECT_EQ (SettingsFile().getIntValue ("midilearn.count", -1), 0) << "the removal is saved";
}

TEST (InspectorHandlers, ARightButtonPressOnTheVolumeSliderOpensTheLearnMenuALeftOneDoesNot)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (1));
    ASSERT_TRUE (hub.settle());
    hub->setSelectedTrackIndex (0);
    auto& slider = hub->getInspector()->volumeSlider;
    const auto before = slider.getValue();
    // A point well away from the slider's middle, so a press that wrongly moved the volume would
    // show in its value.
    const auto nearTheEnd = juce::Point<int> (slider.getWidth() - 20, slider.getHeight() / 2);
    auto* modal = juce::ModalComponentManager::getInstance();

    UiInput::click (slider, nearTheEnd, juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (modal->getNumModalComponents(), 0) << "a Ctrl-click with the left button is no menu request";
    // The left click may have moved the slider, so its old value is put back, without a
    // notification that would run the volume handler.
    slider.setValue (before, juce::dontSendNotification);

    UiInput::rightClick (slider, nearTheEnd);
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([modal] { return modal->getNumModalComponents() > 0; }, 10000)) << "no menu opened";
    EXPECT_EQ (modal->getNumModalComponents(), 1) << "the learn menu";
    EXPECT_DOUBLE_EQ (slider.getValue(), before) << "the right button does not move the volume";
    EXPECT_FALSE (hub->isInspectorCollapsed());
    // The menu is closed and its pending calls are run while the hub still exists, so its answer
    // does not arrive after the inspector is gone.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (TestSupport::deliverPostedCalls());
}
