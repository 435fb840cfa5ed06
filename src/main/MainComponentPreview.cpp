// MainComponent: playing a generated song through the engine in place of the open song, which
// keeps its state and undo history meanwhile, and giving the engine back to the open song.
#include "main/MainComponent.h"

#include "mixing/ToolbarComponent.h"

#include <exception>

void MainComponent::previewGeneratedProject (const MusicProject& generated, const juce::String& previewId)
{
    if (generated.tracks.empty())
        return;

    if (generatedPreviewActive && generatedPreviewId == previewId)
    {
        if (transport.isPlaying())
        {
            transport.pause();
            audioEngine.releaseAllNotes();
        }
        else
        {
            transport.play();
        }
        if (toolbar != nullptr)
            toolbar->updateTransportDisplay();
        return;
    }

    stopPlayback();

    // The preview's rebuild replaces the open song's plug-in instances: what was tweaked in them
    // goes into the song first, so that the song's own rebuild at the end brings it back.
    capturePluginProgramStateFromProcessors();
    audioEngine.captureMasterFxState (project);
    publishSongText();

    previewProject = generated;
    previewProject.ensureTabsExist();
    previewProject.activeTabIndex = juce::jlimit (0, juce::jmax (0, (int) previewProject.tabs.size() - 1),
                                                  previewProject.activeTabIndex);
    generatedPreviewId = previewId;
    generatedPreviewActive = true;

    try
    {
        playThroughEngine (previewProject);
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("previewGeneratedProject failed: ") + e.what());
        generatedPreviewActive = false;
        generatedPreviewId.clear();
        try { playThroughEngine (project); }
        catch (...) {}
        return;
    }

    transport.setTempoBpm (previewProject.tempoBpm);
    transport.setPpq (previewProject.ppq);
    transport.seek (0);
    transport.play();
    if (toolbar != nullptr)
        toolbar->updateTransportDisplay();
}

void MainComponent::restoreMainProjectAudioAfterPreview()
{
    if (! generatedPreviewActive)
        return;

    generatedPreviewActive = false;
    generatedPreviewId.clear();
    previewProject = MusicProject();
    transport.setTempoBpm (project.tempoBpm);
    transport.setPpq (project.ppq);

    try
    {
        playThroughEngine (project);
        lastRoutingSignature = buildAudioRoutingSignature();
    }
    catch (const std::exception& e)
    {
        // The signature stays as it was, so the next change rebuilds.
        juce::Logger::writeToLog (juce::String ("restoreMainProjectAudioAfterPreview failed: ") + e.what());
    }
    catch (...)
    {
        juce::Logger::writeToLog ("restoreMainProjectAudioAfterPreview failed with unknown error.");
    }
}

bool MainComponent::isGeneratedPreviewActive (const juce::String& previewId) const
{
    return generatedPreviewActive && (previewId.isEmpty() || previewId == generatedPreviewId);
}

void MainComponent::playThroughEngine (MusicProject& song)
{
    // An editor window must never outlive the instance it shows, and this rebuild replaces them.
    pluginHost.closeAllPluginEditors();
    audioEngine.stopAllSound();
    audioEngine.refreshAudioClipCache (song);
    // The rebuild publishes the song to the audio thread and the sequencer before it builds.
    audioEngine.rebuildTrackProcessors (song);
    audioEngine.setActiveTabTrackIndices (song.getActiveTabTrackIndices());
}
