#include "main/MainComponent.h"

#include "editors/PianoRollComponent.h"
#include "editors/ResponsivePianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "model/ProjectUndoManager.h"

namespace
{
    /** Hears every mouse release in the program's windows, after the component that took it. */
    class ReleaseWatcher : public juce::MouseListener
    {
    public:
        explicit ReleaseWatcher (std::function<void()> onReleaseToUse) : onRelease (std::move (onReleaseToUse))
        {
            juce::Desktop::getInstance().addGlobalMouseListener (this);
        }

        ~ReleaseWatcher() override { juce::Desktop::getInstance().removeGlobalMouseListener (this); }

        void mouseUp (const juce::MouseEvent&) override { onRelease(); }

    private:
        std::function<void()> onRelease;
    };
}

void MainComponent::beginInPlaceEdit (const juce::String& description)
{
    if (inPlaceReleaseWatcher == nullptr)
        inPlaceReleaseWatcher = std::make_unique<ReleaseWatcher> ([this] { endInPlaceEdit (true); });
    if (auto* history = project.getUndoManager())
        history->beginInPlaceStep (description);
    lastInPlaceEditMs = clock();
}

void MainComponent::endInPlaceEdit (bool fanOut)
{
    lastInPlaceEditMs = -1.0;
    auto* history = project.getUndoManager();
    if (history != nullptr && history->endInPlaceStep() && fanOut)
        projectChanged();
}

void MainComponent::endEditGestures()
{
    // Its changes are already in the song and playing: the undo, load or switch that follows fans out.
    endInPlaceEdit (false);

    if (timeline != nullptr)
        timeline->endGesture();

    PianoRollComponent* rolls[] = { midiEditorPage.get(), midiEditorWindowRoll,
                                    lowerPanel != nullptr ? &lowerPanel->getPianoRoll() : nullptr };
    for (auto* roll : rolls)
        if (roll != nullptr)
            roll->getNoteGrid().endGesture();
    if (responsivePianoRoll != nullptr)
        responsivePianoRoll->endGesture();
}
