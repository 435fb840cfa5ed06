/*
 * Drives the inspector column of the main component and checks what it shows, where its rows lie
 * and which windows, alerts and menus it opens. A typical test opens a built song, picks a track
 * by index (-1 for none) and then reads the inspector's labels, buttons and editor windows. The
 * name, volume text and menu rules are static functions, checked without a main component. Tests
 * that send clicks need a real window and skip when there is no display. Song edits reach the
 * inspector through updateContent or projectChanged, and answers that are posted must be delivered
 * before the results are read.
 */
#include "app/foundation/Theme.h"
#include "audio/PluginTestSupport.h"
#include "main/MainCommands.h"
#include "mixing/InspectorComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"
#include "support/ui/X11Desktop.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    // Mute, solo and the instrument button show their state in this colour, so the tests read it
    // rather than painted pixels.
    juce::Colour background (const juce::Button& b)  { return b.findColour (juce::TextButton::buttonColourId); }

    juce::DialogWindow* showingDialogNamed (const juce::String& title)
    {
        // The decrement sits in the condition, so the loop starts at the last window and ends
        // after index 0. A hidden dialog with the right title does not count, and null means none
        // is showing.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == title && dialog->isShowing())
                    return dialog;
        return nullptr;
    }
}

TEST (Inspector, WithoutATrackItShowsTheEmptyStateAndDisablesTheTrackButtons)
{
    // The expected texts are the English ones; false selects English and true Japanese.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (0));
    auto& inspector = *hub->getInspector();
    inspector.updateContent();

    EXPECT_EQ (inspector.trackNameLabel.getText(), "No Track");
    EXPECT_EQ (inspector.midiInputDisplay.getText(), "-");
    EXPECT_EQ (inspector.outputDisplay.getText(), "");
    // The empty state has its own text: volumeText gives "-60.0 dB" even for a gain of 0, so
    // "-inf" can only mean that there is no track.
    EXPECT_EQ (inspector.volumeReadout.getText(), "-inf");
    EXPECT_FALSE (inspector.changeInstrumentButton.isEnabled());
    EXPECT_FALSE (inspector.deleteButton.isEnabled());

    // The methods are called directly because they have to hold without a selection themselves,
    // whatever state their buttons are in. Neither an editor, a menu nor the scan alert may
    // appear.
    inspector.showEQEditorForSelectedTrack();
    inspector.addFxPlugin();
    EXPECT_EQ (inspector.getEQWindow(), nullptr) << "no track: no editor";
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (UiInput::findAlert ("No Effect Plugins"), nullptr);
}

TEST (Inspector, ASelectedTrackShowsItsNameMixStateAndRouting)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    auto song = SongBuilders::keysTracks (2);
    song.tracks[0].muted = true;
    song.tracks[0].solo = true;
    song.tracks[0].volume = 0.75f;
    // With the preset empty, the button falls back to the kind as its text. With the plug-in id
    // empty too, it keeps the plain field colour even though the kind is "vst3".
    song.tracks[0].instrument.kind = "vst3";
    song.tracks[0].instrument.preset = {};
    song.tracks[0].instrument.pluginId = {};
    song.tracks[0].comp.enabled = true;
    UiTestSupport::openSong (hub.main(), std::move (song));
    auto& inspector = *hub->getInspector();

    hub->setSelectedTrackIndex (0);
    inspector.updateContent();
    EXPECT_EQ (inspector.trackNameLabel.getText(), "T0");
    EXPECT_EQ (background (inspector.muteButton), Theme::rose500.withAlpha (0.66f));
    EXPECT_EQ (background (inspector.soloButton), Theme::accentWarm.withAlpha (0.78f));
    // The inspector's look paints the lit state from this property, not from the button colour, so
    // both have to follow the track.
    EXPECT_TRUE ((bool) inspector.muteButton.getProperties()["trackStateActive"]);
    EXPECT_EQ (inspector.volumeReadout.getText(), "-2.5 dB");
    EXPECT_EQ (inspector.changeInstrumentButton.getButtonText(), "vst3");
    EXPECT_EQ (background (inspector.changeInstrumentButton), Theme::field) << "no plug-in id: not a plug-in instrument";
    EXPECT_EQ (inspector.midiInputDisplay.getText(), "All MIDI Inputs");
    EXPECT_EQ (inspector.outputDisplay.getText(), "Stereo Out");
    EXPECT_TRUE (inspector.compButton.getToggleState());
    EXPECT_FALSE (inspector.eqButton.getToggleState());

    // The second track has none of the settings made above, so these checks fail if updateContent
    // leaves anything behind from the first.
    hub->setSelectedTrackIndex (1);
    inspector.updateContent();
    EXPECT_EQ (background (inspector.muteButton), juce::Colour (0xff28282c));
    EXPECT_EQ (background (inspector.soloButton), juce::Colour (0xff28282c));
    EXPECT_FALSE ((bool) inspector.soloButton.getProperties()["trackStateActive"]);
    EXPECT_FALSE (inspector.compButton.getToggleState());

    // Without a track the delete button fades, and no second label shows through it.
    inspector.setSize (250, 900);
    const auto deleteLabel = [&inspector]
    {
        // The whole inspector is painted, not the button alone, so that anything lying under a
        // faded button would show in the result. The 4 pixel inset keeps the button's edge out of
        // the measurement.
        return UiInput::brightestIn (UiInput::paintEntire (inspector), inspector.deleteButton.getBounds().reduced (4));
    };
    const float enabledLabel = deleteLabel();
    // There is no updateContent call here: the change of selection has to disable the button by
    // itself.
    hub->setSelectedTrackIndex (-1);
    ASSERT_FALSE (inspector.deleteButton.isEnabled());
    EXPECT_LT (deleteLabel(), enabledLabel - 0.2f);
}

