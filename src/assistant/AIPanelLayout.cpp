// AIPanelComponent: layout of each section, painting, the composer's model and effort buttons,
// the welcome pane's visibility and the prompt box's growth.
#include "assistant/AIPanelComponent.h"

#include "app/foundation/Theme.h"
#include "assistant/AIPanelLayoutRules.h"
#include "assistant/AIPanelLookAndFeel.h"
#include "assistant/AIPanelTexts.h"
#include "assistant/AssistantWelcomePane.h"
#include "assistant/InstrumentBrowserComponent.h"
#include "main/MainComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
    /** Whether the transcript holds nothing but white space, without building its whole text
        (which a long transcript would cost at every update of a streaming reply). */
    bool transcriptShowsNothing (const juce::TextEditor& transcript)
    {
        // Works from cheap to costly: the length, then the first 64 characters, then everything. A
        // transcript of 10,000 characters that opens with a word is settled by the second test.
        const auto length = transcript.getTotalNumChars();
        if (length == 0)
            return true;
        if (transcript.getTextInRange ({ 0, std::min (length, 64) }).containsNonWhitespaceChars())
            return false;
        // Reached only when the first 64 characters are all white space, so the full text is
        // rarely built.
        return ! transcript.getText().containsNonWhitespaceChars();
    }
}

// Lays out the whole panel for the current section. The order matters: the section's layout fills
// the list of shown controls, visibility follows from that list, and only then are the timers
// started and the overlapping layers stacked. refreshPromptLayout also calls it directly.
void AIPanelComponent::resized()
{
    const auto width = getWidth(), height = getHeight();

    // The order has to match the values of AssistantTab, because the index is compared with
    // currentTab here and paint picks the marked button from an array in the same order.
    juce::TextButton* sectionButtons[] = { &chatTabButton, &templatesTabButton, &historyTabButton, &trackListTabButton, &instrumentsTabButton };
    const auto sectionBounds = AIPanelLayout::sectionButtons (width);
    for (int i = 0; i < 5; ++i)
    {
        sectionButtons[i]->setColour (juce::TextButton::textColourOffId, i == (int) currentTab ? Theme::textBright : Theme::textSecondary);
        sectionButtons[i]->setBounds (sectionBounds[(size_t) i]);
    }

    const bool signedIn = mainComponent.getAuthManager().isLoggedIn();
    const auto account = AIPanelLayout::accountRow (width, signedIn);
    // Signed out, the line still says which credential the requests use (a personal key, offline).
    accountLabel.setVisible (true);
    loginButton.setVisible (! signedIn);
    accountLabel.setBounds (account.label);
    loginButton.setBounds (account.login);
    generatorButton.setBounds (account.generator);
    // Leaves 8 pixels free on each side and never goes negative: a width of 400 gives content 384
    // wide, and a width of 10 gives 0.
    const auto content = juce::Rectangle<int> (8, account.contentTop, juce::jmax (0, width - 16), juce::jmax (0, height - account.contentTop));

    // Only the current section's controls end up visible. Each control's visibility is set once,
    // so a prompt editor that stays shown keeps its keyboard focus through a layout pass.
    std::vector<juce::Component*> shown;
    // Each layout function sets bounds and adds its controls to the list, but leaves showing them
    // to the loop below. Instruments stays blank while its browser doesn't exist.
    switch (currentTab)
    {
        case AssistantTab::Chat:        layoutChatSection (content, shown); break;
        case AssistantTab::Templates:   layoutTemplatesSection (content, shown); break;
        case AssistantTab::History:     layoutHistorySection (content, shown); break;
        case AssistantTab::TrackList:   layoutTrackListSection (content, shown); break;
        case AssistantTab::Instruments:
            if (instrumentBrowser != nullptr)
            {
                instrumentBrowser->setBounds (content);
                shown.push_back (instrumentBrowser.get());
            }
            break;
    }

    // Everything in this array that the section didn't add gets hidden. A new section control must
    // be added here as well as to its section's list, or its visibility is never touched. The
    // effort button and the welcome pane are left out because they are handled separately.
    juce::Component* sectionControls[] = { instrumentBrowser.get(), &chatDisplay, &historyList, &historyPreview,
                                           &useHistoryPromptButton, &reapplyHistoryButton, &revertHistoryButton,
                                           &tabSearchEditor, &trackTabList, &addTabButton, &promptEditor, &sendButton,
                                           &modeButton, &modelSelectorBtn, &sessionButton, &attachButton,
                                           &templatesViewport, &candidateOverlay, &transcriptUnderlay, &processingIndicator };
    // The browser's pointer may be null, hence the test.
    for (auto* control : sectionControls)
        if (control != nullptr)
            control->setVisible (std::find (shown.begin(), shown.end(), control) != shown.end());

    // The effort button is shown only by layoutModelAndEffort, in the sections with a composer.
    if (currentTab != AssistantTab::Chat && currentTab != AssistantTab::Templates)
        effortSelectorBtn.setVisible (false);

    if (currentTab == AssistantTab::Chat)
    {
        // A timer already running is left alone: startTimer restarts the countdown, so a stream of
        // layout passes, as in a window drag, would keep putting off the tick. 66 ms is about 15
        // ticks a second.
        if (! transcriptUnderlay.isTimerRunning())
            transcriptUnderlay.startTimer (66);
        // Reads the visibility the loop above has just set, which is true only with pending
        // candidates. The false argument raises the overlay without taking the keyboard focus.
        if (candidateOverlay.isVisible())
        {
            if (! candidateOverlay.isTimerRunning())
                candidateOverlay.startTimer (66);
            candidateOverlay.toFront (false);
        }
    }

    // Has to follow the visibility loop, since it looks at whether the session button is visible.
    updateWelcomeVisibility();
    // Raised last, so that neither the candidate overlay nor the welcome pane covers it.
    if (currentTab == AssistantTab::Chat)
        sessionButton.toFront (false);
}

