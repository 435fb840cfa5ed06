// Commands whose dialogs, windows or commands are not built yet: each does nothing (or gives a
// neutral answer) until then, and moves into a file of its own when it is built.
#include "main/MainComponent.h"

// Project, backup, tab and preview commands.
bool MainComponent::newProject()                                                      { return false; }
bool MainComponent::openProject()                                                     { return false; }
bool MainComponent::saveProjectAs()                                                   { return false; }
void MainComponent::showBackupHistory()                                               {}
juce::File MainComponent::captureAIPreApplyBackup (const juce::String&)               { return {}; }
bool MainComponent::restoreFromBackupFile (const juce::File&)                         { return false; }
void MainComponent::switchToTab (int)                                                 {}
void MainComponent::createNewTab (const juce::String&)                                {}
void MainComponent::deleteTab (int, bool, bool)                                       {}
void MainComponent::closeOtherTabs (int)                                              {}
void MainComponent::renameTab (int, const juce::String&)                              {}
void MainComponent::previewGeneratedProject (const MusicProject&, const juce::String&) {}
void MainComponent::restoreMainProjectAudioAfterPreview()                             {}
bool MainComponent::isGeneratedPreviewActive (const juce::String&) const              { return false; }

// Recording and transport.
void MainComponent::togglePlayPause()                                                 {}
void MainComponent::stopPlayback()                                                    {}
void MainComponent::setRecordingEnabled (bool)                                        {}
bool MainComponent::ensureRecordingTarget()                                           { return false; }
juce::File MainComponent::buildAudioRecordingOutputFile() const                       { return {}; }
bool MainComponent::flushRecordingTake()                                              { return false; }
void MainComponent::setAutosaveIntervalMinutes (int)                                  {}
void MainComponent::setRecordAudioInputEnabled (bool)                                 {}
void MainComponent::setRecordOverdubMode (bool)                                       {}

// Note edits.
bool MainComponent::quantizeSelectedClipNotes()                                       { return false; }
bool MainComponent::quantizeSelectedClipNotes (int, int, bool, int, int)              { return false; }
bool MainComponent::quantizeClipNotes (int, int, int, int, bool, int, int, int, int)  { return false; }
bool MainComponent::quantizeActiveTabNotes (int, int, bool, int, int, int, int)       { return false; }
bool MainComponent::shiftClipNotes (int, int, int, int, int)                          { return false; }
bool MainComponent::shiftActiveTabNotes (int, int, int)                               { return false; }

// Settings, shortcut sheet and updates.
void MainComponent::showSettingsDialog (int, std::function<void()>)                  {}
void MainComponent::showAudioSettingsDialog()                                         {}
void MainComponent::showShortcutList()                                                {}
void MainComponent::checkForAppUpdates (bool)                                         {}
void MainComponent::promptToInstallUpdate()                                           {}
void MainComponent::debugStageUpdateAvailable()                                       {}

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
