#include "editors/TimelineGeometry.h"
#include "editors/TimelineTestRig.h"
#include "main/DialogTestSupport.h"
#include "mixing/ToolbarComponent.h"
#include "model/ProjectUndoManager.h"
#include "support/SongBuilders.h"
#include "support/TestSupport.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>
#include <map>

using Item = ArrangementComponent::TrackMenuItem;

namespace
{
    int trackActionUndoSteps (const MusicProject& song)
    {
        return song.getUndoManager()->getHistory().getUndoDescriptions().size();
    }

    /** Gives every track of `rig`'s song `colour` as the song's start; the undo steps so far. */
    int colourEveryTrack (TimelineRig& rig, juce::uint32 colour)
    {
        for (auto& track : rig.song().tracks)
            track.colour = colour;
        rig.main().projectChanged();
        return trackActionUndoSteps (rig.song());
    }

    /** The middle of a lane row at the rig's row height. */
    int trackActionRowY (int row)
    {
        return row * 68 + 34;
    }

    /** The id of the track the main window has selected, or empty. */
    juce::String selectedTrackIdIn (MainComponent& main)
    {
        const auto& tracks = main.getProject().tracks;
        const auto index = main.getSelectedTrackIndex();
        return juce::isPositiveAndBelow (index, (int) tracks.size()) ? tracks[(size_t) index].id : juce::String();
    }

    /** Opens the colour box of `track` from its track menu, as a user does; the box (null when it
        did not open) and the selector in it. */
    std::pair<juce::Component::SafePointer<juce::CallOutBox>, juce::ColourSelector*> openColourBox (TimelineRig& rig, int track)
    {
        UiInput::rightClick (rig.lanes(), rig.lanes().getTitleBounds (track).getCentre());
        if (! UiInput::chooseMenuItem ("Change Track Colour..."))
            return {};
        juce::Component::SafePointer<juce::CallOutBox> box;
        juce::ColourSelector* selector = nullptr;
        for (auto* child : rig.timeline().getChildren())
            if (auto* found = dynamic_cast<juce::CallOutBox*> (child))
                box = found;
        if (box != nullptr)
            for (auto* child : box->getChildren())
                if (auto* found = dynamic_cast<juce::ColourSelector*> (child))
                    selector = found;
        return { box, selector };
    }

    /** Opens the toolbar's Edit menu and chooses `item`; false when either is not there. */
    bool chooseFromEditMenuOf (MainComponent& main, const juce::String& item)
    {
        for (auto* child : main.getToolbar()->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Edit")
            {
                UiInput::click (*button, button->getLocalBounds().getCentre());
                return UiInput::chooseMenuItem (item);
            }
        return false;
    }

    juce::File writeWav (const juce::File& folder, const juce::String& name, double rate, int samples)
    {
        auto file = folder.getChildFile (name);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, samples);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, samples);
        return file;
    }
}

TEST (ArrangementTrackActions, SoloIsExclusiveAndTheVolumeBarFollowsThePointer)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& lanes = rig.lanes();
    auto& song = rig.song();

    song.tracks[0].solo = true;
    UiInput::click (lanes, lanes.getSoloButtonBounds (1).getCentre());
    EXPECT_FALSE (song.tracks[0].solo);
    EXPECT_TRUE (song.tracks[1].solo);
    UiInput::click (lanes, lanes.getSoloButtonBounds (1).getCentre());
    EXPECT_FALSE (song.tracks[1].solo) << "soloing it again leaves none";

    const auto y = lanes.getVolumeBarBounds (2).getCentreY();
    const auto steps = trackActionUndoSteps (song);
    UiInput::mouseDown (lanes, { 116, y });
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 1.0f);
    UiInput::dragTo (lanes, { 40, y });
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 0.0f);
    UiInput::dragTo (lanes, { 300, y });
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 2.0f);
    UiInput::mouseUp (lanes, { 300, y });
    EXPECT_EQ (trackActionUndoSteps (song), steps + 1);

    lanes.setTrackVolumePreset (2, 1.0f);
    EXPECT_FLOAT_EQ (song.tracks[2].volume, 1.0f);
}

