/*
 * Exercises the toolbar of a headless main component in both directions: input on its controls
 * must reach the song and the transport, and their state must come back into its texts, icons and
 * enabled buttons. Controls are driven by simulated mouse and key input or by direct calls, while
 * updateTransportDisplay() or projectChanged() brings a state set by the test onto the toolbar.
 * Where a test calls settle(), it does so before any input, so that the loading overlay is gone.
 * Undo tests clear or count the song's history to prove how many steps an action records. Layout
 * tests resize the toolbar and compare the bounds of its children.
 */
#include "audio/FakeAudioDevice.h"
#include "editors/TimelineTestRig.h"
#include "main/MainCommands.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using UiTestSupport::HeadlessMain;

namespace
{
    // The pointer is dereferenced unchecked, and the reference is good only as long as the hub
    // lives.
    ToolbarComponent& toolbarOf (HeadlessMain& hub)  { return *hub->getToolbar(); }

    /** Types into the tempo field as a user does: double-click editing, text, Return. */
    void typeTempo (ToolbarComponent& toolbar, const juce::String& text)
    {
        // Opens the label's inline editor directly, without a mouse. The editor exists only while
        // the field is being edited, so it has to be fetched after this call.
        toolbar.tempoField.showEditor();
        auto* editor = toolbar.tempoField.getCurrentTextEditor();
        // A fatal assertion leaves this helper, not the test that called it, and it requires the
        // helper to return void.
        ASSERT_NE (editor, nullptr);
        // Replaces the whole text at once; false suppresses the editor's change message, so the
        // Return below is what submits the value.
        editor->setText (text, false);
        UiInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        // The editor answers Return on a later turn of the message loop.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&toolbar] { return toolbar.tempoField.getCurrentTextEditor() == nullptr; }, 10000));
    }
}

TEST (Toolbar, TheSongNameIsNewProjectOrTheFileNameCutTo22Characters)
{
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    // The name is the only bright text in its strip left of the menus.
    const juce::Rectangle<int> nameArea (16, 0, 128, 58);
    // The name is painted by the toolbar, so these checks compare pictures of it instead of asking
    // a component for its text.
    const auto nameImage = [&toolbar] { return UiInput::paintEntire (toolbar); };

    // An empty File stands for a song that has not been saved.
    hub->getProjectManager().currentFile = juce::File();
    const auto unsaved = nameImage();
    EXPECT_GT (UiInput::brightestIn (unsaved, nameArea), 0.8f) << "\"New Project\" is drawn";

    // A 30-character name shows its first 22 characters: the same pixels as a file named so.
    const auto longFile = hub.root.getChildFile ("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123.tesk");
    // The long name is 26 letters and 4 digits. Its 22nd character is V, so this file is named
    // with A to V.
    const auto cutFile = hub.root.getChildFile ("ABCDEFGHIJKLMNOPQRSTUV.tesk");
    ASSERT_TRUE (longFile.replaceWithText ("{}") && cutFile.replaceWithText ("{}"));
    hub->getProjectManager().currentFile = longFile;
    const auto longImage = nameImage();
    hub->getProjectManager().currentFile = cutFile;
    // The toolbar reads the current file while painting, so each picture has to be taken before
    // the next file is set. The loop then compares all columns of the name strip on every third
    // row, and stops at the first pixel that differs.
    const auto cutImage = nameImage();
    for (int y = 0; y < 58; y += 3)
        for (int x = 16; x < 144; ++x)
            ASSERT_EQ (longImage.getPixelAt (x, y), cutImage.getPixelAt (x, y)) << x << "," << y;
}

