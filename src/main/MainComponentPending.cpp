// Commands whose dialogs, windows or commands are not built yet: each does nothing (or gives a
// neutral answer) until then, and moves into a file of its own when it is built.
#include "main/MainComponent.h"

// Tracks, instruments, clips and import.
void MainComponent::addTrack (const juce::String&, const juce::String&, const juce::String&) {}
void MainComponent::addTrackWithInstrument (const MusicInstrument&)                   {}
void MainComponent::applyInstrumentToTrack (int, const MusicInstrument&)              {}
void MainComponent::setPluginHostingEnabled (bool)                                    {}
int MainComponent::autoAssignVstInstrumentsForAiTracks (MusicProject&)               { return 0; }
void MainComponent::capturePluginStateForExport()                                     {}
int MainComponent::addClipToTrack (int, int, int, const juce::String&)                { return -1; }
int MainComponent::addClipToSelectedTrackAt (int, int, const juce::String&)           { return -1; }
void MainComponent::showAudioImportDialog()                                           {}
void MainComponent::showVideoImportDialog()                                           {}
void MainComponent::showMidiImportDialog()                                            {}
void MainComponent::showMidiImportDialogFromFile (const juce::File&)                  {}
void MainComponent::importGeneratedProjectAsNewTab (const MusicProject&, const juce::String&) {}
void MainComponent::addTrackInstrumentToCollection (int)                              {}

// Panels, workspaces, editor windows and plug-in editors.
void MainComponent::setLowerPanelTab (int)                                            {}
void MainComponent::switchWorkspace (WorkspaceView)                                   {}
void MainComponent::showWorkspaceWindow (WorkspaceView)                               {}
void MainComponent::toggleAIPanelDetached()                                           {}
void MainComponent::toggleLowerPanelDetached()                                        {}
void MainComponent::showMidiEditorWindow (int)                                        {}
void MainComponent::showDrumSequencerWindow (int)                                     {}
void MainComponent::showResponsivePianoRollWindow()                                   {}
void MainComponent::showVideoPreviewWindow (const juce::String&)                      {}
void MainComponent::showMidiReferenceGeneratorWindow()                                {}
bool MainComponent::openPluginEditorForTrack (int, bool, bool)                        { return false; }
void MainComponent::syncVideoPreviewToTransport()                                     {}

// Keys, forwarders and the track and instrument dialogs.
bool MainComponent::keyPressed (const juce::KeyPress&)                                { return false; }
void MainComponent::setKeyBindings (const KeyBindings&)                               {}
void MainComponent::saveKeyBindings()                                                 {}
void MainComponent::timelineScrollBy (int, int)                                       {}
void MainComponent::timelineHandleWheel (const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
void MainComponent::showMidiExportDialog()                                            {}
void MainComponent::showAudioExportDialog()                                           {}
void MainComponent::quickAudioExport()                                                {}
void MainComponent::showTrackAddMenu()                                                {}
void MainComponent::showAddTrackDialog()                                              {}
void MainComponent::showChangeInstrumentDialog (int, bool)                            {}
void MainComponent::showTemplateManagementDialog()                                    {}