// Shared by Chat and Templates. Without the attach button, that control is missing from the list
// and resized hides it. The effort button isn't added either, because layoutModelAndEffort decides
// its visibility.
void AIPanelComponent::layoutComposer (const AIPanelLayout::Composer& composer, bool withAttachButton, std::vector<juce::Component*>& shown)
{
    promptEditor.setBounds (composer.prompt);
    sendButton.setBounds (composer.send);
    modeButton.setBounds (composer.mode);
    shown.insert (shown.end(), { &promptEditor, &sendButton, &modeButton, &modelSelectorBtn });
    if (withAttachButton)
    {
        attachButton.setBounds (composer.attach);
        shown.push_back (&attachButton);
    }
    layoutModelAndEffort (composer.modelAndEffort);
}

void AIPanelComponent::layoutChatSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown)
{
    // The indicator takes space only during a request; with 0 rows the layout is asked for none.
    const auto rows = requestBusy.load() ? processingIndicator.rowCount() : 0;
    const auto chat = AIPanelLayout::chatSection (content, getWidth(), promptBoxHeight, rows);
    layoutComposer (chat.composer, true, shown);

    if (requestBusy.load())
    {
        processingIndicator.setBounds (chat.processing);
        shown.push_back (&processingIndicator);
    }

    // These four layers lie on top of each other in one rectangle, so stacking order and
    // visibility decide what is seen. The welcome pane may be null and isn't added to the list:
    // updateWelcomeVisibility shows or hides it.
    for (juce::Component* layer : { (juce::Component*) &transcriptUnderlay, (juce::Component*) &chatDisplay,
                                    (juce::Component*) &candidateOverlay, (juce::Component*) welcomePane.get() })
        if (layer != nullptr)
            layer->setBounds (chat.transcript);
    shown.insert (shown.end(), { &transcriptUnderlay, &chatDisplay });
    // The overlay got its bounds above in any case, but is shown only while candidates wait.
    if (! pendingCandidates.empty())
        shown.push_back (&candidateOverlay);

    sessionButton.setBounds (chat.session);
    shown.push_back (&sessionButton);
}

void AIPanelComponent::layoutTemplatesSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown)
{
    const auto templates = AIPanelLayout::templatesSection (content, getWidth(), promptBoxHeight);
    layoutComposer (templates.composer, false, shown);
    templatesViewport.setBounds (templates.viewport);
    shown.push_back (&templatesViewport);
    // The content width has a floor: a panel 400 wide gives 384 - 12 = 372, while one 100 wide
    // gives 132 - 12 = 120 instead of 72.
    layoutTemplatesContent (juce::jmax (getWidth() - 16, 132) - 12);
}

