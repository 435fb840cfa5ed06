// MainComponent: the docked layout of the main window (toolbar, status bar, assistant panel with
// its handle, inspector, lower panel, centre pages, the two modal panels) and the panel sizes.
#include "main/MainComponent.h"

#include "app/foundation/Theme.h"
#include "assistant/AIPanelComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "export/dialog/ExportDialogComponent.h"
#include "main/AiPanelResizeHandleComponent.h"
#include "main/ModalScrimComponent.h"
#include "main/StatusBarComponent.h"
#include "main/WelcomeTipsCard.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"
#include "mixing/ToolbarComponent.h"

namespace
{
    // Pixel heights and widths shared by resized() and the size setters; both have to work from
    // the same numbers, or a size accepted by a setter would change again at the next layout.
    constexpr int kToolbarHeight = 58;
    constexpr int kStatusBarHeight = 24;
    constexpr int kInspectorWidth = 250;
    constexpr int kInspectorRailWidth = 30;
    constexpr int kResizeHandleWidth = 8;
    constexpr int kMinAIPanelWidth = 320;
    constexpr int kMaxAIPanelWidth = 760;
    constexpr int kMinCentreWidth = 360;

    /** The assistant panel's width: at least 320, at most 760, and leaving the centre 360 pixels
        beside an inspector of `inspectorWidth` when the window is wide enough. */
    int clampAIPanelWidth (int width, int componentWidth, int inspectorWidth)
    {
        // The minimum wins over the centre's share: in a window too narrow for both, the centre
        // gives way.
        if (width < kMinAIPanelWidth)
            return kMinAIPanelWidth;
        // The floor of 680 is 320 + 360, so the limit never falls below the minimum width. In a
        // window of 1200 with an inspector of 250, a request for 700 gives min (700, 760, 950 -
        // 360) = 590.
        return juce::jmin (width, kMaxAIPanelWidth, juce::jmax (componentWidth - inspectorWidth, 680) - kMinCentreWidth);
    }

    /** The docked lower panel's height within `available` pixels between toolbar and status bar. */
    int clampLowerPanelHeight (int height, int available)
    {
        if (height < MainComponent::kMinLowerPanelHeight)
            return MainComponent::kMinLowerPanelHeight;
        // The 150 pixels stay for the page above the panel: with 700 available the panel gets at
        // most 550. The floor of 410 keeps the limit at 260 or more, so resized() still has to cut
        // the result to the space there is.
        return juce::jmin (height, juce::jmax (available, 410) - 150);
    }
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (Theme::bgDarkest);
}