TEST (Toolbar, AnUnsavedSongIsNamedNewProjectInTheInterfaceLanguageBesideTheOtherTexts)
{
    SKIP_WITHOUT_DISPLAY();
    // One interface language with the texts it must show. otherName is the unsaved name in the
    // other language and must not appear.
    struct Case
    {
        bool japanese;
        const char* name;
        const char* otherName;
        std::vector<const char*> buttons;   // File, Edit, View, Help, Settings, Export
    };
    const Case cases[] = {
        { false, "New Project", "新規プロジェクト", { "File", "Edit", "View", "Help", "Settings", "Export" } },
        { true, "新規プロジェクト", "New Project", { "ファイル", "編集", "表示", "ヘルプ", "設定", "エクスポート" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.japanese ? "Japanese" : "English");
        // Set before the hub is built, since the toolbar's texts are expected in this language
        // from the start.
        const ScopedLanguage language (c.japanese);
        HeadlessMain hub (HeadlessMain::inWindow());
        auto& toolbar = toolbarOf (hub);
        const juce::Rectangle<int> nameArea (16, 0, 128, toolbar.getHeight());
        // The name as the toolbar draws it for a song saved in a file of the given name (none: unsaved).
        const auto nameFor = [&] (const char* fileName)
        {
            // A null name leaves the File empty, which gives the unsaved case; a given name makes
            // a real file in the hub's own folder. The names may be Japanese, so they are decoded
            // as UTF-8.
            auto file = juce::File();
            if (fileName != nullptr)
            {
                file = hub.root.getChildFile (juce::String::fromUTF8 (fileName) + ".tesk");
                EXPECT_TRUE (file.replaceWithText ("{}"));
            }
            hub->getProjectManager().currentFile = file;
            // The clipped image has its own origin: pixel (0, 0) is the top left corner of
            // nameArea, which is why the comparison below counts from zero.
            return UiInput::paintEntire (toolbar).getClippedImage (nameArea);
        };
        // Both images must come from nameFor, so that they have the size of nameArea; the result
        // is the number of unequal pixels.
        const auto differingPixels = [&nameArea] (const juce::Image& a, const juce::Image& b)
        {
            int count = 0;
            for (int y = 0; y < nameArea.getHeight(); ++y)
                for (int x = 0; x < nameArea.getWidth(); ++x)
                    count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
            return count;
        };

        const auto unsaved = nameFor (nullptr);
        EXPECT_GT (UiInput::brightestIn (unsaved, unsaved.getBounds()), 0.8f) << "a name is drawn";
        // A saved song with exactly this file name serves as the reference picture. No differing
        // pixel means the unsaved name has the same text, position and length.
        EXPECT_EQ (differingPixels (unsaved, nameFor (c.name)), 0) << "it reads " << c.name << ", whole";
        // The counter-check: it shows that the comparison can tell two names apart, without which
        // the zero above would prove little.
        EXPECT_GT (differingPixels (unsaved, nameFor (c.otherName)), 0) << "it does not read " << c.otherName;

        // The other texts of the toolbar stay as they are in this language.
        const juce::TextButton* buttons[] = { &toolbar.fileButton, &toolbar.editButton, &toolbar.viewButton,
                                              &toolbar.helpButton, &toolbar.settingsButton, &toolbar.exportButton };
        for (size_t i = 0; i < std::size (buttons); ++i)
            EXPECT_EQ (buttons[i]->getButtonText(), juce::String::fromUTF8 (c.buttons[i]));
        // Both branches are juce::String because the two sides of the conditional need a common
        // type.
        EXPECT_EQ (toolbar.snapLabel.getText(), c.japanese ? juce::String::fromUTF8 ("スナップ") : juce::String ("Snap"));
    }
}

TEST (Toolbar, TheTempoFieldTakes20To300AndShowsTheOldTempoForAnythingElse)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& toolbar = toolbarOf (hub);
    // The tempo is written straight into the song, so the field has to be refreshed by hand before
    // the first row.
    hub->getProject().tempoBpm = 120.0f;
    toolbar.updateTransportDisplay();

    // The text typed, the tempo that song and transport must then hold, and the text the field
    // must show.
    struct Case { const char* typed; float tempo; const char* shown; };
    // The rows build on each other. 300 is accepted as the upper bound; 301, 19.9, letters and
    // empty text then leave it at 300 and are not clamped to the nearest bound. 20 is the lower
    // bound. "96.25 bpm" is read up to the number, kept as 96.25 and shown rounded to one decimal
    // as 96.3.
    const Case cases[] = {
        { "300", 300.0f, "300.0" }, { "301", 300.0f, "300.0" }, { "19.9", 300.0f, "300.0" },
        { "abc", 300.0f, "300.0" }, { "", 300.0f, "300.0" },    { "20", 20.0f, "20.0" },
        { "96.25 bpm", 96.25f, "96.3" },
    };
    for (const auto& c : cases)
    {
        typeTempo (toolbar, c.typed);
        EXPECT_FLOAT_EQ (hub->getProject().tempoBpm, c.tempo) << c.typed;
        // The transport keeps a tempo of its own, so it is checked besides the song's.
        EXPECT_FLOAT_EQ (hub->getTransport().getTempoBpm(), c.tempo) << c.typed;
        EXPECT_EQ (toolbar.tempoField.getText(), c.shown) << c.typed;
    }
}

