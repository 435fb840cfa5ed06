// Commands whose dialogs, windows or commands are not built yet: each does nothing (or gives a
// neutral answer) until then, and moves into a file of its own when it is built.
#include "main/MainComponent.h"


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
void MainComponent::showTrackAddMenu()                                                {}
void MainComponent::showAddTrackDialog()                                              {}
void MainComponent::showChangeInstrumentDialog (int, bool)                            {}
void MainComponent::showTemplateManagementDialog()                                    {}
