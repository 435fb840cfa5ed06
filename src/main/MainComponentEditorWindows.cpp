// MainComponent: the floating MIDI editor, the drum sequencer, falling-note and variation generator
// windows, and the silent video preview that follows the transport.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/WindowPlacement.h"
#include "app/foundation/Theme.h"
#include "editors/DrumSequencerComponent.h"
#include "editors/MidiReferenceGeneratorComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "main/DrumSequencerWindow.h"
#include "main/MainCommands.h"
#include "main/MidiReferenceGeneratorWindow.h"
#include "main/PianoRollWindow.h"
#include "main/ResponsivePianoRollWindow.h"
#include "main/VideoPreviewContent.h"
#include "main/VideoPreviewWindow.h"

namespace
{
    /** How far a playing preview may run apart from the transport before it is moved back. */
    constexpr double kVideoDriftSeconds = 0.1;

    VideoPreviewContent* contentOf (VideoPreviewWindow* window)
    {
        return window != nullptr ? dynamic_cast<VideoPreviewContent*> (window->getContentComponent()) : nullptr;
    }

    /** The window a posted close may delete: still the one held and not shown again meanwhile. */
    template <typename Window>
    bool closeStillWanted (const juce::Component::SafePointer<Window>& closed, const std::unique_ptr<Window>& held)
    {
        return closed != nullptr && closed.getComponent() == held.get() && ! closed->isVisible();
    }
}

void MainComponent::showMidiEditorWindow (int focusTick)
{
    if (midiEditorWindow == nullptr)
        return;

    // The window joins the desktop when first shown, so the hub builds without a display; later
    // it opens where the user left it.
    if (! midiEditorWindow->isOnDesktop())
    {
        midiEditorWindow->addToDesktop();
        WindowPlacement::recentreOver (*midiEditorWindow, this);
    }
    midiEditorWindow->setVisible (true);
    midiEditorWindow->toFront (true);

    if (midiEditorWindowRoll == nullptr)
        return;
    if (focusTick < 0)
        midiEditorWindowRoll->refresh();
    else
        midiEditorWindowRoll->refreshAndScrollTo (focusTick);

    // Posted, so the window is active first.
    juce::MessageManager::callAsync ([roll = juce::Component::SafePointer<PianoRollComponent> (midiEditorWindowRoll)]
    {
        if (roll != nullptr && roll->isShowing())
            roll->grabKeyboardFocus();
    });
}

void MainComponent::showDrumSequencerWindow (int trackIndex)
{
    if (trackIndex < 0)
        trackIndex = selectedTrackIndex;
    if (trackIndex < 0 || trackIndex >= (int) project.tracks.size())
        return;

    if (drumSequencerWindow != nullptr)
    {
        if (drumSequencer != nullptr && drumSequencer->getTrackIndex() == trackIndex)
        {
            drumSequencerWindow->setVisible (true);
            drumSequencerWindow->toFront (true);
            drumSequencer->refresh();
            return;
        }
        // One drum sequencer at a time.
        drumSequencer = nullptr;
        drumSequencerWindow.reset();
    }

    auto sequencer = std::make_unique<DrumSequencerComponent> (*this, trackIndex);
    drumSequencer = sequencer.get();

    // The title keeps the name the track has now.
    auto window = std::make_unique<DrumSequencerWindow> ("Drum Sequencer - " + project.tracks[(size_t) trackIndex].name,
                                                         juce::Colour (0xff26262a));
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    window->setResizable (true, false);
    window->setResizeLimits (480, 200, 1400, 800);
    window->setContentOwned (sequencer.release(), true);
    // Taller for a pattern of more than the eight default voices.
    WindowPlacement::centreOver (*window, this, 720, juce::jmax (348, drumSequencer->getHeight() + 18));
    window->onClose = [safeThis = SafeThis (this), closed = juce::Component::SafePointer<DrumSequencerWindow> (window.get())]
    {
        if (safeThis == nullptr || ! closeStillWanted (closed, safeThis->drumSequencerWindow))
            return;
        safeThis->drumSequencerWindow.reset();
        safeThis->drumSequencer = nullptr;
    };
    window->setVisible (true);
    drumSequencerWindow = std::move (window);
}

void MainComponent::showResponsivePianoRollWindow()
{
    if (responsivePianoRollWindow != nullptr)
    {
        if (responsivePianoRoll != nullptr)
        {
            responsivePianoRollWindow->setVisible (true);
            responsivePianoRollWindow->toFront (true);
            responsivePianoRoll->refresh();
            return;
        }
        responsivePianoRollWindow.reset();
    }

    auto view = std::make_unique<ResponsivePianoRollComponent> (*this);
    responsivePianoRoll = view.get();
    responsivePianoRoll->refresh();

    auto window = std::make_unique<ResponsivePianoRollWindow> ("Responsive Piano Roll", Theme::bgDarkest);
    window->view = responsivePianoRoll;
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    window->setResizable (true, true);
    window->setResizeLimits (600, 400, 3840, 2160);
    window->setContentOwned (view.release(), false);
    WindowPlacement::centreOver (*window, this, 1000, 750);
    window->onClose = [safeThis = SafeThis (this), closed = juce::Component::SafePointer<ResponsivePianoRollWindow> (window.get())]
    {
        if (safeThis == nullptr || ! closeStillWanted (closed, safeThis->responsivePianoRollWindow))
            return;
        // Practice ends before its view goes.
        if (auto* roll = safeThis->responsivePianoRoll; roll != nullptr && roll->isPracticeMode())
            roll->stopPractice();
        safeThis->responsivePianoRollWindow.reset();
        safeThis->responsivePianoRoll = nullptr;
    };
    window->setVisible (true);
    responsivePianoRollWindow = std::move (window);
    responsivePianoRoll->startTimerHz (60);
}

