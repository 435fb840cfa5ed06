// MainComponent: its members, construction in its fixed order, teardown, the settings read at
// start, the engines' callbacks and the deferred start-up tasks.
#include "main/MainComponent.h"

#include "app/foundation/CrashLog.h"
#include "app/foundation/L10n.h"
#include "app/foundation/SettingsFile.h"
#include "assistant/AIPanelComponent.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/AiPanelResizeHandleComponent.h"
#include "main/MainCommands.h"
#include "main/DrumSequencerWindow.h"
#include "main/FileBox.h"
#include "main/KeyboardFocusKeeper.h"
#include "main/MidiReferenceGeneratorWindow.h"
#include "main/ModalScrimComponent.h"
#include "main/PanelDockWindow.h"
#include "main/PianoRollWindow.h"
#include "main/ClearedShortcuts.h"
#include "main/FixedKeys.h"
#include "main/ProjectFileChooser.h"
#include "main/ResponsivePianoRollWindow.h"
#include "main/SongFileProgress.h"
#include "main/StatusBarComponent.h"
#include "main/VideoPreviewWindow.h"
#include "main/WelcomeTipsCard.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/ToolbarComponent.h"
#include "settings/SettingsComponent.h"

namespace
{
    constexpr int kTimerHz = 20;
    constexpr int kWelcomeCardDelayMs = 1200;
    constexpr int kNoticeRetryMs = 250;
    constexpr int kUpdateCheckDelayMs = 8000;
    constexpr int kTooltipDelayMs = 450;
    constexpr int kMaxInputLatencyMs = 250;

    constexpr const char* kWelcomeCardShownKey = "welcomeCardShown";
    constexpr const char* kDisabledMidiInput = "__DISABLED__";

    bool commandLineAsksForSnapshot (const juce::String& commandLine)
    {
        return commandLine.containsIgnoreCase ("--ui-shot");
    }

    /** Runs `show` once no box waiting for an answer is open (a first start's alpha notice): a
        start-up notice shown beside such a box would cover it or be hidden behind it. */
    void showWhenNoBoxIsOpen (DelayedCalls& calls, std::function<void()> show)
    {
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0)
        {
            show();
            return;
        }
        calls.callAfterDelay (kNoticeRetryMs, [&calls, show = std::move (show)]() mutable { showWhenNoBoxIsOpen (calls, std::move (show)); });
    }

    /** Runs `say` once `window` has held the keys at two checks in a row with no box open: a
        start-up notice is said where the user is, and never takes the keys from a window that has
        not had them yet. */
    void sayWhereTheUserIs (DelayedCalls& calls, juce::Component& window, std::function<void()> say, bool heldBefore = false)
    {
        const bool holds = window.isShowing() && window.hasKeyboardFocus (true)
                        && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        if (holds && heldBefore)
        {
            say();
            return;
        }
        calls.callAfterDelay (kNoticeRetryMs, [&calls, &window, say = std::move (say), holds]() mutable
        {
            sayWhereTheUserIs (calls, window, std::move (say), holds);
        });
    }
}

std::atomic<MainComponent*> MainComponent::instanceForCrashSave { nullptr };

MainComponent::MainComponent() : MainComponent (Options()) {}

