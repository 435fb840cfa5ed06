/*
 * Drives the Add Track dialog with simulated clicks and keys and checks what it does to the open
 * song. A test usually sets the template library, cuts the song down to a known number of tracks,
 * opens the dialog, and then pumps messages until the effect shows, because the dialog acts after
 * the input call has returned. The track count set beforehand fixes the index and the number in
 * the name of the added track. The built-in templates are followed further, into the track menu
 * and an exported MIDI file.
 */
#include "audio/PluginTestSupport.h"
#include "main/AddTrackDialogContent.h"
#include "main/ChangeInstrContent.h"
#include "main/DialogTestSupport.h"
#include "main/TemplateManageContent.h"
#include "editors/ArrangementComponent.h"
#include "editors/TimelineComponent.h"
#include "export/MidiExporter.h"
#include "support/SongBuilders.h"

using namespace DialogTestSupport;

namespace
{
    InstrumentTemplate makeTemplate (const juce::String& name, const juce::String& category, const juce::String& format,
                                     const juce::String& pluginId = {})
    {
        InstrumentTemplate entry;
        entry.name = name;
        entry.category = category;
        entry.pluginFormat = format;
        entry.pluginId = pluginId;
        return entry;
    }

    class AddTrackDialog : public DialogTest
    {
    protected:
        /** Replaces the template library (in memory). */
        void useTemplates (const std::vector<InstrumentTemplate>& entries)
        {
            auto& templates = main().getTemplateManager();
            // Removing index 0 moves the next entry into its place, so this repeats until the call
            // returns false on an empty library.
            while (templates.removeTemplate (0)) {}
            for (const auto& entry : entries)
                templates.addTemplate (entry);
        }

        // Null when no such dialog is found, so callers assert on the result before they use it.
        AddTrackDialogContent* open()
        {
            main().showAddTrackDialog();
            return findContent<AddTrackDialogContent>();
        }

        /** Leaves only the first `count` tracks in the song, all in its one tab. */
        void keepTracks (int count)
        {
            auto& project = main().getProject();
            project.tracks.resize ((size_t) count);
            // The old tabs may list indices of tracks that resize has just dropped. They are
            // cleared before projectChanged, which has to find a song without tabs to put the
            // remaining tracks into a single one.
            project.tabs.clear();
            main().projectChanged();
        }

    };
}

TEST_F (AddTrackDialog, ItsHeightLeavesRoomForUpToThreeTemplates)
{
    useTemplates ({});
    auto* empty = open();
    ASSERT_NE (empty, nullptr);
    EXPECT_EQ (empty->getWidth(), 620);
    EXPECT_EQ (empty->getHeight(), 368);
    EXPECT_EQ (empty->findChildWithID ("templates"), nullptr) << "no list without templates";
    // The first dialog has to go before the next open, or findContent could return it in place of
    // the new one.
    closeAll();

    useTemplates ({ makeTemplate ("A", "keys", "vst3"), makeTemplate ("B", "keys", "vst3"), makeTemplate ("C", "keys", "vst3"),
                    makeTemplate ("D", "keys", "vst3"), makeTemplate ("E", "keys", "vst3") });
    auto* five = open();
    ASSERT_NE (five, nullptr);
    EXPECT_EQ (five->getWidth(), 620);
    // 192 more than the 368 without templates: 156 for three rows of 52, and 36 around them. Five
    // templates add no more than three would, and the list scrolls to the others.
    EXPECT_EQ (five->getHeight(), 560);
    auto& list = child<juce::ListBox> (*five, "templates");
    EXPECT_EQ (list.getHeight(), 3 * 52) << "three rows at a time";
    EXPECT_EQ (list.getModel()->getNumRows(), 5);
}

TEST_F (AddTrackDialog, ACategoryIsMatchedExactlyForItsPill)
{
    useTemplates ({ makeTemplate ("Strings", "Strings", "vst3"), makeTemplate ("Violin", "strings", "vst3") });
    auto* dialog = open();
    ASSERT_NE (dialog, nullptr);
    auto& list = child<juce::ListBox> (*dialog, "templates");
    const auto image = UiInput::snapshot (list);
    // Rows are 52 high, so this samples the middle of a row near its left edge: y is 26 for row 0
    // and 78 for row 1.
    const auto pillAt = [&image] (int row) { return image.getPixelAt (10, row * 52 + 26); };
    EXPECT_EQ (pillAt (0), juce::Colour (0xff646469)) << "\"Strings\" is not a category: the grey Other pill";
    EXPECT_EQ (pillAt (1), juce::Colour (0xffe4e4e7)) << "the Strings pill";

    // That pill is nearly white: its label must stand out in a dark colour.
    bool darkLabel = false;
    // Scans the middle of row 1, y 70 to 85 and x 12 to 75. One pixel below 0.4 brightness is
    // enough, since the pill's own colour is far above that.
    for (int y = 52 + 18; y < 52 + 34; ++y)
        for (int x = 12; x < 76; ++x)
            darkLabel = darkLabel || image.getPixelAt (x, y).getBrightness() < 0.4f;
    EXPECT_TRUE (darkLabel);
}

