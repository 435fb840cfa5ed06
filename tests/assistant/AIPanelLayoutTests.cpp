/*
 * Checks where the assistant panel puts its child controls, by laying the panel out at chosen
 * sizes and comparing bounds, visibility and painted pixels with fixed numbers. Most tests build a
 * HeadlessMain, take its panel through panelAt, and then look children up by component ID with
 * panelChild. Work that the panel posts to the message queue, such as the re-layout after a prompt
 * change, has to be delivered before its result is read. The last test needs no panel: it calls
 * the placeholder line breaker directly over a range of widths.
 */
#include "app/foundation/Theme.h"
#include "assistant/AIPanelComponent.h"
#include "assistant/AIPanelLayoutRules.h"
#include "assistant/AssistantWelcomePane.h"
#include "assistant/ConversationRules.h"
#include "assistant/InstrumentBrowserComponent.h"
#include "support/ScopedLanguage.h"
#include "support/ui/HeadlessMain.h"
#include "support/ui/UiInput.h"

#include "AIPanelTestAccess.h"

#include <gtest/gtest.h>

using AIPanelTestSupport::panelChild;
using UiTestSupport::HeadlessMain;

namespace
{
    // Signed out, the sections start under the Log In row and the credential line: 50 + 30 + 4 + 22 + 4.
    constexpr int kContentTop = 110;
    // The gap between the composer's lower edge and the panel's. A chat area of 200 therefore
    // needs a panel of 110 + 200 + 12 = 322.
    constexpr int kBottomMargin = 12;

    /** The panel laid out at a size, with the messages its construction posted delivered. */
    AIPanelComponent& panelAt (HeadlessMain& hub, int width, int height)
    {
        // The hub owns the panel, and repeated calls on one hub resize the same object, so child
        // references taken earlier in a test stay valid. The delivery check is an EXPECT because a
        // gtest ASSERT cannot be used in a function that returns a value.
        auto& panel = *hub->getAIPanel();
        EXPECT_TRUE (TestSupport::deliverPostedCalls());
        panel.setBounds (0, 0, width, height);
        return panel;
    }

    /** The composer's height: from 2 above the prompt editor to 1 below the send button. */
    int composerHeight (AIPanelComponent& panel)
    {
        const auto& prompt = panelChild<juce::TextEditor> (panel, "promptEditor");
        const auto& send = panelChild<juce::TextButton> (panel, "sendButton");
        // Comes to the prompt's height plus 42 in the cases below, for example 82 gives 124 and
        // 220 gives 262. A change in the button row shows up here even when the prompt's own
        // height is right.
        return send.getBottom() + 1 - (prompt.getY() - 2);
    }

    // Thirty lines are far more than the prompt box can show, so the text height runs into the
    // upper limit and the exact font metrics do not matter.
    void setTallPromptText (AIPanelComponent& panel)
    {
        juce::StringArray lines;
        for (int i = 0; i < 30; ++i)
            lines.add ("line " + juce::String (i));
        panel.setPromptText (lines.joinIntoString ("\n"));
        EXPECT_TRUE (TestSupport::deliverPostedCalls());   // the prompt's re-layout ran
    }
}

TEST (AIPanelLayout, SectionButtonsShareTheHeaderAndTheLastGetsWhatIsLeft)
{
    HeadlessMain hub;
    auto& panel = panelAt (hub, 300, 700);

    const char* ids[] = { "chatTabButton", "templatesTabButton", "historyTabButton", "trackListTabButton", "instrumentsTabButton" };
    // The 28 pixels taken from the width are a margin of 14 on both sides. Four buttons of 56 use
    // 224 of the 272 left, so the fifth starts at 14 + 224 = 238 and gets 272 - 224 = 48, ending
    // at 286.
    const int expectedX[] = { 14, 70, 126, 182, 238 };
    const int expectedWidth[] = { 56, 56, 56, 56, 48 };   // (300 - 28) / 5 = 54 is raised to 56
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (panelChild<juce::TextButton> (panel, ids[i]).getBounds(), juce::Rectangle<int> (expectedX[i], 2, expectedWidth[i], 38)) << ids[i];

    // Aligned to the right with a margin of 8: 196 + 96 = 292 in a panel 300 wide. Its bottom, 50
    // + 30 = 80, is the start of the sum behind kContentTop.
    EXPECT_EQ (panelChild<juce::TextButton> (panel, "loginButton").getBounds(), juce::Rectangle<int> (196, 50, 96, 30));
}

