/*
 * Runs insert, bypass, remove, save, export and undo on plug-in chains in a headless main window
 * and checks that the song's slot list and the audio processor's chain stay in step. ChainRig
 * opens a two-track song and sends its edits through the inspector, so one set of steps can run
 * against a track's chain or the master's. Its edits settle the hub before they return, because
 * the processor is compared right afterwards. expectBothSides then reads model and processor slot
 * by slot. Later tests go past the slot lists to alerts, editors, row texts and measured levels,
 * and those that need a real window skip when there is no display.
 */
#include "app/foundation/Theme.h"
#include "audio/AudioTestHelpers.h"
#include "audio/FakeAudioDevice.h"
#include "audio/PluginTestSupport.h"
#include "audio/TrackProcessor.h"
#include "export/OfflineRender.h"
#include "export/dialog/ExportDialogComponent.h"
#include "mixing/InsertSlotStatus.h"
#include "mixing/InspectorComponent.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

using UiTestSupport::HeadlessMain;

namespace
{
    /** A song of two tracks with the second selected, the fixture gain and a zam compressor known,
        and one chain under test: the selected track's or the master's, reached through the
        inspector's entry points as the slot rows and the effects page reach them. */
    struct ChainRig
    {
        explicit ChainRig (bool masterChain, HeadlessMain::Setup setup = {}) : hub (std::move (setup)), master (masterChain)
        {
            // The song must be open before the selection and the track id are read, since both
            // refer to its second track. The two plug-ins are described through this hub's own
            // host, the one that has to load them later.
            UiTestSupport::openSong (hub.main(), SongBuilders::keysTracks (2));
            gain = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
            zam = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::zamFolder().getChildFile ("ZamComp.vst3"));
            hub->setSelectedTrackIndex (1);
            trackId = hub->getProject().tracks[1].id;
        }

        InspectorComponent& inspector() { return *hub->getInspector(); }
        // Looked up afresh on each call, so a test that calls it again after an edit does not
        // depend on an older reference. The track case is fixed to index 1, the track selected in
        // the constructor, and does not follow a later change of selection.
        std::vector<TrackFxSlot>& model() { return master ? hub->getProject().masterFxChain : hub->getProject().tracks[1].fxChain; }
        PluginChain& live()
        {
            return master ? hub->getAudioEngine().getMasterFxProcessor().getPluginChain()
                          : hub->getAudioEngine().getTrackProcessor (1)->getPluginChain();
        }
        // Dereferences the slot without a check, so call it just for a slot that holds a loaded
        // plug-in. For a slot that may be empty, compare live().getSlot() with nullptr instead.
        juce::AudioPluginInstance& instance (int slot) { return live().getSlot (slot)->getInstance(); }

        /** Answers the chooser as if `chosen` was picked from a menu listing `plugin` alone. */
        void choose (int chosen, const juce::PluginDescription& plugin, const juce::String& forTrack = {})
        {
            // The list has one entry and menu answers count from 1, so 1 picks `plugin` and 0 is a
            // dismissed menu. A non-empty `forTrack` replaces the rig's track id; the master
            // branch ignores it.
            const juce::Array<juce::PluginDescription> list { plugin };
            if (master)
                inspector().handleAddMasterEffectChoice (chosen, list, 2);
            else
                inspector().handleAddEffectChoice (chosen, list, forTrack.isNotEmpty() ? forTrack : trackId, 2);
            hub.settle();
        }
        void insert (const juce::PluginDescription& plugin) { choose (1, plugin); }
        void remove (int slot)
        {
            master ? inspector().removeMasterFx (slot) : inspector().removeSelectedTrackFx (slot);
            hub.settle();
        }
        void toggle (int slot)
        {
            master ? inspector().toggleMasterFxBypass (slot) : inspector().toggleSelectedTrackFxBypass (slot);
            hub.settle();
        }
        /** Puts slots into the song as a stored project would hold them. */
        void store (std::vector<TrackFxSlot> slots, bool announce)
        {
            // Replaces the whole chain behind the application's back. Without `announce` nobody is
            // told, so the processor still has its old chain until a later edit makes it catch up;
            // with it, the change is broadcast and settled before returning.
            model() = std::move (slots);
            if (announce)
            {
                hub->projectChanged();
                hub.settle();
            }
        }