TEST_F (AddTrackDialog, TheCardsAddANumberedTrackAndThePluginCardOpensThePluginChooser)
{
    // A known synth plug-in, with hosting on, is not what either card adds: the plug-in card lets
    // the user choose one afterwards.
    PluginTestSupport::describe (main().getPluginHost(), PluginTestSupport::synthBundle());
    main().setPluginHostingEnabled (true);

    for (const bool plugInCard : { false, true })
    {
        SCOPED_TRACE (plugInCard ? "plug-in card" : "built-in card");
        // Each pass starts from two tracks, so the built-in card's track lands at index 2 and is
        // named with the number 3, whatever the pass before it did.
        keepTracks (2);
        auto* dialog = open();
        ASSERT_NE (dialog, nullptr);
        auto& card = child<juce::TextButton> (*dialog, plugInCard ? "pluginCard" : "builtInCard");
        UiInput::click (card, card.getLocalBounds().getCentre());
        // The two cards show their effect differently. The built-in one adds a third track, while
        // the plug-in one leaves the count at two, so there the chooser's appearance is what to
        // wait for.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this, plugInCard]
        {
            return findContent<AddTrackDialogContent>() == nullptr
                && (plugInCard ? findContent<ChangeInstrContent>() != nullptr : main().getProject().tracks.size() >= 3);
        }, 10000)) << "no track added, or the dialog stayed, or no plug-in chooser opened";
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // a chooser the built-in card opened would be there now

        // The plug-in card's track is made by the chooser, when a plug-in is chosen.
        ASSERT_EQ (main().getProject().tracks.size(), plugInCard ? 2u : 3u);
        if (! plugInCard)
        {
            EXPECT_EQ (main().getProject().tracks[2].name, "Synth 3");
            EXPECT_EQ (main().getProject().tracks[2].instrument.kind, "builtin_synth");
            EXPECT_EQ (main().getSelectedTrackIndex(), 2);
        }
        EXPECT_EQ (findContent<AddTrackDialogContent>(), nullptr) << "the dialog closed";

        auto* chooser = findContent<ChangeInstrContent>();
        EXPECT_EQ (chooser != nullptr, plugInCard);
        if (chooser != nullptr)
        {
            EXPECT_FALSE (child<juce::TextButton> (*chooser, "builtInTab").isVisible()) << "plug-ins only";
        }
        // Closes the chooser that the plug-in pass leaves open.
        closeAll();
    }
}

TEST_F (AddTrackDialog, ATemplateRowAddsItsInstrumentOnDoubleClickOrReturn)
{
    // The second entry has an empty name, which makes the dialog fall back to a numbered track
    // name further down.
    useTemplates ({ makeTemplate ("Grand Piano", "keys", "builtin_synth"),
                    makeTemplate ({}, "synth", "vst3", "/plugins/Fixture Sine Synth.vst3") });

    // Return on the first row: a built-in template.
    keepTracks (2);
    {
        auto* dialog = open();
        ASSERT_NE (dialog, nullptr);
        auto& list = child<juce::ListBox> (*dialog, "templates");
        list.selectRow (0);
        UiInput::pressKey (list, juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().getProject().tracks.size() >= 3; }, 10000));
    }
    ASSERT_EQ (main().getProject().tracks.size(), 3u);
    EXPECT_EQ (main().getProject().tracks[2].name, "Grand Piano");
    EXPECT_EQ (main().getProject().tracks[2].instrument.kind, "builtin_synth");
    EXPECT_EQ (main().getSelectedTrackIndex(), 2);

    // A double click on the nameless plug-in template, with hosting off: "Track " + count + 1.
    main().setPluginHostingEnabled (false);
    {
        auto* dialog = open();
        ASSERT_NE (dialog, nullptr);
        auto& list = child<juce::ListBox> (*dialog, "templates");
        const auto row = list.getRowPosition (1, true);
        UiInput::doubleClick (list, row.getCentre());
        // The Return above left three tracks, so this one is the fourth, at index 3, and its
        // fallback name is "Track 4".
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([this] { return main().getProject().tracks.size() >= 4; }, 10000));
    }
    ASSERT_EQ (main().getProject().tracks.size(), 4u);
    const auto& added = main().getProject().tracks[3];
    EXPECT_EQ (added.name, "Track 4");
    EXPECT_EQ (added.instrument.kind, "vst3");
    EXPECT_EQ (added.instrument.pluginId, "/plugins/Fixture Sine Synth.vst3");
    EXPECT_TRUE (main().isPluginHostingEnabled()) << "a plug-in template turns hosting on";

    // The template's instrument is part of the track's one undo step.
    ASSERT_TRUE (main().getProject().undo());
    // Down from four. Had the instrument been a step of its own, this single undo would have taken
    // back only that and left four tracks.
    EXPECT_EQ (main().getProject().tracks.size(), 3u);
}