TEST (Inspector, InstrumentNamesAndVolumeTexts)
{
    struct Name { const char* kind; const char* preset; const char* shown; };
    // A preset that is not empty wins. Without one, exactly "builtin_synth" becomes "Built-in
    // Synth" and any other kind is shown as it is; the comparison is case-sensitive, so
    // "Builtin_Synth" stays unchanged.
    for (const auto& c : { Name { "builtin_synth", "Piano", "Piano" }, Name { "builtin_synth", "", "Built-in Synth" },
                           Name { "builtin_synth", "Built-in Synth", "Built-in Synth" }, Name { "vst3", "", "vst3" },
                           Name { "vst3", "Strings", "Strings" }, Name { "Builtin_Synth", "", "Builtin_Synth" } })
        EXPECT_EQ (InspectorComponent::instrumentDisplayName (c.kind, c.preset), c.shown) << c.kind << "/" << c.preset;

    // The text is 20 * log10 (gain) to one decimal, with a floor at -60: 0.75 gives -2.499, shown
    // as -2.5, and 2.0 gives 6.02, shown as 6.0. A gain of 0.0005 would be about -66 and is held
    // at the floor, as is 0, which has no logarithm.
    const std::pair<float, const char*> volumes[] = { { 0.75f, "-2.5 dB" }, { 0.0f, "-60.0 dB" }, { 0.0005f, "-60.0 dB" },
                                                      { 1.0f, "0.0 dB" },   { 2.0f, "6.0 dB" } };
    for (const auto& [gain, text] : volumes)
        EXPECT_EQ (InspectorComponent::volumeText (gain), text) << gain;
}

TEST (Inspector, TheColumnLaysOutItsRowsAt250Pixels)
{
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (1));
    hub->setSelectedTrackIndex (0);
    auto& inspector = *hub->getInspector();
    inspector.setSize (250, 912);
    inspector.updateContent();

    using R = juce::Rectangle<int>;
    // The rows span x 18 to 232, which is 214 pixels between margins of 18. The text fields sit 10
    // pixels further in on each side, hence x 28 and width 194.
    EXPECT_EQ (inspector.trackNameLabel.getBounds(), R (28, 68, 194, 34));
    EXPECT_EQ (inspector.changeInstrumentButton.getBounds(), R (18, 130, 214, 34));
    EXPECT_EQ (inspector.midiInputDisplay.getBounds(), R (28, 192, 194, 34));
    EXPECT_EQ (inspector.outputDisplay.getBounds(), R (28, 254, 194, 34));
    // Three buttons share the 214 pixels with two gaps of 6: (214 - 12) / 3 is 67 in whole pixels,
    // so the third ends at 231, one pixel short of the row.
    EXPECT_EQ (inspector.muteButton.getBounds(), R (18, 300, 67, 30));
    EXPECT_EQ (inspector.soloButton.getBounds(), R (91, 300, 67, 30));
    EXPECT_EQ (inspector.instrumentButton.getBounds(), R (164, 300, 67, 30));
    EXPECT_EQ (inspector.volumeReadout.getBounds(), R (104, 342, 128, 18));
    EXPECT_EQ (inspector.volumeSlider.getBounds(), R (18, 360, 214, 24));
    EXPECT_EQ (inspector.panSlider.getBounds(), R (18, 412, 214, 24));
    // The effect buttons are a grid of two columns: 104 + 6 + 104 fills the 214 pixels exactly.
    EXPECT_EQ (inspector.eqButton.getBounds(), R (18, 448, 104, 32));
    EXPECT_EQ (inspector.compButton.getBounds(), R (128, 448, 104, 32));
    EXPECT_EQ (inspector.reverbButton.getBounds(), R (18, 486, 104, 32));
    EXPECT_EQ (inspector.delayButton.getBounds(), R (128, 486, 104, 32));
    EXPECT_EQ (inspector.addEffectButton.getBounds(), R (18, 526, 214, 32));
    // This button is placed from the bottom, unlike the rows above: 912 - 18 - 34 = 860. It moves
    // with the column's height.
    EXPECT_EQ (inspector.deleteButton.getBounds(), R (26, 860, 198, 34)) << "18 px above the bottom";
}