TEST (Toolbar, ATypedTempoOrMetreIsOneUndoStepEach)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& toolbar = toolbarOf (hub);
    auto& song = hub->getProject();
    song.tempoBpm = 120.0f;
    // Clearing the history after the tempo is set makes the counts below start from zero.
    song.clearUndoHistory();
    toolbar.updateTransportDisplay();
    // Counts the steps that can be undone now; an undo therefore lowers the number.
    const auto steps = [&song] { return song.getUndoManager()->getHistory().getUndoDescriptions().size(); };

    // As a user types: a double-click opens the field's editor, the keys replace its text, Return.
    const auto type = [] (juce::Label& field, const juce::String& text)
    {
        const auto centre = field.getLocalBounds().getCentre();
        UiInput::doubleClick (field, centre);
        auto* editor = field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr) << "a double-click edits " << text;
        for (const auto character : text)
            UiInput::pressKey (*editor, juce::KeyPress ((int) character, {}, character));
        UiInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        // The field closes on a later message. Reading the song before that could still find the
        // old value.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&field] { return field.getCurrentTextEditor() == nullptr; }, 10000));
    };

    type (toolbar.tempoField, "100");
    EXPECT_FLOAT_EQ (song.tempoBpm, 100.0f);
    // One step for three typed digits: the edit is recorded when it is submitted, not for each
    // key.
    EXPECT_EQ (steps(), 1);
    type (toolbar.timeSigLabel, "3/4");
    EXPECT_EQ (song.timeSigNumerator, 3);
    EXPECT_EQ (song.timeSigDenominator, 4);
    EXPECT_EQ (steps(), 2);

    // The same values again, or a metre the song cannot hold, change nothing and record nothing.
    for (const char* metre : { "3/4", "5/3", "0/4", "33/4", "3/", "x", "3/4/4", "6/8x" })
    {
        // A refused text must not stay in the label. Every entry in the list has to leave "3/4"
        // behind, which is also the metre the next entry starts from.
        type (toolbar.timeSigLabel, metre);
        EXPECT_EQ (toolbar.timeSigLabel.getText(), "3/4") << metre;
    }
    type (toolbar.tempoField, "100");
    EXPECT_EQ (song.timeSigNumerator, 3);
    // Still the two steps from before: neither the eight metres nor the repeated tempo added one.
    EXPECT_EQ (steps(), 2);

    // Undo takes back the metre, then the tempo, each with one press; the toolbar shows them.
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (song.timeSigNumerator, 4);
    EXPECT_FLOAT_EQ (song.tempoBpm, 100.0f);
    EXPECT_EQ (toolbar.timeSigLabel.getText(), "4/4");
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (song.tempoBpm, 120.0f);
    // The undo has to reach the transport and the field as well, not just the song.
    EXPECT_FLOAT_EQ (hub->getTransport().getTempoBpm(), 120.0f);
    EXPECT_EQ (toolbar.tempoField.getText(), "120.0");
    EXPECT_FALSE (song.canUndo());

    // A metre of eighths.
    type (toolbar.timeSigLabel, " 6 / 8 ");
    // The spaces around the numbers and the slash are accepted, and the label shows the metre in
    // its plain form again.
    EXPECT_EQ (song.timeSigNumerator, 6);
    EXPECT_EQ (song.timeSigDenominator, 8);
    EXPECT_EQ (toolbar.timeSigLabel.getText(), "6/8");
}

TEST (Toolbar, SnapChoicesWriteTheGridAndTheGridSelectsTheChoice)
{
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    auto& song = hub->getProject();
    // The tick values below hold for this resolution: 480 ticks are a quarter note, 240 an eighth
    // and 120 a sixteenth.
    ASSERT_EQ (song.ppq, 480);

    // Pairs of combo box id and the grid it must write. A combo box reports a choice when its id
    // changes, so neighbouring rows must have different ids.
    const std::pair<int, int> writes[] = { { 5, -1 }, { 1, 0 }, { 2, 480 }, { 3, 240 }, { 4, 120 } };
    for (const auto& [id, ticks] : writes)
    {
        // The synchronous notification runs the toolbar's handler before the call returns, so the
        // song can be read on the next line.
        toolbar.snapCombo.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (song.snapGridTicks, ticks) << id;
    }

    // The reverse direction, from grid to id. 96 ticks matches none of the grids written above, so
    // the box falls back to id 1.
    const std::pair<int, int> shows[] = { { -1, 5 }, { 0, 1 }, { 480, 2 }, { 240, 3 }, { 120, 4 }, { 96, 1 } };
    for (const auto& [ticks, id] : shows)
    {
        song.snapGridTicks = ticks;
        toolbar.updateTransportDisplay();
        EXPECT_EQ (toolbar.snapCombo.getSelectedId(), id) << ticks;
        // Matters most for 96: the box shows id 1, whose own grid is 0, and if the refresh sent a
        // notification the song's 96 would be overwritten.
        EXPECT_EQ (song.snapGridTicks, ticks) << "showing a choice writes nothing";
    }
}

TEST (Toolbar, SwitchingTheLoopOnGivesAnEmptyRangeFourBars)
{
    // The loop range before the click and the range expected after it, in ticks.
    struct Case { int start, end, expectedStart, expectedEnd; };
    SKIP_WITHOUT_DISPLAY();
    // Four bars of four quarters at 480 ticks are 4 * 4 * 480 = 7680. A range whose end lies
    // before its start, such as 1920 to 960, counts as empty and is replaced from 0, while 960 to
    // 1920 is kept.
    for (const auto& c : { Case { 0, 0, 0, 7680 }, Case { 960, 1920, 960, 1920 }, Case { 1920, 960, 0, 7680 } })
    {
        HeadlessMain hub (HeadlessMain::inWindow());
        ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
        auto& song = hub->getProject();
        // Song and transport each hold a loop switch. Both are off before the click, so the click
        // is known to switch it on.
        song.loopEnabled = false;
        hub->getTransport().setLoopEnabled (false);
        song.loopStartTick = c.start;
        song.loopEndTick = c.end;

        UiInput::click (toolbarOf (hub).loopButton, { 18, 20 });
        EXPECT_TRUE (song.loopEnabled);
        EXPECT_TRUE (hub->getTransport().isLoopEnabled());
        EXPECT_EQ (song.loopStartTick, c.expectedStart) << c.start;
        EXPECT_EQ (song.loopEndTick, c.expectedEnd) << c.start;

        UiInput::click (toolbarOf (hub).loopButton, { 18, 20 });
        EXPECT_FALSE (song.loopEnabled);
        EXPECT_EQ (song.loopEndTick, c.expectedEnd) << "switching off keeps the range";
    }
}