        // Declared first, so it is built before the members filled from it and destroyed after
        // them.
        HeadlessMain hub;
        const bool master;
        juce::PluginDescription gain, zam;
        juce::String trackId;
    };

    // Both markers lie outside the gains the cases expect, 0.2 to 0.6, so they cannot be mistaken
    // for a real reading. They are copied unchanged from the table, which is why comparing them
    // with == is exact.
    constexpr float kLoaded = 2.0f;   // a loaded plug-in whose parameters the case does not check
    constexpr float kEmpty = -1.0f;   // no plug-in in the processor's slot

    struct SlotExpectation
    {
        // Compared with the name stored in the song, which is there even for a slot whose plug-in
        // did not load.
        const char* name;
        float gain;      // the "Gain" parameter, kLoaded or kEmpty
        bool bypass;
    };

    // Compares names and flags from the song with flags and plug-ins from the processor. An ASSERT
    // here leaves this helper and not the calling test, so the caller carries on with its next
    // case after a failure.
    void expectBothSides (ChainRig& rig, const std::vector<SlotExpectation>& expected, const std::string& where)
    {
        auto& model = rig.model();
        auto& live = rig.live();
        // Both sizes are checked before the loop indexes either side, so a chain of the wrong
        // length ends the comparison instead of reading past the end.
        ASSERT_EQ (model.size(), expected.size()) << where;
        ASSERT_EQ (live.getNumSlots(), (int) expected.size()) << where << ": processor slot i is model slot i";
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& e = expected[i];
            const auto at = where + ", slot " + std::to_string (i);
            EXPECT_EQ (model[i].pluginName, juce::String (e.name)) << at;
            EXPECT_EQ (model[i].bypass, e.bypass) << at;
            EXPECT_EQ (live.isBypassed ((int) i), e.bypass) << at;
            const auto plugin = live.getSlot ((int) i);
            // An empty slot has no parameters to read, so the comparison moves on once the missing
            // plug-in is confirmed. Its name and flags were already checked above.
            if (e.gain == kEmpty)
            {
                EXPECT_EQ (plugin, nullptr) << at;
                continue;
            }
            ASSERT_NE (plugin, nullptr) << at;
            if (e.gain != kLoaded)
            {
                EXPECT_NEAR (PluginTestSupport::getParameter (plugin->getInstance(), "Gain"), e.gain, 0.001f) << at;
            }
        }
    }
}

