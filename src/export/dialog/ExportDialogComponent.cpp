#include "export/dialog/ExportDialogComponent.h"

#include "app/foundation/Theme.h"
#include "main/PlaceholderLook.h"

ExportDialogComponent::ExportDialogComponent (MainComponent& mainComponent) : owner (mainComponent) {}

void ExportDialogComponent::showMidiExport()
{
    setVisible (true);
}

void ExportDialogComponent::showAudioExport()
{
    setVisible (true);
}

void ExportDialogComponent::quickExportAudio()
{
    setVisible (true);
}

void ExportDialogComponent::requestCancelOrClose()
{
    setVisible (false);
}

void ExportDialogComponent::paint (juce::Graphics& g)
{
    PlaceholderLook::paint (g, getLocalBounds(), "ExportDialogComponent", Theme::bgDarker);
}
