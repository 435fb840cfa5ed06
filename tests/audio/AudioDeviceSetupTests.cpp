/*
 * Tests which output device the audio engine opens at its start and later on, with fake devices in
 * place of the machine's own. Each test lists the devices, may store a saved choice in the
 * settings file, and builds an engine; it then checks the open device, the log and what is left in
 * the settings. A saved device that is missing or unusable gives way to the system default and is
 * forgotten. The settings have to be written before the engine is built, because it reads them in
 * its constructor.
 */
#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "audio/AudioEngine.h"
#include "audio/FakeAudioDevice.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** Every test starts with no settings file and records the log. */
    class AudioDeviceSetup : public ::testing::Test
    {
    protected:
        // Settings outlive a single test, so a device saved by an earlier one would change what
        // the next engine opens.
        void SetUp() override
        {
            AppBrand::settingsFile().deleteFile();
        }

        // The default index picks the entry of the list that the fake system names as its default
        // output.
        static std::unique_ptr<FakeAudioDeviceType> devices (std::vector<FakeDeviceSpec> specs, int defaultIndex = 0)
        {
            return std::make_unique<FakeAudioDeviceType> (std::move (specs), defaultIndex);
        }

        // Stores a state naming the output to reopen, in the XML form of the JUCE device manager.
        // The device type "Fake" has to be the one the fake devices report.
        static void saveState (const juce::String& outputName)
        {
            SettingsFile settings (0);
            settings.setValue ("audioDeviceState", "<DEVICESETUP deviceType=\"Fake\" audioOutputDeviceName=\"" + outputName
                                                     + "\" audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\"/>");
        }

        // Opens the settings anew at each call, so it sees what is stored now and not an earlier
        // copy.
        static juce::String savedState() { return SettingsFile().getValue ("audioDeviceState"); }

        // Gives an empty string when no device is open, so a test can compare names without a null
        // check.
        static juce::String openName (AudioEngine& engine)
        {
            auto* device = engine.getDeviceManager().getCurrentAudioDevice();
            return device != nullptr ? device->getName() : juce::String();
        }

        // One capture spans the whole test, so contains searches the messages of every engine
        // built in it.
        TestSupport::ScopedLogCapture logger;
    };
}

TEST_F (AudioDeviceSetup, WithoutAnyDeviceTheEngineStillRuns)
{
    {
        // The engine lives in its own block, so that anything it stores while closing is in the
        // settings before they are read below.
        AudioEngine engine (devices ({}));
        EXPECT_FALSE (engine.hasValidOutputDevice());
        EXPECT_TRUE (logger.contains ("[AudioEngine] WARNING: No valid audio output device after init!"));
        EXPECT_TRUE (logger.contains ("Audio: ASIO device type not available in this build."));
    }

    // The first start leaves only the ASIO bookkeeping in the settings file.
    SettingsFile settings;
    EXPECT_TRUE (settings.getBoolValue ("audio.asioDefaultAttempted"));
    // Compares the full list of keys, so an empty device state written by mistake would fail here.
    EXPECT_EQ (settings.getAllKeys(), juce::StringArray ("audio.asioDefaultAttempted"));

    AudioEngine again (devices ({}));
    EXPECT_TRUE (logger.contains ("Audio: keeping saved device."));
}

TEST_F (AudioDeviceSetup, OpensTheSystemDefaultOutput)
{
    // The default is the second device, so taking the first in the list would fail. The logged 5.8
    // ms of output latency are 256 samples at 44100 Hz, and the 2.9 ms of input are 128.
    AudioEngine engine (devices ({ { "Speakers" }, { "Headphones", 44100.0, 256, 2 } }, 1));
    EXPECT_TRUE (engine.hasValidOutputDevice());
    EXPECT_EQ (openName (engine), "Headphones");
    EXPECT_EQ (engine.getSampleRate(), 44100.0);
    EXPECT_TRUE (logger.contains ("[AudioEngine] Audio device ready: Headphones SR=44100 BS=256 latency in=2.9ms out=5.8ms"));
}

TEST_F (AudioDeviceSetup, SavedDeviceThatIsGoneIsForgotten)
{
    // This name is in the saved state but not among the devices offered below.
    saveState ("Unplugged Interface");
    AudioEngine engine (devices ({ { "Speakers" } }));
    EXPECT_EQ (openName (engine), "Speakers");
    EXPECT_TRUE (savedState().isEmpty());
    EXPECT_TRUE (logger.contains ("Audio: saved output device unavailable (Unplugged Interface), clearing and using system default."));
}

