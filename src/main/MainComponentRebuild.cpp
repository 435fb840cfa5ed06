// MainComponent: rebuilding the track processors off the caller's stack, behind the loading
// overlay, one rebuild at a time.
#include "main/MainComponent.h"

#include "audio/BackgroundPluginScan.h"
#include "main/SkippedPluginFiles.h"


namespace
{
    constexpr int kRetryDelayMs = 150;

    void log (const juce::String& message)
    {
        juce::Logger::writeToLog (message);
    }
}

void MainComponent::rebuildProcessorsAsync (std::function<void()> onComplete)
{
    bool idle = false;
    if (! rebuildInProgress.compare_exchange_strong (idle, true))
    {
        // Requests are never queued, only retried: each retry rebuilds the song as it is then.
        log ("rebuildProcessorsAsync: already in progress, retrying after current rebuild.");
        ++rebuildRetriesPending;
        delayedCalls.callAfterDelay (kRetryDelayMs, [this, callback = std::move (onComplete)]() mutable
        {
            --rebuildRetriesPending;
            rebuildProcessorsAsync (std::move (callback));
        });
        return;
    }

    // A request that fails half way (out of memory) leaves no rebuild claimed, or every later
    // request would wait for one that never runs.
    bool posted = false;
    try
    {
        audioEngine.updateProjectSnapshot (project);
        loadingOverlay.show (*this);

        const auto reopenIndex = findTrackWithOpenEditor();
        pluginHost.closeAllPluginEditors();

        auto rebuild = [safeThis = SafeThis (this), hosting = pluginHostingEnabled, reopenIndex,
                        callback = std::move (onComplete)]() mutable
        {
            if (safeThis != nullptr)
                safeThis->runProcessorRebuild (hosting, reopenIndex, std::move (callback));
        };

        // Plug-in files the song names by path that were never scanned are scanned beside the
        // window first (a plug-in may hold its scan for the scan's whole time limit); the rebuild
        // then finds them known.
        const auto unscanned = pluginHostingEnabled ? pluginHost.unscannedFilesNamedBy (pluginIdsOfSong (project)) : juce::StringArray();
        if (! unscanned.isEmpty())
            posted = BackgroundPluginScan::resolveFiles (pluginHost, unscanned,
                [safeThis = SafeThis (this), rebuild = std::move (rebuild)] (std::map<juce::String, juce::PluginDescription> instruments) mutable
                {
                    if (safeThis == nullptr)
                        return;
                    safeThis->nameScannedInstruments (instruments);
                    rebuild();
                });
        else
            posted = juce::MessageManager::callAsync (std::move (rebuild));
    }
    catch (...)
    {
        rebuildInProgress.store (false);
        loadingOverlay.hide();
        throw;
    }
    if (! posted)
    {
        log ("rebuildProcessorsAsync: the rebuild could not be posted.");
        rebuildInProgress.store (false);
        loadingOverlay.hide();
    }
}

void MainComponent::editThenRebuild (const juce::String& name, const std::function<void (MusicProject&)>& change,
                                     std::function<void()> onRebuilt)
{
    const auto chosen = chosenNow();
    project.pushUndoSnapshot (name);
    change (project);
    if (! endEdit (chosen))
    {
        projectChanged();
        return;
    }
    rebuildProcessorsAsync (std::move (onRebuilt));
}

juce::StringArray MainComponent::pluginIdsOfSong (const MusicProject& song)
{
    juce::StringArray ids;
    for (const auto& track : song.tracks)
    {
        if (track.instrument.namesPlugin())
            ids.add (track.instrument.pluginId);
        for (const auto& slot : track.fxChain)
            ids.add (slot.pluginId);
    }
    for (const auto& slot : song.masterFxChain)
        ids.add (slot.pluginId);
    return ids;
}