TEST (AIPanelLayout, ThePromptBoxKeepsItsMinimumForTheChatHeight)
{
    struct Case { int available, prompt, composer; };
    // The pair 219 and 220 pins the threshold itself, which 200 and 500 alone would leave open.
    // The prompt is empty here, so the heights come from the minimum and not from text.
    const Case cases[] = {
        { 200, 82, 124 },    // under 220: one line is 82 high
        { 219, 82, 124 },
        { 220, 118, 160 },   // from 220 on: at least 118
        { 500, 118, 160 },
    };

    HeadlessMain hub;
    for (const auto& c : cases)
    {
        // Works backwards from the wanted chat height to the panel height: 219 gives 341 and 220
        // gives 342, one pixel apart on either side of the switch.
        auto& panel = panelAt (hub, 380, kContentTop + c.available + kBottomMargin);
        EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getHeight(), c.prompt) << c.available;
        EXPECT_EQ (composerHeight (panel), c.composer) << c.available;
        // The composer is anchored at the bottom, so a taller prompt box takes its room from above
        // and this edge does not move with it.
        EXPECT_EQ (panelChild<juce::TextButton> (panel, "sendButton").getBottom() + 1, panel.getHeight() - kBottomMargin) << c.available;
    }
}

TEST (AIPanelLayout, ThePromptBoxGrowsWithItsTextUpTo220AndTemplatesCapIt)
{
    HeadlessMain hub;
    auto& panel = panelAt (hub, 380, 900);
    // This method measures the text alone. With 900 - 110 - 12 = 778 available the laid-out box
    // would be at least 118 high, yet the result is 82: the minimum for the chat height is applied
    // by the layout, not here.
    EXPECT_EQ (panel.computePromptHeightForCurrentText(), 82);

    panel.setPromptText ("one short line");
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    EXPECT_EQ (panel.computePromptHeightForCurrentText(), 82);

    // The text's height is held at 204 and 16 is added, which gives the 220 that both the method
    // and the laid-out editor must show.
    setTallPromptText (panel);
    EXPECT_EQ (panel.computePromptHeightForCurrentText(), 220) << "204 + 16 for any text taller than 204";
    EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getHeight(), 220);
    EXPECT_EQ (composerHeight (panel), 262);

    // No posted call is delivered after this, so switching the section has to lay the panel out
    // before it returns. The text is still the tall one: its 220 is cut to 140, and the composer
    // follows with 140 + 42 = 182.
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::Templates);
    EXPECT_EQ (panelChild<juce::TextEditor> (panel, "promptEditor").getHeight(), 140);
    EXPECT_EQ (composerHeight (panel), 182);
    EXPECT_FALSE (panelChild<juce::TextButton> (panel, "attachButton").isVisible());
    EXPECT_FALSE (panelChild<juce::TextButton> (panel, "sessionButton").isVisible());
}

TEST (AIPanelLayout, ABusyRequestShortensTheTranscriptByTheProcessingBox)
{
    HeadlessMain hub;
    auto& panel = panelAt (hub, 380, 800);
    auto& transcript = panelChild<juce::TextEditor> (panel, "chatDisplay");
    auto& indicator = panelChild<juce::Component> (panel, "processingIndicator");
    // A copy, not a reference: the transcript's bounds change below and are compared with this
    // state twice.
    const auto idle = transcript.getBounds();
    EXPECT_FALSE (indicator.isVisible());

    AIPanelTestAccess::setRequestBusy (panel, true);
    // The size has not changed, and JUCE does not call resized() for a setBounds with equal
    // bounds, so the test calls it directly to make the layout take the busy flag into account.
    panel.resized();
    // The 52 pixels are the box of 46 and the gap of 6 above it. Only the height shrinks, so the
    // text's top edge and width stay put when a request starts.
    EXPECT_EQ (transcript.getBounds(), idle.withHeight (idle.getHeight() - 52));
    EXPECT_TRUE (indicator.isVisible());
    // The width of 360 leaves 10 pixels on both sides of a panel 380 wide.
    EXPECT_EQ (indicator.getBounds(), juce::Rectangle<int> (10, transcript.getBottom() + 6, 360, 46));

    AIPanelTestAccess::setRequestBusy (panel, false);
    panel.resized();
    EXPECT_EQ (transcript.getBounds(), idle);
    EXPECT_FALSE (indicator.isVisible());
}