// Runs a table of edits against a track and then the master, with the same expected slots for
// both. The steps work through the rig alone, so a new case covers both chains without extra code.
TEST (InsertChains, EveryOperationKeepsTheSongAndTheProcessorSlotForSlotOnATrackAndOnTheMaster)
{
    ASSERT_TRUE (PluginTestSupport::zamPluginsInstalled());
    using Steps = std::function<void (ChainRig&)>;
    const struct Case
    {
        const char* name;
        Steps steps;
        std::vector<SlotExpectation> expected;
    } cases[] = {
        { "a second insert keeps the first one's changed state",
          [] (ChainRig& r)
          {
              r.insert (r.gain);
              // Set on the live instance and not through the inspector, so the value survives the
              // second insert only if that insert carries over the running plug-in's state.
              PluginTestSupport::setParameter (r.instance (0), "Gain", 0.3f);
              r.toggle (0);
              r.insert (r.zam);
          },
          { { "Fixture Gain", 0.3f, true }, { "ZamComp", kLoaded, false } } },
        { "removing slot 0 of three keeps the others with their states and flags",
          [] (ChainRig& r)
          {
              for (const float value : { 0.2f, 0.4f, 0.6f })
              {
                  r.insert (r.gain);
                  // An insert appends, so the newest slot is size - 1: the three rounds write 0.2,
                  // 0.4 and 0.6 to slots 0, 1 and 2.
                  PluginTestSupport::setParameter (r.instance ((int) r.model().size() - 1), "Gain", value);
              }
              // The flag sits on the 0.4 slot. After slot 0 goes, 0.4 moves to index 0 and must
              // take the flag along, while 0.6 arrives at index 1 without one; a flag tied to the
              // index would end up on the wrong plug-in.
              r.toggle (1);
              r.remove (0);
          },
          { { "Fixture Gain", 0.4f, true }, { "Fixture Gain", 0.6f, false } } },
        { "removing the only slot empties both sides",
          [] (ChainRig& r) { r.insert (r.gain); r.remove (0); },
          {} },
        { "toggling twice restores the flag",
          [] (ChainRig& r) { r.insert (r.gain); r.toggle (0); r.toggle (0); },
          { { "Fixture Gain", kLoaded, false } } },
        { "indices out of range change nothing",
          [] (ChainRig& r) { r.insert (r.gain); r.toggle (1); r.toggle (-1); r.remove (1); r.remove (-1); },
          { { "Fixture Gain", kLoaded, false } } },
        { "an unresolved slot keeps its place and its name",
          [] (ChainRig& r)
          {
              // No plug-in matches this id, so the slot reaches the processor empty. It still has
              // to count as slot 0 there, or the gain inserted next would sit at 0 in the
              // processor and at 1 in the song.
              r.store ({ { "com.example.lost-chorus", "Lost Chorus", false, {} } }, true);
              r.insert (r.gain);
          },
          { { "Lost Chorus", kEmpty, false }, { "Fixture Gain", kLoaded, false } } },
        { "a stored id found under another identifier is rewritten, trimmed",
          [] (ChainRig& r)
          {
              // The stored id is the bundle's path with spaces around it, not the identifier the
              // host gives the plug-in. It goes in unannounced, so the insert that follows is the
              // step that has to resolve it.
              r.store ({ { "  " + PluginTestSupport::gainBundle().getFullPathName() + " ", "Fixture Gain", false, {} } }, false);
              r.insert (r.gain);
              EXPECT_EQ (r.model()[0].pluginId, r.gain.createIdentifierString().trim());
          },
          { { "Fixture Gain", kLoaded, false }, { "Fixture Gain", kLoaded, false } } },
        { "a dismissed menu and a track that went change nothing",
          [] (ChainRig& r)
          {
              r.choose (0, r.gain);
              r.choose (-1, r.gain);
              // Just the track entry point takes a track id, so an answer for a track that no
              // longer exists can be tried there alone.
              if (! r.master)
                  r.choose (1, r.gain, "a-track-deleted-meanwhile");
              // Looks at the whole song and not just the chain under test, so an effect that
              // landed on some other track would be noticed too.
              for (const auto& track : r.hub->getProject().tracks)
                  EXPECT_TRUE (track.fxChain.empty()) << track.name;
          },
          {} },
    };

    for (const bool master : { false, true })
    {
        for (const auto& c : cases)
        {
            // A fresh application for each combination keeps slots, flags and plug-in state from
            // leaking between cases: eight cases on two chains make sixteen rigs.
            ChainRig rig (master);
            c.steps (rig);
            expectBothSides (rig, c.expected, std::string (master ? "master: " : "track: ") + c.name);
        }
    }
}

