/*
 * Drives the audio and MIDI settings page inside a headless app and checks both what the page
 * shows and what it changes in the recorder, the MIDI engine, the output device and the stored
 * settings. Each page test builds a hub, opens the settings dialog at its first page, then acts
 * through the page's own controls. Fake audio devices and a list of MIDI inputs set by the test
 * stand in for hardware. Whatever a test presets, such as stored values, devices or an earlier
 * callback, must be in place before the page opens, as the page reads it while opening.
 */
#include "audio/FakeAudioDevice.h"
#include "settings/AudioMidiSettingsPage.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/ui/UiInput.h"

using SettingsDialogTestSupport::clickOnPage;
using SettingsDialogTestSupport::SettingsDialogTest;
using SettingsDialogTestSupport::openSettings;
using UiTestSupport::HeadlessMain;

namespace
{
    /** MIDI inputs whose list the test sets. */
    struct ListedPorts : MidiInputPorts
    {
        // The name list is shared, so the test can add a device after the engine has taken
        // ownership of this object.
        explicit ListedPorts (std::shared_ptr<juce::StringArray> names) : present (std::move (names)) {}

        juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
        {
            juce::Array<juce::MidiDeviceInfo> devices;
            // Identifiers differ from names, so a test can tell which of the two was stored:
            // "Pads" becomes "id-Pads".
            for (const auto& name : *present)
                devices.add ({ name, "id-" + name });
            return devices;
        }
        // Opening and closing do nothing, as these tests deliver no messages through a port.
        void enable (const juce::String&, juce::MidiInputCallback&) override {}
        void disable (const juce::String&, juce::MidiInputCallback&) override {}

        std::shared_ptr<juce::StringArray> present;
    };

    HeadlessMain::Setup withFakeInterface()
    {
        HeadlessMain::Setup setup;
        setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Fake Interface", 44100.0, 512 } }); };
        return setup;
    }

    AudioMidiSettingsPage* audioPage (SettingsComponent* settings)
    {
        // Null when the dialog did not open, which callers turn into a test failure with an
        // assertion.
        return settings != nullptr ? settings->getPage<AudioMidiSettingsPage> (0) : nullptr;
    }

    using AudioMidiPage = SettingsDialogTest;