TEST_F (AddTrackDialog, ABuiltInTemplateGivesItsTrackTheSoundChannelAndRoleItIsNamedAfter)
{
    // The library a first start writes.
    struct Case { const char* name; int program, channel; const char* role; };
    // The columns are the template name, the program, the MIDI channel and the role. Drums has
    // program -1, which no program change event can carry, as those run from 0 to 127.
    const Case cases[] = { { "Strings", 48, 1, "melody" }, { "Drums", -1, 10, "drums" },
                           { "Bass", 33, 1, "bass" }, { "Synth Pad", 88, 1, "pad" } };
    const auto& templates = main().getTemplateManager().getTemplates();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        keepTracks (0);
        auto* dialog = open();
        ASSERT_NE (dialog, nullptr);
        // The position in the library serves as the row in the list, so both must have the same
        // order. A missing name gives templates.size(), which the next assertion catches before
        // the row is used.
        const auto row = (int) std::distance (templates.begin(), std::find_if (templates.begin(), templates.end(),
                                                                                [&c] (const InstrumentTemplate& t) { return t.name == c.name; }));
        ASSERT_LT (row, (int) templates.size());
        auto& list = child<juce::ListBox> (*dialog, "templates");
        // The list shows only a few rows at a time. Without the scroll, a later row's position
        // would lie outside the list and the double click would miss it.
        list.scrollToEnsureRowIsOnscreen (row);
        const auto at = list.getRowPosition (row, true).getCentre();
        UiInput::doubleClick (list, at);
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<AddTrackDialogContent>() == nullptr; }, 5000));

        ASSERT_EQ (main().getProject().tracks.size(), 1u);
        const auto& added = main().getProject().tracks[0];
        EXPECT_EQ (added.name, c.name);
        EXPECT_EQ (added.role, c.role);
        EXPECT_EQ (added.instrument.midiChannel, c.channel);
        EXPECT_EQ (added.instrument.gmProgram, c.program);
        EXPECT_EQ (added.instrument.kind, "builtin_synth");

        // The arrangement offers the drum sequencer for the drum kit only.
        bool drumSequencer = false;
        // The added track is the only one in the song, so its menu is the one for index 0. An
        // absent drum sequencer item counts the same as a disabled one, because the flag starts
        // out false.
        const auto trackMenu = main().getTimeline()->getArrangement().buildTrackMenu (0);
        for (juce::PopupMenu::MenuItemIterator it (trackMenu); it.next();)
            if (it.getItem().itemID == ArrangementComponent::drumSequencerItem)
                drumSequencer = it.getItem().isEnabled;
        EXPECT_EQ (drumSequencer, c.channel == 10);

        // A MIDI file of the song (this track alone, with a note) names the program on the track's channel.
        main().getProject().tracks[0].clips.push_back (SongBuilders::track ({ { 60, 0, 480 } }).clips[0]);
        const auto file = hub->root.getChildFile (juce::String (c.name) + ".mid");
        juce::String error;
        ASSERT_TRUE (MidiExporter::exportMidi (main().getProject(), file, &error)) << error;
        juce::FileInputStream in (file);
        juce::MidiFile midi;
        ASSERT_TRUE (midi.readFrom (in));
        // Both start at -1 and change only on a matching program change. For Strings, program 48
        // has to turn up on channel 1. For Drums nothing matches, so the program stays at -1,
        // equal to the case's value, and the channel is not compared.
        int programOnChannel = -1, channelOfProgram = -1;
        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* event : *midi.getTrack (t))
                if (event->message.isProgramChange() && event->message.getProgramChangeNumber() == c.program)
                {
                    programOnChannel = event->message.getProgramChangeNumber();
                    channelOfProgram = event->message.getChannel();
                }
        EXPECT_EQ (programOnChannel, c.program);
        if (c.program >= 0)
        {
            EXPECT_EQ (channelOfProgram, c.channel);
        }
    }
}

TEST_F (AddTrackDialog, ManageTemplatesClosesItAndOpensTemplateManagement)
{
    auto* dialog = open();
    ASSERT_NE (dialog, nullptr);
    auto& manage = child<juce::TextButton> (*dialog, "manage");
    UiInput::click (manage, manage.getLocalBounds().getCentre());
    // The wait is for the new dialog. By the time it is found, the old one must be gone already,
    // as nothing is pumped between this and the next check.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([] { return findContent<TemplateManageContent>() != nullptr; }, 10000));
    EXPECT_EQ (findContent<AddTrackDialogContent>(), nullptr);
    EXPECT_NE (findContent<TemplateManageContent>(), nullptr);
}
