// AIPanelComponent: every control's texts, looks and actions as the constructor sets them up, the
// mode menu and Log In. Each control's component ID is its member name.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/Theme.h"
#include "assistant/AIPanelLayoutRules.h"
#include "assistant/AIPanelLookAndFeel.h"
#include "assistant/AIPanelTexts.h"
#include "assistant/AssistantWelcomePane.h"
#include "assistant/HistoryListModel.h"
#include "assistant/TrackTabListModel.h"
#include "main/MainComponent.h"

namespace
{
    using SafePanel = juce::Component::SafePointer<AIPanelComponent>;

    /** Gives a button the panel's look: its style properties, fill and text colours. */
    /** The panel's buttons take no keyboard focus: a click or a menu of theirs leaves the keys where
        they were (the caret in the prompt), so that typing goes on and no key reaches the main
        window's bindings. */
    void stylePanelButton (juce::TextButton& button, const char* style, juce::Colour fill, juce::Colour text)
    {
        // Set per button because JUCE buttons take the focus on a click by default.
        button.setWantsKeyboardFocus (false);
        button.getProperties().set ("aiButtonStyle", style);
        button.setColour (juce::TextButton::buttonColourId, fill);
        button.setColour (juce::TextButton::textColourOffId, text);
        // JUCE does not take ownership of a look and feel. The buttons styled here share this one
        // object, so it must not be deleted while they still use it.
        button.setLookAndFeel (&AIPanelLookAndFeel::shared());
    }

    void setTexts (juce::TextButton& button, const AIPanelTexts::ButtonTexts& texts)
    {
        button.setButtonText (texts.label.get());
        button.setTooltip (texts.tooltip.get());
    }

    /** A read-only, multi-line, scrolling text view. */
    void makeReadOnlyView (juce::TextEditor& editor, float fontSize, juce::Colour background, juce::Colour outline)
    {
        // The second argument turns on word wrap, so long lines fold instead of scrolling
        // sideways.
        editor.setMultiLine (true, true);
        editor.setReadOnly (true);
        editor.setScrollbarsShown (true);
        editor.setCaretVisible (false);
        // In a JUCE TextEditor the font and text colour apply to text inserted afterwards, so both
        // are set here before the view has any content.
        editor.setFont (Theme::fontOptions (fontSize, 0));
        editor.setColour (juce::TextEditor::backgroundColourId, background);
        editor.setColour (juce::TextEditor::textColourId, Theme::textPrimary);
        editor.setColour (juce::TextEditor::outlineColourId, outline);
        // The same colour as the unfocused outline, so clicking into the view does not change its
        // frame.
        editor.setColour (juce::TextEditor::focusedOutlineColourId, outline);
        // The order is top, left, bottom, right: 10 pixels above and below, 12 at the sides.
        editor.setBorder ({ 10, 12, 10, 12 });
    }

    // Shared by the mode, model, session, attach and effort buttons so that they match. The send
    // button has its own warmer fill.
    const juce::Colour kComposerButtonFill { 0xff1a1a1d };
}

// Builds a new list on each call: the fixed buttons named here, then whatever templateButtons
// holds at that moment. The pointers are not owning, so a list should not be kept across a rebuild
// of the template buttons.
std::vector<juce::Button*> AIPanelComponent::styledButtons()
{
    std::vector<juce::Button*> buttons { &chatTabButton, &templatesTabButton, &historyTabButton, &trackListTabButton,
                                         &instrumentsTabButton, &addTabButton, &sendButton, &modeButton, &modelSelectorBtn,
                                         &effortSelectorBtn, &sessionButton, &attachButton, &useHistoryPromptButton,
                                         &reapplyHistoryButton, &revertHistoryButton, &loginButton };
    for (auto* button : templateButtons)
        buttons.push_back (button);
    return buttons;
}