    // A grid value without a note name falls back to its bare tick count, zero included.
    TEST (AudioMidiTicks, EightGridValuesHaveNamesAndOthersCountTicks)
    {
        const struct { int ticks; const char* text; } cases[] = {
            { 30, "1/64 (30 ticks)" },  { 60, "1/32 (60 ticks)" },   { 80, "1/16T (80 ticks)" }, { 120, "1/16 (120 ticks)" },
            { 160, "1/8T (160 ticks)" }, { 240, "1/8 (240 ticks)" }, { 480, "1/4 (480 ticks)" }, { 960, "1/2 (960 ticks)" },
            { 100, "100 ticks" },       { 0, "0 ticks" },          { 1920, "1920 ticks" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (midiTickLabel (c.ticks), c.text);
    }

    TEST_F (AudioMidiPage, StoredValuesOffTheListShowDefaultsWithoutBeingWritten)
    {
        HeadlessMain::Setup setup;
        // Neither 100 nor 0 is offered by the page's lists, so it has to show a default in place
        // of each.
        setup.settings.set ("midi.recordQuantizeTick", "100");
        setup.settings.set ("midi.recordMinDurationTick", "0");
        setup.settings.set ("midi.recordQuantizeEnabled", "1");
        HeadlessMain hub (setup);
        ASSERT_EQ (hub->getMidiRecorder().minNoteTicks, 1);   // held to 1 at start-up

        auto* page = audioPage (openSettings (hub.main(), 0));
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getGridCombo().getText(), "1/16 (120 ticks)");
        EXPECT_EQ (page->getMinLengthCombo().getText(), "1/32 (60 ticks)");
        // Opening the page brings the recorder to the values shown, 120 and 60 ticks, although the
        // file still holds the old ones.
        EXPECT_EQ (hub->getMidiRecorder().quantizeTicks, 120);
        EXPECT_EQ (hub->getMidiRecorder().minNoteTicks, 60);
        EXPECT_TRUE (page->getQuantizeToggle().getToggleState());
        EXPECT_EQ (page->getRecordingStatusLabel().getText(),
                   "Record quantize: ON (1/16 (120 ticks)) / Minimum note length: 1/32 (60 ticks) / Preserve velocity (1-127)");
        ASSERT_TRUE (TestSupport::fireTimersDueWithin (250));   // the page's status timer (4 Hz) ran once
        // The status timer has run by now, so neither opening nor a periodic refresh may overwrite
        // the stored 100.
        EXPECT_EQ (SettingsFile (0).getIntValue ("midi.recordQuantizeTick"), 100);

        // Changing a recording option writes all three.
        page->getGridCombo().setSelectedId (240, juce::sendNotificationSync);
        // The combo's item ids are the tick counts themselves, so choosing id 240 sets 240 ticks.
        EXPECT_EQ (hub->getMidiRecorder().quantizeTicks, 240);
        SettingsFile written (0);
        EXPECT_EQ (written.getIntValue ("midi.recordQuantizeTick"), 240);
        // The user did not touch this option, but the write replaces the stored 0 with the 60 the
        // page was showing.
        EXPECT_EQ (written.getIntValue ("midi.recordMinDurationTick"), 60);
        EXPECT_TRUE (written.getBoolValue ("midi.recordQuantizeEnabled"));
    }

    TEST_F (AudioMidiPage, OneFilterClickStoresAllFourFilters)
    {
        HeadlessMain hub;
        auto* settings = openSettings (hub.main(), 0);
        auto* page = audioPage (settings);
        ASSERT_NE (page, nullptr);
        // With nothing stored beforehand, the values read below can only come from the click.
        ASSERT_FALSE (SettingsFile (0).containsKey ("midi.filterSysEx"));

        // Toggle 3 is pitch bend and toggle 1, clicked further down, is SysEx.
        clickOnPage (*settings, page->getFilterToggle (3));
        EXPECT_TRUE (hub->getMidiEngine().filterPitchBend.load());
        SettingsFile stored (0);
        // Each fallback is the opposite of the expected value, so a key that was not written fails
        // the check instead of passing by default.
        EXPECT_FALSE (stored.getBoolValue ("midi.filterAftertouch", true));
        EXPECT_TRUE (stored.getBoolValue ("midi.filterSysEx", false));
        EXPECT_FALSE (stored.getBoolValue ("midi.filterProgramChange", true));
        EXPECT_TRUE (stored.getBoolValue ("midi.filterPitchBend", false));

        // SysEx was on without ever being clicked, so this click turns it off in both the engine
        // and the file.
        clickOnPage (*settings, page->getFilterToggle (1));
        EXPECT_FALSE (hub->getMidiEngine().filterSysEx.load());
        EXPECT_FALSE (SettingsFile (0).getBoolValue ("midi.filterSysEx", true));
    }

    TEST_F (AudioMidiPage, TheStatusPanelDescribesTheRunningDevice)
    {
        {
            HeadlessMain hub (withFakeInterface());
            auto* page = audioPage (openSettings (hub.main(), 0));
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getDeviceNameLabel().getText(), "Fake Interface");
            // (512 + 256 output latency) samples at 44.1 kHz.
            EXPECT_EQ (page->getDeviceDetailLabel().getText(), "Fake  |  44100 Hz  |  512 samples  |  output latency ~17.4 ms");
            SettingsDialogTestSupport::closeSettings();
        }
        {
            // Without the fake interface the hub has no output device, and the panel shows a hint
            // instead of device details.
            HeadlessMain hub;
            auto* page = audioPage (openSettings (hub.main(), 0));
            ASSERT_NE (page, nullptr);
            EXPECT_EQ (page->getDeviceNameLabel().getText(), "No output device");
            EXPECT_EQ (page->getDeviceDetailLabel().getText(), "Select an audio output below.");
        }
    }

