/*
 * Drives the effects page as a user would, with clicks and wheel turns at computed pixels, and
 * checks the outcome in the page's layout, the song data, the count of undo steps and the
 * inspector's editor windows. Most tests build a hub, load a song through openEffectsSong, put the
 * page in a window and press points found by the small geometry helpers. Those helpers start from
 * the page's current card and sidebar bounds, so they follow the layout but rest on fixed offsets
 * inside a card or row. The hub has to exist before the page, and the selected track or the master
 * row decides what the cards edit.
 */
#include "audio/PluginTestSupport.h"
#include "mixing/EffectsWorkspaceComponent.h"
#include "mixing/InspectorComponent.h"
#include "mixing/LowerPanelComponent.h"
#include "mixing/WorkspaceTestSupport.h"
#include "support/ScopedLanguage.h"
#include "support/SongBuilders.h"
#include "support/ui/X11Desktop.h"

using UiTestSupport::HeadlessMain;
using WorkspaceTestSupport::PageWindow;
using Effects = EffectsWorkspaceComponent;

namespace
{
    /** keysTracks(count), track 0 selected, with `inserts` insert slots on track 0 and two on the master. */
    void openEffectsSong (HeadlessMain& hub, int count, int inserts)
    {
        // Inserts go straight into tracks[0], so count must be at least 1 whenever inserts is
        // above 0; an empty song can only be asked for with no inserts. The ids are made up, so
        // each slot names a plug-in that is not installed.
        auto song = SongBuilders::keysTracks (count);
        for (int k = 0; k < inserts; ++k)
            song.tracks[0].fxChain.push_back ({ "missing-" + juce::String (k), "Insert " + juce::String (k), false, {} });
        for (int k = 0; k < 2; ++k)
            song.masterFxChain.push_back ({ "missing-master-" + juce::String (k), "Master insert " + juce::String (k), false, {} });
        // The chains are filled before the song is handed over, because song is moved from here
        // and must not be used afterwards. The selection follows the opening, so that it refers to
        // the song just loaded; -1 stands for no track.
        UiTestSupport::openSong (hub.main(), std::move (song));
        hub->setSelectedTrackIndex (count > 0 ? 0 : -1);
    }

    // The three points are offsets from a card's top left corner and fit its 112 x 74 size. Card 1
    // of a 1200 x 300 page sits at (312, 14), so its switch is pressed at (392, 68). Moving a
    // control inside the card means changing these offsets, or the presses land on something else.
    juce::Point<int> switchOf (const juce::Rectangle<int>& card) { return card.getTopLeft() + juce::Point<int> (80, 54); }
    juce::Point<int> labelOf (const juce::Rectangle<int>& card)  { return card.getTopLeft() + juce::Point<int> (20, 14); }
    // Level with the label but near the right edge; used on insert cards, which can be taken out
    // of the chain.
    juce::Point<int> removeOf (const juce::Rectangle<int>& card) { return card.getTopLeft() + juce::Point<int> (96, 14); }

    juce::Point<int> sidebarRow (const Effects& page, int row)
    {
        // Rows are 34 px high and the 17 aims at the middle of one. Row 0 is the master and row n
        // the n-th listed track, so row 2 is pressed 85 px below the sidebar's top. Scrolling is
        // not counted in: the point is right only while the sidebar stands at its top.
        return page.getLayout().sidebar.getTopLeft() + juce::Point<int> (40, 34 * row + 17);
    }
}