void AIPanelComponent::layoutHistorySection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown)
{
    const auto history = AIPanelLayout::history (content);
    // The title is not a component; paint draws it at this height, so the value is kept from the
    // layout pass.
    historyHeaderTop = history.headerTop;
    historyList.setBounds (history.list);
    historyPreview.setBounds (history.preview);
    useHistoryPromptButton.setBounds (history.usePrompt);
    reapplyHistoryButton.setBounds (history.reapply);
    revertHistoryButton.setBounds (history.revert);
    shown.insert (shown.end(), { &historyList, &historyPreview, &useHistoryPromptButton, &reapplyHistoryButton, &revertHistoryButton });
    // Needed at each layout of this section, because the ticker stops itself once the list is
    // hidden. It is started only when idle, so that resizing doesn't keep restarting its
    // one-second countdown.
    if (! historyAgeTicker.isTimerRunning())
        historyAgeTicker.startTimer (1000);
}

void AIPanelComponent::layoutTrackListSection (juce::Rectangle<int> content, std::vector<juce::Component*>& shown)
{
    // The tab list is refreshed in every layout pass of this section, before its controls are
    // placed.
    refreshTrackTabList();
    const auto tabs = AIPanelLayout::trackList (content, getWidth());
    tabSearchEditor.setBounds (tabs.search);
    trackTabList.setBounds (tabs.list);
    addTabButton.setBounds (tabs.addTab);
    shown.insert (shown.end(), { &tabSearchEditor, &trackTabList, &addTabButton });
}

// Divides the area between the model and effort buttons. The effort button needs its text's width,
// and is left out when there are no effort options or the layout rules find no place for it.
void AIPanelComponent::layoutModelAndEffort (juce::Rectangle<int> area)
{
    const auto font = AIPanelLookAndFeel::shared().getTextButtonFont (effortSelectorBtn, 22);
    // Rounded up, so that a text 40.2 pixels wide gets 41 and doesn't lose its last fraction.
    const auto textWidth = (int) std::ceil (font.getStringWidthFloat (effortSelectorBtn.getButtonText()));
    const auto placed = AIPanelLayout::modelAndEffort (area, textWidth, ! getReasoningEffortOptions().isEmpty());

    modelSelectorBtn.setBounds (placed.model);
    // Set directly rather than through the list of shown controls; resized hides the button in
    // sections without a composer.
    effortSelectorBtn.setVisible (placed.effortShown);
    if (placed.effortShown)
        effortSelectorBtn.setBounds (placed.effort);
}

// Shows the welcome pane only in Chat and only while the transcript is blank. It can be called
// outside a layout pass, as it changes visibility and stacking but no bounds.
void AIPanelComponent::updateWelcomeVisibility()
{
    if (welcomePane == nullptr)
        return;

    const bool show = currentTab == AssistantTab::Chat && transcriptShowsNothing (chatDisplay);
    welcomePane->setVisible (show);
    if (show)
    {
        welcomePane->toFront (false);
        // Raising the pane would put it over the session button, so a visible button is raised
        // again after it.
        if (sessionButton.isVisible())
            sessionButton.toFront (false);
    }
}

// The second argument tells the layout rules whether the editor has a width yet; before the first
// layout its text has no real width to wrap in.
int AIPanelComponent::computePromptHeightForCurrentText() const
{
    return AIPanelLayout::promptHeightForText (promptEditor.getTextHeight(), promptEditor.getWidth() > 0);
}

// Changes the layout only when the text needs another box height; typing within the same height
// costs just a small repaint.
void AIPanelComponent::refreshPromptLayout()
{
    const auto height = computePromptHeightForCurrentText();
    if (height == promptBoxHeight)
    {
        // The margin takes in the frame painted around the editor: bounds of (10, 500, 300, 40)
        // grow to (2, 484, 316, 72).
        repaint (promptEditor.getBounds().expanded (8, 16));
        return;
    }

    // Re-laid out on a later turn, not inside the text editor's own callback.
    promptBoxHeight = height;
    // The new height is already stored, so if several changes queue up, each call lays out with
    // the newest one. The safe pointer covers a panel deleted before its turn.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<AIPanelComponent> (this)]
    {
        if (safeThis != nullptr)
        {
            // Called by hand, since the panel's own size hasn't changed and JUCE would not call
            // it.
            safeThis->resized();
            safeThis->repaint();
        }
    });
}

