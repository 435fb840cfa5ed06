// AIPanelComponent: construction and destruction, the operations other subsystems call, the
// section switch, the mode-change handler and the keyboard.
#include "assistant/AIPanelComponent.h"

#include "assistant/AIPanelLookAndFeel.h"
#include "assistant/AssistantWelcomePane.h"
#include "assistant/HistoryListModel.h"
#include "assistant/InstrumentBrowserComponent.h"
#include "assistant/TrackTabListModel.h"
#include "main/FileBox.h"
#include "main/MainComponent.h"

namespace
{
    /** True while an editable text field (or a component inside one) has the keyboard focus: it
        types the key itself. */
    bool editableTextHasFocus()
    {
        // Climbs from the focused component through its parents, and the first text editor met
        // decides. Focus on an inner child of the prompt box therefore counts as typing, while a
        // read-only editor gives false and leaves the key free for shortcuts.
        for (auto* component = juce::Component::getCurrentlyFocusedComponent(); component != nullptr;
             component = component->getParentComponent())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (component))
                return ! editor->isReadOnly();
        return false;
    }
}

// Controls are configured first, then the saved settings and history are loaded and the display
// refreshed from them.
AIPanelComponent::AIPanelComponent (MainComponent& owner) : mainComponent (owner)
{
    configureSectionButtons();

    instrumentBrowser = std::make_unique<InstrumentBrowserComponent> (mainComponent);
    instrumentBrowser->setComponentID ("instrumentBrowser");
    // Added without being made visible, so the browser stays hidden until something shows it.
    addChildComponent (*instrumentBrowser);

    configureTranscript();
    configureHistoryControls();
    configureTabListControls();
    configurePromptEditor();
    createWelcomePane();
    configureComposerButtons();
    configureModeSelector();

    openChatSessions();

    configureRevertButton();
    configureTemplatesViewport();
    configureAccountControls();

    loadSettings();
    loadHistory();
    refreshHistoryUi();
    updateModeUiState();
    refreshPromptLayout();
    // Registered once the controls are configured, because a notification runs updateAuthUi on
    // them.
    mainComponent.getAuthManager().addListener (this);
    updateAuthUi();
    // The answer may arrive after the panel is gone, so the callback holds a SafePointer and
    // returns when it is null. The success flag is ignored: both buttons are refreshed either way.
    mainComponent.getAuthManager().fetchModelsAsync ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this)] (bool)
    {
        if (safeThis == nullptr)
            return;
        safeThis->refreshModelSelectorBtnText();
        safeThis->refreshEffortSelectorBtn();
    });
}

AIPanelComponent::~AIPanelComponent()
{
    // A running request stops (a local agent's processes with it); what it still posts finds no panel.
    if (requestCancelFlag != nullptr)
        requestCancelFlag->store (true);
    // Clipboard reads have their own flag, independent of the request's; it is null when there is
    // no read to stop.
    if (clipboardReadCancelFlag != nullptr)
        clipboardReadCancelFlag->store (true);
    stopTimer();
    for (auto* button : styledButtons())
        button->setLookAndFeel (nullptr);
    // Without this the account manager would keep a pointer to a destroyed panel.
    mainComponent.getAuthManager().removeListener (this);
}

//==============================================================================
void AIPanelComponent::setPromptText (const juce::String& text)
{
    promptEditor.setText (text, false);
    focusPromptEditor();
    // The text was set without a change notification, so the box height has to be refreshed
    // explicitly.
    refreshPromptLayout();
}

void AIPanelComponent::setComposeMode()
{
    modeSelector.setSelectedId (composeMode, juce::sendNotificationSync);
}

void AIPanelComponent::setChatMode()
{
    modeSelector.setSelectedId (autoMode, juce::sendNotificationSync);
}

void AIPanelComponent::focusPromptEditor()
{
    promptEditor.grabKeyboardFocus();
    promptEditor.moveCaretToEnd();
}

void AIPanelComponent::showInstrumentsTab()
{
    selectAssistantTab (AssistantTab::Instruments);
}

void AIPanelComponent::showModelSelectorDialog()
{
    showModelSelectorPopup();
}

//==============================================================================
void AIPanelComponent::selectAssistantTab (AssistantTab tab)
{
    // Choosing the shown section again skips the list refresh below as well as the layout.
    if (tab == currentTab)
        return;

    currentTab = tab;
    if (tab == AssistantTab::TrackList)
        refreshTrackTabList();
    else if (tab == AssistantTab::Instruments && instrumentBrowser != nullptr)
        instrumentBrowser->refreshEntries();

    // The panel's own size has not changed, so JUCE would not call this by itself; the new
    // section's controls need placing.
    resized();
    repaint();
}

int AIPanelComponent::getModeId() const
{
    return modeSelector.getSelectedId();
}

void AIPanelComponent::modeChanged()
{
    updateModeUiState();
    saveSettings();
}

//==============================================================================
bool AIPanelComponent::keyPressed (const juce::KeyPress& key)
{
    // Docked, the key travels on to the main window, whose bindings see it there.
    if (! mainComponent.isAIPanelDetached() || editableTextHasFocus())
        return false;
    // A detached panel lies outside the main window's component hierarchy, so the key is handed
    // over directly.
    return mainComponent.keyPressed (key);
}

// Returning true consumes the key before the prompt editor sees it; false lets it be typed as
// usual.
bool AIPanelComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return pasteClipboardAttachments (key);
}

void AIPanelComponent::authStateChanged()
{
    updateAuthUi();
}