TEST (EffectsLayout, APageOf1200By300PlacesSidebarAddButtonBarsAndViewport)
{
    HeadlessMain hub;
    openEffectsSong (hub, 2, 0);
    // A bare page without a window is enough here, since the test reads computed rectangles and
    // neither shows nor presses anything.
    Effects page (hub.main());
    page.setSize (1200, 300);
    const auto layout = page.getLayout();

    // Across the page: the sidebar ends at 184, the viewport runs from 192 to 1030, the vertical
    // bar from 1034 to 1042 and the button starts at 1050. The viewport thus gets the page's width
    // less 362 and its height less 28, which the table in the next test relies on.
    EXPECT_EQ (layout.sidebar, juce::Rectangle<int> (8, 8, 176, 284));
    EXPECT_EQ (layout.addButton, juce::Rectangle<int> (1050, 14, 142, 74));
    EXPECT_EQ (layout.horizontalBar, juce::Rectangle<int> (192, 284, 850, 8));
    EXPECT_EQ (layout.verticalBar, juce::Rectangle<int> (1034, 8, 8, 272));
    EXPECT_EQ (layout.viewport, juce::Rectangle<int> (192, 8, 838, 272));
    // One card pitch of 120 right of the viewport's left edge (192 + 120 = 312) and 6 px below its
    // top (8 + 6 = 14).
    EXPECT_EQ (page.getCardBounds (1), juce::Rectangle<int> (312, 14, 112, 74));

    // 10 less the 362 px taken by the other parts is negative, so without a floor the rectangles
    // would get negative sizes.
    page.setSize (10, 10);
    const auto tiny = page.getLayout();
    EXPECT_TRUE (tiny.viewport.isEmpty() && tiny.sidebar.getWidth() >= 0) << "a tiny page floors every size at 0";
}

TEST (EffectsLayout, TheCardsWrapIntoRowsAsWideAsTheViewportAndScrollOnlyWhenTheyDoNotFit)
{
    SKIP_WITHOUT_DISPLAY();
    // Viewports: 592 x 272 (page 954 x 300), 838 x 272 (1200 x 300), 376 x 232 (the default window's
    // lower panel, 738 x 260), 838 x 112 (1200 x 140) and 100 x 272 (462 x 300).
    struct Case { int inserts, pageWidth, pageHeight, columns, contentWidth, contentHeight, maxScrollX, maxScrollY; };
    // Cards are 112 wide with a gap of 8, and the last one needs no gap: five take 5 * 120 - 8 =
    // 592, just filling the first viewport. Rows take 80 px each plus 16, so two rows need 176 and
    // four need 336. Content is never smaller than the viewport, and the largest offset is the
    // difference: 176 - 112 = 64 down, or 112 - 100 = 12 sideways where even a single column is
    // too wide.
    const Case cases[] = {
        { 0, 954, 300, 5, 592, 272, 0, 0 },
        { 7, 1200, 300, 7, 838, 272, 0, 0 },        // eleven cards: two rows
        { 2, 738, 260, 3, 376, 232, 0, 0 },         // six cards: two rows of three
        { 7, 1200, 140, 7, 838, 176, 0, 64 },       // two rows in a low viewport: it scrolls down
        { 0, 462, 300, 1, 112, 336, 12, 64 },       // not one card fits sideways
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pageWidth) + "x" + juce::String (c.pageHeight) + ", " + juce::String (c.inserts) + " inserts");
        HeadlessMain hub;
        openEffectsSong (hub, 2, c.inserts);
        PageWindow<Effects> window (hub.main(), c.pageWidth, c.pageHeight);
        auto& page = window.page;
        const auto layout = page.getLayout();
        EXPECT_EQ (page.getCardCount(), 4 + c.inserts);
        EXPECT_EQ (layout.columns, c.columns);
        EXPECT_EQ (layout.content.getWidth(), c.contentWidth);
        EXPECT_EQ (layout.content.getHeight(), c.contentHeight);
        EXPECT_EQ (page.getHorizontalScrollBar().isVisible(), c.maxScrollX > 0);
        EXPECT_EQ (page.getVerticalScrollBar().isVisible(), c.maxScrollY > 0);
        // Checked before any scrolling, so the offsets are plain grid positions. With 7 columns
        // card 9 falls in column 2 of row 1, at 240 across and 86 down from the viewport's corner.
        for (int card = 0; card < page.getCardCount(); ++card)
        {
            const auto bounds = page.getCardBounds (card);
            EXPECT_EQ (bounds.getX() - layout.viewport.getX(), 120 * (card % c.columns)) << card;
            EXPECT_EQ (bounds.getY() - layout.viewport.getY(), 6 + 80 * (card / c.columns)) << card;
        }

        const auto inside = layout.viewport.getCentre();
        // One turn far larger than any offset in the table, so the value read back is the limit
        // itself, and 0 where the content fits.
        UiInput::wheel (page, inside, -10.0f, 0.0f);
        EXPECT_EQ (page.getScrollX(), c.maxScrollX);
        UiInput::wheel (page, inside, 0.0f, -10.0f);
        EXPECT_EQ (page.getScrollY(), c.maxScrollY);
        // A rectangle does not contain points on its own right or bottom edge, hence the step back
        // by one pixel. In the 100 px wide viewport the scrolled card ends exactly at the edge,
        // 112 - 12 = 100, and its last pixel is 99.
        EXPECT_TRUE (layout.viewport.contains (page.getCardBounds (page.getCardCount() - 1).getBottomRight() - juce::Point<int> (1, 1)))
            << "the last card comes into view";
        // Turned the opposite way, so that a wheel wrongly passed on to the cards would bring the
        // offset back to 0 and show.
        UiInput::wheel (page, layout.sidebar.getCentre(), 10.0f, 10.0f);
        EXPECT_EQ (page.getScrollX(), c.maxScrollX) << "the wheel over the sidebar does nothing to the cards";

        // Fewer cards: the offsets are held to the smaller content at the next paint.
        hub->getProject().tracks[0].fxChain.clear();
        UiInput::paintEntire (page);
        EXPECT_EQ (page.getScrollY(), c.columns > 1 ? 0 : c.maxScrollY) << "four cards in a row need no scrolling down";
    }
}