TEST (AIPanelLayout, TheProcessingBoxShowsEveryLineOfAComposeProgress)
{
    for (const bool japanese : { false, true })
    {
        // Declared before the hub, so the panel is built in this language, and destroyed after it,
        // so the language is not switched back while the panel still exists.
        ScopedLanguage language (japanese);
        HeadlessMain hub;
        auto& panel = panelAt (hub, 380, 800);
        auto& indicator = panelChild<juce::Component> (panel, "processingIndicator");
        AIPanelTestAccess::setRequestBusy (panel, true);
        panel.beginStreamingAssistantMessage();
        panel.startRequestActivityIndicator();

        // The stage with its bar, the detail and the size received: each on a row of its own, under the title.
        const auto progress = ConversationRules::composeProgressLine (7400.0, 12340);
        // There is no resized() call after this one: the status update itself must notice that the
        // number of rows changed and lay the box and the transcript out again.
        panel.updateStreamingStatus (progress);
        ASSERT_TRUE (indicator.isVisible());
        // The height is 28 plus 18 for each row, here 28 + 72 = 100. With a single row the same
        // sum gives 28 + 18 = 46, the height expected further down.
        EXPECT_EQ (indicator.getHeight(), 28 + 4 * 18) << "the title's row and three status rows";
        const auto transcript = panelChild<juce::TextEditor> (panel, "chatDisplay").getBounds();
        EXPECT_EQ (indicator.getY(), transcript.getBottom() + 6);

        const auto image = UiInput::paintEntire (indicator);
        // Looks for bright pixels in a band 12 high inside each 18-pixel row: the bands start at
        // 17, 35, 53 and 71, and the last ends at 83, within the box of 100. A row that was cut
        // off or never drawn stays dark and fails under its own number.
        for (int row = 0; row < 4; ++row)
            EXPECT_GT (UiInput::brightestIn (image, { 42, 14 + row * 18 + 3, 200, 12 }), 0.4f) << "row " << row << " is empty";
        EXPECT_TRUE (progress.contains (japanese ? juce::String::fromUTF8 ("受信: 12.3KB") : juce::String ("Received: 12.3KB")));

        // A one-line status keeps the one-row box.
        panel.updateStreamingStatus ("Connecting to model...");
        // The box has to shrink again too: a height kept from the longer status would go on taking
        // 54 pixels from the transcript.
        EXPECT_EQ (indicator.getHeight(), 46);
        panel.finishStreamingAssistantMessage();
        AIPanelTestAccess::setRequestBusy (panel, false);
    }
}

TEST (AIPanelLayout, TheSessionButtonCoversNoLineOfTheTranscript)
{
    HeadlessMain hub;
    for (const int width : { 300, 380, 520 })
    {
        SCOPED_TRACE (width);
        auto& panel = panelAt (hub, width, 800);
        panel.addChatMessage ("user", "A first line long enough to reach the right edge of the transcript in any panel width");
        auto& transcript = panelChild<juce::TextEditor> (panel, "chatDisplay");
        // Scrolls the transcript to its start, so the first line, the one that could run under the
        // button, is in view when the carets are measured.
        transcript.setCaretPosition (0);
        const auto session = panelChild<juce::TextButton> (panel, "sessionButton").getBounds();
        // Guards the loop below: if the button lay outside the transcript, no character could
        // touch it and the test would pass without checking anything.
        ASSERT_TRUE (session.intersects (transcript.getBounds())) << "the button lies over the transcript";
        for (int i = 0; i < transcript.getTotalNumChars(); ++i)
        {
            // The caret rectangle is relative to the editor, so the editor's position is added to
            // compare it with the button's bounds in the panel. A caret is thin, and widening it
            // to 8 pixels stands in for the character drawn beside it.
            const auto caret = transcript.getCaretRectangleForCharIndex (i) + transcript.getPosition();
            ASSERT_FALSE (caret.withWidth (8).intersects (session)) << "character " << i << " lies under the session button";
        }
    }
}