TEST (Inspector, ALeftReleaseCollapsesAndExpandsTheRailARightOneDoesNot)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& inspector = *hub->getInspector();
    // Taken while the column is expanded; the clicks on the collapsed rail below use their own
    // point.
    const auto collapse = inspector.getCollapseHitArea().getCentre();

    UiInput::rightClick (inspector, collapse);
    EXPECT_FALSE (hub->isInspectorCollapsed());
    UiInput::click (inspector, { 100, 20 });
    EXPECT_FALSE (hub->isInspectorCollapsed()) << "outside the collapse area";
    UiInput::click (inspector, collapse);
    ASSERT_TRUE (hub->isInspectorCollapsed());
    EXPECT_EQ (inspector.getWidth(), 30);
    EXPECT_FALSE (inspector.deleteButton.isVisible());

    // x 15 is the middle of the 30 pixel rail, and y 300 is far down it. A left click there
    // expands the column again, so the way back does not need a click near the top.
    UiInput::rightClick (inspector, { 15, 300 });
    EXPECT_TRUE (hub->isInspectorCollapsed());
    UiInput::click (inspector, { 15, 300 });
    EXPECT_FALSE (hub->isInspectorCollapsed());
    EXPECT_TRUE (inspector.deleteButton.isVisible());
}

TEST (Inspector, EveryEditorOpenGivesAFreshWindowAndTheMasterSharesTheSlot)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    HeadlessMain hub (HeadlessMain::inWindow());
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
    hub->setSelectedTrackIndex (1);
    auto& inspector = *hub->getInspector();

    UiInput::click (inspector.eqButton, inspector.eqButton.getLocalBounds().getCentre());
    // A SafePointer turns null when its component is deleted. Comparing plain pointers would not
    // do, since a new window may be given the address of the old one.
    juce::Component::SafePointer<juce::Component> first (inspector.getEQWindow());
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (inspector.getEQWindow()->getTrackIndex(), 1);
    EXPECT_EQ (inspector.getEQWindow()->getName(), juce::String::fromUTF8 ("EQ \u2014 T1")) << "the title names the track";
    EXPECT_TRUE (first->isVisible());

    UiInput::click (inspector.eqButton, inspector.eqButton.getLocalBounds().getCentre());
    EXPECT_EQ (first, nullptr) << "the second click replaced the window";
    ASSERT_NE (inspector.getEQWindow(), nullptr);

    // Track and master editors of one kind share one window, so opening the master EQ has to
    // delete the track's window, and its track index becomes -1.
    juce::Component::SafePointer<juce::Component> trackWindow (inspector.getEQWindow());
    inspector.showMasterEQEditor();
    EXPECT_EQ (trackWindow, nullptr);
    EXPECT_EQ (inspector.getEQWindow()->getTrackIndex(), -1);
    EXPECT_EQ (inspector.getEQWindow()->getName(), "Master EQ");

    // The inspector keeps the hidden window until the next open replaces it, so a window that
    // exists is not necessarily visible.
    inspector.getEQWindow()->closeButtonPressed();
    EXPECT_FALSE (inspector.getEQWindow()->isVisible());
    EXPECT_NE (inspector.getEQWindow(), nullptr) << "closing only hides";

    const struct { void (InspectorComponent::*open)(); const char* title; } kinds[] = {
        { &InspectorComponent::showCompEditorForSelectedTrack, "PRO-COMP" },
        { &InspectorComponent::showReverbEditorForSelectedTrack, "REVERB" },
        { &InspectorComponent::showDelayEditorForSelectedTrack, "DELAY" },
        { &InspectorComponent::showMasterCompEditor, "Master Comp" },
    };
    // The order matters: the master compressor opens last and takes over the window of the track's
    // compressor, while reverb and delay have windows of their own and stay on track 1.
    for (const auto& kind : kinds)
        (inspector.*kind.open)();
    EXPECT_EQ (inspector.getCompWindow()->getName(), "Master Comp");
    EXPECT_EQ (inspector.getReverbWindow()->getName(), juce::String::fromUTF8 ("REVERB \u2014 T1"));
    EXPECT_EQ (inspector.getDelayWindow()->getName(), juce::String::fromUTF8 ("DELAY \u2014 T1"));
    EXPECT_EQ (inspector.getDelayWindow()->getTrackIndex(), 1);

    // The editors keep their track when the selection moves, and their titles say so; a rename
    // reaches the title.
    hub->setSelectedTrackIndex (0);
    // Writing the name into the project tells nobody; projectChanged is what carries it to the
    // open windows. The selection is on track 0 by now, so the title must come from the window's
    // own track.
    hub->getProject().tracks[1].name = "Strings";
    hub->projectChanged();
    EXPECT_EQ (inspector.getReverbWindow()->getName(), juce::String::fromUTF8 ("REVERB \u2014 Strings"));
    // The language changes only here, so the master EQ is opened once more to get a window titled
    // in Japanese.
    const ScopedLanguage japanese (true);
    inspector.showMasterEQEditor();
    EXPECT_EQ (inspector.getEQWindow()->getName(), juce::String::fromUTF8 ("\u30de\u30b9\u30bf\u30fcEQ"));
}