    TEST_F (AudioMidiPage, NoteActivityShowsForTwoAndAHalfSeconds)
    {
        HeadlessMain hub;
        auto* page = audioPage (openSettings (hub.main(), 0));
        ASSERT_NE (page, nullptr);

        // Handing the message straight to the engine stamps the time of the last note without
        // needing an open input.
        hub->getMidiEngine().handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
        const auto noteAt = hub->getMidiEngine().getLastNoteActivityMs();
        ASSERT_GT (noteAt, 0.0);

        // The limit itself is already dark: 2400 ms is lit and 2500 ms is not. The last case goes
        // back to 100 ms to show that the light is worked out anew on each refresh and can come on
        // again.
        const struct { double afterMs; bool lit; } cases[] = { { 2400.0, true }, { 2500.0, false }, { 100.0, true } };
        for (const auto& c : cases)
        {
            // The page's clock is replaced by a fixed time after the note, so the test need not
            // wait and cannot depend on the speed of the machine.
            page->clock = [noteAt, c] { return noteAt + c.afterMs; };
            page->refreshDeviceStatus();
            EXPECT_EQ (page->isMidiActivityLit(), c.lit) << c.afterMs;
            // The label's suffix and the light must agree in every case.
            EXPECT_EQ (page->getMidiStatusLabel().getText().endsWith ("   - receiving notes"), c.lit) << c.afterMs;
        }
    }

    TEST_F (AudioMidiPage, ADeviceListChangeRefreshesTheInputsAndTheOldCallbackComesBack)
    {
        HeadlessMain hub;
        auto names = std::make_shared<juce::StringArray> (juce::StringArray { "Keys" });
        auto& midi = hub->getMidiEngine();
        // The ports are replaced before the inputs are enabled, so the engine works from the
        // test's list from the start.
        midi.setInputPorts (std::make_unique<ListedPorts> (names));
        midi.enableAllInputs();
        int earlierCallbackRuns = 0;
        // Installed before the page opens, because the page puts its own callback in this place
        // and has to give this one back on closing.
        midi.onDevicesChanged = [&earlierCallbackRuns] { ++earlierCallbackRuns; };

        auto* page = audioPage (openSettings (hub.main(), 0));
        ASSERT_NE (page, nullptr);
        // Two fixed entries come before the devices, so one device makes three items, and the
        // second device added below appears at index 3.
        EXPECT_EQ (page->getMidiInputCombo().getNumItems(), 3);
        EXPECT_EQ (page->getCurrentInputLabel().getText(), "Current: All MIDI inputs");

        names->add ("Pads");
        // Polling by hand makes the engine notice the longer list at once.
        midi.pollDeviceList();
        EXPECT_EQ (page->getMidiInputCombo().getNumItems(), 4);
        EXPECT_EQ (page->getMidiInputCombo().getItemText (3), "Pads");
        // While the page is open its own callback takes the notice, and the earlier one is not
        // called.
        EXPECT_EQ (earlierCallbackRuns, 0);

        // Choosing one device opens it and stores its identifier.
        page->getMidiInputCombo().setSelectedId (101, juce::sendNotificationSync);
        // Item id 101 stands for the second listed device, so it selects "Pads".
        EXPECT_EQ (midi.getCurrentInputId(), "id-Pads");
        EXPECT_EQ (SettingsFile (0).getValue ("midi.inputDeviceId"), "id-Pads");
        page->refreshDeviceStatus();   // the page's timer does this four times a second
        EXPECT_EQ (page->getMidiStatusLabel().getText(), "MIDI input: Pads");

        SettingsDialogTestSupport::closeSettings();
        // Checked first, since calling an empty std::function throws.
        ASSERT_TRUE (midi.onDevicesChanged != nullptr);
        midi.onDevicesChanged();
        EXPECT_EQ (earlierCallbackRuns, 1);
    }

