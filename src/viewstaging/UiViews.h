#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

class MainComponent;

/** One named state of the main window that "--ui-view=NAME" stages for a "--ui-shot=" snapshot. */
struct UiView
{
    juce::String name;
    /** What the command line must give besides the name: "song" (a project file; the shooting
        script passes the fixture song), followed by "+midi" (a Standard MIDI File; the script
        passes tests/fixtures/midi/fixture-import.mid), "+synth" or "+gain" ("--ui-input=" with the
        fixture instrument's or effect's VST3 bundle); "update-server" (the shooting script runs
        the program from a "Brindlestave.app" folder with BRINDLESTAVE_SERVICE_URL at an update feed
        it serves); or nothing. */
    juce::String needs;
    /** Brings the window into the view's state; runs once the window is up and the song is open. */
    std::function<void (MainComponent&)> stage;
    /** For a view whose state can come late (from a worker, or a size the window manager may put
        back while it places the window): true once that state is on the screen, asked until it
        is; it may bring the state back. The picture waits for it; none means the settling time
        alone. */
    std::function<bool (MainComponent&)> isStaged = nullptr;
};

// The staging of the views of each interface folder (main window, editors, mixing, assistant,
// settings, export dialog), one file each; UiViews::all() joins them. Only the "--ui-view" path of
// the program reaches them: this folder is a layer of its own above the interface.
namespace MainViewStaging      { std::vector<UiView> views(); }
namespace EditorViewStaging    { std::vector<UiView> views(); }
namespace MixingViewStaging    { std::vector<UiView> views(); }
namespace AssistantViewStaging { std::vector<UiView> views(); }
namespace SettingsViewStaging  { std::vector<UiView> views(); }
namespace ExportViewStaging    { std::vector<UiView> views(); }

namespace UiViews
{
    /** Every view, folder by folder. */
    std::vector<UiView> all();
    /** The view of that name (exact), or none. */
    std::optional<UiView> find (const juce::String& name);
    /** Every view's name, in the order of all(). */
    juce::StringArray names();

    /** The file "--ui-input=" gave the view being staged; none when it gave none. Message thread. */
    juce::File inputFile();
    void setInputFile (const juce::File& file);
}
