// MainComponent: the lower panel's page, the centre workspace and its focus, workspace pages in
// floating windows, and the assistant panel and lower panel moved into windows of their own and back.
#include "main/MainComponent.h"

#include "app/foundation/L10n.h"
#include "app/foundation/WindowPlacement.h"
#include "assistant/AIPanelComponent.h"
#include "editors/PianoRollComponent.h"
#include "editors/TimelineComponent.h"
#include "main/AiPanelResizeHandleComponent.h"
#include "main/EditorWindow.h"
#include "main/MainCommands.h"
#include "main/PanelDockWindow.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/MixerWorkspaceComponent.h"

namespace
{
    const juce::Colour kWindowBackground { 0xff131316 };

    /** A workspace page in a window of its own. It owns the page and itself: its close button hides
        it and deletes it on a later turn of the message loop. The keys its page leaves unused run
        the window commands, as in an editor's window. */
    class FloatingWorkspaceWindow : public EditorWindow
    {
    public:
        explicit FloatingWorkspaceWindow (const juce::String& title)
            : EditorWindow (title, kWindowBackground, juce::DocumentWindow::allButtons, true)
        {
            setUsingNativeTitleBar (true);
            setResizable (true, true);
        }

        void closeButtonPressed() override
        {
            setVisible (false);
            juce::MessageManager::callAsync ([window = juce::Component::SafePointer<juce::Component> (this)]
            {
                delete window.getComponent();
            });
        }
    };

    /** The close callback of a dock window: on a later turn of the message loop (never inside the
        window's own handler), docks the panel again unless that happened meanwhile. */
    std::function<void()> asyncReattach (MainComponent* main, void (MainComponent::*toggle)(),
                                         bool (MainComponent::*isDetached)() const)
    {
        return [safeMain = juce::Component::SafePointer<MainComponent> (main), toggle, isDetached]
        {
            juce::MessageManager::callAsync ([safeMain, toggle, isDetached]
            {
                if (safeMain != nullptr && (safeMain.getComponent()->*isDetached)())
                    (safeMain.getComponent()->*toggle)();
            });
        };
    }
}

void MainComponent::setLowerPanelTab (int tab)
{
    if (lowerPanel == nullptr)
        return;

    lowerPanel->setSelectedTab (tab);
    lowerPanel->getPianoRoll().refresh();
    lowerPanel->getMixerPage().repaint();
    lowerPanel->getEffectsPage().repaint();
    lowerPanel->repaint();
}

void MainComponent::switchWorkspace (WorkspaceView view)
{
    workspaceView = view;
    updateWorkspaceVisibility();

    switch (view)
    {
        case WorkspaceView::mixer:       if (mixerPage != nullptr) mixerPage->repaint(); break;
        case WorkspaceView::effects:     if (effectsPage != nullptr) effectsPage->repaint(); break;
        case WorkspaceView::midiEditor:  if (midiEditorPage != nullptr) midiEditorPage->refresh(); break;
        case WorkspaceView::aiWorkspace: if (aiWorkspacePage != nullptr) aiWorkspacePage->repaint(); break;
        case WorkspaceView::arrangement: break;
    }

    if (lowerPanel != nullptr)
    {
        lowerPanel->getPianoRoll().refresh();
        lowerPanel->getMixerPage().repaint();
        lowerPanel->getEffectsPage().repaint();
        lowerPanel->repaint();
    }

    // Typing into an editable text field goes on; otherwise the shortcuts must work after the switch.
    for (auto* component = juce::Component::getCurrentlyFocusedComponent(); component != nullptr;
         component = component->getParentComponent())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
        {
            if (! editor->isReadOnly())
                return;
            break;
        }
    }
    giveKeysToWindow();
}

juce::DocumentWindow* MainComponent::getWorkspaceWindow (WorkspaceView view) const
{
    const auto entry = workspaceWindows.find (view);
    return entry != workspaceWindows.end() ? entry->second.getComponent() : nullptr;
}