    TEST_F (AudioMidiPage, TheTestToneReachesTheOutputDevice)
    {
        HeadlessMain hub (withFakeInterface());
        auto* settings = openSettings (hub.main(), 0);
        auto* page = audioPage (settings);
        ASSERT_NE (page, nullptr);
        // The cast shows that the hub really runs on the fake device, whose output the test can
        // render and measure.
        auto* device = dynamic_cast<FakeAudioDevice*> (hub->getAudioEngine().getDeviceManager().getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        // Four blocks of 512 samples must be silent first, or the level measured later would not
        // prove that the tone came from the button.
        EXPECT_LT (device->render (4).getMagnitude (0, 0, 4 * 512), 1.0e-4f);

        clickOnPage (*settings, page->getTestToneButton());
        // Rendering more blocks pulls audio through the engine, so the tone is measured where it
        // leaves for the device.
        const auto out = device->render (8);
        EXPECT_GT (out.getMagnitude (0, 0, out.getNumSamples()), 0.05f);
    }

    // A device of many channels lists them all, and the page grows to hold the list. Resizing the
    // dialog afterwards keeps that growth: the MIDI filters at the page's end stay reachable and
    // answer a click at every size.
    TEST_F (AudioMidiPage, WithManyChannelsEveryControlStaysReachableAtEverySize)
    {
        HeadlessMain::Setup setup;
        setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Sixteen Out", 48000.0, 512, 16 } }); };
        HeadlessMain hub (setup);
        ASSERT_EQ (openFakeDeviceInputs (hub->getAudioEngine().getDeviceManager()), juce::String());
        auto* settings = openSettings (hub.main(), 0);
        auto* page = audioPage (settings);
        ASSERT_NE (page, nullptr);
        // The growth arrives through the message loop some time after opening, so the test pumps
        // messages for up to 5 seconds before it measures anything.
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([page] { return page->getSelectorExtraHeight() > 0; }, 5000))
            << "the channel list did not make the page grow";

        auto* window = SettingsDialogTestSupport::findSettingsWindow();
        // The sizes grow, shrink and end where they began, so a height kept from a larger window
        // would also show up.
        const struct { int width, height; } sizes[] = { { 1040, 720 }, { 1900, 1400 }, { 1300, 900 }, { 1040, 720 } };
        for (const auto& size : sizes)
        {
            SCOPED_TRACE (juce::String (size.width) + " x " + juce::String (size.height));
            window->setSize (size.width, size.height);
            for (int i = 0; i < 4; ++i)
            {
                auto& toggle = page->getFilterToggle (i);
                // The toggle's bounds are converted to the page's coordinates, since it need not
                // be a direct child of the page.
                const auto inPage = page->getLocalArea (&toggle, toggle.getLocalBounds());
                EXPECT_TRUE (toggle.isVisible() && page->getLocalBounds().contains (inPage))
                    << "toggle " << i << " at " << inPage.toString() << " in " << page->getLocalBounds().toString();

                // Compared with the state just before the click, because each size flips every
                // toggle again and no fixed value would hold throughout.
                const auto before = toggle.getToggleState();
                clickOnPage (*settings, toggle);
                EXPECT_NE (toggle.getToggleState(), before) << "toggle " << i;
            }
        }
    }

    // With Japanese chosen, the framework's device settings on the page speak Japanese too.
    TEST_F (AudioMidiPage, InJapaneseTheDeviceSettingsSpeakJapanese)
    {
        // Set before the hub and the page exist, so their texts are made with Japanese already
        // chosen.
        const ScopedLanguage japanese (true);
        HeadlessMain::Setup setup;
        setup.audioDevices = [] { return std::make_unique<FakeAudioDeviceType> (std::vector<FakeDeviceSpec> { { "Two Out", 48000.0, 512, 2 } }); };
        HeadlessMain hub (setup);
        auto* page = audioPage (openSettings (hub.main(), 0));
        ASSERT_NE (page, nullptr);

        // Gathers the text of every label at any depth, because the device settings are nested
        // components inside the page. It is run again on each check, as those labels may not exist
        // yet when the page opens.
        const auto labels = [page]
        {
            juce::StringArray texts;
            // A std::function, since the lambda has to call itself by name for the children.
            std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
            {
                if (auto* label = dynamic_cast<juce::Label*> (&c))
                    texts.add (label->getText());
                for (auto* child : c.getChildren())
                    collect (*child);
            };
            collect (*page);
            return texts;
        };
        // JUCE reads a plain char pointer as ASCII, so these literals have to be converted from
        // UTF-8 explicitly.
        const auto ja = [] (const char* text) { return juce::String::fromUTF8 (text); };
        ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&] { return labels().contains (ja ("サンプルレート:")); }, 5000))
            << labels().joinIntoString (" | ");
        // Taken once the wait has succeeded, so the remaining checks all look at the same set of
        // labels.
        const auto shown = labels();
        EXPECT_TRUE (shown.contains (ja ("バッファサイズ:"))) << shown.joinIntoString (" | ");
        // The English texts must be gone as well, which catches a label that was added in Japanese
        // beside the original.
        for (const auto* english : { "Output:", "Sample rate:", "Audio buffer size:" })
            EXPECT_FALSE (shown.contains (english)) << english;
    }
}