void MainComponent::nameScannedInstruments (const std::map<juce::String, juce::PluginDescription>& instruments)
{
    // As a rebuild that scanned the file itself does: the instrument is named by its identifier.
    for (auto& track : project.tracks)
        if (const auto found = instruments.find (track.instrument.pluginId.trim()); found != instruments.end())
        {
            const auto identifier = found->second.createIdentifierString().trim();
            track.instrument.pluginId = identifier.isNotEmpty() ? identifier : found->second.fileOrIdentifier;
        }
}

int MainComponent::findTrackWithOpenEditor() const
{
    if (! pluginHost.hasOpenPluginEditors())
        return -1;

    const auto* open = pluginHost.getOpenEditorPlugin();
    if (open == nullptr)
        return -1;

    for (int i = 0; i < audioEngine.getTrackProcessorCount(); ++i)
        if (auto* strip = audioEngine.getTrackProcessor (i))
            if (auto plugin = strip->getInstrument().getPlugin(); plugin != nullptr && &plugin->getInstance() == open)
                return i;
    return -1;
}

void MainComponent::runProcessorRebuild (bool hosting, int reopenIndex, std::function<void()> onComplete)
{
    // An editor opened since the request must not outlive the instances this rebuild replaces.
    pluginHost.closeAllPluginEditors();
    audioEngine.setPluginHostingEnabled (hosting);

    // A loaded song gets its plug-ins as its file stores them, never the old song's running ones.
    // Edits made to it since it was loaded stay unsaved, whatever the rebuild writes into it.
    const bool editedSinceLoad = projectLoadPending && (inPlaceEditsDueMs > 0.0 || songTextPublisher.handedOverSinceSaved());
    if (projectLoadPending)
        audioEngine.releasePluginInstances();

    // A rebuild that throws is tried once more without plug-ins; hosting stays on for the next.
    const auto retryWithoutPlugins = [this] (const juce::String& reason)
    {
        log (reason);
        audioEngine.setPluginHostingEnabled (false);
        try { audioEngine.rebuildTrackProcessors (project); }
        catch (...) {}
    };
    try
    {
        audioEngine.rebuildTrackProcessors (project);
    }
    catch (const std::exception& e)
    {
        retryWithoutPlugins (juce::String ("rebuildProcessorsAsync failed: ") + e.what());
    }
    catch (...)
    {
        retryWithoutPlugins ("rebuildProcessorsAsync failed (unknown).");
    }

    // Cleared before the completion steps: a request made by them starts a new cycle at once.
    rebuildInProgress.exchange (false);
    loadingOverlay.hide();

    try { audioEngine.releaseAllNotes(); }
    catch (...) {}

    try
    {
        completeProcessorRebuild (reopenIndex, editedSinceLoad);
        if (onComplete)
            onComplete();
    }
    catch (const std::exception& e)
    {
        log (juce::String ("rebuildProcessorsAsync completion failed: ") + e.what());
    }
    catch (...)
    {
    }
}

void MainComponent::completeProcessorRebuild (int reopenIndex, bool editedSinceLoad)
{
    capturePluginProgramStateFromProcessors();
    lastRoutingSignature = buildAudioRoutingSignature();
    syncBackupContext();

    publishSongText();
    if (projectLoadPending && ! editedSinceLoad)
        takePublishedSongAsSaved();
    // The song has opened, plug-ins and all: only now may the next start reopen it, and only now
    // is it known which of its plug-ins were skipped (a scan of this load may have skipped one).
    const bool loaded = projectLoadPending;
    if (loaded)
        projectManager.addRecentFile (projectManager.currentFile);
    projectLoadPending = false;

    normalizeSelection();
    transport.setTempoBpm (project.tempoBpm);
    transport.setPpq (project.ppq);
    audioEngine.refreshAudioClipCache (project);

    refreshViewsAfterChange();
    if (loaded && pluginHostingEnabled)
        SkippedPluginFiles::showSkippedInSong (this, project, pluginHost);

    if (reopenIndex >= 0 && reopenIndex < (int) project.tracks.size())
        openPluginEditorForTrack (reopenIndex, false, true);
}