MainComponent::MainComponent (Options options)
    : clock (std::move (options.clock)),
      browserLauncher (std::move (options.launchBrowser)),
      quitRequester (std::move (options.requestQuit)),
      autosaveWriter (std::move (options.writeAutosave)),
      commandLine (options.commandLine),
      warnWithoutAudioOutput (options.warnWithoutAudioOutput),
      crashSaveCopy (CrashLog::recoveryFile()),
      audioEngine (std::move (options.audioDeviceType))
{
    instanceForCrashSave.store (this);
    projectManager.chooseFile = ProjectFileChooser::chooseWithSystemDialog;
    projectManager.runSongRead = [this] (const juce::File& file, const ProjectManager::ReadWithProgress& read)
    {
        SongFileProgress::read (*this, file, read);
    };
    projectManager.runSongWrite = [this] (const juce::File& file, juce::int64 bytes, const ProjectManager::WriteWithProgress& write)
    {
        SongFileProgress::write (*this, file, bytes, write);
    };
    // A save writes the text the song-text worker made, which costs only the tracks changed last.
    projectManager.madeSongText = [this] (const MusicProject& song)
    {
        if (&song != &project)
            return ProjectManager::SongTextParts();
        publishSongText();
        songTextPublisher.waitUntilDelivered();
        return songTextPublisher.deliveredNewestText() ? crashSaveCopy.readyParts() : ProjectManager::SongTextParts();
    };
    pluginHost.loadPluginList();
    loadKeyBindings();

    transport.setTempoBpm (project.tempoBpm);
    transport.setPpq (project.ppq);

    // One connection: the engine hands every published song to the sequencer as well.
    midiEngine.setDeviceManager (&audioEngine.getDeviceManager());
    audioEngine.connect ({ transport, midiSequencer, &midiEngine, &audioRecorder, &pluginHost });
    audioEngine.updateProjectSnapshot (project);
    audioEngine.setPluginHostingEnabled (pluginHostingEnabled);

    installEngineCallbacks();
    updateMidiMonitoringTarget();

    if (SettingsFile settings; settings.isValidFile())
        midiLearnManager.loadFromProperties (settings);

    buildPanels();
    updateWorkspaceVisibility();
    loadPersistedMidiSettings();
    authManager.addListener (this);

    setWantsKeyboardFocus (true);
    // Not past a box opened meanwhile (a song's question at start-up, a file box): grabbing the
    // keys would take them from the box, which the window manager then leaves without them.
    juce::MessageManager::callAsync ([safeThis = SafeThis (this)]
    {
        if (safeThis != nullptr && safeThis->isShowing() && ! safeThis->isCurrentlyBlockedByAnotherModalComponent())
            safeThis->grabKeyboardFocus();
    });

    tooltipWindow = std::make_unique<juce::TooltipWindow> (this, kTooltipDelayMs);
    focusKeeper = std::make_unique<KeyboardFocusKeeper> (*this);

    welcomeCard = std::make_unique<WelcomeTipsCard> (*this);
    addChildComponent (*welcomeCard);
    scheduleWelcomeCard();

    setSize (1600, 994);
    startTimerHz (kTimerHz);
    projectChanged();
    takePublishedSongAsSaved();
    startupSongUntouched = true;

    scheduleStartupTasks();
    recentInstruments.loadFromAppData();
    vstCollections.loadFromAppData();
}

MainComponent::~MainComponent()
{
    // A running export is ended first, while everything its worker and its end reach still exists.
    if (exportDialog != nullptr)
        exportDialog->endRunningExport();

    // No editor window may outlive the plug-in instance it shows.
    pluginHost.closeAllPluginEditors();
    // A settings dialog still open (closed at quit, after this) drops its pages, which reach in here.
    SettingsComponent::releaseOwnerOfOpenDialogs (*this);

    authManager.removeListener (this);
    auto* self = this;
    instanceForCrashSave.compare_exchange_strong (self, nullptr);
    stopTimer();
    // A normal end: the song was saved or its changes given up, so its crash copy goes.
    crashSaveCopy.removeFromDisk();

    // The callback must let go of the parts it reads before any of them is destroyed.
    audioEngine.disconnect();
    audioEngine.setAudioClipFilesDecodedCallback (nullptr);
    midiEngine.setNoteHandler (nullptr);
    midiEngine.setControllerHandler (nullptr);
    midiEngine.disableInput();

    // Floating workspace windows own themselves, but their pages hold this component: they go with
    // it, before the panels, as do the dock windows that show panels they do not own.
    for (auto& [view, window] : workspaceWindows)
        delete window.getComponent();
    aiPanelDockWindow.reset();
    lowerPanelDockWindow.reset();
}

//==============================================================================
void MainComponent::installEngineCallbacks()
{
    audioEngine.onTrackPluginFallback = [this] (int trackIndex, const juce::String& reason)
    {
        setStatusMessage (L10n::trackPluginFallbackStatus (trackIndex, reason));
    };
    audioEngine.setAudioClipFilesDecodedCallback ([this] { audioClipFilesDecoded(); });

    midiEngine.setNoteHandler ([this] (const juce::MidiMessage& message) { handleRecordedMidi (message); });
    midiEngine.setControllerHandler ([this] (int channel, int controller, int value)
    {
        constexpr int kSustainPedal = 64;
        if (controller == kSustainPedal && transport.isRecording() && midiRecorder.isArmed()
            && midiRecorder.handleSustainPedal (project, value >= 64, transport.getPlayheadTick()))
            recordedNotesChanged();

        midiLearnManager.handleCC (channel, controller, value);
    });
}

void MainComponent::handleRecordedMidi (const juce::MidiMessage& message)
{
    if (! transport.isRecording() || ! transport.isPlaying() || ! ensureRecordingTarget())
        return;

    if (! midiRecorder.isArmed())
    {
        changeInTake();
        midiRecorder.beginTake (selectedTrackIndex, selectedClipIndex, transport.getPlayheadTick());
        audioEngine.setMidiTakeActive (true);
        if (transport.isPlaying())
            audioEngine.panicAllNotesOff();
    }

    // The note sounded when it was played: move it back by the input's latency, within reason.
    int tick = transport.getPlayheadTick();
    if (message.getTimeStamp() > 0.0)
    {
        const auto latencyMs = juce::jlimit (0.0, (double) kMaxInputLatencyMs,
                                             juce::Time::getMillisecondCounter() - message.getTimeStamp() * 1000.0);
        const auto latencyTicks = (int) std::lround (project.ppq * project.tempoBpm / 60000.0 * latencyMs);
        tick = juce::jmax (0, tick - latencyTicks);
    }

    if (midiRecorder.handleMidiMessage (project, message, tick))
        recordedNotesChanged();
}