TEST (ArrangementTrackActions, TheTrackMenuActsOnItsTrackByIdOrNotAtAll)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    const auto idOf = [&] (int t) { return song.tracks[(size_t) t].id; };

    struct Case { int item; std::function<bool()> done; const char* name; };
    const Case cases[] = {
        { Item::muteItem, [&] { return song.tracks[1].muted; }, "mute" },
        { Item::soloItem, [&] { return song.tracks[1].solo; }, "solo" },
        { 23, [&] { return song.tracks[1].volume == 0.5f; }, "volume 50%" },
        { Item::copyClipItem, [&] { return lanes.hasClipboard(); }, "copy" },
        { Item::pasteClipItem, [&] { return song.tracks[1].clips.size() == 2; }, "paste" },
        { Item::deleteClipItem, [&] { return song.tracks[1].clips.size() == 1; }, "delete clip" },
    };
    // The track's clip chosen in the lanes, as a click on it chooses it.
    rig.main().setSelectedTrackIndex (1);
    rig.main().setSelectedClipIndex (0);
    lanes.setSelectedClips ({ { 1, 0 } });
    for (const auto& c : cases)
    {
        lanes.handleTrackMenuResult (c.item, idOf (1));
        EXPECT_TRUE (c.done()) << c.name;
    }

    // Deleting the selected last track selects the new last one.
    rig.main().setSelectedTrackIndex (2);
    lanes.handleTrackMenuResult (Item::deleteTrackItem, idOf (2));
    EXPECT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (rig.main().getSelectedTrackIndex(), 1);

    // A result for a track removed while the menu was open changes nothing.
    const auto goneId = idOf (1);
    song.removeTrackAt (1);
    rig.main().projectChanged();
    const auto steps = trackActionUndoSteps (song);
    lanes.handleTrackMenuResult (Item::muteItem, goneId);
    EXPECT_FALSE (song.tracks[0].muted);
    EXPECT_EQ (trackActionUndoSteps (song), steps);
}

TEST (ArrangementTrackActions, TheColourSelectorWritesOnlyTheTrackItWasOpenedForAsOneUndoStep)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& song = rig.song();
    song.tracks[1].colour = 0xff112233;
    rig.lanes().setTrackColour (1);
    ASSERT_TRUE (TestSupport::deliverPostedCalls());

    // Draw a note first: its undo later must leave the colour alone.
    rig.main().edit ("draw note", [] (MusicProject& edited) { edited.tracks[0].clips[0].notes.push_back ({ "drawn", 72, 0, 240, 100 }); });
    const auto steps = trackActionUndoSteps (song);
    juce::ColourSelector selector;
    for (const juce::uint32 colour : { 0xff880000u, 0xffaa0000u })
    {
        selector.setCurrentColour (juce::Colour (colour), juce::dontSendNotification);
        rig.lanes().getColourListener().changeListenerCallback (&selector);
    }
    EXPECT_EQ (song.tracks[1].colour, 0xffaa0000u);
    EXPECT_EQ (trackActionUndoSteps (song), steps + 1) << "a run of picks is one step";
    rig.main().getProject().getUndoManager()->endInPlaceStep();
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (song.tracks[1].colour, 0xff112233u) << "undo takes the picks back";
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (song.tracks[0].clips[0].notes.empty()) << "then the note";
    EXPECT_EQ (song.tracks[1].colour, 0xff112233u) << "and the colour stays";
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (song.tracks[1].colour, 0xffaa0000u);

    song.removeTrackAt (1);
    rig.main().projectChanged();
    const auto before = std::vector<juce::uint32> { song.tracks[0].colour, song.tracks[1].colour };
    selector.setCurrentColour (juce::Colour (0xff00bb00), juce::dontSendNotification);
    rig.lanes().getColourListener().changeListenerCallback (&selector);
    EXPECT_EQ ((std::vector<juce::uint32> { song.tracks[0].colour, song.tracks[1].colour }), before);

    for (auto* child : rig.timeline().getChildren())
        if (auto* box = dynamic_cast<juce::CallOutBox*> (child))
            box->dismiss();
    EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the dismissed boxes go
}