TEST (AIPanelLayout, TheEffortButtonNeedsRoomBesideTheModelButton)
{
    // The start-up model (the local Codex agent) offers effort levels.
    HeadlessMain hub;
    // Both references are taken before the panel has a size. They remain good for the two widths,
    // because panelAt resizes this same panel.
    auto& effort = panelChild<juce::TextButton> (*hub->getAIPanel(), "effortSelectorBtn");
    auto& model = panelChild<juce::TextButton> (*hub->getAIPanel(), "modelSelectorBtn");

    auto& wide = panelAt (hub, 300, 700);
    ASSERT_TRUE (effort.isVisible()) << "an area of 124 pixels holds the model button and 34 + 60 for the effort";
    // The row is filled from the right: the effort button ends 4 pixels before the attach button,
    // and the model button must end before the effort button starts.
    EXPECT_EQ (effort.getRight(), panelChild<juce::TextButton> (wide, "attachButton").getX() - 2 - 2);
    EXPECT_LT (model.getRight(), effort.getX());

    // Fifty pixels less panel leaves an area of 124 - 50 = 74, below the 34 + 60 = 94 that the
    // wide case had room for.
    panelAt (hub, 250, 700);
    EXPECT_FALSE (effort.isVisible()) << "74 pixels are not enough";
    // With the effort button hidden, the model button takes the whole area less 8, so 66 pixels.
    EXPECT_EQ (model.getWidth(), 74 - 8);
}

TEST (AIPanelLayout, EachSectionShowsOnlyItsOwnControls)
{
    using Section = AIPanelComponent::AssistantTab;
    struct Case { Section tab; std::vector<const char*> shown, hidden; };
    const Case cases[] = {
        { Section::Chat, { "chatDisplay", "promptEditor", "sendButton", "modeButton", "sessionButton", "attachButton", "welcomePane" },
          { "templatesViewport", "historyList", "trackTabList", "instrumentBrowser" } },
        { Section::Templates, { "templatesViewport", "promptEditor", "sendButton", "modeButton", "modelSelectorBtn" },
          { "chatDisplay", "sessionButton", "attachButton", "welcomePane", "historyList" } },
        { Section::History, { "historyList", "historyPreview", "useHistoryPromptButton", "reapplyHistoryButton", "revertHistoryButton" },
          { "promptEditor", "chatDisplay", "welcomePane", "effortSelectorBtn" } },
        { Section::TrackList, { "tabSearchEditor", "trackTabList", "addTabButton" }, { "promptEditor", "historyList" } },
        { Section::Instruments, { "instrumentBrowser" }, { "promptEditor", "trackTabList", "welcomePane", "sessionButton" } },
    };

    HeadlessMain hub;
    auto& panel = panelAt (hub, 380, 800);
    // One panel goes through the sections in turn, so every switch after the first also has to
    // hide what the section before it had shown.
    for (const auto& c : cases)
    {
        panel.selectAssistantTab (c.tab);
        EXPECT_EQ (panel.getCurrentTab(), c.tab);
        for (auto* id : c.shown)
            EXPECT_TRUE (panelChild<juce::Component> (panel, id).isVisible()) << id << " in section " << (int) c.tab;
        for (auto* id : c.hidden)
            EXPECT_FALSE (panelChild<juce::Component> (panel, id).isVisible()) << id << " in section " << (int) c.tab;
    }
}

TEST (AIPanelLayout, TheWelcomePaneCoversAnEmptyTranscriptUnderTheSessionButton)
{
    HeadlessMain hub;
    auto& panel = panelAt (hub, 380, 800);
    auto& transcript = panelChild<juce::TextEditor> (panel, "chatDisplay");
    auto& welcome = panelChild<AssistantWelcomePane> (panel, "welcomePane");
    auto& session = panelChild<juce::TextButton> (panel, "sessionButton");

    ASSERT_TRUE (welcome.isVisible());
    // The pane lies exactly over the transcript, so while it is visible it has to be in front of
    // the text but behind the session button, which overlaps the same area.
    EXPECT_EQ (welcome.getBounds(), transcript.getBounds());
    // In JUCE a higher child index means nearer to the front, for painting and for mouse hits
    // alike.
    EXPECT_GT (panel.getIndexOfChildComponent (&session), panel.getIndexOfChildComponent (&welcome)) << "the session button stays clickable";
    EXPECT_EQ (welcome.getCardBounds().size(), 4u);

    transcript.setText ("  \n ");
    // The test calls the update itself after changing the text, and the pane's state is read only
    // after that.
    panel.updateWelcomeVisibility();
    EXPECT_TRUE (welcome.isVisible()) << "white space counts as empty";

    transcript.setText ("Hello");
    panel.updateWelcomeVisibility();
    EXPECT_FALSE (welcome.isVisible());
}