//==============================================================================
void AIPanelComponent::paint (juce::Graphics& g)
{
    // JUCE paints a parent before its children, so the cards drawn here end up behind the
    // controls. Which cards appear depends on the visibility that resized set.
    const auto width = getWidth(), height = getHeight();

    g.fillAll (Theme::bgDarker);
    g.setColour (juce::Colour (0xff333338));
    g.drawVerticalLine (0, 0.0f, (float) height);

    g.setColour (Theme::bgDarker);
    // The section strip is 42 pixels high, and the line at y 41 is its last row.
    g.fillRect (0, 0, width, 42);
    g.setColour (Theme::outlineSoft.withAlpha (0.7f));
    g.drawHorizontalLine (41, 14.0f, (float) (width - 14));

    const juce::TextButton* sectionButtons[] = { &chatTabButton, &templatesTabButton, &historyTabButton, &trackListTabButton, &instrumentsTabButton };
    const auto marked = sectionButtons[(int) currentTab]->getBounds().toFloat();
    g.setColour (Theme::textBright.withAlpha (0.86f));
    // Marks the current section with a bar inset 10 pixels on each side. A button at x 20, 80
    // wide, gets a bar from 30 to 90, which ends 2 pixels above the button's bottom. Buttons
    // narrower than 20 get a bar of zero width.
    g.fillRoundedRectangle (marked.getX() + 10.0f, marked.getBottom() - 5.0f, juce::jmax (0.0f, marked.getWidth() - 20.0f), 3.0f, 2.0f);

    if (promptEditor.isVisible())
        paintComposerCard (g);

    if (historyList.isVisible())
    {
        // The card is worked out from the controls' bounds, with a margin of 6 pixels, so it
        // follows any change in their layout.
        const auto card = historyList.getBounds().getUnion (historyPreview.getBounds()).expanded (6).toFloat();
        g.setColour (Theme::bgDarker);
        g.fillRoundedRectangle (card, 7.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        // The half-pixel inset puts the centre of the one-pixel outline in the middle of a pixel,
        // which keeps straight edges sharp.
        g.drawRoundedRectangle (card.reduced (0.5f), 7.0f, 1.0f);
    }

    if (trackTabList.isVisible())
    {
        const auto card = tabSearchEditor.getBounds().getUnion (trackTabList.getBounds())
                                                     .getUnion (addTabButton.getBounds()).expanded (6).toFloat();
        // The gradient runs from the card's own top to its bottom, so it stretches with the card.
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1e1e20), card.getY(), juce::Colour (0xff171719), card.getBottom()));
        g.fillRoundedRectangle (card, 7.0f);
        g.setColour (juce::Colour (0xffe2e2e6).withAlpha (0.1f));
        g.drawRoundedRectangle (card.reduced (0.5f), 7.0f, 1.0f);
    }

    // Comes after the card, so the card's fill can't paint over the title.
    if (historyList.isVisible())
    {
        g.setFont (Theme::fontOptions (14.0f, 1));
        g.setColour (Theme::textBright);
        g.drawText (AIPanelTexts::kHistoryTitle.get(), 14, historyHeaderTop, width - 28, 20, juce::Justification::centredLeft, true);
    }
}

// Draws one frame behind the prompt and the buttons that belong to it. paint calls it only while
// the prompt is visible, which means in Chat and Templates.
void AIPanelComponent::paintComposerCard (juce::Graphics& g)
{
    juce::Rectangle<int> card;
    // Controls not yet placed have empty bounds and don't count; the first placed one starts the
    // card and the others widen it. The attach and effort buttons have no part in its size.
    for (const juce::Component* control : { (const juce::Component*) &promptEditor, (const juce::Component*) &sendButton,
                                            (const juce::Component*) &modeButton, (const juce::Component*) &modelSelectorBtn })
        if (! control->getBounds().isEmpty())
            card = card.isEmpty() ? control->getBounds() : card.getUnion (control->getBounds());

    const auto area = card.expanded (6).toFloat();
    g.setColour (juce::Colour (0xff0e0e10));
    g.fillRoundedRectangle (area, 4.0f);
    // The busy state is read at paint time, so a change in it shows only after a repaint.
    g.setColour (requestBusy.load() ? Theme::accentLight.withAlpha (0.55f) : Theme::outline);
    g.drawRoundedRectangle (area.reduced (0.5f), 4.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.05f));
    // Separates the text from the button row, 4 pixels below the prompt. A card from x 4 to 316
    // gets a line from 12 to 308.
    g.drawHorizontalLine (promptEditor.getBottom() + 4, area.getX() + 8.0f, area.getRight() - 8.0f);
}
