/*
 * Checks the assistant's workspace page by its layout and by what clicks on it do. The layout test
 * just sizes the page and reads its rectangles. The click tests put the page in a window, take the
 * place to press from the page's current layout, and look for the effect elsewhere: in the mode
 * and prompt of the assistant's panel, in the page's selected tab and genre, or in the settings
 * dialog that opens.
 */
#include "assistant/AIPanelComponent.h"
#include "mixing/AiWorkspaceComponent.h"
#include "mixing/WorkspaceTestSupport.h"
#include "settings/SettingsDialogTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/TestSupport.h"

using UiTestSupport::HeadlessMain;
using WorkspaceTestSupport::PageWindow;

namespace
{
    juce::String promptOf (MainComponent& main)
    {
        // A missing editor gives a marker text instead of a null access, so the comparison fails
        // and shows the reason.
        auto* editor = dynamic_cast<juce::TextEditor*> (main.getAIPanel()->findChildWithID ("promptEditor"));
        return editor != nullptr ? editor->getText() : juce::String ("<no prompt editor>");
    }

    // Asks for the layout at the time of the press, so the point fits the page's present size and
    // tab. The card must be a valid index, as nothing checks it here.
    juce::Point<int> cardPress (const AiWorkspaceComponent& page, int card)
    {
        return page.getLayout().cards[(size_t) card].getCentre();
    }
}

TEST (AiWorkspaceLayout, ThePreviewShowsOnlyWhenTheHeadingIsWideEnough)
{
    HeadlessMain hub;
    AiWorkspaceComponent page (hub.main(), 0);
    struct Case { int width; bool preview; int cardWidth; };
    // At 1000 pixels the cards end at 136 + 510 = 646, 12 pixels before the preview at 658, which
    // itself ends 12 pixels before the page's edge (658 + 330 = 988). At 880 the preview is gone
    // and the cards take its room: 136 + 732 = 868, again 12 pixels from the edge.
    for (const auto c : { Case { 1000, true, 510 }, Case { 880, false, 732 } })
    {
        page.setSize (c.width, 520);
        const auto layout = page.getLayout();
        EXPECT_EQ (layout.hasPreview, c.preview) << c.width;
        EXPECT_EQ (layout.cards[0].getWidth(), c.cardWidth) << c.width;
        EXPECT_EQ (layout.cards[0].getX(), 136) << c.width;
        if (c.preview)
        {
            EXPECT_EQ (layout.preview, juce::Rectangle<int> (658, 84, 330, 424));
        }
    }
    const auto layout = page.getLayout();
    EXPECT_EQ (layout.cards[1].getY(), layout.cards[0].getY() + 88) << "78-pixel cards with 10-pixel gaps";
    EXPECT_EQ (layout.cards[0].getHeight(), 74);
}

TEST (AiWorkspacePresses, ChatActionsSetTheAssistantsModeAndPromptInEnglish)
{
    SKIP_WITHOUT_DISPLAY();
    // The page is shown in Japanese while the prompts are expected in English, so a prompt made
    // from the translated card text would fail.
    const ScopedLanguage japanese (true);
    HeadlessMain hub;
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    PageWindow<AiWorkspaceComponent> window (hub.main(), 1000, 520, 0);
    auto& panel = *hub->getAIPanel();

    struct Case { int card; int mode; const char* startOfPrompt; };
    // The cards are pressed in an order where the expected modes alternate, 3, 1, 3, 1, so no mode
    // can be right just because the previous press left it there.
    const Case cases[] = {
        { 2, 3, "Review the current mix balance." },
        { 0, 1, "Continue the current project into a complete 16 bar arrangement." },
        { 1, 3, "Analyze the current project." },
        { 3, 1, "Create a variation of the current idea." },
    };
    for (const auto& c : cases)
    {
        UiInput::click (window.page, cardPress (window.page, c.card));
        EXPECT_EQ (panel.getModeId(), c.mode) << c.card;
        EXPECT_TRUE (promptOf (hub.main()).startsWith (c.startOfPrompt)) << c.card;
    }
}

TEST (AiWorkspacePresses, TemplatesRunThePresetWithTheEnglishTitleAndHistoryAndGenresOnlyHighlight)
{
    SKIP_WITHOUT_DISPLAY();
    const ScopedLanguage japanese (true);
    HeadlessMain hub;
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    PageWindow<AiWorkspaceComponent> window (hub.main(), 1000, 520, 0);
    auto& page = window.page;
    // A text that no preset or card writes, to show later whether a press has touched the prompt.
    hub->getAIPanel()->setPromptText ("my own request");

    UiInput::click (page, page.getLayout().tabs[2].getCentre());
    ASSERT_EQ (page.getSelectedTab(), 2);
    UiInput::click (page, cardPress (page, 1));
    UiInput::click (page, page.getLayout().genreRows[4].getCentre());
    EXPECT_EQ (page.getSelectedGenre(), 4);
    EXPECT_EQ (page.getSelectedTab(), 2);
    EXPECT_EQ (promptOf (hub.main()), "my own request") << "history cards and genres leave the prompt alone";

    UiInput::click (page, page.getLayout().tabs[1].getCentre());
    UiInput::click (page, cardPress (page, 3));
    // The prompt is looked up with the English title although the page is in Japanese: a
    // translated title would not contain the keyword and would give the general prompt.
    EXPECT_EQ (promptOf (hub.main()), MainComponent::aiPromptForPreset ("Jazz Funk"));
    EXPECT_EQ (hub->getAIPanel()->getModeId(), 1);

    // Between two tabs and right of the last one nothing happens.
    const auto tabs = page.getLayout().tabs;
    UiInput::click (page, { tabs[0].getRight() + 1, tabs[0].getCentreY() });
    UiInput::click (page, { tabs[3].getRight() + 40, tabs[3].getCentreY() });
    // Tab 1 was chosen before these two presses, so a press wrongly taken for the first or the
    // last tab would show here.
    EXPECT_EQ (page.getSelectedTab(), 1);
}

class AiWorkspaceSettings : public SettingsDialogTestSupport::SettingsDialogTest {};

TEST_F (AiWorkspaceSettings, TheSettingsCardOpensTheGeneralPageFromItsTopBandOrItsButton)
{
    const ScopedLanguage english (false);
    HeadlessMain hub;
    PageWindow<AiWorkspaceComponent> window (hub.main(), 1000, 520, 3);
    auto& page = window.page;
    const auto layout = page.getLayout();

    // The same window must stay closed first, as the presses below count an open settings window
    // as their success.
    UiInput::click (page, { 500, layout.settingsCard.getBottom() - 10 });
    EXPECT_EQ (SettingsDialogTestSupport::findSettingsWindow(), nullptr) << "the card's lower part is not a target";

    for (const auto press : { layout.settingsCard.getTopLeft() + juce::Point<int> (200, 20), layout.settingsButton.getCentre() })
    {
        UiInput::click (page, press);
        auto* dialog = SettingsDialogTestSupport::findSettingsWindow();
        ASSERT_NE (dialog, nullptr) << press.toString();
        EXPECT_EQ (dynamic_cast<SettingsComponent*> (dialog->getContentComponent())->getTabs().getCurrentTabIndex(), 2);
        // Closed before the next press, so that the window found then was opened by that press and
        // not by this one.
        SettingsDialogTestSupport::closeSettings();
    }
}
