#pragma once

#include "ai/AuthManager.h"
#include "app/CrashSaveCopy.h"
#include "model/MusicProject.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

/** The content of the main window: it will own the open song, the engines and every panel. */
class MainComponent : public juce::Component
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;

    /** The live main component, for the crash handler; null before and after its lifetime. */
    static std::atomic<MainComponent*> instanceForCrashSave;

    /** Writes the live main component's ready copy of the song to the crash-recovery file.
        Called from the crash handler: takes no lock and allocates nothing. */
    static void emergencySaveOnCrash();

    /** The client of the user's account with the vendor's service. */
    AuthManager& getAuthManager() { return authManager; }

    // Commands of panels and dialogs that are not built yet; each does nothing until its panel lands.

    /** Opens the settings dialog at a page (0 audio and MIDI, 1 plug-ins, 2 general, 3 shortcuts);
        `onClose` runs when it closes. */
    void showSettingsDialog (int pageIndex, std::function<void()> onClose);

    /** Shows a demonstration update as available in the toolbar. */
    void debugStageUpdateAvailable();

    /** Opens the export dialog on its audio-export page. */
    void showAudioExportDialog();

    /** Collapses the track inspector to its narrow rail (false restores it). */
    void setInspectorCollapsed (bool collapsed);

    /** Moves the assistant panel into a floating window, or back. */
    void toggleAIPanelDetached();

    /** Moves the lower editor panel into a floating window, or back. */
    void toggleLowerPanelDetached();

private:
    /** Serialises the open song for the crash handler; every change of the song must call it. */
    void refreshCrashSaveCopy();

    MusicProject project;
    AuthManager authManager;
    CrashSaveCopy crashSaveCopy;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
