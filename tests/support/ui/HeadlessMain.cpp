#include "support/ui/HeadlessMain.h"

#include "app/foundation/AppBrand.h"
#include "app/foundation/SettingsFile.h"
#include "assistant/AIPanelComponent.h"
#include "audio/PluginTestSupport.h"
#include "support/SongBuilders.h"
#include "support/ui/UiInput.h"

#include <gtest/gtest.h>

namespace UiTestSupport
{
    namespace
    {
        /** An audio device type that finds no devices. */
        class NoDevices : public juce::AudioIODeviceType
        {
        public:
            NoDevices() : juce::AudioIODeviceType ("No devices") {}
            void scanForDevices() override {}
            juce::StringArray getDeviceNames (bool) const override { return {}; }
            int getDefaultDeviceIndex (bool) const override { return -1; }
            int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
            bool hasSeparateInputsAndOutputs() const override { return false; }
            juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
        };

        /** Names the box that blocks the program's windows, if one is open. */
        std::string blockingBox()
        {
            if (auto* box = juce::Component::getCurrentlyModalComponent())
                return (" (blocked by the box \"" + box->getName() + "\")").toStdString();
            return {};
        }

        juce::File freshRoot()
        {
            static int count = 0;
            return TestSupport::freshFolder ("main-component-" + juce::String (++count));
        }
    }

    MainComponent::Options withoutAudioDevices()
    {
        MainComponent::Options options;
        options.audioDeviceType = std::make_unique<NoDevices>();
        options.warnWithoutAudioOutput = false;
        return options;
    }

    namespace
    {
        /** False when a rebuild was still running or waiting to be retried after ten seconds. */
        bool waitForRebuilds (MainComponent& main)
        {
            return TestSupport::pumpMessagesUntil ([&main] { return ! main.isRebuildInProgress(); }, 10000);
        }
    }

    void settle (MainComponent& main)
    {
        EXPECT_TRUE (waitForRebuilds (main));
    }

    void openSong (MainComponent& main, MusicProject song)
    {
        main.getProject() = std::move (song);
        main.projectChanged();
        settle (main);
    }

    HeadlessMain::Setup HeadlessMain::inWindow()
    {
        Setup setup;
        setup.inWindow = true;
        return setup;
    }

    MusicProject synthSong (PluginHost& host)
    {
        const auto synth = PluginTestSupport::describe (host, PluginTestSupport::synthBundle());
        auto song = SongBuilders::emptySong();
        song.tracks.push_back (SongBuilders::pluginTrack (SongBuilders::trackWithClip ("Lead", "melody", 0, 1920, 4)));
        song.tracks[0].instrument.pluginId = synth.createIdentifierString();
        return song;
    }

    juce::AudioPluginInstance* runningSynth (MainComponent& main)
    {
        auto* strip = main.getAudioEngine().getTrackProcessor (0);
        auto plugin = strip != nullptr ? strip->getInstrument().getPlugin() : nullptr;
        return plugin != nullptr ? &plugin->getInstance() : nullptr;
    }

    HeadlessMain::HeadlessMain() : HeadlessMain (Setup()) {}

    HeadlessMain::HeadlessMain (Setup setup)
        : root (setup.root != juce::File() ? setup.root : freshRoot()),
          home ("HOME", root.getChildFile ("home").getFullPathName()),
          config ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName()),
          data (AppBrand::kDataFolderVariable, root.getChildFile ("data").getFullPathName())
    {
        // Under a display, the windows of the component and its plug-ins provoke harmless X errors
        // that Xlib's default handler would end the process for.
        windowsAvailable();

        root.getChildFile ("home").createDirectory();
        {
            SettingsFile settings (0);
            if (! setup.settings.containsKey ("welcomeCardShown"))
                settings.setValue ("welcomeCardShown", true);
            for (const auto& key : setup.settings.getAllKeys())
                settings.setValue (key, setup.settings[key]);
        }

        auto options = withoutAudioDevices();
        options.commandLine = setup.commandLine;
        options.clock = [this] { return clockMs; };
        options.launchBrowser = [this] (const juce::URL& url)
        {
            launchedUrls.push_back (url);
            return true;
        };
        options.requestQuit = [this] { ++quitRequests; };
        if (setup.writeAutosave)
            options.writeAutosave = std::move (setup.writeAutosave);
        if (setup.audioDevices)
            options.audioDeviceType = setup.audioDevices();

        component = std::make_unique<MainComponent> (std::move (options));
        // The assistant panel writes its chat sessions on a worker: a test that writes or reads that
        // file starts after the panel's first write.
        if (auto* panel = component->getAIPanel())
            panel->getSessionStore().waitUntilWritten();
        // The account of the last run is read on a worker: a test starts once it is in.
        component->getAuthManager().waitForStoredAccount (10000);
        if (setup.inWindow && windowsAvailable())
        {
            // What the component posted for a window it is not in yet (its first grab of the keys)
            // runs before it is shown, so that the window takes its keys the way a user's does.
            TestSupport::deliverPostedCalls();
            component->setTopLeftPosition (0, 0);
            // A window of the program's own kind, which the window manager gives the keys to.
            component->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            component->setVisible (true);
            EXPECT_TRUE (UiInput::waitForKeys (*component)) << "the window never got the keys" << blockingBox();
        }
    }

    bool HeadlessMain::settle()
    {
        return waitForRebuilds (*component);
    }

    bool HeadlessMain::receiveMidi (const juce::MidiMessage& message)
    {
        component->getMidiEngine().handleIncomingMidiMessage (nullptr, message);
        // Posted calls run in order: once this one ran, the engine's have.
        auto delivered = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([delivered] { *delivered = true; });
        return TestSupport::pumpMessagesUntil ([delivered] { return *delivered; }, 10000);
    }

    HeadlessMain::~HeadlessMain()
    {
        // A box the component posted in its last turns (a plug-in that did not load, reported
        // after a rebuild) outlives it: it would block the next test's window, which then never
        // gets the keys. Nothing is left to answer it once the component went.
        component.reset();
        TestSupport::deliverPostedCalls();
        UiInput::closeAlerts();
    }
}