TEST (AIPanelLayout, TheCurrentSectionIsMarkedUnderItsButton)
{
    HeadlessMain hub;
    auto& panel = panelAt (hub, 380, 600);
    const auto markerAt = [&] (const char* id)
    {
        // The sample point is the button's horizontal centre, 4 pixels above its bottom edge. For
        // a button at 2 with a height of 38 that is row 36, where the mark of the current section
        // is expected.
        const auto button = panelChild<juce::TextButton> (panel, id).getBounds();
        return UiInput::paintEntire (panel).getPixelAt (button.getCentreX(), button.getBottom() - 4).getBrightness();
    };

    EXPECT_GT (markerAt ("chatTabButton"), 0.7f);
    EXPECT_LT (markerAt ("historyTabButton"), 0.3f);
    panel.selectAssistantTab (AIPanelComponent::AssistantTab::History);
    EXPECT_LT (markerAt ("chatTabButton"), 0.3f);
    EXPECT_GT (markerAt ("historyTabButton"), 0.7f);
}

TEST (AIPanelLayout, APromptReLayoutPostedForAPanelThatWentDoesNothing)
{
    HeadlessMain hub;
    // Empties the queue of what the hub's own panel posted, so the calls delivered later come from
    // the local panel.
    ASSERT_TRUE (TestSupport::deliverPostedCalls());
    {
        // A second panel on the same main component, with a lifetime the test controls: it is
        // destroyed at the end of this block, while the hub lives on.
        AIPanelComponent panel (hub.main());
        panel.setBounds (0, 0, 380, 900);
        ASSERT_TRUE (TestSupport::deliverPostedCalls());
        juce::StringArray lines;
        for (int i = 0; i < 30; ++i)
            lines.add ("line");
        // Posts the re-layout and leaves the block without delivering it, so the message outlives
        // the panel it was meant for.
        panel.setPromptText (lines.joinIntoString ("\n"));
    }
    ASSERT_TRUE (TestSupport::deliverPostedCalls());   // the posted re-layout finds no panel
    EXPECT_NE (hub->getAIPanel(), nullptr);
}

TEST (AIPanelLayout, ATinyPanelGetsEmptyControlsNeverNegativeOnes)
{
    HeadlessMain hub;
    // These sizes drive the layout's sums below zero. At 60 by 120 the chat area would be 120 -
    // 110 - 12 = -2 high, and four section buttons of 56 would take 224 of the 60 - 28 = 32
    // pixels, so sizes need to be held at zero.
    for (auto size : { juce::Point<int> (10, 10), juce::Point<int> (0, 0), juce::Point<int> (60, 120) })
    {
        auto& panel = panelAt (hub, size.x, size.y);
        for (int i = 0; i < panel.getNumChildComponents(); ++i)
        {
            const auto bounds = panel.getChildComponent (i)->getBounds();
            EXPECT_GE (bounds.getWidth(), 0) << panel.getChildComponent (i)->getComponentID();
            EXPECT_GE (bounds.getHeight(), 0) << panel.getChildComponent (i)->getComponentID();
        }
    }
}

// Broken at any width, a Japanese placeholder gives back its text and no line starts with a
// closing mark or a middle dot: "。" or "・Codex" never begins a line on its own.
TEST (AIPanelLayout, APlaceholderLineNeverStartsWithAClosingMark)
{
    const juce::String texts[] = {
        juce::String::fromUTF8 ("Codex CLI（codex）が入っていません。別のモデルを選ぶか、設定でオフライン生成をオンにしてください。"),
        juce::String::fromUTF8 ("オフライン生成で作れるのは、作曲・続き・新しいトラック・ドラム・ベース・コード進行・メロディ・アレンジの編集です。"),
        juce::String::fromUTF8 ("使えるエージェント: Claude Code・Cursor Agent・Codex。どれかを入れてください。"),
    };
    const juce::String neverFirst (juce::String::fromUTF8 ("、。，．：；）」』・？！"));
    const auto font = Theme::fontOptions (13.0f);
    for (const auto& text : texts)
        for (int width = 20; width <= 400; ++width)
        {
            const auto lines = AIPanelLayout::placeholderLines (text, font, (float) width);
            // Joining with nothing between the lines must give the text back, so a break may not
            // drop, add or replace a character.
            ASSERT_EQ (lines.joinIntoString (""), text) << width;
            // Starts at the second line: the first begins with the text's own first character,
            // which no break has chosen. The ASSERT ends the test at the first bad width instead
            // of repeating the failure for hundreds of widths.
            for (int i = 1; i < lines.size(); ++i)
                ASSERT_FALSE (neverFirst.containsChar (lines[i][0])) << "width " << width << ": \"" << lines[i] << "\" in\n"
                                                                  << lines.joinIntoString ("\n");
        }
}