TEST (Inspector, WithoutEffectPluginsAddEffectOffersTheScan)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    HeadlessMain hub (HeadlessMain::inWindow());
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (1));
    hub->setSelectedTrackIndex (0);
    // The alert is the answer to an empty plug-in list only; with an effect known, the same button
    // opens the menu instead.
    ASSERT_TRUE (hub->getPluginHost().getEffectPlugins().isEmpty());
    auto& inspector = *hub->getInspector();

    UiInput::click (inspector.addEffectButton, inspector.addEffectButton.getLocalBounds().getCentre());
    auto* alert = UiInput::findAlert ("No Effect Plugins");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (UiInput::messageOf (*alert).startsWith ("Effect plugins need to be scanned first."));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1) << "the alert, and no menu";
    UiInput::closeAlerts();
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "Cancel opens nothing";
}

TEST (Inspector, TheAddEffectMenuListsThePluginsAndTheManager)
{
    const ScopedLanguage english (false);
    // The menu is built apart from being shown, so its items can be read without a window.
    const auto menu = InspectorComponent::buildAddEffectMenu ({ "Gain", "Echo", "Chorus" });
    juce::StringArray texts;
    juce::Array<int> ids;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        // Headers go in brackets and separators become a dash, so one string comparison covers the
        // kind, text and order of the items.
        texts.add (it.getItem().isSectionHeader ? "[" + it.getItem().text + "]" : it.getItem().isSeparator ? "-" : it.getItem().text);
        ids.add (it.getItem().itemID);
    }
    EXPECT_EQ (texts.joinIntoString ("|"), juce::String::fromUTF8 ("[Insert Effect Plugin]|Gain|Echo|Chorus|-|Scan / Plugin Manager…"));
    // Plug-ins are numbered from 1 in list order, because a PopupMenu returns 0 when it is
    // dismissed. The manager takes the next number after the last plug-in, here 3 + 1 = 4. The
    // positions in ids count the header and the separator as well.
    EXPECT_EQ (ids[1], 1);
    EXPECT_EQ (ids[3], 3);
    EXPECT_EQ (ids[5], 4);
}