// Saves a song with one gain on the track and one on the master, opens it in a second application
// and checks the settings there, then measures the track's insert by its effect on a signal.
TEST (InsertChains, InsertedEffectsAreHeardAndComeBackWithTheirSettingsFromTheSavedSong)
{
    // The JSON text is all that passes from the first application to the second. The inner scope
    // closes the first one before the second starts, so no live plug-in can supply the settings.
    juce::String saved;
    {
        ChainRig track (false);
        track.insert (track.gain);
        PluginTestSupport::setParameter (track.instance (0), "Gain", 0.0f);   // -24 dB
        // The rig is set up for the track, so the master insert goes to the inspector directly.
        // Its gain of 0.25 differs from the track's 0.0, so swapped settings would show.
        track.inspector().handleAddMasterEffectChoice (1, { track.gain }, 2);
        track.hub.settle();
        PluginTestSupport::setParameter (track.hub->getAudioEngine().getMasterFxProcessor().getPluginChain().getSlot (0)->getInstance(),
                                         "Gain", 0.25f);
        // The gains were changed on the running plug-ins, so they have to be brought into the song
        // before it is turned into JSON.
        track.hub->settleLiveChangesIntoSong();
        saved = track.hub->getProject().toJson();
    }

    HeadlessMain reopened;
    PluginTestSupport::describe (reopened->getPluginHost(), PluginTestSupport::gainBundle());   // installed here too
    MusicProject song;
    ASSERT_TRUE (song.fromJson (saved));
    UiTestSupport::openSong (reopened.main(), std::move (song));
    auto& engine = reopened->getAudioEngine();
    auto* strip = engine.getTrackProcessor (1);
    ASSERT_NE (strip, nullptr);
    ASSERT_NE (strip->getPluginChain().getSlot (0), nullptr);
    ASSERT_NE (engine.getMasterFxProcessor().getPluginChain().getSlot (0), nullptr);
    EXPECT_NEAR (PluginTestSupport::getParameter (strip->getPluginChain().getSlot (0)->getInstance(), "Gain"), 0.0f, 0.001f);
    EXPECT_NEAR (PluginTestSupport::getParameter (engine.getMasterFxProcessor().getPluginChain().getSlot (0)->getInstance(), "Gain"),
                 0.25f, 0.001f);

    // What the track's strip makes of a steady signal with the insert on, and bypassed.
    const auto peakThroughStrip = [strip]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        float peak = 0.0f;
        // `peak` is overwritten on each pass, so the result comes from the fourth block alone. The
        // first three, 1536 samples, give the strip time to settle after a change.
        for (int block = 0; block < 4; ++block)
        {
            // The strip processes the buffer in place, so the input has to be written again before
            // each block; otherwise the gain would be applied to its own output.
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, 512);
            strip->processEffectsOnly (buffer);
            peak = buffer.getMagnitude (0, 512);
        }
        return peak;
    };
    const float on = peakThroughStrip();
    strip->setFxBypass (0, true);
    const float bypassed = peakThroughStrip();
    // Guards the division below, and rules out a silent strip passing for a quiet one.
    ASSERT_GT (bypassed, 0.01f);
    // Dividing by the bypassed level cancels what the strip does equally in both runs. -24 dB is a
    // factor of about 0.063, so with the tolerance the ratio has to lie between roughly 0.053 and
    // 0.073.
    EXPECT_NEAR (on / bypassed, juce::Decibels::decibelsToGain (-24.0f), 0.01f) << "the insert's -24 dB is heard";
}

TEST (InsertChains, EditorsOpenForLoadedSlotsAndAMissingPluginSaysSo)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    for (const bool master : { false, true })
    {
        ChainRig rig (master, HeadlessMain::inWindow());
        auto& host = rig.hub->getPluginHost();
        // Gives the chain one slot of each kind: the missing plug-in at 0 and, after the insert,
        // the loaded gain at 1.
        rig.store ({ { "com.example.lost-chorus", "Lost Chorus", false, {} } }, true);
        rig.insert (rig.gain);

        const auto open = [&rig] (int slot)
        {
            rig.master ? rig.inspector().openMasterFxEditor (slot) : rig.inspector().openSelectedTrackFxEditor (slot);
        };
        open (0);
        auto* alert = UiInput::findAlert ("Effect Not Loaded");
        ASSERT_NE (alert, nullptr) << (master ? "master" : "track");
        EXPECT_EQ (UiInput::messageOf (*alert), "This effect could not be loaded. Rescan it in the Plugin Manager and try again.");
        // The alert has to go before the loaded slot is tried, since the last check of this loop
        // expects to find none.
        UiInput::closeAlerts();

        open (1);
        // Compares addresses, so the editor must belong to the very instance in the processor's
        // chain and not to another copy of the same plug-in.
        EXPECT_EQ (host.getOpenEditorPlugin(), &rig.instance (1));
        rig.toggle (1);
        EXPECT_TRUE (host.hasOpenPluginEditors()) << "bypass leaves the editor open";
        rig.insert (rig.gain);
        EXPECT_FALSE (host.hasOpenPluginEditors()) << "a chain change closes every editor first";
        EXPECT_EQ (UiInput::findAlert ("Effect Not Loaded"), nullptr);
    }
}