TEST (Toolbar, TheTimeReadoutCountsHoursMinutesSecondsAndMilliseconds)
{
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    hub->getProject().tempoBpm = 120.0f;
    hub->getProject().ppq = 480;

    // At 120 beats a minute and 480 ticks a beat, a second has 960 ticks. So 240 ticks are 0.25 s,
    // 28800 are 30 s and 3456000 are 3600 s. The last case adds 57600 ticks for a minute and 480
    // for half a second.
    const std::pair<int, const char*> cases[] = {
        { 0, "00:00:00.000" }, { 28800, "00:00:30.000" }, { 240, "00:00:00.250" },
        { 3456000, "01:00:00.000" }, { 3456000 + 28800 * 2 + 480, "01:01:00.500" },
    };
    for (const auto& [tick, text] : cases)
    {
        hub->getTransport().seek (tick);
        // The readout is refreshed explicitly, since the test does not rely on the running timer.
        toolbar.updateTransportDisplay();
        EXPECT_EQ (toolbar.timeDisplay.getText(), text) << tick;
    }
}

TEST (Toolbar, TheDisplayMirrorsTransportMeterAndUndoState)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& toolbar = toolbarOf (hub);
    auto& transport = hub->getTransport();
    // The icon is not a caption; its name is kept among the button's properties, where the test
    // can read it.
    const auto icon = [] (juce::TextButton& b) { return b.getProperties()["transportIcon"].toString(); };

    transport.play();
    toolbar.updateTransportDisplay();
    EXPECT_EQ (icon (toolbar.playButton), "pause");
    transport.setRecording (true);
    toolbar.updateTransportDisplay();
    EXPECT_EQ (icon (toolbar.playButton), "play") << "while recording play keeps its play icon";
    EXPECT_EQ (toolbar.recordButton.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff5c1218));
    // Recording and playback are ended before the undo part, so that those checks run on a stopped
    // transport.
    transport.setRecording (false);
    transport.stop();

    auto& song = hub->getProject();
    EXPECT_EQ (toolbar.timeSigLabel.getText(), "4/4");
    // The snapshot has to be taken before the change, because it holds the state that the undo
    // returns to, here the metre 4/4.
    song.pushUndoSnapshot();
    song.timeSigNumerator = 3;
    // The song was changed directly, so this call is what makes the toolbar read the new metre and
    // the undo state.
    hub->projectChanged();
    EXPECT_EQ (toolbar.timeSigLabel.getText(), "3/4") << "the meter follows the song";
    EXPECT_TRUE (toolbar.undoButton.isEnabled());
    EXPECT_FALSE (toolbar.redoButton.isEnabled());

    UiInput::click (toolbar.undoButton, { 15, 18 });
    EXPECT_EQ (song.timeSigNumerator, 4);
    EXPECT_EQ (toolbar.timeSigLabel.getText(), "4/4");
    EXPECT_TRUE (toolbar.redoButton.isEnabled());
}

TEST (Toolbar, TheUpdateBadgeNeeds1150PixelsAndAVersion)
{
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    // The version is set while the toolbar's width is still unchecked; the two sizes below then
    // decide whether the badge shows.
    toolbar.setUpdateAvailable ("2.0.0");
    EXPECT_TRUE (toolbar.updateButton.getTooltip().contains ("2.0.0"));

    // setSize lays the row out at once when the size changes, so visibility and bounds can be read
    // right after it.
    toolbar.setSize (1149, 58);
    EXPECT_FALSE (toolbar.updateButton.isVisible());
    toolbar.setSize (1150, 58);
    ASSERT_TRUE (toolbar.updateButton.isVisible());
    // The badge sits between the settings and export buttons with 8 pixels on either side.
    EXPECT_EQ (toolbar.updateButton.getRight() + 8, toolbar.exportButton.getX());
    EXPECT_EQ (toolbar.settingsButton.getRight() + 8, toolbar.updateButton.getX());

    // An empty version withdraws the badge, and the settings button closes up to the export button
    // with the same gap of 8 pixels.
    toolbar.setUpdateAvailable ("");
    EXPECT_FALSE (toolbar.updateButton.isVisible());
    EXPECT_EQ (toolbar.settingsButton.getRight() + 8, toolbar.exportButton.getX());
}

// At the window's default width a pending update shows its badge and every readout: the settings
// button shows only its gear then, and takes its caption back where the row has room.
TEST (Toolbar, AnUpdateBadgeLeavesTheTimeDisplayInTheRowAtTheDefaultWidth)
{
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    toolbar.setSize (1400, 58);
    // The bounds without an update are the reference: the badge must not move or shrink the time
    // readout.
    const auto timeAlone = toolbar.timeDisplay.getBounds();
    ASSERT_TRUE (toolbar.timeDisplay.isVisible());

    toolbar.setUpdateAvailable ("2.0.0");
    ASSERT_TRUE (toolbar.updateButton.isVisible());
    EXPECT_TRUE (toolbar.timeDisplay.isVisible());
    EXPECT_EQ (toolbar.timeDisplay.getBounds(), timeAlone);
    EXPECT_LE (toolbar.timeDisplay.getRight(), toolbar.masterVolumeSlider.getX());
    EXPECT_EQ (toolbar.settingsButton.getRight() + 8, toolbar.updateButton.getX());
    // Narrower than the 96 pixels it has with its caption, so the room for the badge was taken
    // from the settings button.
    EXPECT_LT (toolbar.settingsButton.getWidth(), 96);

    // The update is still pending here. At 1600 pixels the badge and the full settings button fit
    // side by side.
    toolbar.setSize (1600, 58);
    EXPECT_EQ (toolbar.settingsButton.getWidth(), 96);
    EXPECT_TRUE (toolbar.timeDisplay.isVisible());
}

