// The export commands of the menus, the assistant and the keys: each opens the export dialog in
// one of its modes.
#include "main/MainComponent.h"

#include "export/dialog/ExportDialogComponent.h"

void MainComponent::showMidiExportDialog()
{
    if (exportDialog != nullptr)
        exportDialog->showMidiExport();
}

void MainComponent::showAudioExportDialog()
{
    if (exportDialog != nullptr)
        exportDialog->showAudioExport();
}

void MainComponent::quickAudioExport()
{
    if (exportDialog != nullptr)
        exportDialog->quickExportAudio();
}