TEST (EffectsLayout, InTheDefaultWindowEveryCardAndInsertShowsWholeInTheLowerPanelAndTheMainArea)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle());
    hub->setSize (1400, 900);
    openEffectsSong (hub, 2, 2);
    hub->setLowerPanelTab (2);
    // Taken after the song is open and the tab chosen, so that just the two switch presses below
    // count.
    const auto steps = WorkspaceTestSupport::undoSteps (hub.main());

    // Two separate pages show the same song: one in the lower panel, one in the main area. The
    // second is brought up only on its own pass, since a page must be showing before its cards can
    // be pressed.
    for (auto* page : { &hub->getLowerPanel()->getEffectsPage(), hub->getEffectsPage() })
    {
        if (page == hub->getEffectsPage())
            hub->switchWorkspace (MainComponent::WorkspaceView::effects);
        ASSERT_TRUE (page->isShowing());
        for (const bool master : { false, true })
        {
            SCOPED_TRACE (juce::String (page == hub->getEffectsPage() ? "main area" : "lower panel") + (master ? ", master" : ", track"));
            page->setShowingMaster (master);
            const auto layout = page->getLayout();
            EXPECT_TRUE (page->getLocalBounds().contains (layout.addButton));
            for (int card = 0; card < page->getCardCount(); ++card)
                EXPECT_TRUE (layout.viewport.contains (page->getCardBounds (card))) << "card " << card << " at "
                                                                                      << page->getCardBounds (card).toString();
        }
        // Back to the track before the press, because card 3 is the Delay only among a track's
        // cards; on the master it is the second insert.
        page->setShowingMaster (false);

        // The Delay card's switch answers where it is drawn.
        const bool delayBefore = hub->getProject().tracks[0].delay.enabled;
        // The value is read afresh on each pass: the lower panel's press flips the delay and the
        // main area's press flips it back, which makes two undo steps in the end.
        UiInput::click (*page, switchOf (page->getCardBounds (3)));
        EXPECT_NE (hub->getProject().tracks[0].delay.enabled, delayBefore);
    }
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 2);
}