// Tempo and metre stay in the row at every width the main window allows (1024 and more), in both
// languages and with an update pending. As the row narrows, the other items give way in a fixed
// order and never come back at a narrower width: the settings caption, the time readout, the snap
// caption (never shown without its box), the export caption, the menus' spare width, the snap box.
TEST (Toolbar, TempoAndMetreStayAtEveryAllowedWidthAndTheRestGivesWayInOrder)
{
    // True means that the item has given way. The fields stand in the order in which this has to
    // happen, which the check on inOrder relies on.
    struct GivenUp
    {
        bool settingsCaption, timeReadout, snapCaption, exportCaption, wideMenus, snapBox;
        int count() const { return settingsCaption + timeReadout + snapCaption + exportCaption + wideMenus + snapBox; }
    };
    const auto givenUpOf = [] (ToolbarComponent& toolbar)
    {
        // Reads the flags off the laid-out toolbar. A property that was never set converts to
        // false, which counts as a caption still shown, and a File button under 68 pixels means
        // that the menus have lost their spare width.
        return GivenUp { (bool) toolbar.settingsButton.getProperties()["glyphOnly"], ! toolbar.timeDisplay.isVisible(),
                         ! toolbar.snapLabel.isVisible(), (bool) toolbar.exportButton.getProperties()["glyphOnly"],
                         toolbar.fileButton.getWidth() < 68, ! toolbar.snapCombo.isVisible() };
    };

    for (const bool japanese : { false, true })
    {
        for (const bool update : { false, true })
        {
            SCOPED_TRACE (juce::String (japanese ? "Japanese" : "English") + (update ? ", update pending" : ""));
            const ScopedLanguage language (japanese);
            HeadlessMain hub;
            auto& toolbar = toolbarOf (hub);
            if (update)
                toolbar.setUpdateAvailable ("2.0.0");

            // Reset for each pairing, because every walk starts again at the wide end.
            int previouslyGivenUp = 0;
            for (int width = 1500; width >= 1024; width -= 2)
            {
                SCOPED_TRACE (width);
                toolbar.setSize (width, 58);
                for (auto* field : { (juce::Component*) &toolbar.tempoField, (juce::Component*) &toolbar.timeSigLabel })
                {
                    ASSERT_TRUE (field->isVisible());
                    // The fields keep fixed widths of 64 pixels for the tempo and 44 for the
                    // metre, so they must not be squeezed to make room.
                    ASSERT_EQ (field->getWidth(), field == &toolbar.tempoField ? 64 : 44);
                    ASSERT_LE (field->getRight(), toolbar.masterVolumeSlider.getX());
                }
                ASSERT_GE (toolbar.tempoField.getX(), toolbar.loopButton.getRight());

                // Nothing in the row covers anything else.
                const auto& children = toolbar.getChildren();
                // Compares each child with each other one. Hidden children and those without width
                // take no room in the row, so they are left out.
                for (auto* a : children)
                    for (auto* b : children)
                        if (a != b && a->isVisible() && b->isVisible() && a->getWidth() > 0 && b->getWidth() > 0)
                        {
                            ASSERT_FALSE (a->getBounds().intersects (b->getBounds())) << a->getName() << " / " << b->getName();
                        }

                const auto given = givenUpOf (toolbar);
                const bool inOrder[] = { given.settingsCaption, given.timeReadout, given.snapCaption, given.exportCaption,
                                         given.wideMenus, given.snapBox };
                // The first count() flags must all be set. With two items given up, for example,
                // these have to be the settings caption and the time readout; any other pair
                // leaves a false among the first two.
                for (int i = 0; i < given.count(); ++i)
                    ASSERT_TRUE (inOrder[i]) << "item " << i << " gave way out of order";
                // Below 1150 pixels the update badge leaves the row, and the room it leaves may bring an item back.
                if (! (update && width == 1148))
                {
                    ASSERT_GE (given.count(), previouslyGivenUp) << "nothing comes back at a narrower width";
                }
                previouslyGivenUp = given.count();
                ASSERT_FALSE (toolbar.snapLabel.isVisible() && ! toolbar.snapCombo.isVisible());
            }
            // At the window's narrowest the snap box is still in the row in English.
            if (! japanese && ! update)
            {
                // The toolbar still has the last width of the walk, 1024 pixels.
                EXPECT_TRUE (toolbar.snapCombo.isVisible());
            }
        }
    }

    // With room for everything the row is as it always was.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    auto& toolbar = toolbarOf (hub);
    toolbar.setSize (1366, 58);
    EXPECT_EQ (givenUpOf (toolbar).count(), 0);
    toolbar.setSize (1600, 58);
    // The export button ends at 1466 + 124 = 1590, which leaves 10 pixels to the right edge.
    EXPECT_EQ (toolbar.exportButton.getBounds(), juce::Rectangle<int> (1466, 9, 124, 40));
    EXPECT_EQ (toolbar.undoButton.getBounds(), juce::Rectangle<int> (418, 11, 30, 36));
    EXPECT_EQ (toolbar.stopButton.getBounds(), juce::Rectangle<int> (492, 9, 36, 40));
    // Far below the widths the window allows: items may be cut or vanish here, but the layout must
    // not compute a negative width.
    toolbar.setSize (400, 58);
    for (auto* child : toolbar.getChildren())
        EXPECT_GE (child->getWidth(), 0);
}