TEST (InsertChains, AnEffectThatCannotLoadIsReportedOnATrackAndOnTheMaster)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    ChainRig rig (false, HeadlessMain::inWindow());
    // A copy of a working description with its own name, ids and a path to a file that does not
    // exist, so it cannot be matched with the installed gain.
    auto broken = rig.gain;
    broken.name = "Broken Gain";
    broken.fileOrIdentifier = rig.hub.root.getChildFile ("gone/Broken Gain.vst3").getFullPathName();
    broken.uniqueId = broken.deprecatedUid = 0x0badf00d;

    rig.choose (1, broken);
    auto* alert = UiInput::findAlert ("Load Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (UiInput::messageOf (*alert).startsWith ("Could not load Broken Gain:\n"));
    EXPECT_TRUE (rig.model().empty()) << "the track's chain is unchanged";
    UiInput::closeAlerts();

    // The master keeps the slot (it can be removed) but does not pass it off as working.
    rig.inspector().handleAddMasterEffectChoice (1, { broken }, 2);
    rig.hub.settle();
    alert = UiInput::findAlert ("Load Failed");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (UiInput::messageOf (*alert).startsWith ("Could not load Broken Gain:\n"));
    UiInput::closeAlerts();
    ASSERT_EQ (rig.hub->getProject().masterFxChain.size(), 1u);
    EXPECT_EQ (rig.hub->getAudioEngine().getMasterFxProcessor().getPluginChain().getSlot (0), nullptr);

    // The broken slot is still at index 0 while this one loads. Adding a working effect must not
    // bring up the alert for its neighbour again.
    rig.inspector().handleAddMasterEffectChoice (1, { rig.gain }, 2);
    rig.hub.settle();
    EXPECT_EQ (UiInput::findAlert ("Load Failed"), nullptr) << "a master effect that loads is not reported";
}

// Opens the chooser from a separate inspector, destroys that inspector while the menu is up and
// then answers the menu. The callback runs with its owner gone and must leave the song alone.
TEST (InsertChains, AChooserAnsweredAfterItsInspectorWentDoesNothing)
{
    SKIP_WITHOUT_DISPLAY();
    ChainRig rig (false, HeadlessMain::inWindow());
    for (const bool master : { false, true })
    {
        auto inspector = std::make_unique<InspectorComponent> (rig.hub.main());
        master ? inspector->addMasterFxPlugin() : inspector->addFxPlugin();
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr);
        inspector.reset();
        // Answers with 1, a real pick. With 0 the menu would count as dismissed and the test would
        // pass without trying the insert.
        menu->exitModalState (1);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the chooser's answer arrives
        rig.hub.settle();
    }
    EXPECT_TRUE (rig.hub->getProject().masterFxChain.empty());
    for (const auto& track : rig.hub->getProject().tracks)
        EXPECT_TRUE (track.fxChain.empty());
}