TEST (EffectsCards, AnInsertCardSaysWholeWhetherItsPlugInIsMissingInBothLanguages)
{
    SKIP_WITHOUT_DISPLAY();
    // With plug-ins hosted the song's inserts name plug-ins that are not installed; without, no
    // chain is built and the cards offer to open them.
    struct Case { bool hosting, japanese; const char* status; };
    const Case cases[] = {
        { true, false, "Missing" }, { true, true, "未検出" },
        { false, false, "Open" }, { false, true, "開く" },
    };
    for (const bool hosting : { true, false })
    {
        HeadlessMain hub (HeadlessMain::inWindow());
        ASSERT_TRUE (hub.settle());
        hub->setSize (1400, 900);
        // Set before the song is opened, so that the opening already finds plug-in hosting on or
        // off and builds chains or leaves them out accordingly.
        hub->setPluginHostingEnabled (hosting);
        openEffectsSong (hub, 2, 2);
        hub->setLowerPanelTab (2);
        hub->switchWorkspace (MainComponent::WorkspaceView::effects);

        for (const auto& c : cases)
        {
            // One hub serves both languages of a hosting setting; the cases of the other setting
            // wait for the other hub.
            if (c.hosting != hosting)
                continue;
            const ScopedLanguage language (c.japanese);
            for (auto* page : { &hub->getLowerPanel()->getEffectsPage(), hub->getEffectsPage() })
            {
                ASSERT_TRUE (page->isShowing());
                for (const bool master : { false, true })
                {
                    page->setShowingMaster (master);
                    // The inserts come after the built-in effects: EQ, Comp, Reverb and Delay on a
                    // track, but just EQ and Comp on the master. The first insert card is
                    // therefore 4 or 2.
                    for (int card = master ? 2 : 4; card < page->getCardCount(); ++card)
                    {
                        SCOPED_TRACE (juce::String::fromUTF8 (c.status) + (page == hub->getEffectsPage() ? ", main area" : ", lower panel")
                                      + (master ? ", master" : ", track") + ", card " + juce::String (card));
                        const auto status = page->getInsertStatusLine (card);
                        const auto bounds = page->getCardBounds (card);
                        // The expected words include Japanese, and a JUCE string made from a plain
                        // char pointer expects ASCII, so the text is decoded as UTF-8 explicitly.
                        EXPECT_EQ (status.text, juce::String::fromUTF8 (c.status));
                        EXPECT_LE (status.font.getStringWidthFloat (status.text), (float) status.area.getWidth()) << "it reads whole";
                        // The line stays under the name, left of the switch, inside the card.
                        EXPECT_TRUE (bounds.contains (status.area)) << status.area.toString();
                        // Measured from the pressed points: the line has to end at least 20 px
                        // left of the switch point, 60 px into the card, and to start at least 10
                        // px below the label point, 24 px down.
                        EXPECT_LE (status.area.getRight(), switchOf (bounds).x - 20);
                        EXPECT_GE (status.area.getY(), labelOf (bounds).y + 10);
                    }
                }
                page->setShowingMaster (false);
            }
        }
    }
}

TEST (EffectsCards, ASwitchPressFlipsItsEffectAsOneUndoStep)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openEffectsSong (hub, 2, 0);
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    auto& song = hub->getProject();
    // An undo swaps the tracks: each read finds the track afresh.
    const auto track = [&]() -> const MusicTrack& { return song.tracks[0]; };

    struct Case { bool master; int card; std::function<bool()> enabled; };
    // Each entry reads its flag through a function when asked, rather than holding a reference,
    // because the undo in the loop would leave a reference into the old tracks behind.
    const Case cases[] = {
        { false, 0, [&] { return track().eq.eqEnabled; } },
        { false, 1, [&] { return track().comp.enabled; } },
        { false, 2, [&] { return track().reverb.enabled; } },
        { false, 3, [&] { return track().delay.enabled; } },
        { true, 0, [&] { return song.masterEq.eqEnabled; } },
        { true, 1, [&] { return song.masterComp.enabled; } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.master ? "master " : "track ") + juce::String (c.card));
        // The target is chosen through the sidebar before the steps are counted, so the count that
        // follows covers the switch press alone.
        UiInput::click (page, sidebarRow (page, c.master ? 0 : 1));
        ASSERT_EQ (page.isShowingMaster(), c.master);
        const bool before = c.enabled();
        const auto steps = WorkspaceTestSupport::undoSteps (hub.main());
        UiInput::click (page, switchOf (page.getCardBounds (c.card)));
        EXPECT_NE (c.enabled(), before);
        EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps + 1);
        // The undo both proves that the single step holds the whole change and hands the next case
        // an unchanged song.
        song.undo();
        EXPECT_EQ (c.enabled(), before);
    }
}

