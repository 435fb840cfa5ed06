#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The export dialog (460 x 540, centred by the main component), hidden until shown: a mix with
    stems or a MIDI file, and quick exports with the last settings. */
class ExportDialogComponent : public juce::Component
{
public:
    explicit ExportDialogComponent (MainComponent& owner);

    void showMidiExport();
    void showAudioExport();
    void quickExportAudio();
    /** Asks a running export to stop, or hides the dialog when none runs. */
    void requestCancelOrClose();

    void paint (juce::Graphics&) override;

private:
    [[maybe_unused]] MainComponent& owner;

    JUCE_DECLARE_NON_COPYABLE (ExportDialogComponent)
};