TEST (Inspector, TheAddEffectMenuInsertsOnTheTrackItOpenedFor)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (3));
    // This makes one effect known to the host, so the menu lists it with id 1, the answer given
    // below.
    PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
    ASSERT_EQ (hub->getPluginHost().getEffectPlugins().size(), 1);
    hub->setSelectedTrackIndex (1);
    // The id is kept because the track's index changes when a track before it is removed.
    const auto openedFor = hub->getProject().tracks[1].id;

    hub->getInspector()->addFxPlugin();
    auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
    ASSERT_NE (menu, nullptr);
    // While the menu is open the first track goes: index 1 now names another track.
    hub->getProject().removeTrackAt (0);
    // T1, for which the menu opened, has moved from index 1 to 0, and T2 now stands at 1. A menu
    // that had kept the index would insert the effect on T2.
    hub->setSelectedTrackIndex (0);
    hub->projectChanged();
    // Ends the menu as if its first item had been chosen. The result comes back through the
    // message queue, so nothing is inserted until the posted calls are delivered.
    menu->exitModalState (1);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the menu's answer arrives
    hub.settle();

    // Looking at every track shows both that the effect arrived and that no other track received
    // one.
    for (const auto& track : hub->getProject().tracks)
        EXPECT_EQ (track.fxChain.size(), track.id == openedFor ? 1u : 0u) << track.name;
}

// Return on the track's name in the inspector edits the name, as a musician expects, instead of
// reaching a button of the column (it opened "Change Instrument"): Return in the field renames
// the track as one undo step, Escape leaves the song as it was. Real X clicks and keys, English
// and Japanese.
TEST (Inspector, ReturnOnTheTrackNameEditsTheName)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)";
    struct Case { const char* name; const char* typed; juce::KeyPress ending; bool renames; };
    const Case cases[] = {
        { "Return gives the name", "Lead Line", juce::KeyPress (juce::KeyPress::returnKey), true },
        { "Escape leaves it", "Other", juce::KeyPress (juce::KeyPress::escapeKey), false },
    };
    for (const bool japanese : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (japanese ? " (Japanese)" : " (English)"));
            const ScopedLanguage language (japanese);
            HeadlessMain hub (HeadlessMain::inWindow());
            UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
            hub->setSelectedTrackIndex (0);
            auto& inspector = *hub->getInspector();
            inspector.updateContent();
            // The whole song is kept as text, so the comparisons at the end notice any change, not
            // just one to the name.
            const auto before = juce::JSON::toString (hub->getProject().toVar());
            auto& label = inspector.trackNameLabel;
            ASSERT_TRUE (UiInput::waitForKeys (hub.main()));

            ASSERT_TRUE (X11Desktop::click (label, label.getLocalBounds().getCentre()));
            // X events arrive through the message loop, so each step waits for its effect before
            // the next key is sent; a Return sent too early could go to another component. The
            // argument true also accepts focus on a child of the label.
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return label.hasKeyboardFocus (true); }, 20000)) << "the click gave the name the keys";
            ASSERT_TRUE (X11Desktop::pressKey (juce::KeyPress (juce::KeyPress::returnKey)));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return label.isBeingEdited(); }, 20000)) << "Return edits the name";
            // The dialog's title depends on the language, so both titles are checked in both
            // passes.
            EXPECT_EQ (showingDialogNamed ("Change Instrument"), nullptr);
            EXPECT_EQ (showingDialogNamed (juce::String::fromUTF8 ("インストゥルメントを変更")), nullptr);

            // The result has to be exactly the typed text, not "T0Lead Line", so editing must
            // begin with the old name selected or cleared.
            ASSERT_TRUE (X11Desktop::typeText (c.typed));
            ASSERT_TRUE (X11Desktop::pressKey (c.ending));
            ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! label.isBeingEdited(); }, 20000));
            TestSupport::deliverPostedCalls();
            const auto& tracks = hub->getProject().tracks;
            EXPECT_EQ (tracks[0].name, c.renames ? juce::String (c.typed) : juce::String ("T0"));
            EXPECT_EQ (tracks[1].name, "T1");
            // After Escape the label has to go back to the song's name instead of keeping the text
            // that was typed.
            EXPECT_EQ (label.getText(), tracks[0].name);
            EXPECT_EQ (showingDialogNamed ("Change Instrument"), nullptr);
            if (c.renames)
            {
                // Undo is performed once. Had the rename been recorded as two steps, the song
                // would still differ from the text kept before the edit.
                ASSERT_TRUE (MainCommands::perform (hub.main(), MainCommands::undo));
                TestSupport::deliverPostedCalls();
                EXPECT_EQ (juce::JSON::toString (hub->getProject().toVar()), before) << "one undo step";
            }
            else
                EXPECT_EQ (juce::JSON::toString (hub->getProject().toVar()), before) << "the song is as it was";
        }
}