TEST (EffectsCards, ABodyPressOpensTheBuiltInEditorOfTheTarget)
{
    SKIP_WITHOUT_DISPLAY();
    // Window titles are compared word for word below, so the language is fixed to English for the
    // whole test.
    const ScopedLanguage english (false);
    HeadlessMain hub;
    openEffectsSong (hub, 2, 0);
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    auto& inspector = *hub->getInspector();
    const auto steps = WorkspaceTestSupport::undoSteps (hub.main());

    // The press lands on the card's label, away from the switch, so it opens an editor instead of
    // flipping the effect. The editors belong to the inspector, not to the page, which is why the
    // windows are looked up there.
    UiInput::click (page, labelOf (page.getCardBounds (0)));
    ASSERT_NE (inspector.getEQWindow(), nullptr);
    EXPECT_EQ (inspector.getEQWindow()->getName(), juce::String::fromUTF8 ("EQ \u2014 T0"));
    UiInput::click (page, labelOf (page.getCardBounds (1)));
    EXPECT_NE (inspector.getCompWindow(), nullptr);
    UiInput::click (page, labelOf (page.getCardBounds (3)));
    EXPECT_NE (inspector.getDelayWindow(), nullptr);

    // With the master chosen, the same card 0 now leads to the master's EQ, and the inspector's EQ
    // window has to carry the new title instead of the track's.
    UiInput::click (page, sidebarRow (page, 0));
    UiInput::click (page, labelOf (page.getCardBounds (0)));
    EXPECT_EQ (inspector.getEQWindow()->getName(), "Master EQ");
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps) << "opening editors changes nothing";
}

TEST (EffectsSidebar, PressesChooseTheMasterATrackOrNothingBelowTheLastRow)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openEffectsSong (hub, 3, 0);
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    hub->setSelectedTrackIndex (2);

    // y = 33 is the last pixel of row 0 and y = 34, pressed further down, the first of row 1. The
    // pair pins the border between the master and the first track.
    UiInput::click (page, page.getLayout().sidebar.getTopLeft() + juce::Point<int> (40, 33));
    EXPECT_TRUE (page.isShowingMaster());
    EXPECT_EQ (page.getCardCount(), 4) << "Master EQ, Master Comp and the two master inserts";
    hub->setSelectedTrackIndex (1);
    EXPECT_TRUE (page.isShowingMaster()) << "a selection elsewhere keeps the master shown";

    // Track 1 is selected at this point, so reaching index 0 shows that the press chose the track
    // itself and did more than leave the master.
    UiInput::click (page, page.getLayout().sidebar.getTopLeft() + juce::Point<int> (40, 34));
    EXPECT_FALSE (page.isShowingMaster());
    EXPECT_EQ (hub->getSelectedTrackIndex(), 0);

    // Three tracks fill rows 1 to 3; row 4 lies in the empty part of the sidebar, still inside its
    // 284 px.
    UiInput::click (page, sidebarRow (page, 4));
    EXPECT_FALSE (page.isShowingMaster());
    EXPECT_EQ (hub->getSelectedTrackIndex(), 0) << "below the last track nothing changes";
}

TEST (EffectsCards, WithoutASelectedTrackTheCardsChangeNothing)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openEffectsSong (hub, 2, 0);
    // Overrides the selection made by openEffectsSong before the page is built, so the page starts
    // out with no target.
    hub->setSelectedTrackIndex (-1);
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    const auto steps = WorkspaceTestSupport::undoSteps (hub.main());

    // Both kinds of press are tried, on the switch and on the body. Track 0 is checked afterwards
    // because it is the one a mistaken fallback would most likely touch.
    UiInput::click (page, switchOf (page.getCardBounds (0)));
    UiInput::click (page, labelOf (page.getCardBounds (0)));
    EXPECT_EQ (WorkspaceTestSupport::undoSteps (hub.main()), steps);
    EXPECT_FALSE (hub->getProject().tracks[0].eq.eqEnabled);
    EXPECT_EQ (hub->getInspector()->getEQWindow(), nullptr);
}