TEST (ArrangementTrackActions, PicksInTheColourBoxAreOneUndoStepWhileTheProgramRunsBetweenThem)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& song = rig.song();
    const auto steps = colourEveryTrack (rig, 0xff112233);

    auto opened = openColourBox (rig, 1);
    auto& box = opened.first;
    auto* selector = opened.second;
    ASSERT_NE (box, nullptr);
    ASSERT_NE (selector, nullptr);

    // Two picks in the colour field, the program's 20 Hz tick running between them as it does
    // for a user, who never picks twice within one tick.
    std::vector<juce::uint32> picked;
    for (const auto x : { 60, 200 })
    {
        UiInput::click (*selector, { x, selector->getHeight() / 2 });
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the selector tells its change on the next turn
        picked.push_back (song.tracks[1].colour);
        rig.main().timerCallback();
    }
    ASSERT_NE (picked[0], picked[1]) << "each pick took a colour";
    EXPECT_EQ (trackActionUndoSteps (song), steps + 1) << "the run of picks is one undo step";
    EXPECT_EQ (song.tracks[0].colour, 0xff112233u);
    EXPECT_EQ (song.tracks[2].colour, 0xff112233u);

    UiInput::pressKey (*box, juce::KeyPress (juce::KeyPress::escapeKey));
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&box] { return box == nullptr; }, 10000));
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (song.tracks[1].colour, 0xff112233u) << "one undo takes back the whole run";
    ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (song.tracks[1].colour, picked[1]);
}

// A box closed and opened again at once, on its track or another: each opening is a step of its own.
TEST (ArrangementTrackActions, EachOpeningOfTheColourBoxIsAnUndoStepOfItsOwn)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& song = rig.song();
    const auto steps = colourEveryTrack (rig, 0xff112233);
    const auto colours = [&song] { return std::vector<juce::uint32> { song.tracks[0].colour, song.tracks[1].colour, song.tracks[2].colour }; };

    std::vector<std::vector<juce::uint32>> after { colours() };
    const struct { int track, x; } openings[] = { { 1, 60 }, { 1, 200 }, { 2, 120 } };
    for (const auto& opening : openings)
    {
        auto opened = openColourBox (rig, opening.track);
        auto& box = opened.first;
        auto* selector = opened.second;
        ASSERT_NE (box, nullptr);
        ASSERT_NE (selector, nullptr);
        UiInput::click (*selector, { opening.x, selector->getHeight() / 2 });
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the selector tells its change on the next turn
        UiInput::pressKey (*box, juce::KeyPress (juce::KeyPress::escapeKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&box] { return box == nullptr; }, 10000));
        ASSERT_NE (colours(), after.back()) << "the pick at " << opening.x << " took a colour";
        after.push_back (colours());
    }
    EXPECT_EQ (song.tracks[0].colour, 0xff112233u) << "no box was opened for the first track";
    EXPECT_EQ (trackActionUndoSteps (song), steps + 3);

    for (auto undone = after.size() - 1; undone-- > 0;)
    {
        ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ (colours(), after[undone]) << "an undo takes back one opening";
    }
    for (size_t redone = 1; redone < after.size(); ++redone)
    {
        ASSERT_TRUE (UiInput::pressKey (rig.main(), juce::KeyPress ('y', juce::ModifierKeys::commandModifier, 0)));
        EXPECT_EQ (colours(), after[redone]) << "a redo makes one opening again";
    }
}