TEST (InsertChains, AWideInspectorShowsTheSlotRowsAndTheirSwitchesWork)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage english (false);
    ChainRig rig (false, HeadlessMain::inWindow());
    rig.store ({ { "com.example.lost-chorus", "Lost Chorus", false, {} } }, true);
    rig.insert (rig.gain);
    // Switches the loaded slot off first, so its row starts at "Off" beside the missing slot's "-"
    // and the click further down has something to turn on.
    rig.toggle (1);
    auto& inspector = rig.inspector();
    const auto& rows = inspector.getFxSlotRows();
    ASSERT_EQ (rows.size(), 2u);

    EXPECT_FALSE (rows[0]->name.isVisible()) << "the 250-pixel column has no room for them";
    // The slot rows show in the wide arrangement, so the inspector is enlarged by hand and raised
    // to let the clicks below reach it.
    inspector.setBounds (inspector.getBounds().withSize (820, 600));
    inspector.toFront (false);
    ASSERT_TRUE (inspector.isWideArrangement());
    ASSERT_TRUE (rows[0]->name.isShowing());

    // A slot whose plug-in is missing says so and never reads as on.
    EXPECT_EQ (rows[0]->name.getButtonText(), "Missing: Lost Chorus");
    EXPECT_EQ (rows[0]->name.findColour (juce::TextButton::textColourOffId), Theme::rose500);
    EXPECT_EQ (rows[0]->bypass.getButtonText(), "-");
    EXPECT_EQ (rows[0]->bypass.findColour (juce::TextButton::buttonColourId), Theme::zinc800);
    // The row shows "-" although the stored flag says the slot is on, so the missing state must
    // come from the processor's side and not be written into the song.
    EXPECT_FALSE (rig.model()[0].bypass) << "the song keeps the slot as it was";
    EXPECT_EQ (rows[1]->bypass.getButtonText(), "Off");
    EXPECT_EQ (rows[1]->bypass.findColour (juce::TextButton::buttonColourId), Theme::zinc800);
    EXPECT_EQ (rows[1]->name.findColour (juce::TextButton::textColourOffId), Theme::textSecondary);
    EXPECT_EQ (rows[1]->bypass.getTooltip(), "Click to turn on");

    UiInput::click (rows[1]->bypass, rows[1]->bypass.getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    rig.hub.settle();
    EXPECT_FALSE (rig.model()[1].bypass);
    EXPECT_FALSE (rig.live().isBypassed (1));
    // The rows are fetched from the inspector again after a chain change, because a row held from
    // before may have been replaced.
    ASSERT_EQ (inspector.getFxSlotRows().size(), 2u);
    EXPECT_EQ (inspector.getFxSlotRows()[1]->bypass.getButtonText(), "On");

    auto& remove = inspector.getFxSlotRows()[0]->remove;
    UiInput::click (remove, remove.getLocalBounds().getCentre());
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    rig.hub.settle();
    // The missing slot was removed, so the gain moves from index 1 to 0 in the song, in the
    // processor and in the rows.
    ASSERT_EQ (rig.model().size(), 1u);
    EXPECT_EQ (rig.model()[0].pluginName, "Fixture Gain");
    EXPECT_NE (rig.live().getSlot (0), nullptr);
    EXPECT_EQ (inspector.getFxSlotRows().size(), 1u);

    rig.hub->setSelectedTrackIndex (0);
    EXPECT_TRUE (inspector.getFxSlotRows().empty()) << "the rows follow the selected track";
}

TEST (InsertChains, EveryViewTellsASlotWhosePluginIsMissingFromOneThatPlays)
{
    SKIP_WITHOUT_DISPLAY();
    for (const bool master : { false, true })
    {
        SCOPED_TRACE (master ? "master" : "track");
        ChainRig rig (master, HeadlessMain::inWindow());
        rig.store ({ { "com.example.lost-chorus", "Lost Chorus", false, {} } }, true);
        rig.insert (rig.gain);
        // The status query takes a track index, or -1 for the master.
        const int target = master ? -1 : 1;
        EXPECT_TRUE (InsertSlotStatus::isMissing (rig.hub.main(), target, 0));
        EXPECT_FALSE (InsertSlotStatus::isMissing (rig.hub.main(), target, 1));
        EXPECT_FALSE (InsertSlotStatus::isMissing (rig.hub.main(), target, 2)) << "no slot, nothing missing";
        if (! master)
        {
            EXPECT_FALSE (InsertSlotStatus::isMissing (rig.hub.main(), 0, 0)) << "another track's chain is empty";
        }
    }
}