TEST (EffectsCards, InsertCardsRemoveBypassAndOpenThroughTheInspector)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    openEffectsSong (hub, 2, 3);
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    // A reference is good enough here, since the test makes no undo that would swap the tracks
    // under it.
    const auto& chain = hub->getProject().tracks[0].fxChain;

    // Cards 4, 5 and 6 are chain slots 0, 1 and 2. The bypass comes first, while card 5 still
    // means slot 1; removing card 4 then moves every later slot down by one, which puts "Insert 1"
    // at the front.
    UiInput::click (page, switchOf (page.getCardBounds (5)));
    EXPECT_TRUE (chain[1].bypass);
    UiInput::click (page, removeOf (page.getCardBounds (4)));
    ASSERT_EQ (chain.size(), 2u);
    EXPECT_EQ (chain[0].pluginName, "Insert 1");

    UiInput::click (page, sidebarRow (page, 0));
    // Card 2 is the master's first insert, after its EQ and Comp; one of the two is left.
    UiInput::click (page, removeOf (page.getCardBounds (2)));
    ASSERT_EQ (hub->getProject().masterFxChain.size(), 1u);
}

TEST (EffectsLayout, EveryCardAndEveryTrackIsReachableWithAnOrdinaryWheel)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    // Twenty cards in 5 columns make four rows, 336 px in a viewport of 232, so the rows have to
    // scroll.
    openEffectsSong (hub, 12, 16);
    PageWindow<Effects> window (hub.main(), 954, 260);
    auto& page = window.page;
    const auto viewport = page.getLayout().viewport;
    ASSERT_GT (page.getLayout().content.getHeight(), viewport.getHeight());

    // A vertical wheel moves the rows of cards to their end: the last card comes into the viewport.
    for (int turn = 0; turn < 10; ++turn)
        UiInput::wheel (page, viewport.getCentre(), 0.0f, -1.0f);
    EXPECT_GT (page.getScrollY(), 0);
    EXPECT_TRUE (viewport.contains (page.getCardBounds (page.getCardCount() - 1))) << "the last card is in view";

    // The master shows from its first card.
    UiInput::click (page, sidebarRow (page, 0));
    ASSERT_TRUE (page.isShowingMaster());
    EXPECT_EQ (page.getScrollY(), 0);
    EXPECT_TRUE (viewport.contains (page.getCardBounds (0)));

    // The sidebar's rows past its end come into reach by the wheel: the twelfth track is chosen.
    const auto sidebar = page.getLayout().sidebar;
    ASSERT_LT (sidebar.getHeight(), 13 * 34) << "the fixture has more rows than fit";
    for (int turn = 0; turn < 10; ++turn)
        UiInput::wheel (page, sidebar.getCentre(), 0.0f, -1.0f);
    EXPECT_GT (page.getSidebarScroll(), 0);
    // The twelfth track is row 12, its middle 12 * 34 + 17 = 425 px down the list. The sidebar's
    // own offset is taken off by hand, because sidebarRow does not count scrolling.
    const juce::Point<int> lastRow { sidebar.getX() + 40, sidebar.getY() + 12 * 34 + 17 - page.getSidebarScroll() };
    ASSERT_TRUE (sidebar.contains (lastRow));
    UiInput::click (page, lastRow);
    EXPECT_FALSE (page.isShowingMaster());
    EXPECT_EQ (hub->getSelectedTrackIndex(), 11);
}