//==============================================================================
void MainComponent::buildPanels()
{
    toolbar = std::make_unique<ToolbarComponent> (*this);
    inspector = std::make_unique<InspectorComponent> (*this);
    inspector->onRailModeChanged = [this] (bool rail) { setInspectorCollapsed (rail); };
    statusBar = std::make_unique<StatusBarComponent> (*this);
    timeline = std::make_unique<TimelineComponent> (*this);
    lowerPanel = std::make_unique<LowerPanelComponent> (*this);

    mixerPage = std::make_unique<MixerWorkspaceComponent> (*this);
    effectsPage = std::make_unique<EffectsWorkspaceComponent> (*this);
    aiWorkspacePage = std::make_unique<AiWorkspaceComponent> (*this, 0);
    midiEditorPage = std::make_unique<PianoRollComponent> (*this);

    auto roll = std::make_unique<PianoRollComponent> (*this);
    midiEditorWindowRoll = roll.get();
    midiEditorWindow = std::make_unique<PianoRollWindow> (std::move (roll));
    midiEditorWindow->onUnusedKey = MainCommands::editorWindowKeys (*this);
    pluginHost.onUnusedEditorKey = [keys = MainCommands::editorWindowKeys (*this)] (const juce::KeyPress& key)
    {
        if (! EditorWindow::isCloseKey (key))
            return keys (key);
        // The host shows one editor window at a time: Escape hides it, as its close button does.
        for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
            if (auto* window = dynamic_cast<PluginHost::PluginEditorWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (window->isVisible())
                    window->closeButtonPressed();
        return true;
    };

    aiPanel = std::make_unique<AIPanelComponent> (*this);
    aiPanelResizeHandle = std::make_unique<AiPanelResizeHandleComponent>();
    aiPanelResizeHandle->getCurrentWidth = [this] { return aiPanelWidth; };
    aiPanelResizeHandle->onWidthChanged = [this] (int width) { setAIPanelWidth (width); };

    backupBrowser = std::make_unique<BackupBrowserComponent> (*this);
    exportDialog = std::make_unique<ExportDialogComponent> (*this);

    for (juce::Component* panel : { (juce::Component*) toolbar.get(), (juce::Component*) statusBar.get(),
                                    (juce::Component*) lowerPanel.get(), (juce::Component*) timeline.get(),
                                    (juce::Component*) inspector.get(), (juce::Component*) mixerPage.get(),
                                    (juce::Component*) effectsPage.get(), (juce::Component*) midiEditorPage.get(),
                                    (juce::Component*) aiWorkspacePage.get(), (juce::Component*) aiPanel.get(),
                                    (juce::Component*) aiPanelResizeHandle.get() })
        addAndMakeVisible (panel);

    modalScrim = std::make_unique<ModalScrimComponent>();
    addChildComponent (*modalScrim);
    addChildComponent (*backupBrowser);
    addChildComponent (*exportDialog);
}

//==============================================================================
void MainComponent::loadKeyBindings()
{
    if (SettingsFile settings; settings.isValidFile())
        keyBindings.loadFromProperties (settings);
    const auto cleared = FixedKeys::clearUnreachable (keyBindings);
    if (cleared.empty() || commandLineAsksForSnapshot (commandLine))
        return;
    delayedCalls.callAfterDelay (kWelcomeCardDelayMs, [this, cleared]
    {
        sayWhereTheUserIs (delayedCalls, *this, [this, cleared]
        {
            ClearedShortcuts::show (this, cleared);
            // Said once: the settings file keeps the cleared shortcuts, so the next start has none to clear.
            saveKeyBindings();
        });
    });
}

void MainComponent::loadPersistedMidiSettings()
{
    SettingsFile settings;
    if (! settings.isValidFile())
        return;

    const auto tickValue = [&] (const char* key, int current)
    {
        return juce::jlimit (1, 1920, settings.getIntValue (key, current));
    };
    midiRecorder.quantizeEnabled = settings.getBoolValue ("midi.recordQuantizeEnabled", midiRecorder.quantizeEnabled);
    midiRecorder.quantizeTicks = tickValue ("midi.recordQuantizeTick", midiRecorder.quantizeTicks);
    midiRecorder.minNoteTicks = tickValue ("midi.recordMinDurationTick", midiRecorder.minNoteTicks);
    midiRecorder.overdub = settings.getBoolValue ("midi.recordOverdub", false);
    recordAudioInput = settings.getBoolValue ("record.audioInput", false);

    const auto minutes = settings.getIntValue ("project.autosaveMinutes", 30);
    autosaveIntervalMinutes = minutes < 1 ? 0 : juce::jmin (minutes, 240);

    pluginHostingEnabled = settings.getBoolValue ("plugins.hostingEnabled", true);
    midiEngine.filterAftertouch.store (settings.getBoolValue ("midi.filterAftertouch", false));
    midiEngine.filterSysEx.store (settings.getBoolValue ("midi.filterSysEx", true));
    midiEngine.filterProgramChange.store (settings.getBoolValue ("midi.filterProgramChange", false));
    midiEngine.filterPitchBend.store (settings.getBoolValue ("midi.filterPitchBend", false));

    const auto input = settings.getValue ("midi.inputDeviceId").trim();
    bool connected = false;
    for (const auto& device : juce::MidiInput::getAvailableDevices())
        connected = connected || device.identifier == input;

    if (input == kDisabledMidiInput)
        midiEngine.disableInput();
    else if (connected && input != MidiEngine::allInputsId)
        midiEngine.enableInput (input);
    else
        midiEngine.enableAllInputs();

    applyBackupSettings();
}

void MainComponent::applyBackupSettings()
{
    // Clamped as the settings page clamps them, so a restart keeps the user's backup limits.
    SettingsFile settings;
    const auto currentSeconds = (int) ((backupManager.getAutoBackupIntervalMs() + 500) / 1000);
    const auto seconds = juce::jmax (5, settings.getIntValue ("backup.autoIntervalSec", currentSeconds));
    const auto maximum = juce::jlimit (5, 500, settings.getIntValue ("backup.maxPerProject", backupManager.getMaxBackupsPerProject()));
    backupManager.setAutoBackupIntervalMs ((juce::int64) seconds * 1000);
    backupManager.setMaxBackupsPerProject (maximum);
}

//==============================================================================
void MainComponent::scheduleWelcomeCard()
{
    {
        // An unreadable settings file counts as a first start; the key is written at once, before
        // anything is shown, so the card appears once per user.
        SettingsFile settings (0);
        if (settings.isValidFile() && settings.getBoolValue (kWelcomeCardShownKey, false))
            return;
        settings.setValue (kWelcomeCardShownKey, true);
        settings.save();
    }

    if (commandLineAsksForSnapshot (commandLine))
        return;

    delayedCalls.callAfterDelay (kWelcomeCardDelayMs, [this]
    {
        showWhenNoBoxIsOpen (delayedCalls, [this] { showWelcomeCard(); });
    });
}

void MainComponent::showWelcomeCard()
{
    if (welcomeCard == nullptr)
        return;
    welcomeCard->setLoginVisible (! authManager.isLoggedIn());
    welcomeCard->repaint();
    welcomeCard->setVisible (true);
    welcomeCard->toFront (false);
}

void MainComponent::authStateChanged()
{
    if (welcomeCard == nullptr)
        return;
    welcomeCard->setLoginVisible (! authManager.isLoggedIn());
    welcomeCard->repaint();
}

void MainComponent::scheduleStartupTasks()
{
    delayedCalls.callAfterDelay (kUpdateCheckDelayMs, [this] { checkForAppUpdates (true); });

    authManager.verifyAsync ([safeThis = SafeThis (this)] (const AuthManager::AuthResult&)
    {
        if (safeThis != nullptr)
            safeThis->authStateChanged();
    });

    if (! warnWithoutAudioOutput || commandLineAsksForSnapshot (commandLine))
        return;

    // Shown with the welcome card, after the window's own first notice has come up, and only
    // once that notice is answered.
    delayedCalls.callAfterDelay (kWelcomeCardDelayMs, [this]
    {
        showWhenNoBoxIsOpen (delayedCalls, [this]
        {
            if (audioEngine.hasValidOutputDevice())
                return;

            juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                    L10n::text ("No Audio Output", "オーディオ出力なし"),
                                                    L10n::text ("No valid audio output device is available. Open Settings (toolbar gear button) and choose an output device on the Audio/MIDI page.",
                                                                "有効なオーディオ出力デバイスがありません。ツールバーの「⚙ 設定」からオーディオ/MIDIページを開き、出力デバイスを選択してください。"));
        });
    });
}

void MainComponent::reopenMostRecentProject()
{
    // A song from the command line or a crash recovery, or one the user already changed, stays.
    if (! startupSongUntouched || projectManager.currentFile.existsAsFile() || hasUnsavedChanges())
        return;

    for (const auto& path : projectManager.getRecentFiles())
    {
        const juce::File file (path.trim());
        if (path.trim().isNotEmpty() && juce::File::isAbsolutePath (path.trim()) && file.existsAsFile())
        {
            openProjectFile (file);
            return;
        }
    }
}