void MainComponent::resized()
{
    // The toolbar stands for all the children here: most of the pointers below are used without a
    // check of their own.
    if (toolbar == nullptr)
        return;

    const auto width = getWidth(), height = getHeight();
    auto area = getLocalBounds();
    // Each strip is cut from what the ones before it left, so the order decides who gets the space
    // in a small window. At a height of 70 the toolbar takes 58 and the status bar the last 12.
    toolbar->setBounds (area.removeFromTop (juce::jmin (kToolbarHeight, area.getHeight())));
    statusBar->setBounds (area.removeFromBottom (juce::jmin (kStatusBarHeight, area.getHeight())));

    if (welcomeCard != nullptr)
        welcomeCard->setBounds (inspectorCollapsed ? 48 : 268, height - 278, 410, 240);

    const auto inspectorWidth = inspectorCollapsed ? kInspectorRailWidth : kInspectorWidth;
    const bool aiPanelDocked = aiPanelDockWindow == nullptr;
    aiPanelResizeHandle->setVisible (aiPanelDocked);
    if (aiPanelDocked)
    {
        // The clamped width is stored, so a panel narrowed by a small window stays narrow when the
        // window grows again.
        aiPanelWidth = clampAIPanelWidth (aiPanelWidth, width, inspectorWidth);
        // The stored width includes the handle: of 400 pixels the handle takes 8 and the panel
        // 392.
        auto strip = area.removeFromRight (juce::jmin (aiPanelWidth, area.getWidth()));
        aiPanelResizeHandle->setBounds (strip.removeFromLeft (juce::jmin (kResizeHandleWidth, strip.getWidth())));
        aiPanel->setBounds (strip);
        aiPanelResizeHandle->toFront (false);
    }

    // Comes after the assistant panel: in a window of 400 that panel takes 320 and the inspector
    // only the remaining 80.
    inspector->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), inspectorWidth)));

    if (lowerPanelDockWindow == nullptr)
    {
        // Taken after both side strips are gone, so the lower panel spans only the width between
        // them.
        const auto available = area.getHeight();
        lowerPanelHeight = clampLowerPanelHeight (lowerPanelHeight, available);
        lowerPanel->setBounds (area.removeFromBottom (juce::jmin (lowerPanelHeight, available)));
    }

    // Hidden pages get the same bounds too, so that switching pages needs only a change of
    // visibility.
    for (juce::Component* page : { (juce::Component*) timeline.get(), (juce::Component*) mixerPage.get(),
                                   (juce::Component*) effectsPage.get(), (juce::Component*) midiEditorPage.get(),
                                   (juce::Component*) aiWorkspacePage.get() })
        page->setBounds (area);
    updateWorkspaceVisibility();

    // Integer halves truncate toward zero: in a window narrower than the dialog it starts left of 0.
    exportDialog->setBounds ((width - 460) / 2, (height - 540) / 2, 460, 540);
    // A window of 1200 gives min (1120, 980) = 980, starting at 110. The floor of 720 keeps the
    // browser at least 640 wide, so it hangs over both edges of a narrower window.
    const auto browserWidth = juce::jmin (juce::jmax (width, 720) - 80, 980);
    const auto browserHeight = juce::jmin (juce::jmax (height, 500) - 80, 620);
    backupBrowser->setBounds ((width - browserWidth) / 2, (height - browserHeight) / 2, browserWidth, browserHeight);

    // Layers that cover the window follow its size while they are up.
    if (modalScrim->isVisible())
        modalScrim->setBounds (getLocalBounds());
    if (loadingOverlay.getParentComponent() == this)
        loadingOverlay.setBounds (getLocalBounds());
}

void MainComponent::updateWorkspaceVisibility()
{
    if (timeline == nullptr)
        return;

    timeline->setVisible (workspaceView == WorkspaceView::arrangement);
    mixerPage->setVisible (workspaceView == WorkspaceView::mixer);
    effectsPage->setVisible (workspaceView == WorkspaceView::effects);
    midiEditorPage->setVisible (workspaceView == WorkspaceView::midiEditor);
    aiWorkspacePage->setVisible (workspaceView == WorkspaceView::aiWorkspace);
    inspector->setVisible (true);
    lowerPanel->setVisible (true);
}

// Does nothing while the panel is in its own window. The height is clamped and stored first,
// because resized() lays out from the stored value.
void MainComponent::setLowerPanelHeight (int height)
{
    if (lowerPanelDockWindow != nullptr)
        return;

    // Rebuilds the height resized() will find between the bars, so its own clamp leaves the value
    // alone: a window of 782 leaves 700.
    auto available = getHeight();
    available -= juce::jmin (available, kToolbarHeight);
    available -= juce::jmin (available, kStatusBarHeight);
    lowerPanelHeight = clampLowerPanelHeight (height, available);
    resized();
    repaint();
}

void MainComponent::setAIPanelWidth (int width)
{
    if (aiPanelDockWindow != nullptr)
        return;

    // While the window has no size yet, the limit is 680 - 360, so a wider request is stored as
    // 320.
    aiPanelWidth = clampAIPanelWidth (width, getWidth(), inspectorCollapsed ? kInspectorRailWidth : kInspectorWidth);
    resized();
    repaint();
}

void MainComponent::setInspectorCollapsed (bool collapsed)
{
    // Stored before resized(), which reads it for the inspector's width and the assistant panel's
    // limit. In a window of 1000 expanding lowers that limit from 610 to 390.
    inspectorCollapsed = collapsed;
    if (inspector != nullptr)
        inspector->setRailMode (collapsed);
    resized();
    repaint();
}