TEST (Toolbar, ARightPressOnRecordOpensTheModeMenuOnly)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& toolbar = toolbarOf (hub);

    // A left click on this button would be a different action; the right press must open the menu
    // without starting to record.
    UiInput::rightClick (toolbar.recordButton, { 18, 20 });
    EXPECT_FALSE (hub->getTransport().isRecording());
    EXPECT_NE (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0) << "the record-mode menu is open";
    // Closes the menu again, so that no modal component is left behind for the tests that follow.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST (Toolbar, UndoAndRedoFirstEndTheClipDragInProgress)
{
    SKIP_WITHOUT_DISPLAY();
    // At the start zoom tick t lies at x 172 + 0.03 t of the lanes; the first row's middle is y 34.
    const auto xOf = [] (int tick) { return 172 + (int) std::ceil (tick * 0.03); };
    // A way to trigger undo or redo, and whether the clip must be back at its start afterwards.
    struct Case { const char* path; std::function<void (ToolbarComponent&)> press; bool dragUndone; };
    // Ending the drag records it as an edit. Undo then takes that edit back, so the clip returns
    // to 0; redo finds nothing to redo after a new edit, so the clip stays where the drag had put
    // it.
    const Case cases[] = {
        { "undo button", [] (ToolbarComponent& t) { t.undoButton.onClick(); }, true },
        { "Edit menu undo", [] (ToolbarComponent& t) { t.handleCommandChoice (MainCommands::undo); }, true },
        { "redo button", [] (ToolbarComponent& t) { t.redoButton.onClick(); }, false },
        { "Edit menu redo", [] (ToolbarComponent& t) { t.handleCommandChoice (MainCommands::redo); }, false },
    };
    for (const auto& c : cases)
    {
        TimelineRig rig (TimelineRig::songOf (1, 1));
        auto& lanes = rig.lanes();
        ASSERT_EQ (rig.song().tracks[0].clips[0].startTick, 0);

        // Tick 500 lies at x 187 and tick 1500 at x 217, so the clip is pulled 30 pixels, about
        // 1000 ticks, to the right.
        UiInput::mouseDown (lanes, { xOf (500), 34 });
        UiInput::dragTo (lanes, { xOf (1500), 34 });
        // The position is read and not computed, since the snap grid may decide where the clip
        // lands. The check that it moved keeps the cases from passing without a drag.
        const int dragged = rig.song().tracks[0].clips[0].startTick;
        ASSERT_GT (dragged, 0) << c.path;

        // The mouse button is still down in the lanes at this moment, so the action meets an
        // unfinished gesture.
        c.press (*rig.hub->getToolbar());
        EXPECT_FALSE (lanes.isGestureActive()) << c.path;
        EXPECT_EQ (rig.song().tracks[0].clips[0].startTick, c.dragUndone ? 0 : dragged) << c.path;

        // The mouse goes on and is released: the ended drag writes nothing more.
        UiInput::dragTo (lanes, { xOf (3500), 34 });
        // The release belongs to a gesture that has already been ended, and must not record or
        // move anything either.
        UiInput::mouseUp (lanes, { xOf (3500), 34 });
        EXPECT_EQ (rig.song().tracks[0].clips[0].startTick, c.dragUndone ? 0 : dragged) << c.path;
    }
}

TEST (Toolbar, TheTempoAndMetreFieldsBeingTypedIntoStayOpenWithTheirTextWhilePlaybackRefreshesTheToolbar)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    auto& toolbar = toolbarOf (hub);
    auto& song = hub->getProject();
    // Playback has to run, because it is the refresh during playback that could overwrite or close
    // an open field.
    hub->togglePlayPause();
    ASSERT_TRUE (hub->getTransport().isPlaying());

    // taken asks the song whether it holds the typed value. The field is a reference, so the cases
    // must not outlive the hub.
    struct Case { juce::Label& field; const char* typed; std::function<bool()> taken; const char* shownAfter; };
    const Case cases[] = {
        { toolbar.tempoField, "96", [&song] { return song.tempoBpm == 96.0f; }, "96.0" },
        { toolbar.timeSigLabel, "3/4", [&song] { return song.timeSigNumerator == 3 && song.timeSigDenominator == 4; }, "3/4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        c.field.showEditor();
        auto* editor = c.field.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The editor opens with the field's present text, which is removed first so that the typed
        // characters stand alone.
        editor->setText ({}, false);
        for (const auto character : juce::String (c.typed))
            UiInput::pressKey (*editor, juce::KeyPress (0, juce::ModifierKeys(), character));
        ASSERT_EQ (editor->getText(), c.typed);

        // The 20 Hz tick refreshes the toolbar while playing, several times.
        for (int tick = 0; tick < 3; ++tick)
        {
            // The hub's clock is moved by hand, 50 ms for a rate of 20 Hz, and the timer's
            // callback is called directly, so the test does not wait in real time.
            hub.clockMs += 50.0;
            hub->timerCallback();
        }
        // Comparing pointers shows that it is the same editor, not one that was closed and opened
        // again by a refresh.
        ASSERT_EQ (c.field.getCurrentTextEditor(), editor) << "the editor stays open";
        EXPECT_EQ (editor->getText(), c.typed) << "and keeps what was typed";

        UiInput::pressKey (*editor, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&c] { return c.field.getCurrentTextEditor() == nullptr; }, 10000));
        EXPECT_TRUE (c.taken());
        // One more tick after closing: the field must now follow the song again, formatted as
        // "96.0" and not as the typed "96".
        hub->timerCallback();
        EXPECT_EQ (c.field.getText(), c.shownAfter) << "once closed, the refresh shows the song's value again";
    }
    hub->togglePlayPause();
}

