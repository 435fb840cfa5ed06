/*
 * Checks the suggestion cards shown in the assistant panel before a chat begins: how many fit the
 * pane, what they say, and what pointing at and clicking them does. The first two tests use the
 * pane or its suggestion list alone. The last runs a real main window and follows a click from the
 * card into the panel's mode and prompt editor, so it is skipped where no display is available.
 */
#include "assistant/AIPanelComponent.h"
#include "assistant/AssistantWelcomePane.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

TEST (AssistantWelcomePane, CardsThatDoNotFitTheHeightAreLeftOut)
{
    // The rows bracket the limit for a shortened card: at 214 the second would get 53 pixels and
    // is dropped, at 216 it gets 54 and stays. With room to spare, all four have the full 56.
    struct Case { int height; size_t cards; int lastCardHeight; };
    const Case cases[] = {
        { 100, 0, 0 },     // 43 pixels under the heading: no card
        { 130, 1, 56 },
        { 214, 1, 56 },    // 53 left for the second: too short
        { 216, 2, 54 },    // two only, the second 54 high
        { 600, 4, 56 },
    };

    AssistantWelcomePane pane;
    // The suggestions are set before the first setSize, since resizing is what lays out the cards.
    pane.suggestions = AssistantWelcomePane::defaultSuggestions();
    for (const auto& c : cases)
    {
        pane.setSize (340, c.height);
        const auto& cards = pane.getCardBounds();
        ASSERT_EQ (cards.size(), c.cards) << c.height;
        if (! cards.empty())
        {
            EXPECT_EQ (cards.back().getHeight(), c.lastCardHeight) << c.height;
            EXPECT_EQ (cards.front().getX(), 18);
            // A margin of 18 pixels on each side leaves 304 of the 340.
            EXPECT_EQ (cards.front().getWidth(), 340 - 36);
        }
    }

    int clicked = 0;
    pane.onSuggestionClicked = [&] (const AssistantWelcomePane::Suggestion&) { ++clicked; };
    pane.setSize (340, 100);
    // The pane is in no window here, so the event is built by hand and passed straight to mouseUp.
    // Its point (170, 80) lies inside the 100-pixel pane, and it is a single click without a drag.
    pane.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 170.0f, 80.0f }, {},
                                    juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &pane, &pane,
                                    juce::Time::getCurrentTime(), { 170.0f, 80.0f }, juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (clicked, 0) << "a pane without cards ignores clicks";
}

TEST (AssistantWelcomePane, TheCardsCarryTheirModeAndTextsInTheInterfaceLanguage)
{
    const auto english = AssistantWelcomePane::defaultSuggestions();
    ASSERT_EQ (english.size(), 4u);
    // Compose, Auto, Analyze and Analyze, in card order.
    const int modes[] = { 1, 3, 2, 2 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (english[i].mode, modes[i]);
    EXPECT_EQ (english[1].title, "Suggest chord progressions");
    EXPECT_EQ (english[2].icon, juce::String::fromUTF8 ("\xe2\x9c\xa6"));
    EXPECT_EQ (english[3].accentColour, juce::Colour (0xff5fae9e));

    ScopedLanguage japanese (true);
    EXPECT_EQ (AssistantWelcomePane::defaultSuggestions()[0].title, juce::String::fromUTF8 ("新曲をまるごと作る"));
}

TEST (AssistantWelcomePane, ACardFillsAndFocusesThePromptWithItsModeAndSendsNothing)
{
    if (! HeadlessMain::windowsAvailable())
        GTEST_SKIP() << "needs a display";

    HeadlessMain hub (AIPanelTestSupport::inWindow());
    auto& panel = AIPanelTestSupport::settledPanel (hub);
    // Starts from another mode than the card's, so that finding Auto at the end proves the click
    // changed it.
    panel.setComposeMode();

    auto& pane = panelChild<AssistantWelcomePane> (panel, "welcomePane");
    ASSERT_TRUE (pane.isShowing());
    const auto chords = pane.getCardBounds().at (1);

    UiInput::moveTo (pane, pane.getCardBounds().at (0).getCentre());
    EXPECT_EQ (pane.getHoveredIndex(), 0);
    UiInput::moveTo (pane, chords.getCentre());
    EXPECT_EQ (pane.getHoveredIndex(), 1);
    // Four pixels above the second card is the gap below the first, which must belong to neither.
    UiInput::moveTo (pane, { chords.getCentreX(), chords.getY() - 4 });
    EXPECT_EQ (pane.getHoveredIndex(), -1) << "between the cards";
    UiInput::moveTo (pane, chords.getCentre());
    // The pointer first returns to a card, so there is a highlight to clear when it leaves.
    UiInput::moveTo (panel, { 20, 5 });
    EXPECT_EQ (pane.getHoveredIndex(), -1) << "leaving the pane clears the highlight";

    auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
    UiInput::click (pane, chords.getCentre());
    // The window's focus arrives through the X server: wait for it rather than for a fixed time.
    EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&prompt] { return prompt.hasKeyboardFocus (true); }, 5000));

    EXPECT_EQ (panel.getModeId(), AIPanelComponent::autoMode);
    EXPECT_EQ (prompt.getText(), "Suggest a few chord progressions that fit this song, with roman-numeral degrees.");
    // The caret stands after the filled-in text, so the user can go on typing at its end.
    EXPECT_EQ (prompt.getCaretPosition(), prompt.getTotalNumChars());
    EXPECT_TRUE (panelChild<juce::TextEditor> (panel, "chatDisplay").isEmpty()) << "nothing was sent";
    EXPECT_TRUE (pane.isVisible());
}
