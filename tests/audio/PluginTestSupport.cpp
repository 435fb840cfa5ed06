/*
 * Finds the VST3 bundles the tests use, makes renamed stand-alone bundles from them by symbolic
 * link, and loads and steers plug-ins for the plug-in host tests. A bundle is first resolved to a
 * description through the host, and an instance is then loaded from that description, given
 * parameter values by name and asked for its state. Reading and setting a parameter share one
 * lookup by name, which records a test failure when nothing matches, so a misspelt name shows up
 * in the results.
 */
#include "audio/PluginTestSupport.h"

namespace PluginTestSupport
{
    namespace
    {
        juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& instance, const juce::String& name)
        {
            for (auto* parameter : instance.getParameters())
                if (parameter->getName (128) == name)
                    return parameter;
            ADD_FAILURE() << "no parameter named " << name;
            return nullptr;
        }
    }

    juce::File synthBundle() { return juce::File (BRINDLESTAVE_FIXTURE_SYNTH_VST3); }
    juce::File gainBundle()  { return juce::File (BRINDLESTAVE_FIXTURE_GAIN_VST3); }
    juce::File blockingBundle() { return juce::File (BRINDLESTAVE_BLOCKING_PLUGIN_VST3); }
    juce::File zamFolder()   { return juce::File ("/usr/lib/vst3"); }

    testing::AssertionResult zamPluginsInstalled()
    {
        if (zamFolder().getChildFile ("ZamComp.vst3").isDirectory())
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "Debian's zam-plugins is not installed (scripts/setup.sh installs it)";
    }

    juce::File linkBundleAs (const juce::File& source, const juce::File& folder, const juce::String& name)
    {
        // The folder under Contents is named after the platform, so its name is read from the
        // source bundle and repeated in the new one instead of being spelled out here.
        const auto architecture = source.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false)[0];
        const auto binary = architecture.getChildFile (source.getFileNameWithoutExtension() + ".so");
        const auto bundle = folder.getChildFile (name + ".vst3");
        // The library takes the bundle's new name too, since a VST3 host on Linux looks for a
        // library named like its bundle: FixtureGain.vst3 holds FixtureGain.so.
        const auto target = bundle.getChildFile ("Contents").getChildFile (architecture.getFileName()).getChildFile (name + ".so");
        target.getParentDirectory().createDirectory();
        EXPECT_TRUE (binary.createSymbolicLink (target, true)) << target.getFullPathName();
        return bundle;
    }

    juce::PluginDescription describe (PluginHost& host, const juce::File& bundle)
    {
        juce::PluginDescription description;
        EXPECT_TRUE (host.resolvePluginDescription (bundle.getFullPathName(), description, {})) << bundle.getFullPathName();
        return description;
    }

    void holdScansUntilEnded (PluginHost& host)
    {
        host.setScanTimeoutMs (10 * 60 * 1000);
    }

    int waitForHeldScanChild (const juce::File& blocking, TestSupport::TickGaps& gaps)
    {
        int child = -1;
        const auto held = TestSupport::pumpMessagesUntil ([&]
        {
            const auto children = TestSupport::childProcessesWith ("--scan-plugin-file=" + blocking.getFullPathName());
            if (child < 0 && ! children.isEmpty())
            {
                // The first child seen is the one followed. Restarting the gaps here makes the
                // ticks count from its start, not from the time before it existed.
                child = children.getFirst();
                gaps.restart();
            }
            // The same child must still be running after 20 ticks. If it ended and another took
            // its place, this stays false and the wait runs out after 60 s.
            return child > 0 && children.contains (child) && gaps.ticks >= 20;
        }, 60000);
        return held ? child : -1;
    }

    juce::DialogWindow* pluginManagerWindow()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* dialog = dynamic_cast<juce::DialogWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (dialog->getName() == "Plugin Manager" || dialog->getName() == juce::String::fromUTF8 ("プラグインマネージャ"))
                    return dialog;
        return nullptr;
    }

    void setParameter (juce::AudioProcessor& instance, const juce::String& name, float normalisedValue)
    {
        if (auto* parameter = findParameter (instance, name))
            parameter->setValueNotifyingHost (normalisedValue);
    }

    float getParameter (juce::AudioProcessor& instance, const juce::String& name)
    {
        auto* parameter = findParameter (instance, name);
        // Normalised values lie in 0..1, so -1 cannot be mistaken for a real one.
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    juce::MemoryBlock stateOf (PluginHost& host, const juce::File& bundle, const std::map<juce::String, float>& values)
    {
        juce::String error;
        auto instance = host.loadPlugin (describe (host, bundle), 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        juce::MemoryBlock state;
        // EXPECT_NE records the failure but does not leave the function, so the null case returns
        // an empty block here.
        if (instance == nullptr)
            return state;
        for (const auto& [name, value] : values)
            setParameter (*instance, name, value);
        instance->getStateInformation (state);
        return state;
    }
}
