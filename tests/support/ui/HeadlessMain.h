#pragma once

#include "main/MainComponent.h"
#include "support/TestSupport.h"

#include <memory>
#include <vector>

// The real main component as the interface tests build it: its own HOME, settings and data
// folders, no audio device, no start-up warning, a clock and a browser the test controls.
namespace UiTestSupport
{
    /** Options of a main component without audio devices and without the warning that none is there. */
    MainComponent::Options withoutAudioDevices();

    /** Waits (at most 10 s) for the processor rebuilds asked for to be done, then lets what they
        posted run. */
    void settle (MainComponent& main);
    /** Replaces the open song the way a load does and waits for its rebuild. */
    void openSong (MainComponent& main, MusicProject song);
    /** A song whose one track plays "Fixture Sine Synth". */
    MusicProject synthSong (PluginHost& host);
    /** The instance the first track's strip plays, or null. */
    juce::AudioPluginInstance* runningSynth (MainComponent& main);

    class HeadlessMain
    {
    public:
        struct Setup
        {
            /** Keys of the settings file before the component is built ("welcomeCardShown" is
                true unless given). */
            juce::StringPairArray settings;
            /** The command line the component reads. */
            juce::String commandLine;
            /** Puts the component in a window of its own (needs a display: see available()). */
            bool inWindow = false;
            /** Replaces the autosave's file writer. */
            std::function<AtomicFile::Outcome (const juce::File&, const juce::String&, ProjectManager::WriteTicket)> writeAutosave;
            /** Makes the only audio device type (default: one without devices). */
            std::function<std::unique_ptr<juce::AudioIODeviceType>()> audioDevices;
            /** The folder of home, config and data; none: a fresh one. A component built on the
                folder of an earlier one starts as the program starts again after that one. */
            juce::File root;
        };

        /** A setup whose component stands in a window of its own. */
        static Setup inWindow();

        HeadlessMain();
        explicit HeadlessMain (Setup setup);
        ~HeadlessMain();

        MainComponent& main() { return *component; }
        MainComponent* operator->() { return component.get(); }

        /** Delivers messages until the processor rebuild a change asked for (and its completion)
            is done; false when it took longer than ten seconds. */
        bool settle();

        /** Hands a message to the component's MIDI engine as an input device does, then delivers
            the calls it posted; false when they took longer than ten seconds. */
        bool receiveMidi (const juce::MidiMessage& message);

        /** What the component's clock reads (milliseconds); tests move it. */
        double clockMs = 1000.0;
        /** The addresses the component asked the browser to open. */
        std::vector<juce::URL> launchedUrls;
        /** How often the component asked the program to end. */
        int quitRequests = 0;
        /** This component's folder: home, config, data. */
        const juce::File root;

        /** True when a window can be opened here (an X display, with the error handler installed);
            SKIP_WITHOUT_DISPLAY() skips a test without. */
        static bool windowsAvailable() { return TestSupport::enableInProcessWindows(); }

    private:
        TestSupport::ScopedEnvironmentVariable home, config, data;
        std::unique_ptr<MainComponent> component;
    };
}

/** Skips the test when no window can be opened here (the test command runs under xvfb-run). */
#define SKIP_WITHOUT_DISPLAY()                                   \
    if (! UiTestSupport::HeadlessMain::windowsAvailable())       \
        GTEST_SKIP() << "needs an X display (the test command runs under xvfb-run)"