TEST (EffectsLayout, ThePagesAddButtonOpensItsMenuWhereItWasPressedForATrackAndForTheMaster)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    openEffectsSong (hub, 2, 0);
    // Gives the plug-in host one known effect, so that the add menu has something to offer.
    PluginTestSupport::describe (hub->getPluginHost(), PluginTestSupport::gainBundle());
    ASSERT_EQ (hub->getPluginHost().getEffectPlugins().size(), 1);
    // The inspector has an add button as well. Requiring it to be on screen makes the distance
    // check below decide between two visible places where the menu could open.
    ASSERT_TRUE (hub->getInspector()->addEffectButton.isShowing()) << "the inspector's own button is on screen";
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;

    for (const bool master : { false, true })
    {
        SCOPED_TRACE (master ? "master" : "track");
        if (master)
            UiInput::click (page, sidebarRow (page, 0));
        ASSERT_EQ (page.isShowingMaster(), master);
        const auto pressed = page.getLayout().addButton.getCentre();
        UiInput::click (page, pressed);
        auto* menu = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        ASSERT_NE (menu, nullptr);
        // The menu reports its bounds in screen coordinates while the press is local to the page,
        // so the press is converted before the distance is measured.
        const auto pressedOnScreen = page.localPointToGlobal (pressed);
        EXPECT_LT (menu->getScreenBounds().getTopLeft().getDistanceFrom (pressedOnScreen), 60)
            << "the menu at " << menu->getScreenBounds().toString() << ", the press at " << pressedOnScreen.toString();
        // A result of 0 closes a popup menu with nothing chosen. Closing finishes through the
        // message loop, so it is pumped until no modal component is left; otherwise the second
        // pass could pick up the first menu.
        menu->exitModalState (0);
        TestSupport::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 10000);
    }
}

TEST (EffectsSidebar, ListsTheActiveTabsTracksSoAChosenTrackStaysChosenThroughItsEdits)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub;
    UiTestSupport::openSong (hub.main(), SongBuilders::twoTabSong());   // tab "B" active: Bass and Pad
    auto& song = hub->getProject();
    PageWindow<Effects> window (hub.main(), 1200, 300);
    auto& page = window.page;
    // The list holds indices into the whole project, not positions within the tab. Row n stands
    // for entry n - 1, so row 1 leads to track 1, although track 0 exists in the other tab.
    ASSERT_EQ (page.getSidebarTracks(), (std::vector<int> { 1, 2 }));

    // Row 2 is Pad, the tab's second track; its EQ switch edits Pad, and the page stays on Pad.
    UiInput::click (page, sidebarRow (page, 2));
    ASSERT_EQ (hub->getSelectedTrackIndex(), 2);
    UiInput::click (page, switchOf (page.getCardBounds (0)));
    EXPECT_TRUE (song.tracks[2].eq.eqEnabled);
    EXPECT_EQ (hub->getSelectedTrackIndex(), 2) << "the change keeps the chosen track";
    UiInput::click (page, switchOf (page.getCardBounds (0)));
    EXPECT_FALSE (song.tracks[2].eq.eqEnabled) << "the second press switches the same track back";

    // Row 1 is Bass; no row leads to Keys of the other tab, whose EQ no press here reaches.
    UiInput::click (page, sidebarRow (page, 1));
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1);
    // The tab's two tracks end at row 2. Were the other tab's track listed too, row 3 would hold a
    // track and this press would change the selection.
    UiInput::click (page, sidebarRow (page, 3));
    EXPECT_EQ (hub->getSelectedTrackIndex(), 1) << "below the tab's last track nothing changes";
    UiInput::click (page, switchOf (page.getCardBounds (0)));
    EXPECT_TRUE (song.tracks[1].eq.eqEnabled);
    EXPECT_FALSE (song.tracks[0].eq.eqEnabled);
}