TEST (ArrangementTrackActions, DropsLandOnTheTrackUnderThePointerOrBelowTheRows)
{
    TimelineRig rig (TimelineRig::songOf (2, 1));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    const auto folder = TestSupport::freshFolder ("arrangement-drops");
    const auto first = writeWav (folder, "one.wav", 48000.0, 48000);    // one second: 960 ticks at 120 bpm
    const auto second = writeWav (folder, "two.wav", 48000.0, 24000);
    const auto notAudio = folder.getChildFile ("noise.wav");
    notAudio.replaceWithText ("not a wav");

    EXPECT_TRUE (lanes.isInterestedInFileDrag ({ "/x/a.TXT", "/x/b.Mid" }));
    EXPECT_FALSE (lanes.isInterestedInFileDrag ({ "/x/a.txt" }));

    struct Case
    {
        const char* name;
        int snap, x, y, selectedTrack;
        int expectedTrack, expectedStart;
    };
    const Case cases[] = {
        { "snap off, on row 2", -1, 272, 100, 0, 1, 3333 },
        { "a bar's snap", 0, 272, 30, 1, 0, 1920 },
        { "below the rows: the selected track", -1, 172, 400, 1, 1, 0 },
        { "below the rows, none selected: track 0", -1, 172, 400, -1, 0, 0 },
    };
    for (const auto& c : cases)
    {
        for (auto& track : song.tracks)
            track.audioClips.clear();
        song.snapGridTicks = c.snap;
        rig.main().setSelectedTrackIndex (c.selectedTrack);
        lanes.filesDropped ({ first.getFullPathName(), notAudio.getFullPathName(), second.getFullPathName() }, c.x, c.y);

        const auto& clips = song.tracks[(size_t) c.expectedTrack].audioClips;
        ASSERT_EQ (clips.size(), 2u) << c.name;
        EXPECT_EQ (clips[0].startTick, c.expectedStart) << c.name;
        EXPECT_EQ (clips[0].lengthTick, 960) << c.name;
        EXPECT_EQ (clips[1].startTick, c.expectedStart + 960) << c.name << ": end to end";
        EXPECT_EQ (clips[1].name, "two") << c.name;
        EXPECT_EQ (song.getUndoManager()->getHistory().getUndoDescription(), "drop files") << c.name;
        EXPECT_EQ (rig.main().getSelectedTrackIndex(), c.expectedTrack) << c.name;
    }

    // A drop that adds no clip leaves no undo step behind.
    const auto steps = trackActionUndoSteps (song);
    lanes.filesDropped ({ notAudio.getFullPathName() }, 272, 30);
    EXPECT_EQ (trackActionUndoSteps (song), steps);

    // An instrument dropped below the rows becomes a new track; over a row it marks that row.
    const juce::DragAndDropTarget::SourceDetails below ("instrument-drag", nullptr, { 300, 400 });
    EXPECT_TRUE (lanes.isInterestedInDragSource (below));
    EXPECT_FALSE (lanes.isInterestedInDragSource ({ "something-else", nullptr, { 300, 400 } }));
    lanes.itemDropped (below);
    UiTestSupport::settle (rig.main());
    EXPECT_EQ (song.tracks.size(), 3u);
}

TEST (ArrangementTrackActions, AtEveryRowHeightADoubleClickOnTheTitleRenamesAndTheInstrumentButtonChangesTheInstrument)
{
    TimelineRig rig (TimelineRig::fixtureSong());
    auto& lanes = rig.lanes();
    const auto instrumentDialogOpen = [] { return DialogTestSupport::findDialog ("Change Instrument") != nullptr; };

    for (const int height : { 56, 61, 62, 68, 120, 160 })
    {
        SCOPED_TRACE (height);
        g_timelineTrackHeight = height;
        rig.timeline().resized();

        const auto title = lanes.getTitleBounds (1);
        const auto button = lanes.getQuickInstrumentButtonBounds (1);
        ASSERT_FALSE (title.isEmpty()) << "a rename zone at every height";
        EXPECT_FALSE (title.intersects (button));
        for (const auto& control : { lanes.getMuteButtonBounds (1), lanes.getSoloButtonBounds (1), lanes.getVolumeBarBounds (1) })
        {
            EXPECT_FALSE (title.intersects (control));
            EXPECT_FALSE (button.intersects (control));
        }
        EXPECT_TRUE (lanes.getLaneHeaderBoundsForTrack (1).contains (title));

        UiInput::doubleClick (lanes, title.getCentre());
        auto* rename = UiInput::findAlert ("Rename Track");
        ASSERT_NE (rename, nullptr) << "a double-click on the title renames";
        EXPECT_EQ (rename->getTextEditor ("name")->getText(), rig.song().tracks[1].name);
        EXPECT_FALSE (instrumentDialogOpen()) << "and asks for no instrument";
        UiInput::closeAlerts();

        UiInput::click (lanes, button.getCentre());
        EXPECT_TRUE (TestSupport::pumpMessagesUntil (instrumentDialogOpen, 2000)) << "the instrument button still changes the instrument";
        DialogTestSupport::closeAll();
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return ! instrumentDialogOpen(); }, 5000));
    }
    g_timelineTrackHeight = 68;
}