TEST_F (AudioDeviceSetup, SavedDeviceIsOpenedAndKeptWhileItExists)
{
    saveState ("Interface");
    // The system default is the speakers, at index 0, so only the saved state can lead to the
    // interface.
    AudioEngine engine (devices ({ { "Speakers" }, { "Interface" } }));
    EXPECT_EQ (openName (engine), "Interface");
    EXPECT_TRUE (savedState().contains ("Interface"));

    // A device choice is locked: the engine does not follow the system default.
    engine.followSystemDefaultOutputIfUnlocked();
    EXPECT_EQ (openName (engine), "Interface");
}

TEST_F (AudioDeviceSetup, InvalidSavedDeviceGivesWayToTheDefault)
{
    // Each device has one value that rules it out: a rate of 4000 Hz, a buffer of 16384 samples,
    // or no outputs. The other values are ordinary ones, so each case tests a single rule.
    const FakeDeviceSpec invalid[] = { { "Odd", 4000.0, 512, 2 }, { "Odd", 48000.0, 16384, 2 }, { "Odd", 48000.0, 512, 0 } };
    for (const auto& odd : invalid)
    {
        // The loop stays within one test, so SetUp does not run between the passes and the
        // settings are reset here.
        AppBrand::settingsFile().deleteFile();
        saveState ("Odd");
        AudioEngine engine (devices ({ { "Speakers" }, odd }));
        EXPECT_EQ (openName (engine), "Speakers") << odd.sampleRate << " " << odd.bufferSize << " " << odd.outputs;
        EXPECT_TRUE (engine.hasValidOutputDevice());
        EXPECT_TRUE (savedState().isEmpty());
        EXPECT_TRUE (logger.contains ("Audio: saved device state invalid, clearing and using system defaults."));
    }
}

TEST_F (AudioDeviceSetup, FollowsTheSystemDefaultUntilADeviceIsChosen)
{
    auto owned = devices ({ { "Speakers" }, { "Headphones" } }, 0);
    // The pointer is taken before ownership moves into the engine, as the test still has to change
    // the default. It may be used only while the engine lives.
    auto* type = owned.get();
    AudioEngine engine (std::move (owned));
    EXPECT_EQ (openName (engine), "Speakers");

    // Headphones become the system default.
    type->setDefaultIndex (1);
    engine.followSystemDefaultOutputIfUnlocked();
    EXPECT_EQ (openName (engine), "Headphones");
    EXPECT_TRUE (logger.contains ("Audio: following system default output -> Headphones"));

    // The user picks the speakers: that choice is kept, and saved when the engine goes.
    auto setup = engine.getDeviceManager().getAudioDeviceSetup();
    setup.outputDeviceName = "Speakers";
    // Passing true marks this as a device chosen by the user, which keeps the engine from
    // following the default and gives the device manager a state to save. An empty result means
    // success.
    EXPECT_TRUE (engine.getDeviceManager().setAudioDeviceSetup (setup, true).isEmpty());
    // The system default is still the headphones here, so staying on the speakers shows that the
    // choice is kept.
    engine.followSystemDefaultOutputIfUnlocked();
    EXPECT_EQ (openName (engine), "Speakers");

    AudioEngine::saveDeviceManagerState (engine.getDeviceManager());
    EXPECT_TRUE (savedState().contains ("audioOutputDeviceName=\"Speakers\""));
    engine.clearSavedDeviceManagerState();
    EXPECT_TRUE (savedState().isEmpty());
}

TEST_F (AudioDeviceSetup, TheSystemsOwnDeviceTypesNeverStopTheEngine)
{
    // Whatever this machine has (often no sound card at all), construction completes.
    AudioEngine engine;
    // Either message will do, because the result depends on the machine; both are logged once the
    // device has been set up.
    EXPECT_TRUE (logger.contains ("[AudioEngine] Audio device ready: ")
                 || logger.contains ("[AudioEngine] WARNING: No valid audio output device after init!"));
}

TEST_F (AudioDeviceSetup, ALostDeviceIsReplacedButNoDeviceIsNotRetriedForEver)
{
    AudioEngine lonely (devices ({}));
    // Change messages are delivered later on the message thread, so they have to be pumped before
    // the log can show that nothing was restored.
    lonely.getDeviceManager().sendChangeMessage();
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the change message was heard
    EXPECT_FALSE (logger.contains ("Audio: output lost after device change, restoring system default."));

    AudioEngine engine (devices ({ { "Speakers" } }));
    // Closing the device stands for losing it. The engine learns of it through a change message,
    // so the test pumps messages until the default output is restored.
    engine.getDeviceManager().closeAudioDevice();
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([this] { return logger.contains ("Audio: output lost after device change, restoring system default."); }, 10000));
    EXPECT_TRUE (logger.contains ("Audio: output lost after device change, restoring system default."));
    EXPECT_EQ (openName (engine), "Speakers");
}