TEST (EffectsLayout, AnEffectsWindowOfItsOwnShowsAChangeMadeElsewhereAtOnce)
{
    SKIP_WITHOUT_DISPLAY();
    HeadlessMain hub (HeadlessMain::inWindow());
    ASSERT_TRUE (hub.settle());
    hub->setSize (1400, 900);
    openEffectsSong (hub, 2, 0);
    hub->showWorkspaceWindow (MainComponent::WorkspaceView::effects);
    auto* window = hub->getWorkspaceWindow (MainComponent::WorkspaceView::effects);
    ASSERT_NE (window, nullptr);
    // Beside the main window, clear of the lower panel that the user presses, as a user moves it:
    // once the window manager has framed it where it first opens (over the lower panel, whose
    // clicks it would take), until it stands there and the program has read where. A placement
    // of the window manager's that crossed the move puts it back; it is then moved again.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
    {
        // Without a window manager no frame will ever come, so the wait ends at once instead of
        // running into its limit.
        return ! X11Desktop::windowManagerRuns() || X11Desktop::isFramed (*window);
    }, 60000)) << "the window manager never framed the window";
    const juce::Rectangle<int> beside (hub->getScreenBounds().getRight() + 10, 100, 520, 400);
    window->setBounds (beside);
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&]
    {
        // The place on the display and the program's own idea of it can differ for a while. Both
        // are compared after pending display notices are read, and the wait ends once they agree
        // and the window is clear of the lower panel.
        const auto shown = X11Desktop::placeOnScreen (*window);
        const auto read = ! shown.isEmpty() && UiInput::readDisplayNotices (*window) && shown == window->getScreenBounds();
        if (read && ! shown.intersects (hub->getLowerPanel()->getScreenBounds()))
            return true;
        // The width tells whether the requested bounds took hold. The position is not compared
        // with the request; it just has to keep off the panel.
        if (read && shown.getWidth() != beside.getWidth())
            window->setBounds (beside);
        return false;
    }, 60000)) << "the window stands at " << X11Desktop::placeOnScreen (*window).toString();
    auto* floating = dynamic_cast<Effects*> (window->getContentComponent());
    ASSERT_NE (floating, nullptr);

    // A see-through probe on the window's EQ card notes every paint that reaches the card.
    struct Probe : juce::Component
    {
        // Stays true once set, until the test resets it, so a paint that happens between two
        // checks of the wait is not missed.
        void paint (juce::Graphics& g) override { painted = painted || g.clipRegionIntersects (getLocalBounds()); }
        bool painted = false;
    } probe;
    // Mouse presses pass through the probe, so it does not change how the card beneath behaves.
    probe.setInterceptsMouseClicks (false, false);
    // Adding a child does not hand over ownership. The probe lives on the stack and is declared
    // after the hub, so it is destroyed first and takes itself out of its parent.
    floating->addAndMakeVisible (probe);
    probe.setBounds (floating->getCardBounds (0));
    // The window's first paint has to be over before anything is changed, or it could be taken for
    // the answer to the first change.
    ASSERT_TRUE (TestSupport::pumpMessagesUntil ([&probe] { return probe.painted; }, 5000)) << "the window shows";

    // The EQ switched on the lower panel's page, then the switch undone: the window follows each.
    hub->setLowerPanelTab (2);
    auto& lower = hub->getLowerPanel()->getEffectsPage();
    // Looks the track up on each call, because the second change is an undo, which replaces the
    // tracks.
    const auto eq = [&hub]() -> const TrackEQParams& { return hub->getProject().tracks[0].eq; };
    const std::function<void()> changes[] = {
        [&] { UiInput::click (lower, switchOf (lower.getCardBounds (0))); },
        [&] { UiInput::pressKey (hub.main(), juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)); },
    };
    for (const auto& change : changes)
    {
        const bool before = eq().eqEnabled;
        // Reset directly before the change, so that a later true comes from a paint after it. The
        // order of the two changes matters as well: the undo needs the switch press before it.
        probe.painted = false;
        change();
        // Used for the failure message alone: an open modal box would keep the press or the key
        // from its target, and its name helps to tell why nothing changed.
        auto* modal = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (eq().eqEnabled, before) << "the page at " << lower.getScreenBounds().toString() << " showing "
                                           << lower.isShowing() << ", its viewport " << lower.getLayout().viewport.toString()
                                           << ", the switch at " << switchOf (lower.getCardBounds (0)).toString()
                                           << ", track " << hub->getSelectedTrackIndex() << ", master " << lower.isShowingMaster()
                                           << ", a box open: " << (modal != nullptr ? modal->getName() : juce::String ("none"));
        EXPECT_TRUE (TestSupport::pumpMessagesUntil ([&probe] { return probe.painted; }, 5000)) << "the window's card is drawn anew";
    }
}