void MainComponent::showMidiReferenceGeneratorWindow()
{
    // The page keeps its reference and candidates while the window is only hidden.
    if (referenceGeneratorWindow != nullptr)
    {
        referenceGeneratorWindow->setVisible (true);
        referenceGeneratorWindow->toFront (true);
        return;
    }

    auto page = std::make_unique<MidiReferenceGeneratorComponent> (*this);
    page->setSize (980, 720);

    auto window = std::make_unique<MidiReferenceGeneratorWindow> (L10n::text ("MIDI Reference Generator", "MIDI参照ジェネレーター"),
                                                                  juce::Colour (0xff222226));
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    window->setResizable (true, false);
    window->setContentOwned (page.release(), true);
    window->setResizeLimits (720, 520, 1600, 1200);
    WindowPlacement::centreOver (*window, this, 980, 720);
    window->onClose = [safeThis = SafeThis (this), closed = juce::Component::SafePointer<MidiReferenceGeneratorWindow> (window.get())]
    {
        if (safeThis != nullptr && closeStillWanted (closed, safeThis->referenceGeneratorWindow))
            safeThis->referenceGeneratorWindow.reset();
    };
    window->setVisible (true);
    referenceGeneratorWindow = std::move (window);
}

//==============================================================================
void MainComponent::showVideoPreviewWindow (const juce::String& path)
{
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (! file.existsAsFile())
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon,
                                                L10n::text ("Video Preview", "動画プレビュー"),
                                                L10n::text ("Video file not found:\n", "動画ファイルが見つかりません:\n") + path);
        return;
    }

    if (videoPreviewWindow != nullptr && videoPreviewFile == path)
    {
        videoPreviewWindow->setVisible (true);
        videoPreviewWindow->toFront (true);
        // A closed preview stopped its video: shown again, it catches up with the transport.
        syncVideoPreviewToTransport();
        return;
    }

    // The file opens on the content's worker: its length and the first picture arrive later.
    auto content = std::make_unique<VideoPreviewContent> (file);
    content->onLoaded = [safeThis = SafeThis (this), path] (double durationSeconds)
    {
        if (safeThis == nullptr)
            return;
        safeThis->fillUnknownVideoClipDurations (path, durationSeconds);
        safeThis->syncVideoPreviewToTransport();
    };

    auto window = std::make_unique<VideoPreviewWindow> ("Video Preview", juce::Colour (0xff141420));
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    window->setResizable (true, true);
    window->setAlwaysOnTop (true);
    window->setContentOwned (content.release(), false);
    WindowPlacement::centreOver (*window, this, 480, 320);
    window->setResizeLimits (320, 220, 1920, 1080);
    window->onClose = [] {};
    window->setVisible (true);
    videoPreviewWindow = std::move (window);
    videoPreviewFile = path;

    syncVideoPreviewToTransport();
}

void MainComponent::fillUnknownVideoClipDurations (const juce::String& path, double durationSeconds)
{
    // Clips imported before their length was known; no undo step and no change notice.
    for (auto& track : project.tracks)
        for (auto& clip : track.videoClips)
            if (clip.filePath == path && clip.sourceDurationMs <= 0.0)
                clip.sourceDurationMs = durationSeconds * 1000.0;
}

void MainComponent::syncVideoPreviewToTransport()
{
    auto* content = contentOf (videoPreviewWindow.get());
    if (content == nullptr || ! videoPreviewWindow->isVisible() || ! content->isLoaded())
        return;

    const VideoClip* clip = nullptr;
    for (const auto& track : project.tracks)
    {
        for (const auto& candidate : track.videoClips)
        {
            if (candidate.filePath == videoPreviewFile)
            {
                clip = &candidate;
                break;
            }
        }
        if (clip != nullptr)
            break;
    }
    if (clip == nullptr)
        return;

    auto& video = content->getVideo();
    const auto tick = transport.getPlayheadTick();
    const auto end = juce::jmin ((juce::int64) clip->startTick + juce::jmax (clip->lengthTick, 1),
                                 (juce::int64) std::numeric_limits<int>::max());
    if (tick < clip->startTick || tick >= end)
    {
        video.stop();
        return;
    }

    // Past the video's own end the picture is left as it is.
    const auto seconds = transport.ticksToSeconds (tick - clip->startTick);
    const auto duration = video.getVideoDuration();
    if (duration <= 0.0 || duration <= seconds)
        return;

    // The video runs on its own clock while both play: it is moved only when the playhead jumped
    // (a seek, a loop's return) or the two drifted apart by more than a picture; while they stand
    // still, only when the playhead moved. Each move asks the decoder for a picture.
    const auto drift = std::abs (video.getPlayPosition() - seconds);
    const bool running = transport.isPlaying() && video.isPlaying();
    if (running ? drift > kVideoDriftSeconds : drift > 0.0)
        video.setPlayPosition (seconds);
    if (transport.isPlaying())
        video.play();
}