TEST (Toolbar, TheLoopAndTheSnapAreUndoStepsOfTheirOwnThatAnUndoOfAnotherEditLeavesAlone)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    auto& toolbar = toolbarOf (hub);
    auto& song = hub->getProject();
    auto& transport = hub->getTransport();
    const auto ctrl = juce::ModifierKeys::commandModifier;

    // One way to change a setting, with a function that describes the setting as text, so that
    // loop and snap can share the same checks.
    struct Case
    {
        const char* name;
        std::function<void()> change;
        /** The setting as the song, the transport and the toolbar show it. */
        std::function<juce::String()> state;
    };
    // Puts the loop into one string, such as "off 0..0". A remark is added if the transport
    // disagrees with the song, so a transport that was not updated also makes the comparison fail.
    const auto loopState = [&]
    {
        return juce::String (song.loopEnabled ? "on " : "off ") + juce::String (song.loopStartTick) + ".." + juce::String (song.loopEndTick)
             + (transport.isLoopEnabled() == song.loopEnabled ? "" : " (transport differs)")
             + (transport.getLoopEndTick() == song.loopEndTick ? "" : " (transport's points differ)");
    };
    // The loop-in case moves the playhead off zero first, since the loop starts at 0 and would
    // otherwise get the value it has. Snap id 4 differs from the grid of one quarter that each
    // round starts with.
    const Case cases[] = {
        { "the loop button", [&] { UiInput::click (toolbar.loopButton, { 18, 20 }); }, loopState },
        { "the loop key", [&] { UiInput::pressKey (hub.main(), juce::KeyPress ('l', 0, 'l')); }, loopState },
        { "the loop-in key", [&] { transport.seek (3840); UiInput::pressKey (hub.main(), juce::KeyPress ('[', 0, '[')); }, loopState },
        { "the snap choice", [&] { toolbar.snapCombo.setSelectedId (4, juce::sendNotificationSync); },
          [&] { return juce::String (song.snapGridTicks) + " shown as " + juce::String (toolbar.snapCombo.getSelectedId()); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each round starts from the same settings. projectChanged() passes them to the transport
        // and the toolbar, and the history is cleared last so that it holds just this round's
        // edits.
        song.loopEnabled = false;
        song.loopStartTick = song.loopEndTick = 0;
        song.snapGridTicks = song.ppq;
        hub->projectChanged();
        song.clearUndoHistory();
        // Looks the clip up anew at each call, so no reference into the song is kept across an
        // undo or redo.
        const auto notes = [&song] { return song.tracks[0].clips[0].notes.size(); };
        const auto notesBefore = notes();
        const auto before = c.state();

        // Draw a note, then change the setting.
        hub->edit ("draw note", [] (MusicProject& edited) { edited.tracks[0].clips[0].notes.push_back ({ "drawn", 72, 0, 240, 100 }); });
        c.change();
        const auto changed = c.state();
        // Without a real change the undo checks below would pass without testing anything.
        ASSERT_NE (changed, before);

        // The first undo takes back the setting alone, the second the note and nothing else.
        ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', ctrl, 0)));
        // Were the setting not a step of its own, this first undo would have taken back the note
        // instead.
        EXPECT_EQ (notes(), notesBefore + 1) << "the note stays";
        EXPECT_EQ (c.state(), before);
        ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', ctrl, 0)));
        EXPECT_EQ (notes(), notesBefore);
        // The second undo restores an older song state, and the setting must not be changed by it.
        EXPECT_EQ (c.state(), before);

        // Redo brings both back.
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_EQ (notes(), notesBefore + 1);
        // The order of the redos is note first, then setting, so after two of them the state is
        // the one read right after the change.
        EXPECT_EQ (c.state(), changed);
    }
}

TEST (Toolbar, AMasterVolumeDragIsHeardAtOnceAndBecomesOneUndoStepAtTheRelease)
{
    SKIP_WITHOUT_DISPLAY();
    TimelineRig rig (TimelineRig::songOf (1, 1));
    auto& slider = rig.hub->getToolbar()->masterVolumeSlider;
    auto& song = rig.song();
    const auto volumeBefore = song.masterVolume;
    // The drag is measured against this count, so it does not matter how many steps the rig starts
    // with.
    const auto steps = song.getUndoManager()->getHistory().getUndoDescriptions().size();
    // The song's tempo, set behind the transport's back, reaches it only through a change fan-out.
    song.tempoBpm = 133.0f;
    // Tells whether a change fan-out has happened: the transport takes over 133 only then. Once
    // true it stays true, so it must be checked as false before the release.
    const auto fannedOut = [&rig] { return rig.hub->getTransport().getTempoBpm() == 133.0f; };

    const auto y = slider.getHeight() / 2;
    // The press lands at a quarter of the slider's width, and two moves carry it to the middle and
    // to the right end. Two moves are needed to show that they do not become two steps.
    UiInput::mouseDown (slider, { slider.getWidth() / 4, y });
    UiInput::dragTo (slider, { slider.getWidth() / 2, y });
    UiInput::dragTo (slider, { slider.getWidth() - 2, y });
    EXPECT_GT (song.masterVolume, volumeBefore) << "heard while dragging";
    EXPECT_FALSE (fannedOut()) << "no fan-out per move";
    EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescriptions().size(), steps);

    UiInput::mouseUp (slider, { slider.getWidth() - 2, y });
    EXPECT_TRUE (fannedOut()) << "one fan-out at the release";
    ASSERT_EQ (song.getUndoManager()->getHistory().getUndoDescriptions().size(), steps + 1);
    // The value at the release, kept to check that redo brings back the end of the drag.
    const auto dragged = song.masterVolume;

    ASSERT_TRUE (song.undo());
    // The value from before the press has to be remembered by the drag, because the song's volume
    // has already been changed by the time the step is recorded.
    EXPECT_FLOAT_EQ (song.masterVolume, volumeBefore) << "the step holds the volume from before the drag";
    ASSERT_TRUE (song.redo());
    EXPECT_FLOAT_EQ (song.masterVolume, dragged);
}