TEST (ArrangementTrackActions, AnUndoThatBringsATrackBackKeepsTheSelectionOnTheTrackTheUserChose)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    auto& main = rig.main();
    const auto second = song.tracks[1].id, third = song.tracks[2].id;
    const auto rowY = trackActionRowY;
    const auto selectedTrackId = [&main] { return selectedTrackIdIn (main); };

    UiInput::rightClick (lanes, { 60, rowY (0) });
    ASSERT_TRUE (UiInput::chooseMenuItem ("Delete Track"));
    ASSERT_EQ (song.tracks.size(), 2u);

    // The user chooses the last track's clip, then takes the deletion back: the first track returns
    // in front of it, and the selection still names the track and clip the user chose.
    UiInput::click (lanes, { 400, rowY (1) });
    ASSERT_EQ (selectedTrackId(), third);
    ASSERT_TRUE (UiInput::pressKey (lanes, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (song.tracks.size(), 3u);
    EXPECT_EQ (selectedTrackId(), third);
    EXPECT_EQ (main.getSelectedClipIndex(), 0);
    UiTestSupport::settle (main);   // the track that came back gets its sound

    // The Edit menu's Delete Track then removes that track, never its neighbour.
    ASSERT_TRUE (chooseFromEditMenuOf (main, "Delete Track"));
    ASSERT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (song.tracks[1].id, second);
}

TEST (ArrangementTrackActions, UndoAndRedoBringBackTheSelectionTheirStepWasTakenWith)
{
    TimelineRig rig (TimelineRig::songOf (3, 1));
    auto& lanes = rig.lanes();
    auto& song = rig.song();
    auto& main = rig.main();
    const auto bass = song.tracks[1].id, pad = song.tracks[2].id;
    const auto rowY = trackActionRowY;
    const auto selectedTrackId = [&main] { return selectedTrackIdIn (main); };
    const auto chooseFromEditMenu = [&main] (const juce::String& item) { return chooseFromEditMenuOf (main, item); };

    // Bass's clip chosen, Bass deleted: the program chooses its neighbour Pad.
    UiInput::click (lanes, { 400, rowY (1) });
    ASSERT_EQ (selectedTrackId(), bass);
    ASSERT_TRUE (chooseFromEditMenu ("Delete Track"));
    ASSERT_EQ (song.tracks.size(), 2u);
    ASSERT_EQ (selectedTrackId(), pad);

    // Undo brings back Bass and the selection the deletion was taken with.
    ASSERT_TRUE (UiInput::pressKey (lanes, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_EQ (song.tracks.size(), 3u);
    EXPECT_EQ (selectedTrackId(), bass);
    EXPECT_EQ (main.getSelectedClipIndex(), 0) << "Bass's clip is chosen again";
    UiTestSupport::settle (main);

    // Redo brings back the song without Bass and the selection it went with.
    ASSERT_TRUE (chooseFromEditMenu ("Redo"));
    ASSERT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (selectedTrackId(), pad);
    ASSERT_TRUE (chooseFromEditMenu ("Undo"));
    ASSERT_EQ (song.tracks.size(), 3u);
    EXPECT_EQ (selectedTrackId(), bass);
    UiTestSupport::settle (main);

    // A second Delete Track removes Bass again, never Pad.
    ASSERT_TRUE (chooseFromEditMenu ("Delete Track"));
    ASSERT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (song.tracks[1].id, pad);

    // A state goes with the selection it was left with: Pad chosen with Bass back, the deletion
    // redone and undone again, Pad is chosen again.
    ASSERT_TRUE (chooseFromEditMenu ("Undo"));
    ASSERT_EQ (selectedTrackId(), bass);
    UiInput::click (lanes, { 400, rowY (2) });
    ASSERT_EQ (selectedTrackId(), pad);
    ASSERT_TRUE (chooseFromEditMenu ("Redo"));
    ASSERT_EQ (song.tracks.size(), 2u);
    EXPECT_EQ (selectedTrackId(), pad);
    ASSERT_TRUE (chooseFromEditMenu ("Undo"));
    EXPECT_EQ (selectedTrackId(), pad);
}

namespace
{
    /** Each clip's saved form by id, and each track's saved form without its clips. */
    struct SavedForms
    {
        std::map<juce::String, juce::String> clips, tracks;

        explicit SavedForms (const MusicProject& song)
        {
            for (const auto& track : song.tracks)
            {
                auto form = track.toVar().clone();
                form.getDynamicObject()->removeProperty ("clips");
                tracks[track.id] = juce::JSON::toString (form, true);
                for (const auto& clip : track.clips)
                    clips[clip.id] = juce::JSON::toString (clip.toVar(), true);
            }
        }
    };
}

// Every way of deleting a clip, and moving it to another row, takes only that clip, whether it is
// first, in the middle or last on its track: every other clip of the song keeps its name, place and
// every note, the tracks keep everything else, and one Ctrl+Z gives back the song exactly.
TEST (ArrangementTrackActions, DeletingOrMovingAClipLeavesEveryOtherClipAsItWas)
{
    // "Parts": clips "A" (bar 1), "B" (bar 3) and "C" (bar 5), four notes each; "Empty" below it;
    // "Other" below that, one clip.
    const auto song = []
    {
        auto built = SongBuilders::emptySong();
        auto parts = SongBuilders::trackWithClip ("Parts", "melody", 0, 1920, 4);
        for (const auto* name : { "B", "C" })
        {
            auto clip = parts.clips.back();
            clip.id = juce::String ("clip-") + name;
            clip.name = name;
            clip.startTick += 3840;
            for (auto& note : clip.notes)
                note.id = clip.id + note.id;
            parts.clips.push_back (clip);
        }
        parts.clips[0].id = "clip-A";
        parts.clips[0].name = "A";
        auto empty = SongBuilders::trackWithClip ("Empty", "melody", 0, 1920, 0);
        empty.clips.clear();
        built.tracks = { parts, empty, SongBuilders::trackWithClip ("Other", "bass", 0, 3840, 3) };
        return built;
    };
    const auto key = [] (int code)
    {
        return [code] (TimelineRig& rig, juce::Point<int>) { return UiInput::pressKey (rig.lanes(), juce::KeyPress (code)); };
    };
    const auto down = [] (TimelineRig& rig, juce::Point<int>)
    {
        // The click put the clip into the list the row keys move.
        return UiInput::pressKey (rig.lanes(), juce::KeyPress (juce::KeyPress::downKey));
    };
    struct Case
    {
        const char* name;
        int tick;                                                  // on the Parts row
        std::function<bool (TimelineRig&, juce::Point<int>)> act;  // with the clip clicked
        bool moves;                                                // to the Empty row, else deleted
    };
    const Case cases[] = {
        { "Delete on the first clip", 960, key (juce::KeyPress::deleteKey), false },
        { "Delete on the middle clip", 4800, key (juce::KeyPress::deleteKey), false },
        { "Delete on the last clip", 8640, key (juce::KeyPress::deleteKey), false },
        { "Backspace", 8640, key (juce::KeyPress::backspaceKey), false },
        { "Edit menu", 8640, [] (TimelineRig& rig, juce::Point<int>) { return chooseFromEditMenuOf (rig.main(), "Delete Clip"); }, false },
        { "clip menu", 8640, [] (TimelineRig& rig, juce::Point<int> at)
          {
              UiInput::rightClick (rig.lanes(), at);
              return UiInput::chooseMenuItem ("Delete Clip");
          }, false },
        { "Down on the first clip", 960, down, true },
        { "Down on the middle clip", 4800, down, true },
        { "Down on the last clip", 8640, down, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TimelineRig rig (song());
        auto& lanes = rig.lanes();
        const juce::Point<int> at { 172 + (int) std::ceil (c.tick * 0.03), trackActionRowY (0) };
        UiInput::click (lanes, at);
        ASSERT_EQ (rig.main().getSelectedTrackIndex(), 0);
        const auto chosen = rig.song().tracks[0].clips[(size_t) rig.main().getSelectedClipIndex()].id;
        const SavedForms before (rig.song());
        const auto steps = trackActionUndoSteps (rig.song());

        ASSERT_TRUE (c.act (rig, at));

        const SavedForms after (rig.song());
        EXPECT_EQ (trackActionUndoSteps (rig.song()), steps + 1);
        for (const auto& [id, form] : before.clips)
        {
            const auto found = after.clips.find (id);
            if (id == chosen)
            {
                EXPECT_EQ (found != after.clips.end(), c.moves) << "the chosen clip";
                continue;
            }
            ASSERT_NE (found, after.clips.end()) << "clip " << id;
            EXPECT_EQ (found->second, form) << "clip " << id << " is as it was";
        }
        EXPECT_EQ (after.clips.size(), before.clips.size() - (c.moves ? 0 : 1));
        for (const auto& [id, form] : before.tracks)
            EXPECT_EQ (after.tracks.at (id), form) << "track " << id << " keeps all but its clips";
        const auto& landed = rig.song().tracks[1].clips;
        EXPECT_EQ (landed.size() == 1 && landed[0].id == chosen, c.moves) << "the moved clip lands on the Empty row";

        ASSERT_TRUE (UiInput::pressKey (lanes, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
        const SavedForms undone (rig.song());
        EXPECT_EQ (undone.clips, before.clips);
        EXPECT_EQ (undone.tracks, before.tracks);
    }
}