void MainComponent::showWorkspaceWindow (WorkspaceView view)
{
    if (view == WorkspaceView::midiEditor)
    {
        showMidiEditorWindow (-1);
        return;
    }
    if (view == WorkspaceView::arrangement)
    {
        switchWorkspace (view);
        return;
    }

    auto& entry = workspaceWindows[view];
    if (entry != nullptr)
    {
        entry->setVisible (true);
        entry->toFront (true);
        return;
    }

    // Each window shows a page of its own: two components drawing the same song.
    std::unique_ptr<juce::Component> page;
    juce::String title;
    int width = 0, height = 0;
    switch (view)
    {
        case WorkspaceView::mixer:
            page = std::make_unique<MixerWorkspaceComponent> (*this);
            title = L10n::text ("Mixer", "ミキサー");
            width = 1120, height = 620;
            break;
        case WorkspaceView::effects:
            page = std::make_unique<EffectsWorkspaceComponent> (*this);
            title = L10n::text ("Effects", "エフェクト");
            width = 980, height = 560;
            break;
        case WorkspaceView::aiWorkspace:
            page = std::make_unique<AiWorkspaceComponent> (*this, 0);
            title = L10n::text ("AI Assistant", "AIアシスタント");
            width = 760, height = 520;
            break;
        case WorkspaceView::arrangement:
        case WorkspaceView::midiEditor:
        default:
            return;
    }

    auto* window = new FloatingWorkspaceWindow (title);
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    window->setContentOwned (page.release(), true);
    window->setResizeLimits (520, 360, 2400, 1600);
    WindowPlacement::centreOver (*window, this, width, height);
    window->setVisible (true);
    window->toFront (true);
    entry = window;
}

void MainComponent::toggleAIPanelDetached()
{
    if (aiPanelDockWindow != nullptr)
    {
        aiPanelWidth = juce::jmax (1, aiPanel->getWidth());
        aiPanelDockWindow->clearContentComponent();
        aiPanelDockWindow.reset();
        // Back at its place under the resize handle, below the scrim, dialogs and overlays.
        addAndMakeVisible (*aiPanel, getIndexOfChildComponent (aiPanelResizeHandle.get()));
        resized();
        return;
    }

    auto window = std::make_unique<PanelDockWindow> (L10n::text ("AI Assistant", "AIアシスタント"),
                                                     asyncReattach (this, &MainComponent::toggleAIPanelDetached,
                                                                    &MainComponent::isAIPanelDetached));
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    removeChildComponent (aiPanel.get());
    aiPanelDockWindow = std::move (window);
    aiPanelDockWindow->setContentNonOwned (aiPanel.get(), false);
    aiPanelDockWindow->setResizeLimits (340, 420, 2400, 1800);
    WindowPlacement::centreOver (*aiPanelDockWindow, this, juce::jmax (aiPanelWidth, 380), juce::jmax (getHeight(), 680) - 120);
    aiPanel->setVisible (true);
    aiPanelDockWindow->setVisible (true);
    aiPanelDockWindow->toFront (true);
    resized();
}

void MainComponent::toggleLowerPanelDetached()
{
    if (lowerPanelDockWindow != nullptr)
    {
        lowerPanelHeight = juce::jmax (lowerPanel->getHeight(), kMinLowerPanelHeight);
        lowerPanelDockWindow->clearContentComponent();
        lowerPanelDockWindow.reset();
        // Back at its place under the centre pages.
        addAndMakeVisible (*lowerPanel, getIndexOfChildComponent (timeline.get()));
        resized();
        return;
    }

    auto window = std::make_unique<PanelDockWindow> (L10n::text ("Editor Panel", "編集パネル"),
                                                     asyncReattach (this, &MainComponent::toggleLowerPanelDetached,
                                                                    &MainComponent::isLowerPanelDetached));
    window->onUnusedKey = MainCommands::editorWindowKeys (*this);
    removeChildComponent (lowerPanel.get());
    lowerPanelDockWindow = std::move (window);
    lowerPanelDockWindow->setContentNonOwned (lowerPanel.get(), false);
    lowerPanelDockWindow->setResizeLimits (640, kMinLowerPanelHeight, 3200, 1800);
    // The panel keeps its height in the window: the title bar is the system's, outside the window's
    // bounds, so room added for one would come back as panel height at each dock.
    lowerPanelDockWindow->setContentComponentSize (juce::jmax (getWidth(), 1140) - 240, juce::jmax (lowerPanelHeight, kMinLowerPanelHeight));
    WindowPlacement::recentreOver (*lowerPanelDockWindow, this);
    lowerPanel->setVisible (true);
    lowerPanelDockWindow->setVisible (true);
    lowerPanelDockWindow->toFront (true);
    resized();
}