// The position in these arrays is also the AssistantTab value and the index given to sectionLabel.
// Reordering one without the others would make a button open the wrong section or carry the wrong
// label.
void AIPanelComponent::configureSectionButtons()
{
    juce::TextButton* buttons[] = { &chatTabButton, &templatesTabButton, &historyTabButton, &trackListTabButton, &instrumentsTabButton };
    const char* ids[] = { "chatTabButton", "templatesTabButton", "historyTabButton", "trackListTabButton", "instrumentsTabButton" };

    // The 5 must match the length of both arrays above.
    for (int i = 0; i < 5; ++i)
    {
        auto& button = *buttons[i];
        stylePanelButton (button, "tab", juce::Colours::transparentBlack, Theme::textSecondary);
        // Both fills are transparent, so of the colours set here only the text tells the selected
        // section from the rest: textBright when on, textSecondary when off.
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
        button.setColour (juce::TextButton::textColourOnId, Theme::textBright);
        button.setButtonText (AIPanelTexts::sectionLabel (i));
        button.setComponentID (ids[i]);
        // i is captured by value, because the click comes long after the loop variable has gone.
        button.onClick = [this, i] { selectAssistantTab ((AssistantTab) i); };
        addAndMakeVisible (button);
    }
}

void AIPanelComponent::configureTranscript()
{
    // Given transparent colours so that the underlay placed behind it can show through.
    makeReadOnlyView (chatDisplay, chatFontSize, juce::Colours::transparentBlack, juce::Colours::transparentBlack);
    // The session button sits over the transcript's top right corner: the text starts below it.
    chatDisplay.setBorder ({ AIPanelLayout::kSessionButtonBottom, 12, 10, 12 });
    chatDisplay.getProperties().set ("flatPromptEditor", true);
    chatDisplay.setComponentID ("chatDisplay");
    addAndMakeVisible (chatDisplay);

    candidateOverlay.setComponentID ("candidateOverlay");
    processingIndicator.setComponentID ("processingIndicator");
    transcriptUnderlay.setComponentID ("transcriptUnderlay");
    // addChildComponent does not make a component visible, so these three stay hidden until other
    // code shows them.
    addChildComponent (candidateOverlay);
    addChildComponent (processingIndicator);
    addChildComponent (transcriptUnderlay);
    // Works only between siblings, so it has to follow the addition of both components to the
    // panel.
    transcriptUnderlay.toBehind (&chatDisplay);
}

void AIPanelComponent::configureHistoryControls()
{
    // Owned by the panel because a ListBox keeps only a plain pointer to its model. The model must
    // therefore live for as long as the list may ask it for rows.
    historyListModel = std::make_unique<HistoryListModel> (historyEntries, historyRowIndices, [this] { updateHistoryPreview(); });
    historyList.setModel (historyListModel.get());
    historyList.setRowHeight (48);
    historyList.setColour (juce::ListBox::backgroundColourId, Theme::bgDarker);
    historyList.setColour (juce::ListBox::outlineColourId, Theme::textFaint);
    // Clicking a row leaves the keyboard with whatever had it, as with the panel's buttons.
    historyList.setWantsKeyboardFocus (false);
    historyList.setComponentID ("historyList");
    addAndMakeVisible (historyList);

    makeReadOnlyView (historyPreview, 14.0f, juce::Colour (0xff141416), juce::Colours::white.withAlpha (0.08f));
    historyPreview.setComponentID ("historyPreview");
    addAndMakeVisible (historyPreview);

    // The entry buttons wait for a selected entry.
    for (auto* button : { &useHistoryPromptButton, &reapplyHistoryButton })
    {
        stylePanelButton (*button, "secondary", Theme::zinc800, Theme::textPrimary);
        button->setEnabled (false);
        addAndMakeVisible (*button);
    }
    useHistoryPromptButton.onClick = [this] { useSelectedHistoryPrompt(); };
    reapplyHistoryButton.onClick = [this] { reapplySelectedHistoryEntry(); };
    setTexts (useHistoryPromptButton, AIPanelTexts::kUseHistoryPrompt);
    setTexts (reapplyHistoryButton, AIPanelTexts::kReapplyHistory);
    // Only the texts, and further down the component ID, are set here for this button. Its click
    // action is set in configureRevertButton, so both methods have to run before it is complete.
    setTexts (revertHistoryButton, AIPanelTexts::kRevertHistory);
    useHistoryPromptButton.setComponentID ("useHistoryPromptButton");
    reapplyHistoryButton.setComponentID ("reapplyHistoryButton");
    revertHistoryButton.setComponentID ("revertHistoryButton");
}

