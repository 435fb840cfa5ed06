/*
 * Finds an instrument plug-in by search text and either prints an inspection report on it or shows
 * its editor for a fixed time. Both paths build a PluginHost, load its plug-in list and pick a
 * description before touching the plug-in. The report keeps its host local and answers with an
 * exit code. The editor has to outlive the call that opened it, so host, instance and window sit
 * in a function-local static until a restart, a failed start, the timer or an outside caller of
 * releaseEditor empties it.
 */
#include "app/PluginProbes.h"

#include "audio/PluginHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
    constexpr double kSampleRate = 48000.0;
    constexpr int kBlockSize = 512;
    // The message printed by startEditor spells out "30s" by itself, so the two have to change
    // together.
    constexpr int kEditorProbeMs = 30000;

    // Flushes each time, so a script reading through a pipe gets the text at once and not when the
    // buffer fills.
    void print (const juce::String& text)
    {
        std::cout << text << std::flush;
    }

    // Writes `out` only on a match; after false it still holds what the caller put there.
    bool findFirstInstrument (const juce::Array<juce::PluginDescription>& descriptions, juce::PluginDescription& out)
    {
        for (const auto& description : descriptions)
        {
            if (description.isInstrument)
            {
                out = description;
                return true;
            }
        }
        return false;
    }

    /** The instrument a search text names: the plug-in file it is the path of, else the first
        known instrument whose name contains it, else the first instrument in a plug-in file
        whose name contains it. */
    bool chooseInstrument (PluginHost& host, const juce::String& searchText, juce::PluginDescription& out)
    {
        // The text is tested before a juce::File is made from it, as that class expects an
        // absolute path. exists() also accepts folders, which is what plug-in bundles are on
        // macOS.
        if (juce::File::isAbsolutePath (searchText) && juce::File (searchText).exists())
        {
            const auto format = searchText.endsWithIgnoreCase (".component") ? "AudioUnit" : "VST3";
            // A path that yields no instrument does not end the search: the whole path then serves
            // as the text for the name searches below.
            if (findFirstInstrument (host.resolvePluginDescriptionsFromFile (searchText, format), out))
                return true;
        }

        const auto wanted = searchText.toLowerCase();
        for (const auto& description : host.knownPluginList.getTypes())
        {
            if (description.isInstrument && description.name.toLowerCase().contains (wanted))
            {
                out = description;
                return true;
            }
        }

        // Comes last because it has to resolve plug-in files; the name test stands first in the
        // condition, so only files with a matching name are resolved.
        for (const auto& entry : host.listAllPluginFilesFast())
            if (entry.name.toLowerCase().contains (wanted)
                && findFirstInstrument (host.resolvePluginDescriptionsFromFile (entry.path, entry.format), out))
                return true;

        return false;
    }

    class ProbeWindow : public juce::DocumentWindow
    {
    public:
        explicit ProbeWindow (const juce::String& pluginName)
            : juce::DocumentWindow ("PluginUiProbe: " + pluginName, juce::Colours::black, juce::DocumentWindow::allButtons)
        {
        }

        // Only the probe's timer ends it.
        void closeButtonPressed() override {}
    };

    /** Keeps the editor probe alive after start-up returned; released window first, host last. */
    struct PluginUiProbe
    {
        // Members are destroyed in reverse order of declaration, so keep this order: the window
        // owns the editor, which has to go before its instance.
        std::unique_ptr<PluginHost> host = std::make_unique<PluginHost> (false);
        std::unique_ptr<juce::AudioPluginInstance> instance;
        std::unique_ptr<ProbeWindow> window;
    };

    std::unique_ptr<PluginUiProbe>& editorProbe()
    {
        static std::unique_ptr<PluginUiProbe> probe;
        return probe;
    }
}

namespace PluginProbes
{
    int runReport (const juce::String& searchText)
    {
        PluginHost host (false);
        host.loadPluginList();

        juce::PluginDescription description;
        if (! chooseInstrument (host, searchText, description))
        {
            print ("inspect-plugin: no instrument plugin matching '" + searchText + "'\n");
            return 1;
        }

        // The report is printed whether or not the inspection succeeded; only the exit code tells
        // the two apart.
        const auto info = host.inspectPlugin (description, kSampleRate, kBlockSize);
        print (info.report);
        return info.ok ? 0 : 1;
    }

    bool startEditor (const juce::String& searchText)
    {
        // Releasing first matters: the assignment below would otherwise construct the new host
        // while the old probe was still alive.
        releaseEditor();
        auto& probe = editorProbe();
        probe = std::make_unique<PluginUiProbe>();
        probe->host->loadPluginList();

        const auto wanted = searchText.toLowerCase();
        juce::PluginDescription description;
        auto found = false;
        for (const auto& known : probe->host->knownPluginList.getTypes())
        {
            if (known.isInstrument && known.name.toLowerCase().contains (wanted))
            {
                description = known;
                found = true;
                break;
            }
        }

        // Empties the static that `probe` refers to, so nothing may use the probe after this;
        // returning false lets each caller end in one statement.
        const auto fail = [] (const juce::String& message)
        {
            print (message + "\n");
            releaseEditor();
            return false;
        };

        if (! found)
            return fail ("inspect-plugin-ui: no scanned instrument matching '" + searchText + "'");

        juce::String error;
        probe->instance = probe->host->loadPlugin (description, kSampleRate, kBlockSize, error);
        if (probe->instance == nullptr)
            return fail ("inspect-plugin-ui: load failed: " + error);

        auto* editor = probe->instance->createEditorIfNeeded();
        if (editor == nullptr)
            return fail ("inspect-plugin-ui: plugin has no editor");

        probe->window = std::make_unique<ProbeWindow> (description.name);
        probe->window->setUsingNativeTitleBar (true);
        // The window takes ownership of the editor here, and `true` makes it resize to fit the
        // editor.
        probe->window->setContentOwned (editor, true);
        // Small editors still get a usable window: one that came out 250 x 600 opens at 400 x 600.
        probe->window->centreWithSize (juce::jmax (400, probe->window->getWidth()), juce::jmax (300, probe->window->getHeight()));
        probe->window->setVisible (true);
        probe->window->toFront (true);

        print ("inspect-plugin-ui: editor open (" + juce::String (editor->getWidth()) + "x" + juce::String (editor->getHeight())
               + "), quitting in 30s\n");

        // Captures nothing and reaches the probe through the static, so an earlier release does no
        // harm. The plug-in is released before the quit request, while the message loop still
        // runs.
        juce::Timer::callAfterDelay (kEditorProbeMs, []
        {
            releaseEditor();
            juce::JUCEApplicationBase::quit();
        });
        return true;
    }

    void releaseEditor()
    {
        editorProbe().reset();
    }
}
