#pragma once

#include "audio/PluginHost.h"
#include "support/TestSupport.h"
#include "support/TickGaps.h"

#include <gtest/gtest.h>

#include <map>

// The VST3 plug-ins the plug-in host tests use: the two fixtures our build makes (a sine
// instrument and a gain effect) and Debian's zam-plugins effects.
namespace PluginTestSupport
{
    juce::File synthBundle();
    juce::File gainBundle();
    /** "Blocking Plugin.vst3": its library blocks for ever while it loads. Only scan children may open it. */
    juce::File blockingBundle();

    /** Where Debian's zam-plugins puts its VST3 effects. */
    juce::File zamFolder();
    /** Fails (never skips) when zam-plugins is missing: the test command installs it. */
    testing::AssertionResult zamPluginsInstalled();

    /** Makes `folder`/`name`.vst3, a bundle whose binary is a link to `source`'s: another
        plug-in file for the host, the same code. */
    juce::File linkBundleAs (const juce::File& source, const juce::File& folder, const juce::String& name);

    /** The known description of the plug-in in `bundle`, scanned into the host's list when missing. */
    juce::PluginDescription describe (PluginHost& host, const juce::File& bundle);

    /** Gives each scan child of `host` ten minutes before it is ended and its file skipped, where
        the program gives it 20 s: a test that holds a scan in the blocking plug-in ends the hold
        itself, and on a loaded machine 20 s can pass before it has checked what it holds. */
    void holdScansUntilEnded (PluginHost& host);

    /** Waits until a scan child of `blocking` is held in its library while `gaps` has ticked 20
        times on the window's thread (counting from the child's start): the child's process id, or
        -1 when that did not happen within a minute. */
    int waitForHeldScanChild (const juce::File& blocking, TestSupport::TickGaps& gaps);

    /** The open "Plugin Manager" window (English or Japanese title), or null. */
    juce::DialogWindow* pluginManagerWindow();

    /** A test with a data folder of its own: the plug-in list file, the scan marker and the skip
        list start out absent. */
    class DataFolderTest : public testing::Test
    {
    protected:
        juce::File data = TestSupport::freshFolder ("plugin-data");
        TestSupport::ScopedEnvironmentVariable dataFolder { "BRINDLESTAVE_APPDATA", data.getFullPathName() };
        juce::File listFile = data.getChildFile ("plugin-list.xml");
    };

    /** Sets the named parameter of an instance (its name as the instance reports it). */
    void setParameter (juce::AudioProcessor& instance, const juce::String& name, float normalisedValue);
    float getParameter (juce::AudioProcessor& instance, const juce::String& name);

    /** The state the plug-in in `bundle` gives with these parameters (by name, normalised), from an
        instance loaded in this process for the purpose. */
    juce::MemoryBlock stateOf (PluginHost& host, const juce::File& bundle, const std::map<juce::String, float>& values);

    /** The gain fixture's normalised value for a gain in decibels (its range is -24..24 dB). */
    inline float gainValue (float decibels) { return (decibels + 24.0f) / 48.0f; }
}