// The row callbacks go through the panel, so the model only reports which row was opened or
// played, and the panel acts on it.
void AIPanelComponent::configureTabListControls()
{
    trackTabListModel = std::make_unique<TrackTabListModel> (mainComponent,
                                                             [this] (int row) { openProjectTabFromList (row); },
                                                             [this] (int row) { playProjectTabFromList (row); });
    trackTabList.setModel (trackTabListModel.get());
    trackTabList.setRowHeight (78);
    // Opening and playing each act on one row, so more than one selected row would have no
    // meaning.
    trackTabList.setMultipleSelectionEnabled (false);
    trackTabList.setWantsKeyboardFocus (false);
    trackTabList.setColour (juce::ListBox::backgroundColourId, Theme::bgDarker);
    trackTabList.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    trackTabList.setComponentID ("trackTabList");

    tabSearchEditor.setMultiLine (false);
    tabSearchEditor.setFont (Theme::fontOptions (14.0f, 0));
    tabSearchEditor.setColour (juce::TextEditor::backgroundColourId, Theme::bgPanel);
    tabSearchEditor.setColour (juce::TextEditor::textColourId, Theme::textBright);
    // withAlpha replaces the opaque ff of the literal: 0.14 gives an alpha of about 36 out of 255,
    // and 0.34 on the focused outline about 87. The frame therefore brightens when the field has
    // the focus.
    tabSearchEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xffd8e2ed).withAlpha (0.14f));
    tabSearchEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffeef4fb).withAlpha (0.34f));
    tabSearchEditor.setBorder ({ 6, 10, 6, 10 });
    tabSearchEditor.setTextToShowWhenEmpty (AIPanelTexts::kTabSearchPlaceholder.get(), Theme::textDim);
    // Filters as the user types; no Return key or button is needed.
    tabSearchEditor.onTextChange = [this] { applyTabSearchFilter(); };
    tabSearchEditor.setComponentID ("tabSearchEditor");

    stylePanelButton (addTabButton, "secondary", juce::Colour (0xffeef4fb).withAlpha (0.08f), juce::Colour (0xfff7f9fc));
    setTexts (addTabButton, AIPanelTexts::kAddTab);
    addTabButton.onClick = [this] { addProjectTabFromList(); };
    addTabButton.setComponentID ("addTabButton");

    addAndMakeVisible (tabSearchEditor);
    addAndMakeVisible (trackTabList);
    addAndMakeVisible (addTabButton);
}

// Sets up the prompt's looks and its layout hooks. What submitting does is set in
// createWelcomePane, so the editor is not fully wired until that has run as well.
void AIPanelComponent::configurePromptEditor()
{
    promptEditor.setMultiLine (true, true);
    // Long text still wraps over several lines, but a plain Return does not insert a line break,
    // which leaves the key free for submitting.
    promptEditor.setReturnKeyStartsNewLine (false);
    promptEditor.setScrollbarsShown (true);
    promptEditor.setFont (Theme::fontOptions (promptFontSize, 0));
    promptEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff0e0e10));
    promptEditor.setColour (juce::TextEditor::textColourId, Theme::textBright);
    promptEditor.setColour (juce::TextEditor::highlightedTextColourId, Theme::textBright);
    promptEditor.setColour (juce::CaretComponent::caretColourId, Theme::textBright);
    // The leading 40 is the alpha, 64 of 255, so the selection tints the background at about a
    // quarter strength and the text stays readable.
    promptEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40aebfd0));
    promptEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    promptEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    promptEditor.getProperties().set ("flatPromptEditor", true);
    promptEditor.setBorder ({ 0, 0, 0, 0 });
    // With the border at zero, these indents alone keep the text off the edges: 12 from the left
    // and 10 from the top.
    promptEditor.setIndents (12, 10);
    promptEditor.setPlaceholder (AIPanelTexts::kPromptPlaceholder.get());
    // Typing and an inserted newline both refresh the layout, so the prompt area follows its
    // content in either case.
    promptEditor.onTextChange = [this] { refreshPromptLayout(); };
    promptEditor.onNewlineInserted = [this] { refreshPromptLayout(); };
    // JUCE asks key listeners before the component's own key handling, so the panel sees each key
    // first and can consume it before the editor acts on it.
    promptEditor.addKeyListener (this);
    promptEditor.setComponentID ("promptEditor");
    addAndMakeVisible (promptEditor);
}