// Compares the level of live playback with that of an export while a master insert is on, switched
// off, and on again through undo. The song's flag alone would not show whether the processor
// followed the undo, so the sound is measured.
TEST (InsertChains, AnUndoneMasterInsertSwitchIsHeardLiveAndExportedAsThePageShowsIt)
{
    SKIP_WITHOUT_DISPLAY();
    constexpr double rate = 48000.0;
    HeadlessMain::Setup setup;
    // A fake output lets the test pull rendered blocks itself, at the same 48000 Hz the export
    // uses.
    setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Output", rate } }); };
    HeadlessMain hub (setup);
    auto* device = dynamic_cast<FakeAudioDevice*> (hub->getAudioEngine().getDeviceManager().getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);

    // A held organ note through the fixture gain on the master, set to -24 dB.
    auto song = SongBuilders::emptySong();
    auto organ = SongBuilders::track ({ { 60, 0, 1920 } });
    organ.instrument.gmProgram = 16;
    song.tracks.push_back (organ);
    UiTestSupport::openSong (hub.main(), std::move (song));
    const auto gain = PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
    hub->getInspector()->handleAddMasterEffectChoice (1, { gain }, 2);
    hub.settle();
    auto& chain = hub->getAudioEngine().getMasterFxProcessor().getPluginChain();
    ASSERT_NE (chain.getSlot (0), nullptr);
    PluginTestSupport::setParameter (chain.getSlot (0)->getInstance(), "Gain", 0.0f);

    // The level of the note's steady part, from the song's start.
    const auto steadyLevel = [rate] (const juce::AudioBuffer<float>& sound)
    {
        // Live and exported sound are measured with the same window, which starts after 0.4
        // seconds to leave the note's onset out.
        return AudioTestHelpers::rms (sound, 0, (int) (0.4 * rate), (int) (0.5 * rate));
    };
    const auto live = [&]
    {
        hub->getTransport().seek (0);
        hub->getTransport().play();
        // One second at 48000 Hz is 93.75 blocks of 512 samples, rounded up to 94 so that the
        // measured window is fully covered.
        const auto sound = device->render ((int) std::ceil (1.0 * rate / 512));
        hub->getTransport().stop();
        return steadyLevel (sound);
    };
    const auto exported = [&]
    {
        // The gain was set on the live plug-in, so its state has to be captured before the project
        // is handed to the renderer. The render then uses an offline host made from a snapshot,
        // not the live one.
        hub->capturePluginStateForExport();
        const auto host = AudioExporter::createOfflinePluginHost (AudioExporter::capturePluginHostSnapshot (&hub->getPluginHost()));
        AudioExporter::Settings settings;
        settings.sampleRate = rate;
        settings.maxSeconds = 1.0;
        juce::AudioBuffer<float> sound;
        juce::String warnings, failure;
        EXPECT_TRUE (renderBuffer (makeActiveTabExportProject (hub->getProject(), -1), sound, settings, host.get(), -1, true, {},
                                   0.0, 0.85, &warnings, &failure)) << failure;
        return steadyLevel (sound);
    };
    const auto on = exported();
    // This level is the divisor of the comparisons below, so silence has to be ruled out first.
    ASSERT_GT (on, 1.0e-4);
    EXPECT_NEAR (juce::Decibels::gainToDecibels (live() / on), 0.0, 1.0) << "live and exported agree with the insert on";

    // Switched off on the effects page, then the switch undone: the page shows it on again.
    hub->getInspector()->toggleMasterFxBypass (0);
    const auto off = live();
    EXPECT_NEAR (juce::Decibels::gainToDecibels (off / on), 24.0, 1.0) << "the insert's -24 dB is gone";
    // Undo goes through the keyboard shortcut, the path a user takes, so whatever the window does
    // after an undo is part of the test.
    ASSERT_TRUE (UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_FALSE (hub->getProject().masterFxChain[0].bypass);

    EXPECT_NEAR (juce::Decibels::gainToDecibels (live() / on), 0.0, 1.0) << "playback plays the insert again";
    EXPECT_NEAR (juce::Decibels::gainToDecibels (exported() / on), 0.0, 1.0) << "and the export agrees";
}