TEST (Toolbar, TheMasterVolumeWheelIsHeardAtOnceAndARunOfNotchesIsOneStepAndOneFanOut)
{
    SKIP_WITHOUT_DISPLAY();
    auto setup = HeadlessMain::inWindow();
    // Replaces the audio hardware by a fake output that the test renders itself, so the effect on
    // the sound can be measured.
    setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Output" } }); };
    HeadlessMain hub (setup);
    ASSERT_TRUE (hub.settle()) << "the loading overlay is gone";
    // The cast gives null if the engine has opened some other device or none, and the test then
    // stops here.
    auto* device = dynamic_cast<FakeAudioDevice*> (hub->getAudioEngine().getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    auto& slider = toolbarOf (hub).masterVolumeSlider;
    auto& song = hub->getProject();
    // Starts at unity gain, so the volume can later be used directly as the expected ratio of
    // loudness.
    song.masterVolume = 1.0f;
    hub->projectChanged();
    song.clearUndoHistory();
    const auto steps = [&song] { return song.getUndoManager()->getHistory().getUndoDescriptions().size(); };
    // Starts a new tone for each measurement. The first render is discarded and the peak of the
    // first 1024 samples of the next one is returned, so two results are taken at the same point
    // of the tone.
    const auto loudness = [&]
    {
        hub->getAudioEngine().triggerTestTone (69, 1.0f, 0.5f);
        device->render (2);
        return device->render (2).getMagnitude (0, 0, 1024);
    };
    const auto atUnity = loudness();
    // The reference must be clearly audible, or the ratios below would compare silence with
    // silence.
    ASSERT_GT (atUnity, 0.05f);
    // The song's tempo, set behind the transport's back, reaches it only through a change fan-out.
    song.tempoBpm = 133.0f;
    const auto fannedOut = [&hub] { return hub->getTransport().getTempoBpm() == 133.0f; };

    // Three notches down, a tick of the main timer after each: each is heard, none fans out.
    float last = song.masterVolume;
    // A notch lowers the volume and is followed by 50 ms on the hand-moved clock, too short a time
    // to end the run.
    for (int notch = 0; notch < 3; ++notch)
    {
        UiInput::wheel (slider, slider.getLocalBounds().getCentre(), 0.0f, -0.5f);
        EXPECT_LT (song.masterVolume, last) << notch;
        last = song.masterVolume;
        hub.clockMs += 50.0;
        hub->timerCallback();
        EXPECT_FALSE (fannedOut()) << "no fan-out per notch " << notch;
        // The step exists from the first notch on, and the next two notches must join it instead
        // of adding their own.
        EXPECT_EQ (steps(), 1) << "one step for the run " << notch;
    }
    // Measured before any fan-out, so the engine must have got the volume directly. If last were
    // 0.8, the tone would have to stay below 0.82 of its loudness at unity; the 0.02 is tolerance.
    EXPECT_LT (loudness(), atUnity * (last + 0.02f)) << "heard at once";

    // The run pauses: it is fanned out once, still one step; an undo takes the run back whole.
    hub.clockMs += 1000.0;
    // A second without a notch ends the run, and this tick does the fan-out that the notches had
    // put off.
    hub->timerCallback();
    EXPECT_TRUE (fannedOut());
    EXPECT_EQ (steps(), 1);
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_FLOAT_EQ (song.masterVolume, 1.0f);
    // The slider's value is a double, narrowed here so that both sides are compared as float.
    EXPECT_FLOAT_EQ ((float) slider.getValue(), 1.0f);
    // The new tone must come back to at least 98 percent of the first measurement, so the undo has
    // reached the audio engine as well as the song.
    EXPECT_GT (loudness(), atUnity * 0.98f) << "the undone volume is heard";
}