// Builds the pane of starter suggestions and also sets the prompt's submit action. Clicking a
// suggestion fills in the mode and the text but sends nothing; the user can still edit it first.
void AIPanelComponent::createWelcomePane()
{
    welcomePane = std::make_unique<AssistantWelcomePane>();
    welcomePane->suggestions = AssistantWelcomePane::defaultSuggestions();
    welcomePane->onSuggestionClicked = [this] (const AssistantWelcomePane::Suggestion& suggestion)
    {
        // Sent synchronously, so modeChanged has finished before the suggestion's text goes into
        // the prompt. If the mode is already selected, the combo box notifies nobody.
        modeSelector.setSelectedId (suggestion.mode, juce::sendNotificationSync);
        // The false suppresses the change notification, so onTextChange does not run; that is why
        // refreshPromptLayout is called by hand below.
        promptEditor.setText (suggestion.prompt, false);
        focusPromptEditor();
        refreshPromptLayout();
        // The layout pass may have moved the caret.
        focusPromptEditor();
    };
    // The pane takes the clicks itself and its child components get none, so it has to work out
    // which suggestion was hit.
    welcomePane->setInterceptsMouseClicks (true, false);
    welcomePane->setComponentID ("welcomePane");
    addChildComponent (*welcomePane);

    // Submitting is ignored during a request, whereas the send button cancels it. Pressing the
    // submit key again therefore cannot stop a running request by accident.
    promptEditor.onSubmit = [this]
    {
        if (! requestBusy.load())
            sendPrompt();
    };
}

void AIPanelComponent::configureComposerButtons()
{
    stylePanelButton (sendButton, "primary", juce::Colour (0xff2e2820), Theme::accentWarmBright);
    sendButton.getProperties().set ("aiIconGlyph", true);
    sendButton.setButtonText (AIPanelTexts::sendGlyph());
    sendButton.setTooltip (AIPanelTexts::kSendTooltip.get());
    // One button both sends and stops. It reads requestBusy at the moment of the click, and the
    // compose tools keep that flag set until their last job ends, so Stop works for them too.
    sendButton.onClick = [this]
    {
        if (requestBusy.load())
            cancelAIRequest();
        else
            sendPrompt();
    };

    stylePanelButton (modeButton, "secondary", kComposerButtonFill, Theme::textSecondary);
    // This is the one composer button given separate on colours, so its toggled state looks
    // different.
    modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff28282c));
    modeButton.setColour (juce::TextButton::textColourOnId, Theme::textBright);
    modeButton.onClick = [this] { showModeMenu(); };

    stylePanelButton (modelSelectorBtn, "secondary", kComposerButtonFill, Theme::textPrimary);
    modelSelectorBtn.getProperties().set ("aiTextAlign", "left");
    modelSelectorBtn.setTooltip (AIPanelTexts::kModelTooltip.get());
    modelSelectorBtn.onClick = [this] { showModelSelectorPopup(); };

    stylePanelButton (sessionButton, "secondary", kComposerButtonFill, Theme::textPrimary);
    sessionButton.onClick = [this] { showSessionMenu(); };

    stylePanelButton (attachButton, "secondary", kComposerButtonFill, Theme::textPrimary);
    attachButton.setTooltip (AIPanelTexts::kAttachTooltip.get());
    attachButton.onClick = [this] { showAttachMenu(); };

    stylePanelButton (effortSelectorBtn, "secondary", kComposerButtonFill, Theme::textSecondary);
    effortSelectorBtn.setTooltip (AIPanelTexts::kEffortTooltip.get());
    effortSelectorBtn.onClick = [this] { showReasoningEffortPopup(); };

    sendButton.setComponentID ("sendButton");
    modeButton.setComponentID ("modeButton");
    modelSelectorBtn.setComponentID ("modelSelectorBtn");
    sessionButton.setComponentID ("sessionButton");
    attachButton.setComponentID ("attachButton");
    effortSelectorBtn.setComponentID ("effortSelectorBtn");
    for (auto* button : { &sendButton, &modeButton, &modelSelectorBtn, &sessionButton, &attachButton })
        addAndMakeVisible (*button);
    // Added without being shown, unlike the five above, so the effort button stays hidden until
    // other code makes it visible.
    addChildComponent (effortSelectorBtn);
}

// The combo box holds the current mode but is not shown from here; the user picks through
// modeButton and showModeMenu, which write their choice back to it. The item ids are the mode ids.
void AIPanelComponent::configureModeSelector()
{
    // The items come first, because selecting an id that is not yet in the box would select
    // nothing.
    for (const auto& item : AIPanelTexts::modeSelectorItems())
        modeSelector.addItem (item.text, item.id);
    // Every panel starts in Auto; the handler runs once the event loop next turns.
    modeSelector.setSelectedId (autoMode, juce::sendNotificationAsync);
    // Setting this after the selection is still in time, because the asynchronous notification
    // cannot arrive until the current code has returned to the event loop.
    modeSelector.onChange = [this] { modeChanged(); };
    modeSelector.setComponentID ("modeSelector");
    addChildComponent (modeSelector);
}

// Disabled at first because there is no history entry to revert yet. The button's texts and
// component ID come from configureHistoryControls.
void AIPanelComponent::configureRevertButton()
{
    stylePanelButton (revertHistoryButton, "secondary", Theme::bgSection, Theme::rose500);
    revertHistoryButton.setEnabled (false);
    revertHistoryButton.onClick = [this] { revertSelectedHistoryEntry(); };
    addAndMakeVisible (revertHistoryButton);
}

// The order matters: the template list is built, the content component is created and placed in
// the viewport, and only then does rebuildTemplatesUi run.
void AIPanelComponent::configureTemplatesViewport()
{
    buildTemplateList();
    templatesContent = std::make_unique<juce::Component>();
    // The false tells the viewport not to delete the content, which templatesContent already owns;
    // passing true would delete it twice.
    templatesViewport.setViewedComponent (templatesContent.get(), false);
    // Vertical scrolling only, so the content has to fit the viewport's width.
    templatesViewport.setScrollBarsShown (true, false);
    templatesViewport.setScrollBarThickness (8);
    templatesViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Theme::textFaint.withAlpha (0.72f));
    templatesViewport.setComponentID ("templatesViewport");
    addChildComponent (templatesViewport);
    rebuildTemplatesUi();
}

// The label gets only its font and colour here, not its text, which has to be set elsewhere.
void AIPanelComponent::configureAccountControls()
{
    accountLabel.setFont (Theme::fontOptions (12.0f, 0));
    accountLabel.setColour (juce::Label::textColourId, Theme::textSecondary);
    accountLabel.setComponentID ("accountLabel");

    stylePanelButton (loginButton, "primary", juce::Colour (0xff34343a), juce::Colours::white);
    setTexts (loginButton, AIPanelTexts::kLogIn);
    loginButton.onClick = [this] { openSignInPage(); };
    loginButton.setComponentID ("loginButton");

    stylePanelButton (generatorButton, "secondary", juce::Colour (0xff34343a), Theme::textPrimary);
    setTexts (generatorButton, AIPanelTexts::kGenerator);
    generatorButton.onClick = [this] { mainComponent.showMidiReferenceGeneratorWindow(); };
    generatorButton.setComponentID ("generatorButton");

    addAndMakeVisible (accountLabel);
    addAndMakeVisible (loginButton);
    addAndMakeVisible (generatorButton);
}

//==============================================================================
void AIPanelComponent::showModeMenu (juce::Component* menuParent)
{
    juce::PopupMenu menu;
    const auto current = getModeId();
    // The row ids come back as the menu's result, so they must match the mode ids in modeSelector.
    // They cannot be 0, which JUCE reserves for a dismissed menu.
    for (const auto& row : AIPanelTexts::modeMenuRows())
        menu.addItem (row.id, row.text, true, row.id == current);

    auto options = juce::PopupMenu::Options().withTargetComponent (&modeButton);
    if (menuParent != nullptr)
        options = options.withParentComponent (menuParent);

    // The menu can outlive the panel, so the callback holds a safe pointer and does nothing once
    // the panel is gone.
    menu.showMenuAsync (options, [safeThis = SafePanel (this)] (int result)
    {
        if (safeThis != nullptr)
            safeThis->handleModeMenuResult (result);
    });
}

// A result of 0 means that the menu was closed without a choice, so the mode stays as it is.
// Otherwise modeChanged has already run when this returns, because the notification is
// synchronous.
void AIPanelComponent::handleModeMenuResult (int result)
{
    // Choosing the ticked mode again changes nothing, so it notifies nothing.
    if (result != 0)
        modeSelector.setSelectedId (result, juce::sendNotificationSync);
}

void AIPanelComponent::openSignInPage()
{
    // The launch's result is not looked at: the settings page says how to connect either way.
    mainComponent.launchBrowser (juce::URL (mainComponent.getAuthManager().getWebSignInUrl()));
    mainComponent.showSettingsDialog (2, nullptr);
}
